/*
 * Serves the read, write, copy and parameter calls on the client's tree of objects: a dataset
 * holds tables, and a table holds arrays ('A') and parameter sets ('P'). Each array keeps its
 * records as length x storedWidth bytes in data, in its stored format, and is converted to and
 * from the caller's buffer (values) in callerFormat. A table keeps one read position for
 * whole-table reads, and each array keeps its own read and write positions; resize and close keep
 * these within the table's length. Changes are recorded through markModified as (type, domain)
 * pairs on the parent dataset.
 */
#include "qvd/QvdTableOps.h"

#include <climits>
#include <cstring>
#include <string>

#include "qvd/Qvd.h"
#include "qvd/QvdClient.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdDictionary.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdObjects.h"

namespace {

QvdFormat storedFormat(QvdObject array) { return QvdFormat(array->storedFormat, array->storedWidth); }

bool isArray(QvdObject object) { return object->objectClass->id == 'A'; }

// Whether every bound array of table converts between its stored and its caller's format.
bool checkBound(QvdObject table, char const* call) {
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling) {
    if (!isArray(a) || a->values == nullptr) continue;
    std::string why;
    if (!QvdFormat::convertible(storedFormat(a), QvdTableOps::callerFormat(a), why)) {
      QvdLog::write(QvdLog::error, "%%E %s : array %s of table %s: %s", call, a->name.c_str(), table->name.c_str(),
                    why.c_str());
      return false;
    }
  }
  return true;
}

// A table whose parent dataset is not open for writing, or that has no parent, refuses writes.
bool writable(QvdObject table) { return table->parent != nullptr && table->parent->writable; }

int refuseReadOnly(QvdObject table) {
  return QvdLog::write(QvdLog::error, "%%E Table %s is open for reading only", table->name.c_str());
}

// The parameter set of class code among the children of the dataset's first table; null after a log line.
QvdObject parameterSet(QvdObject dataset, char const* code) {
  QvdObject table = dataset->firstChild;
  while (table != nullptr && table->objectClass->id != 'T') table = table->nextSibling;
  int const classCode = qvd::packCode(code);
  if (table != nullptr)
    for (QvdObject p = table->firstChild; p != nullptr; p = p->nextSibling)
      if (p->objectClass->id == 'P' && p->type == classCode) return p;
  QvdLog::write(QvdLog::error, "%%E Dataset %s has no %s parameter set", dataset->name.c_str(), code);
  return nullptr;
}

QvdStoredParameter const* findParameter(QvdObject set, int code) {
  for (QvdStoredParameter const& p : set->parameters)
    if (p.code == code) return &p;
  return nullptr;
}

// Copies the parameter's value into output in format to (width for characters); false when absent.
bool getParameter(QvdObject set, char const* code, QvdFormat const& to, void* output) {
  QvdStoredParameter const* p = findParameter(set, qvd::packCode(code));
  if (p == nullptr || output == nullptr) return false;
  std::string why;
  return QvdFormat::load(QvdFormat(p->format, p->width), p->value.data(), to, output, 1, why);
}

// Stores value (format from) as the parameter code of set, in the dictionary's format of code.
bool setParameter(QvdObject set, char const* code, QvdFormat const& from, void const* value) {
  int const c = qvd::packCode(code);
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  QvdDictAttribute const* attribute = dictionary == nullptr ? nullptr : dictionary->findAttribute(c);
  if (attribute == nullptr || value == nullptr) return false;
  QvdFormat const to = dictionary->format(attribute->format);
  QvdStoredParameter parameter;
  parameter.code = c;
  parameter.format = to.code();
  parameter.width = to.width();
  parameter.value.assign(static_cast<std::size_t>(to.width()), 0);
  std::string why;
  if (!QvdFormat::store(from, value, to, parameter.value.data(), 1, why)) {
    QvdLog::write(QvdLog::error, "%%E Parameter %s: %s", code, why.c_str());
    return false;
  }
  for (QvdStoredParameter& p : set->parameters)
    if (p.code == c) {
      p = std::move(parameter);
      return true;
    }
  set->parameters.push_back(std::move(parameter));
  return true;
}

char const* const sgdCodes[10] = {"XOR", "YOR", "AZX", "AZY", "DX", "DY", "FINL", "LINL", "FCRL", "LCRL"};
// Indices 0 to 3 (XOR to AZY) are DBL, 4 and 5 (DX, DY) FLT, and 6 to 9 (FINL to LCRL) INT; for
// example i = 5 gives FLT and i = 6 gives INT.
QvdFormat sgdFormat(int i) {
  return QvdFormat::number(i < 4 ? qvd::formatDBL : i < 6 ? qvd::formatFLT : qvd::formatINT);
}

}  // namespace

QvdFormat QvdTableOps::callerFormat(QvdObject array) {
  // A caller format of 0 means the stored one, and a format equal to the stored code keeps the
  // stored width. Other numeric codes take their fixed number format; any other code takes the
  // dictionary's width, or width 0 when there is no dictionary.
  int const code = array->format == 0 ? array->storedFormat : array->format;
  if (code == array->storedFormat) return storedFormat(array);
  QvdFormat const number = QvdFormat::number(code);
  if (number.code() != 0) return number;
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  return dictionary == nullptr ? QvdFormat(code, 0) : dictionary->format(code);
}

int QvdTableOps::close(QvdObject table) {
  table->readPosition = 0;
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling) {
    a->arrayReadPosition = 0;
    a->arrayWritePosition = 0;
  }
  return 0;
}

// Reads up to n records from the table's read position into every bound array. For example, length
// 3, read position 2 and n 5 give left 1 and k 1; a further call returns 0.
int QvdTableOps::readTable(QvdObject table, int n) {
  if (n <= 0) return QvdLog::write(QvdLog::plain, "bad argument length : %d to routine QvdRead", n);
  if (table->length <= 0) {
    QvdLog::write(QvdLog::plain, "A Table with no data cannot be read");
    return -1;
  }
  if (!checkBound(table, "QvdRead")) return -1;
  int const left = table->length > table->readPosition ? table->length - table->readPosition : 0;
  int const k = n < left ? n : left;
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling) {
    if (!isArray(a)) continue;
    if (a->values != nullptr && k > 0) {
      std::string why;
      QvdFormat::load(storedFormat(a), a->data.data() + std::size_t(table->readPosition) * std::size_t(a->storedWidth),
                      callerFormat(a), a->values, std::size_t(k), why);
    }
    // Every array's own read position follows the table's, including arrays without a buffer, so a
    // later readArray continues from here.
    a->arrayReadPosition = table->readPosition + k;
  }
  table->readPosition += k;
  return k;
}

// Uses the array's own read position, not the table's, and requires a buffer and a convertible
// format. The result of the conversion itself is not checked.
int QvdTableOps::readArray(QvdObject array, int n) {
  if (n <= 0) return QvdLog::write(QvdLog::plain, "bad argument length : %d to routine QvdRead", n);
  QvdObject table = array->parent;
  if (table->length <= 0) {
    QvdLog::write(QvdLog::plain, "A Table with no data cannot be read");
    return -1;
  }
  if (array->values == nullptr) {
    QvdLog::write(QvdLog::error, "%%E QvdRead : array %s has no buffer (QvdNvalues)", array->name.c_str());
    return -1;
  }
  std::string why;
  if (!QvdFormat::convertible(storedFormat(array), callerFormat(array), why)) {
    QvdLog::write(QvdLog::error, "%%E QvdRead : array %s: %s", array->name.c_str(), why.c_str());
    return -1;
  }
  int const left = table->length > array->arrayReadPosition ? table->length - array->arrayReadPosition : 0;
  int const k = n < left ? n : left;
  if (k > 0)
    QvdFormat::load(storedFormat(array),
                    array->data.data() + std::size_t(array->arrayReadPosition) * std::size_t(array->storedWidth),
                    callerFormat(array), array->values, std::size_t(k), why);
  array->arrayReadPosition += k;
  return k;
}

// Appends n records after the current length; arrays without a caller buffer keep the zero bytes
// that resize adds. Array write positions are not moved.
int QvdTableOps::writeTable(QvdObject table, int n) {
  if (n <= 0) {
    QvdLog::write(QvdLog::plain, "bad argument length : %d to routine QvdWrite", n);
    return -1;
  }
  if (!writable(table)) return refuseReadOnly(table);
  if (!checkBound(table, "QvdWrite")) return -1;
  // Written as a subtraction so that the check cannot overflow int; for example, length INT_MAX -
  // 2 accepts n up to 2.
  if (n > INT_MAX - table->length) {
    QvdLog::write(QvdLog::error, "%%E Table %s cannot hold %d more records", table->name.c_str(), n);
    return -1;
  }
  int const first = table->length;
  resize(table, first + n);
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling) {
    if (!isArray(a) || a->values == nullptr) continue;
    std::string why;
    QvdFormat::store(callerFormat(a), a->values, storedFormat(a),
                     a->data.data() + std::size_t(first) * std::size_t(a->storedWidth), std::size_t(n), why);
  }
  markModified(table);
  return n;
}

// Overwrites records already present from the array's write position and never grows the table.
// For example, length 3 and write position 1 accept n of 1 or 2 only.
int QvdTableOps::writeArray(QvdObject array, int n) {
  QvdObject table = array->parent;
  if (n <= 0 || n > table->length - array->arrayWritePosition) {
    QvdLog::write(QvdLog::plain, "bad argument length : %d to routine QvdWrite", n);
    return -1;
  }
  if (!writable(table)) return refuseReadOnly(table);
  if (array->values == nullptr) {
    QvdLog::write(QvdLog::error, "%%E QvdWrite : array %s has no buffer (QvdNvalues)", array->name.c_str());
    return -1;
  }
  std::string why;
  if (!QvdFormat::store(callerFormat(array), array->values, storedFormat(array),
                        array->data.data() + std::size_t(array->arrayWritePosition) * std::size_t(array->storedWidth),
                        std::size_t(n), why)) {
    QvdLog::write(QvdLog::error, "%%E QvdWrite : array %s: %s", array->name.c_str(), why.c_str());
    return -1;
  }
  array->arrayWritePosition += n;
  markModified(table);
  return n;
}

QvdObject QvdTableOps::dup(QvdObject table, char const* ident, char const* name) {
  // A null ident or name keeps the table's own value, and at least one of the two must differ for
  // the copy to be unique.
  bool const sameIdent = ident == nullptr || table->ident == ident;
  bool const sameName = name == nullptr || table->name == name;
  if (sameIdent && sameName) {
    QvdLog::write(QvdLog::error, "%%E QvdDup : the copy of table %s would not be unique", table->name.c_str());
    return nullptr;
  }
  if (!sameIdent && std::strlen(ident) > 15) {
    QvdLog::write(QvdLog::plain, "ERROR : Version - Ident are limited to 15 characters");
    return nullptr;
  }
  QvdObject copy = QvdObjects::make('T', table->parent);
  copy->type = table->type;
  copy->domain = table->domain;
  copy->ident = sameIdent ? table->ident : std::string(ident);
  copy->name = sameName ? table->name : std::string(name);
  // Only arrays are carried over: their description and the same caller buffer pointer. Parameter
  // sets are skipped, and no stored values are copied here.
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling) {
    if (!isArray(a)) continue;
    QvdObject c = QvdObjects::make('A', copy);
    c->type = a->type;
    c->name = a->name;
    c->storedFormat = a->storedFormat;
    c->storedWidth = a->storedWidth;
    c->key = a->key;
    c->format = a->format;
    c->values = a->values;
  }
  markModified(copy);
  return copy;
}

// Returns null without a dictionary or for a code it does not know. A PAR format makes a parameter
// set with no array data; any other format makes an array sized to the table's current length,
// zero-filled.
QvdObject QvdTableOps::addAttribute(QvdObject table, int code, bool key) {
  QvdDictionary* dictionary = QvdClient::instance().dictionary();
  QvdDictAttribute const* attribute = dictionary == nullptr ? nullptr : dictionary->findAttribute(code);
  if (attribute == nullptr) return nullptr;
  bool const parameters = attribute->format == qvd::formatPAR;
  QvdObject object = QvdObjects::make(parameters ? 'P' : 'A', table);
  object->type = code;
  object->name = attribute->name;
  object->key = key;
  object->storedFormat = attribute->format;
  if (!parameters) {
    object->storedWidth = dictionary->formatWidth(attribute->format);
    object->data.assign(std::size_t(table->length) * std::size_t(object->storedWidth), 0);
  }
  return object;
}

// New bytes are zero, and every read and write position past the new length is pulled back to it,
// so a shrink never leaves a position beyond the data.
void QvdTableOps::resize(QvdObject table, int length) {
  for (QvdObject a = table->firstChild; a != nullptr; a = a->nextSibling)
    if (isArray(a)) {
      a->data.resize(std::size_t(length) * std::size_t(a->storedWidth), 0);
      if (a->arrayReadPosition > length) a->arrayReadPosition = length;
      if (a->arrayWritePosition > length) a->arrayWritePosition = length;
    }
  table->length = length;
  if (table->readPosition > length) table->readPosition = length;
}

void QvdTableOps::markModified(QvdObject table) {
  if (table->parent != nullptr) table->parent->modifiedPairs.insert(std::make_pair(table->type, table->domain));
}

// Each of the ten outputs, in sgdCodes order, receives its parameter; an absent parameter or a
// null output is left untouched, and the call still returns 0.
int QvdTableOps::getSGD(QvdObject dataset, void* const outputs[10]) {
  QvdObject set = parameterSet(dataset, "SGD");
  if (set == nullptr) return QvdLog::error;
  for (int i = 0; i < 10; ++i) getParameter(set, sgdCodes[i], sgdFormat(i), outputs[i]);
  return 0;
}

// Stops at the first parameter that cannot be set, leaving those before it already replaced and
// the table not marked as modified.
int QvdTableOps::setSGD(QvdObject dataset, void const* const inputs[10]) {
  QvdObject set = parameterSet(dataset, "SGD");
  if (set == nullptr) return QvdLog::error;
  if (!writable(set->parent)) return refuseReadOnly(set->parent);
  for (int i = 0; i < 10; ++i)
    if (!setParameter(set, sgdCodes[i], sgdFormat(i), inputs[i]))
      return QvdLog::write(QvdLog::error, "%%E SetParamSGD : the parameter %s cannot be set", sgdCodes[i]);
  markModified(set->parent);
  return 0;
}

// Null outputs and absent parameters are skipped, as in getSGD.
int QvdTableOps::getSEIS(QvdObject dataset, int* nt, double* sze, char* status, char* site) {
  QvdObject set = parameterSet(dataset, "SEIS");
  if (set == nullptr) return QvdLog::error;
  getParameter(set, "NT", QvdFormat::number(qvd::formatINT), nt);
  getParameter(set, "SZE", QvdFormat::number(qvd::formatDBL), sze);
  char* const texts[2] = {status, site};
  char const* const codes[2] = {"SUS", "SIT"};
  for (int i = 0; i < 2; ++i) {
    if (texts[i] == nullptr) continue;
    QvdStoredParameter const* p = findParameter(set, qvd::packCode(codes[i]));
    if (p == nullptr) continue;
    // A character field cut to the buffer and always NUL-ended (a number gives an empty text).
    std::string text;
    if (QvdFormat::kindOf(p->format) == QvdFormat::characters) {
      text.assign(reinterpret_cast<char const*>(p->value.data()), p->value.size());
      text = text.substr(0, text.find('\0'));
    }
    // The text is cut to QvdParamTextMax - 1 bytes so that the closing NUL always fits; for
    // example, "final" copies 5 bytes and puts the NUL in the sixth.
    std::size_t const n = text.size() < std::size_t(QvdParamTextMax - 1) ? text.size() : QvdParamTextMax - 1;
    std::memcpy(texts[i], text.data(), n);
    texts[i][n] = '\0';
  }
  return 0;
}

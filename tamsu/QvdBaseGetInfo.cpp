/*
 * Parses the fixed-width base information buffer into linked C records. Each 72-byte dataset
 * record (type 8, version 32, ident 16, table count 16) is followed by its 120-byte table records.
 * Each table record is followed by its 72-byte attribute records. QvdBaseGetInfoRead checks every
 * count against the bytes left before it reads, and on any fault it frees all it has built.
 * QvdBaseGetInfo fetches the buffer from the server, parses it and releases it.
 */
#include "tamsu/QvdBaseGetInfo.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "qvd/Qvd.h"
#include "qvd/QvdLog.h"
#include "tamsu/QvdHelper.h"

namespace {

// These widths are the sums of the field widths: 8+32+16+16 for a dataset, 8+8+32+16+16+8+16+16
// for a table, 8+32+16+16 for an attribute.
constexpr std::size_t datasetWidth = 72;
constexpr std::size_t tableWidth = 120;
constexpr std::size_t attributeWidth = 72;

// Copies the text of a field of width bytes, cut to width - 1 when it holds no NUL.
void copyText(char* to, char const* from, std::size_t width) {
  // strnlen stops at width, so a field with no NUL is never read past its end.
  std::size_t n = strnlen(from, width);
  // An 8-byte field "ABCDEFGH" with no NUL becomes "ABCDEFG", leaving room for the ending NUL.
  if (n == width) n = width - 1;
  std::memcpy(to, from, n);
  // The rest of the field is zero-filled, so the array always ends in NUL.
  std::memset(to + n, 0, width - n);
}

// The number of a field as atoi reads it (blanks, a sign, digits), held within int.
long long fieldNumber(char const* field, std::size_t width) {
  std::size_t i = 0;
  while (i < width && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = false;
  // A sign with no digits after it reads as 0.
  if (i < width && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
    if (value <= INT_MAX) value = value * 10 + (field[i] - '0');
  if (value > INT_MAX) value = INT_MAX;
  return negative ? -value : value;
}

template <class T>
T* newRecord() {
  // calloc zero-fills the record, so its next and first pointers start null and its counts start
  // at zero.
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

}  // namespace

extern "C" int QvdBaseGetInfoRead(char const* buffer, int length, _S_geninfo* info, char const** why) {
  // The output is reset first, so an empty or failed parse leaves an empty list.
  info->count = 0;
  info->first = nullptr;
  // A null buffer or a non-positive length is not a fault; it returns 0 with no records.
  if (buffer == nullptr || length <= 0) return 0;
  std::size_t const end = static_cast<std::size_t>(length);
  std::size_t pos = 0;
  char const* fault = nullptr;
  _S_vr* lastDataset = nullptr;
  while (pos < end && fault == nullptr) {
    if (end - pos < datasetWidth) {
      fault = "a dataset record runs past the end of the buffer";
      break;
    }
    _S_vr* dataset = newRecord<_S_vr>();
    if (dataset == nullptr) {
      fault = "out of memory";
      break;
    }
    (lastDataset == nullptr ? info->first : lastDataset->next) = dataset;
    lastDataset = dataset;
    ++info->count;
    char const* record = buffer + pos;
    copyText(dataset->type, record, 8);
    copyText(dataset->version, record + 8, 32);
    copyText(dataset->ident, record + 40, 16);
    long long const tables = fieldNumber(record + 56, 16);
    pos += datasetWidth;
    if (tables < 0) {
      fault = "a dataset announces a negative number of tables";
      break;
    }
    // Comparing against the bytes left divided by the width avoids overflowing tables *
    // tableWidth; 250 bytes left allow at most 2 tables.
    if (static_cast<unsigned long long>(tables) > (end - pos) / tableWidth) {
      fault = "a dataset announces more tables than the buffer holds";
      break;
    }
    _S_tab* lastTable = nullptr;
    for (long long t = 0; t < tables && fault == nullptr; ++t) {
      // The attributes of earlier tables may have taken the bytes this one needs.
      if (end - pos < tableWidth) {
        fault = "a table record runs past the end of the buffer";
        break;
      }
      _S_tab* table = newRecord<_S_tab>();
      if (table == nullptr) {
        fault = "out of memory";
        break;
      }
      (lastTable == nullptr ? dataset->first : lastTable->next) = table;
      lastTable = table;
      ++dataset->nTables;
      record = buffer + pos;
      copyText(table->domain, record, 8);
      copyText(table->type, record + 8, 8);
      copyText(table->name, record + 16, 32);
      copyText(table->nInstances, record + 48, 16);
      copyText(table->text, record + 64, 16);
      copyText(table->key, record + 80, 8);
      copyText(table->date, record + 88, 16);
      long long const attributes = fieldNumber(record + 104, 16);
      pos += tableWidth;
      if (attributes < 0) {
        fault = "a table announces a negative number of attributes";
        break;
      }
      // This check guarantees that every announced attribute fits, so the inner loop needs no
      // bounds check of its own.
      if (static_cast<unsigned long long>(attributes) > (end - pos) / attributeWidth) {
        fault = "a table announces more attributes than the buffer holds";
        break;
      }
      _S_att* lastAttribute = nullptr;
      // An out-of-memory break leaves only this loop; fault then stops both outer loops.
      for (long long a = 0; a < attributes; ++a) {
        _S_att* attribute = newRecord<_S_att>();
        if (attribute == nullptr) {
          fault = "out of memory";
          break;
        }
        (lastAttribute == nullptr ? table->first : lastAttribute->next) = attribute;
        lastAttribute = attribute;
        ++table->nAttributes;
        record = buffer + pos;
        copyText(attribute->code, record, 8);
        copyText(attribute->name, record + 8, 32);
        copyText(attribute->format, record + 40, 16);
        copyText(attribute->key, record + 56, 16);
        pos += attributeWidth;
      }
    }
  }
  if (fault == nullptr) return 0;
  // The partial list is freed whole, so the caller never sees half-built records.
  QvdHelper::free(info);
  if (why != nullptr) *why = fault;
  return 1;
}

extern "C" int QvdBaseGetInfo(char const* type, char const* version, char const* ident, _S_geninfo* info) {
  info->count = 0;
  info->first = nullptr;
  char* buffer = nullptr;
  int length = 0;
  int status = QvdBaseGetInfoBuf(type, version, ident, &buffer, &length);
  // The buffer is parsed only on success with bytes present; a length of 0 leaves the empty list.
  if (status == 0 && length != 0) {
    char const* why = "";
    if (QvdBaseGetInfoRead(buffer, length, info, &why) != 0)
      status = QvdLog::write(QvdLog::error, "%%E The base information does not fit its buffer of %d bytes: %s",
                             length, why);
  }
  // The buffer is released on every path; free on a null pointer does nothing.
  std::free(buffer);
  return status;
}

/*
 * Keeps the dictionary: formats with widths, types, domains, attributes with their format, dataset
 * layouts and parameter sets, each in a vector in declaration order, the first four also indexed
 * by code. Every addition checks that the code is well formed, not declared twice, and refers only
 * to entries already present, so order matters: formats before attributes, types and domains
 * before layouts, attributes before layouts and parameter sets. decode reads the binary file in
 * the order encode writes it and passes each item through the same checks, so a loaded dictionary
 * keeps the rules of one built by calls. load and save wrap them with file reading and writing.
 */
#include "qvd/QvdDictionary.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "qvd/QvdByteReader.h"
#include "qvd/QvdByteWriter.h"
#include "qvd/QvdCode.h"

namespace {

// Every dictionary file starts with these four bytes and then fileVersion; decode refuses anything
// else.
char const magic[4] = {'Q', 'V', 'D', 'D'};
std::uint32_t const fileVersion = 1;

// A code is a text of one to four characters without inner zero bytes.
bool wellFormedCode(int code) { return code != 0 && qvd::packCode(qvd::codeText(code)) == code; }

void setCodeText(char (&field)[8], int code) {
  // The field is zeroed before the code text is copied in, so the text ends with a zero whenever
  // it is shorter than the field.
  std::memset(field, 0, sizeof field);
  std::string const text = qvd::codeText(code);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace

bool QvdDictionary::myAddFormat(int code, int width, std::string& why) {
  // A format needs a well-formed code, a single declaration and a width QvdFormat::widthFits
  // accepts; the ordered list kept for encode and the width map are both filled.
  if (!wellFormedCode(code)) {
    why = "format code " + qvd::quotedCode(code) + " is not a code";
    return false;
  }
  if (myFormatWidths.count(code) != 0) {
    why = "format " + qvd::quotedCode(code) + " is declared twice";
    return false;
  }
  if (!QvdFormat::widthFits(code, width)) {
    why = "format " + qvd::quotedCode(code) + " cannot have width " + std::to_string(width);
    return false;
  }
  myFormats.emplace_back(code, width);
  myFormatWidths[code] = width;
  return true;
}

bool QvdDictionary::myAddEntry(std::vector<QvdDictEntry>& table, std::unordered_map<int, std::size_t>& index,
                               char const* what, int code, std::string const& name, std::string& why) {
  // Shared by types and domains: table keeps declaration order for encode, index maps a code to
  // its position in table, and what names the kind in messages.
  if (!wellFormedCode(code)) {
    why = std::string(what) + " code " + qvd::quotedCode(code) + " is not a code";
    return false;
  }
  if (index.count(code) != 0) {
    why = std::string(what) + " " + qvd::quotedCode(code) + " is declared twice";
    return false;
  }
  if (name.size() > maxNameLength) {
    why = std::string(what) + " " + qvd::quotedCode(code) + " has a name longer than 255 bytes";
    return false;
  }
  QvdDictEntry entry;
  setCodeText(entry.code, code);
  entry.value = code;
  entry.name = name;
  // The index is set to the size before the push, which is the new entry's position: the third
  // entry added gets 2.
  index[code] = table.size();
  table.push_back(std::move(entry));
  return true;
}

bool QvdDictionary::myAddAttribute(int code, int format, std::string const& name, std::string& why) {
  if (!wellFormedCode(code)) {
    why = "attribute code " + qvd::quotedCode(code) + " is not a code";
    return false;
  }
  if (myAttributeIndex.count(code) != 0) {
    why = "attribute " + qvd::quotedCode(code) + " is declared twice";
    return false;
  }
  // The format must already be declared, so formats have to be added before the attributes that
  // use them.
  if (myFormatWidths.count(format) == 0) {
    why = "attribute " + qvd::quotedCode(code) + " has the undeclared format " + qvd::quotedCode(format);
    return false;
  }
  if (name.size() > maxNameLength) {
    why = "attribute " + qvd::quotedCode(code) + " has a name longer than 255 bytes";
    return false;
  }
  QvdDictAttribute attribute;
  setCodeText(attribute.code, code);
  attribute.value = code;
  attribute.format = format;
  attribute.name = name;
  myAttributeIndex[code] = myAttributes.size();
  myAttributes.push_back(std::move(attribute));
  return true;
}

bool QvdDictionary::addFormat(char const* code, int width, std::string& why) {
  // The text entry points pack the code and go through the same checks decode uses.
  return myAddFormat(qvd::packCode(code), width, why);
}

bool QvdDictionary::addType(char const* code, std::string const& name, std::string& why) {
  return myAddEntry(myTypes, myTypeIndex, "type", qvd::packCode(code), name, why);
}

bool QvdDictionary::addDomain(char const* code, std::string const& name, std::string& why) {
  return myAddEntry(myDomains, myDomainIndex, "domain", qvd::packCode(code), name, why);
}

bool QvdDictionary::addAttribute(char const* code, char const* format, std::string const& name, std::string& why) {
  return myAddAttribute(qvd::packCode(code), qvd::packCode(format), name, why);
}

bool QvdDictionary::addLayout(QvdDatasetLayout const& layout, std::string& why) {
  // Each table of the layout must name a declared type, a declared domain or 0 for none, and only
  // declared attributes; a type has at most one layout.
  if (findType(layout.type) == nullptr) {
    why = "layout of the undeclared type " + qvd::quotedCode(layout.type);
    return false;
  }
  if (findLayout(layout.type) != nullptr) {
    why = "type " + qvd::quotedCode(layout.type) + " has two layouts";
    return false;
  }
  for (QvdLayoutTable const& table : layout.tables) {
    if (findType(table.type) == nullptr) {
      why = "layout " + qvd::quotedCode(layout.type) + " has a table of the undeclared type " + qvd::quotedCode(table.type);
      return false;
    }
    if (table.domain != 0 && findDomain(table.domain) == nullptr) {
      why = "layout " + qvd::quotedCode(layout.type) + " has a table of the undeclared domain " + qvd::quotedCode(table.domain);
      return false;
    }
    for (QvdLayoutArray const& array : table.arrays)
      if (findAttribute(array.attribute) == nullptr) {
        why = "layout " + qvd::quotedCode(layout.type) + " names the undeclared attribute " + qvd::quotedCode(array.attribute);
        return false;
      }
  }
  myLayouts.push_back(layout);
  return true;
}

bool QvdDictionary::addParameterSet(QvdParameterSetLayout const& set, std::string& why) {
  QvdDictAttribute const* holder = findAttribute(set.classCode);
  // The class code must be an attribute of format PAR and each member an attribute of another
  // format, so parameter sets cannot hold parameter sets.
  if (holder == nullptr || holder->format != qvd::formatPAR) {
    why = "parameter set " + qvd::quotedCode(set.classCode) + " is not an attribute of format PAR";
    return false;
  }
  if (findParameterSet(set.classCode) != nullptr) {
    why = "parameter set " + qvd::quotedCode(set.classCode) + " is declared twice";
    return false;
  }
  for (int parameter : set.parameters) {
    QvdDictAttribute const* a = findAttribute(parameter);
    if (a == nullptr || a->format == qvd::formatPAR) {
      why = "parameter set " + qvd::quotedCode(set.classCode) + " names " + qvd::quotedCode(parameter) +
            ", which is not an attribute of values";
      return false;
    }
  }
  myParameterSets.push_back(set);
  return true;
}

std::unique_ptr<QvdDictionary> QvdDictionary::decode(std::uint8_t const* data, std::size_t size, std::string& why) {
  // Sections are read as formats, types, domains, attributes, layouts, parameter sets; any failure
  // returns null with why set and the partly built dictionary freed.
  auto dictionary = std::make_unique<QvdDictionary>();
  QvdByteReader in(data, size);
  char head[4];
  in.take(head, 4);
  if (in.failed() || std::memcmp(head, magic, 4) != 0) {
    why = "not a Qvd dictionary (no QVDD mark)";
    return nullptr;
  }
  std::uint32_t const version = in.u32();
  if (in.failed() || version != fileVersion) {
    why = "unknown dictionary version " + std::to_string(version);
    return nullptr;
  }
  auto truncated = [&why, &in]() {
    // badText tells a name too long or holding a zero byte from a plain early end; the lambda
    // returns nullptr so callers can return it directly.
    why = in.badText() ? "the dictionary holds a name longer than 255 bytes or with a zero byte"
                       : "the dictionary ends early";
    return nullptr;
  };
  std::uint32_t n = 0;
  if (!in.count(8, n)) return truncated();
  for (std::uint32_t i = 0; i < n; ++i) {
    int const code = in.code();
    int const width = in.size();
    if (in.failed()) return truncated();
    if (!dictionary->myAddFormat(code, width, why)) return nullptr;
  }
  // Pass 0 reads the types and pass 1 the domains, both with the same item shape.
  for (int table = 0; table < 2; ++table) {
    if (!in.count(6, n)) return truncated();
    for (std::uint32_t i = 0; i < n; ++i) {
      int const code = in.code();
      std::string const name = in.text(maxNameLength);
      if (in.failed()) return truncated();
      bool const added = table == 0 ? dictionary->myAddEntry(dictionary->myTypes, dictionary->myTypeIndex, "type",
                                                             code, name, why)
                                    : dictionary->myAddEntry(dictionary->myDomains, dictionary->myDomainIndex,
                                                             "domain", code, name, why);
      if (!added) return nullptr;
    }
  }
  if (!in.count(10, n)) return truncated();
  for (std::uint32_t i = 0; i < n; ++i) {
    int const code = in.code();
    int const format = in.code();
    std::string const name = in.text(maxNameLength);
    if (in.failed()) return truncated();
    if (!dictionary->myAddAttribute(code, format, name, why)) return nullptr;
  }
  if (!in.count(8, n)) return truncated();
  for (std::uint32_t i = 0; i < n; ++i) {
    QvdDatasetLayout layout;
    layout.type = in.code();
    std::uint32_t tables = 0;
    if (!in.count(12, tables)) return truncated();
    for (std::uint32_t t = 0; t < tables; ++t) {
      QvdLayoutTable table;
      table.type = in.code();
      table.domain = in.code();
      std::uint32_t arrays = 0;
      if (!in.count(5, arrays)) return truncated();
      for (std::uint32_t a = 0; a < arrays; ++a) {
        QvdLayoutArray array;
        array.attribute = in.code();
        std::uint8_t const key = in.u8();
        if (in.failed()) return truncated();
        // The key flag is one byte and only 0 or 1 is accepted.
        if (key > 1) {
          why = "a layout array has the key flag " + std::to_string(key);
          return nullptr;
        }
        array.key = key == 1;
        table.arrays.push_back(array);
      }
      layout.tables.push_back(std::move(table));
    }
    if (in.failed()) return truncated();
    // Layouts and parameter sets go through the public adders, which check references against the
    // sections read earlier.
    if (!dictionary->addLayout(layout, why)) return nullptr;
  }
  if (!in.count(8, n)) return truncated();
  for (std::uint32_t i = 0; i < n; ++i) {
    QvdParameterSetLayout set;
    set.classCode = in.code();
    std::uint32_t parameters = 0;
    if (!in.count(4, parameters)) return truncated();
    for (std::uint32_t p = 0; p < parameters; ++p) set.parameters.push_back(in.code());
    if (in.failed()) return truncated();
    if (!dictionary->addParameterSet(set, why)) return nullptr;
  }
  // Bytes left after the last section make the whole file invalid.
  if (in.remaining() != 0) {
    why = "the dictionary has " + std::to_string(in.remaining()) + " bytes after its end";
    return nullptr;
  }
  return dictionary;
}

std::unique_ptr<QvdDictionary> QvdDictionary::load(std::string const& path, std::string& why) {
  // Reads the whole file into memory and then decodes it; on a decode error the path is put in
  // front of why.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open the dictionary " + path;
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "cannot read the dictionary " + path;
    return nullptr;
  }
  std::unique_ptr<QvdDictionary> dictionary = decode(bytes.data(), bytes.size(), why);
  if (!dictionary) why = path + ": " + why;
  return dictionary;
}

std::vector<std::uint8_t> QvdDictionary::encode() const {
  // Writes each section after its 32-bit count, in the order decode reads them; declaration order
  // is kept, so decode rebuilds every entry at the same position.
  QvdByteWriter out;
  out.bytes(magic, 4);
  out.u32(fileVersion);
  out.u32(static_cast<std::uint32_t>(myFormats.size()));
  for (auto const& [code, width] : myFormats) {
    out.code(code);
    out.u32(static_cast<std::uint32_t>(width));
  }
  for (auto const* table : {&myTypes, &myDomains}) {
    out.u32(static_cast<std::uint32_t>(table->size()));
    for (QvdDictEntry const& e : *table) {
      out.code(e.value);
      out.text(e.name);
    }
  }
  out.u32(static_cast<std::uint32_t>(myAttributes.size()));
  for (QvdDictAttribute const& a : myAttributes) {
    out.code(a.value);
    out.code(a.format);
    out.text(a.name);
  }
  out.u32(static_cast<std::uint32_t>(myLayouts.size()));
  for (QvdDatasetLayout const& layout : myLayouts) {
    out.code(layout.type);
    out.u32(static_cast<std::uint32_t>(layout.tables.size()));
    for (QvdLayoutTable const& table : layout.tables) {
      out.code(table.type);
      out.code(table.domain);
      out.u32(static_cast<std::uint32_t>(table.arrays.size()));
      for (QvdLayoutArray const& array : table.arrays) {
        out.code(array.attribute);
        out.u8(array.key ? 1 : 0);
      }
    }
  }
  out.u32(static_cast<std::uint32_t>(myParameterSets.size()));
  for (QvdParameterSetLayout const& set : myParameterSets) {
    out.code(set.classCode);
    out.u32(static_cast<std::uint32_t>(set.parameters.size()));
    for (int p : set.parameters) out.code(p);
  }
  return out.take();
}

bool QvdDictionary::save(std::string const& path, std::string& why) const {
  std::vector<std::uint8_t> const bytes = encode();
  // The file is truncated on open, and the stream state is checked only after close, so a failure
  // to open, write or flush is all reported as one error.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    why = "cannot write the dictionary " + path;
    return false;
  }
  return true;
}

QvdDictEntry const* QvdDictionary::findType(int code) const {
  // The pointers returned by the find functions point into the vectors and are invalidated when a
  // later addition makes a vector grow.
  auto it = myTypeIndex.find(code);
  return it == myTypeIndex.end() ? nullptr : &myTypes[it->second];
}

QvdDictEntry const* QvdDictionary::findDomain(int code) const {
  auto it = myDomainIndex.find(code);
  return it == myDomainIndex.end() ? nullptr : &myDomains[it->second];
}

QvdDictAttribute const* QvdDictionary::findAttribute(int code) const {
  auto it = myAttributeIndex.find(code);
  return it == myAttributeIndex.end() ? nullptr : &myAttributes[it->second];
}

QvdDictAttribute* QvdDictionary::findAttributeByName(char const* name) {
  // A linear search by exact name; nothing keeps names unique, so the first attribute declared
  // under a name is returned.
  if (name == nullptr) return nullptr;
  for (QvdDictAttribute& a : myAttributes)
    if (a.name == name) return &a;
  return nullptr;
}

int QvdDictionary::formatWidth(int code) const {
  // An undeclared format gives width 0 here, and format gives a default QvdFormat.
  auto it = myFormatWidths.find(code);
  return it == myFormatWidths.end() ? 0 : it->second;
}

QvdFormat QvdDictionary::format(int code) const {
  auto it = myFormatWidths.find(code);
  return it == myFormatWidths.end() ? QvdFormat() : QvdFormat(code, it->second);
}

QvdDatasetLayout const* QvdDictionary::findLayout(int datasetType) const {
  // Layouts and parameter sets are searched linearly in declaration order.
  for (QvdDatasetLayout const& layout : myLayouts)
    if (layout.type == datasetType) return &layout;
  return nullptr;
}

QvdParameterSetLayout const* QvdDictionary::findParameterSet(int classCode) const {
  for (QvdParameterSetLayout const& set : myParameterSets)
    if (set.classCode == classCode) return &set;
  return nullptr;
}

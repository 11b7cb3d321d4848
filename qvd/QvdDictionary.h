#ifndef QVD_QVDDICTIONARY_H
#define QVD_QVDDICTIONARY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qvd/QvdFormat.h"

// The Qvd data dictionary: the formats, dataset and table types, domains and
// attributes the client knows, the table layout of each dataset type and the
// parameters of each parameter set. QvdInit loads it from the file named by
// QVDDICT ("QvdDict.bin"), in the client's own format (all numbers
// little-endian; a text is a 16-bit length and its bytes; codes are 32-bit
// packed codes):
//
//   "QVDD", u32 version (1)
//   u32 n, n formats:        code, u32 width (INT 4, FLT 4, DBL 8, PAR 0,
//                            character formats 1..4096)
//   u32 n, n types:          code, text full name
//   u32 n, n domains:        code, text full name
//   u32 n, n attributes:     code, format code, text full name (words
//                            separated by blanks, "Shot Point")
//   u32 n, n layouts:        dataset type, u32 n, n tables: table type,
//                            domain (0 none), u32 n, n arrays: attribute
//                            code, u8 key flag (1 key)
//   u32 n, n parameter sets: class (an attribute of format PAR), u32 n,
//                            n parameter attribute codes
//
// Codes are unique within their table, names at most 255 bytes without a
// zero byte; every
// reference names a declared entry; nothing follows the last parameter set.
//
//   std::string why;
//   auto dictionary = QvdDictionary::load("/rel/SupportFiles/CapiTam/QvdDict.bin", why);
//   QvdDictAttribute const* time = dictionary->findAttribute(qvd::packCode("TIME"));
struct QvdDictEntry {
  char code[8];  // the code as text, first (QvdDtAttName2Code hands out this field)
  int value;     // the packed code
  std::string name;
};

struct QvdDictAttribute {
  char code[8];  // as above
  int value;
  int format;  // the format in which datasets store the attribute
  std::string name;
};

struct QvdLayoutArray {
  int attribute;
  bool key;
};

struct QvdLayoutTable {
  int type;
  int domain;  // 0: no domain
  std::vector<QvdLayoutArray> arrays;
};

struct QvdDatasetLayout {
  int type;
  std::vector<QvdLayoutTable> tables;
};

struct QvdParameterSetLayout {
  int classCode;
  std::vector<int> parameters;
};

class QvdDictionary {
 public:
  static constexpr std::size_t maxNameLength = 255;

  // Decodes the file format above; null with why set when the bytes are refused.
  static std::unique_ptr<QvdDictionary> decode(std::uint8_t const* data, std::size_t size, std::string& why);
  // Reads and decodes a file; null with why set on failure.
  static std::unique_ptr<QvdDictionary> load(std::string const& path, std::string& why);
  // The file form of the dictionary.
  std::vector<std::uint8_t> encode() const;
  // Writes the file form to path; false with why set on failure.
  bool save(std::string const& path, std::string& why) const;

  // Building (false with why when the entry is refused by the rules above).
  bool addFormat(char const* code, int width, std::string& why);
  bool addType(char const* code, std::string const& name, std::string& why);
  bool addDomain(char const* code, std::string const& name, std::string& why);
  bool addAttribute(char const* code, char const* format, std::string const& name, std::string& why);
  bool addLayout(QvdDatasetLayout const& layout, std::string& why);
  bool addParameterSet(QvdParameterSetLayout const& set, std::string& why);

  // Look-ups by packed code (null or 0 when absent).
  QvdDictEntry const* findType(int code) const;
  QvdDictEntry const* findDomain(int code) const;
  QvdDictAttribute const* findAttribute(int code) const;
  // The first attribute whose full name equals name exactly (case-sensitive).
  QvdDictAttribute* findAttributeByName(char const* name);
  // The width of a declared format; 0 when the format is not declared.
  int formatWidth(int code) const;
  // The declared format of code as a QvdFormat (unknown when not declared).
  QvdFormat format(int code) const;
  QvdDatasetLayout const* findLayout(int datasetType) const;
  QvdParameterSetLayout const* findParameterSet(int classCode) const;

  std::vector<QvdDictEntry> const& types() const { return myTypes; }
  std::vector<QvdDictEntry> const& domains() const { return myDomains; }
  std::vector<QvdDictAttribute> const& attributes() const { return myAttributes; }
  std::vector<QvdDatasetLayout> const& layouts() const { return myLayouts; }
  std::vector<QvdParameterSetLayout> const& parameterSets() const { return myParameterSets; }

 private:
  bool myAddFormat(int code, int width, std::string& why);
  bool myAddEntry(std::vector<QvdDictEntry>& table, std::unordered_map<int, std::size_t>& index, char const* what,
                  int code, std::string const& name, std::string& why);
  bool myAddAttribute(int code, int format, std::string const& name, std::string& why);

  std::vector<std::pair<int, int>> myFormats;  // code, width
  std::unordered_map<int, int> myFormatWidths;
  std::vector<QvdDictEntry> myTypes;
  std::unordered_map<int, std::size_t> myTypeIndex;
  std::vector<QvdDictEntry> myDomains;
  std::unordered_map<int, std::size_t> myDomainIndex;
  std::vector<QvdDictAttribute> myAttributes;
  std::unordered_map<int, std::size_t> myAttributeIndex;
  std::vector<QvdDatasetLayout> myLayouts;
  std::vector<QvdParameterSetLayout> myParameterSets;
};

#endif

#ifndef QVD_QVDSTOREDDATASET_H
#define QVD_QVDSTOREDDATASET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvd/QvdUninitializedAllocator.h"

// A dataset as a server folder stores it: its type, version and ident, and
// its tables with their arrays (column values) and parameter sets. The back
// end reads and writes it; the client builds its objects from it and sends
// it back to be replaced. One dataset is one file, in the client's own
// format (numbers little-endian; a text is a 16-bit length and its bytes):
//
//   header  "QVDS", u32 version (1), u64 header length H (from byte 0)
//           type code, text version, text ident, u32 table count; per table:
//             table type, domain (0 none), text name, text ident, i64 date
//             (seconds since 1970), u32 records, u32 attribute count; per
//             attribute: code, format code, u32 width, u8 key flag, text name,
//             and for format PAR: u32 parameter count; per parameter: code,
//             format code, u32 width, the value (width bytes)
//   data    from byte H: for every table, for every attribute that is not a
//           parameter set, in order, records x width bytes of values
//
// Texts are at most 255 bytes without a zero byte; widths fit their formats (QvdFormat); codes
// are unique within a table and within a parameter set; the file ends with
// the last array's values.
//
//   QvdStoredDataset dataset;
//   std::string why;
//   if (!QvdStoredDataset::readFile(path, dataset, why, true)) ... // why says what is wrong
struct QvdStoredParameter {
  int code = 0;
  int format = 0;
  int width = 0;
  std::vector<std::uint8_t> value;  // width bytes, little-endian (character fields zero-padded)
};

struct QvdStoredAttribute {
  int code = 0;
  int format = 0;  // PAR for a parameter set
  int width = 0;   // of one value; 0 for a parameter set
  bool key = false;
  std::string name;
  QvdBytes data;                               // arrays: records x width bytes (empty when read without data)
  std::vector<QvdStoredParameter> parameters;  // parameter sets: the parameters that hold a value

  bool isParameterSet() const;
};

struct QvdStoredTable {
  int type = 0;
  int domain = 0;
  std::string name;
  std::string ident;
  std::int64_t date = 0;
  std::uint32_t records = 0;
  std::vector<QvdStoredAttribute> attributes;
};

class QvdStoredDataset {
 public:
  static constexpr std::size_t maxTextLength = 255;

  int type = 0;
  std::string version;
  std::string ident;
  std::vector<QvdStoredTable> tables;

  // The file form. Arrays whose data does not hold records x width bytes are
  // written with their values cut or zero-padded to that size.
  std::vector<std::uint8_t> encode() const;
  // Decodes a whole file; false with why set when the bytes are refused.
  static bool decode(std::uint8_t const* data, std::size_t size, QvdStoredDataset& dataset, std::string& why);
  // Decodes the header only (arrays without data); size may cover the header alone.
  // fileSize, when not 0, must equal the length that the header announces.
  static bool decodeHeader(std::uint8_t const* data, std::size_t size, std::uint64_t fileSize,
                           QvdStoredDataset& dataset, std::string& why);
  // Reads a file, whole or (withData false) its header only.
  static bool readFile(std::string const& path, QvdStoredDataset& dataset, std::string& why, bool withData);
  // Writes the file form to path through a temporary file renamed into place:
  // made exclusively beside it under a name of its own, readable by its owner
  // only while written, then given the mode of the file it replaces (a new
  // file: 0666 less the process's file-creation mask).
  bool writeFile(std::string const& path, std::string& why) const;
};

#endif

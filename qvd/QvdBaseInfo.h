#ifndef QVD_QVDBASEINFO_H
#define QVD_QVDBASEINFO_H

#include <cstddef>
#include <string>

#include "qvd/QvdStoredDataset.h"

// The base-information buffer that QvdBaseGetInfoBuf returns: fixed-width
// records of NUL-ended texts, numbers as decimal texts, depth first (each
// dataset record is followed by its tables, each table record by its
// attributes).
//
//   dataset   (72)  type 8, version 32, ident 16, number of tables 16
//   table    (120)  domain 8, table type 8, table name 32, records 16,
//                   table ident 16, first key attribute 8, date 16 (seconds
//                   since 1970), number of attributes 16
//   attribute (72)  code 8, name 32, format 16, key flag 16 ("1" or "0")
//
// A text longer than its field less one byte is cut; the rest of a field is
// zero bytes. Parameter sets count as attributes (format "PAR").
//
//   std::string buffer;
//   QvdBaseInfo::appendDataset(buffer, dataset);
class QvdBaseInfo {
 public:
  static constexpr std::size_t datasetRecord = 72;
  static constexpr std::size_t tableRecord = 120;
  static constexpr std::size_t attributeRecord = 72;
  // The longest version or ident that the client opens and that every
  // listing holds whole (the ident field and the dataset list's version
  // field hold 15 characters and their end).
  static constexpr std::size_t maxVersionOrIdent = 15;

  // Appends the records of dataset (its header fields; no array data is needed).
  static void appendDataset(std::string& buffer, QvdStoredDataset const& dataset);
};

#endif

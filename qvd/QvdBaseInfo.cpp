/*
 * Builds the base-information buffer for one stored dataset. It writes the dataset record, then
 * for each table a table record followed by one record per attribute. Every field goes through
 * field(), which writes a fixed-width, zero-padded text; codeField() turns codes into their text.
 */
#include "qvd/QvdBaseInfo.h"

#include "qvd/QvdCode.h"

namespace {

void field(std::string& buffer, std::string const& text, std::size_t width) {
  // Keeps at least one zero byte, so each field is exactly width bytes and ends in NUL. Example:
  // "rev2" in a 32-wide field gives 4 characters and 28 zeros; a 20-character ident in 16 gives 15
  // characters and 1 zero.
  std::size_t const n = text.size() < width - 1 ? text.size() : width - 1;
  buffer.append(text, 0, n);
  buffer.append(width - n, '\0');
}

void field(std::string& buffer, long long number, std::size_t width) { field(buffer, std::to_string(number), width); }

// A code of 0 gives an empty text, so its field is all zeros.
std::string codeField(int code) { return code == 0 ? std::string() : qvd::codeText(code); }

}  // namespace

void QvdBaseInfo::appendDataset(std::string& buffer, QvdStoredDataset const& dataset) {
  field(buffer, codeField(dataset.type), 8);
  field(buffer, dataset.version, 32);
  field(buffer, dataset.ident, 16);
  field(buffer, static_cast<long long>(dataset.tables.size()), 16);
  for (QvdStoredTable const& table : dataset.tables) {
    std::string firstKey;
    for (QvdStoredAttribute const& attribute : table.attributes)
      if (attribute.key) {
        firstKey = codeField(attribute.code);
        break;
      }
    field(buffer, codeField(table.domain), 8);
    field(buffer, codeField(table.type), 8);
    field(buffer, table.name, 32);
    field(buffer, static_cast<long long>(table.records), 16);
    field(buffer, table.ident, 16);
    field(buffer, firstKey, 8);
    field(buffer, static_cast<long long>(table.date), 16);
    field(buffer, static_cast<long long>(table.attributes.size()), 16);
    for (QvdStoredAttribute const& attribute : table.attributes) {
      field(buffer, codeField(attribute.code), 8);
      field(buffer, attribute.name, 32);
      field(buffer, codeField(attribute.format), 16);
      field(buffer, attribute.key ? "1" : "0", 16);
    }
  }
}

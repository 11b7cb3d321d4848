#include "tamsu/TamFunctionRows.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/AttributeHelper.h"
#include "naming/AttributeDefinition.h"
#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

void TamFunctionRows::bind(QvdObject table, Column column, int format, void* values, char const* origin) {
  QvdObject array = TamQvd::findArray(table, QvdDtAtt(column));
  if (array == nullptr) Message::fatal(origin, 0, "no Qvd array for attribute %s", column);
  TamQvd::bind(array, format, values);
}

namespace {

// Rows read from the table at a time: the key columns of a block stay in
// the cache while they are cut into functions.
constexpr std::size_t rowsPerBlock = 16384;

// Sizes scratch (a copy of an attribute's description) to one instance of
// rows values, which the read fills and the cut then divides into functions.
void holdRows(Attribute& scratch, std::size_t rows) {
  scratch.resize(1, nullptr, new int[1]{static_cast<int>(rows)}, nullptr);
}

}  // namespace

void TamFunctionRows::read(QvdObject table, std::vector<Column> const& keyColumns,
                           std::vector<Attribute*> const& keys, Column x, Attribute& xValues, Column y,
                           Attribute& yValues, char const* origin, hString const& storeName) {
  int n = 0;
  TamQvd::getLength(table, n);
  if (n < 1) return;
  std::size_t const rows = static_cast<std::size_t>(n);
  // The keys are read a block at a time, each block cut into functions at
  // once; x and y straight into the storage their attributes adopt. The read
  // fills every row (or fails): nothing is zeroed first.
  std::size_t const nKeys = keyColumns.size();
  std::vector<std::int32_t> block(nKeys * rowsPerBlock);
  for (std::size_t k = 0; k < nKeys; ++k) bind(table, keyColumns[k], qvd::formatINT, &block[k * rowsPerBlock], origin);
  int const xFormat = TamBuildAttribute::getFormat(xValues.getDataType());
  int const yFormat = TamBuildAttribute::getFormat(yValues.getDataType());
  std::size_t const xWidth = static_cast<std::size_t>(xValues.getDataTypeSize());
  std::size_t const yWidth = static_cast<std::size_t>(yValues.getDataTypeSize());
  Attribute xRows(xValues);
  Attribute yRows(yValues);
  holdRows(xRows, rows);
  holdRows(yRows, rows);
  unsigned char* const xAt = static_cast<unsigned char*>(xRows.getPointer(1));
  unsigned char* const yAt = static_cast<unsigned char*>(yRows.getPointer(1));
  // A function starts wherever the location differs from the row before;
  // starts holds the first row of each, locations its key values.
  std::vector<std::uint32_t> starts;
  std::vector<std::int32_t> locations;
  std::vector<std::int32_t> previous(nKeys);
  std::vector<std::uint32_t> blockStarts(rowsPerBlock);
  // Whole words of flags: the flags past a block's last row are cleared.
  std::vector<std::uint8_t> changed(rowsPerBlock + 8, 0);
  for (std::size_t done = 0; done < rows;) {
    std::size_t const count = rows - done < rowsPerBlock ? rows - done : rowsPerBlock;
    bind(table, x, xFormat, xAt + done * xWidth, origin);
    bind(table, y, yFormat, yAt + done * yWidth, origin);
    if (QvdRead(table, static_cast<int>(count)) != static_cast<int>(count))
      Message::fatal(origin, 0, "Error reading table for %s. %s", storeName.c_str(), qvdErrorString);
    // A flag per row of the block where the location differs from the row
    // before (the block's first row against the previous block's last; the
    // table's first row always starts a function), then the flagged rows.
    std::memset(changed.data(), 0, count + 8);
    changed[0] = done == 0 ? 1 : 0;
    for (std::size_t k = 0; k < nKeys; ++k) {
      std::int32_t const* const column = &block[k * rowsPerBlock];
      if (done != 0) changed[0] |= static_cast<std::uint8_t>(column[0] != previous[k]);
      for (std::size_t r = 1; r < count; ++r) changed[r] |= static_cast<std::uint8_t>(column[r] != column[r - 1]);
      previous[k] = column[count - 1];
    }
    std::size_t found = 0;
    for (std::size_t r = 0; r < count; r += 8) {
      // Eight flags at a time: most words of short functions hold one or none.
      std::uint64_t word = 0;
      std::memcpy(&word, &changed[r], sizeof word);
      if (word == 0) continue;
      for (std::size_t j = r; j < r + 8; ++j) {
        blockStarts[found] = static_cast<std::uint32_t>(j);
        found += changed[j];
      }
    }
    for (std::size_t f = 0; f < found; ++f) {
      starts.push_back(static_cast<std::uint32_t>(done) + blockStarts[f]);
      for (std::size_t k = 0; k < nKeys; ++k) locations.push_back(block[k * rowsPerBlock + blockStarts[f]]);
    }
    done += count;
  }
  unsigned int const m = static_cast<unsigned int>(starts.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    keys[k]->resize(m, nullptr, nullptr, nullptr);
    // The first through setInt32, which checks the attribute (a 32-bit
    // integer of length one); the others straight into its values.
    keys[k]->setInt32(1, locations[k]);
    int* const values = keys[k]->getInt32Pointer(1);
    for (unsigned int f = 1; f < m; ++f) values[f] = locations[f * nKeys + k];
  }
  // Each attribute adopts its own lengths and the values read in row order.
  int* xLengths = new int[m];
  int* yLengths = new int[m];
  for (unsigned int f = 0; f < m; ++f) {
    std::size_t const end = f + 1 < m ? starts[f + 1] : rows;
    xLengths[f] = yLengths[f] = static_cast<int>(end - starts[f]);
  }
  xRows.resize(m, xAt, xLengths, nullptr);
  yRows.resize(m, yAt, yLengths, nullptr);
  xValues.transferData(xRows);
  yValues.transferData(yRows);
}

int TamFunctionRows::bindForWrite(QvdObject table, std::vector<Column> const& keyColumns,
                                  std::vector<Attribute const*> const& keys, Column x, Attribute const& xValues,
                                  Column y, Attribute const& yValues, std::vector<std::vector<int>>& rows,
                                  char const* origin, hString const& storeName) {
  unsigned int const m = yValues.getNInstances();
  if (xValues.getNInstances() != m)
    Message::fatal(origin, 0, "%s holds %u functions and %s %u in %s.", xValues.getName().c_str(),
                   xValues.getNInstances(), yValues.getName().c_str(), m, storeName.c_str());
  for (unsigned int f = 1; f <= m; ++f)
    if (xValues.getLength(f) != yValues.getLength(f))
      Message::fatal(origin, 0, "Function %u of %s has %d values of %s and %d of %s.", f, storeName.c_str(),
                     xValues.getLength(f), xValues.getName().c_str(), yValues.getLength(f),
                     yValues.getName().c_str());
  rows.assign(keys.size(), std::vector<int>());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Attribute const& key = *keys[k];
    if (key.getNInstances() < m)
      Message::fatal(origin, 0, "Key %s holds %u instances for %u functions in %s.", key.getName().c_str(),
                     key.getNInstances(), m, storeName.c_str());
    for (unsigned int f = 1; f <= m; ++f) rows[k].insert(rows[k].end(), std::size_t(yValues.getLength(f)), key.getInt32(f));
  }
  int const total = static_cast<int>(yValues.getTotalLength());
  for (std::size_t k = 0; k < keyColumns.size(); ++k)
    bind(table, keyColumns[k], qvd::formatINT, rows[k].data(), origin);
  bind(table, x, TamBuildAttribute::getFormat(xValues.getDataType()), const_cast<void*>(xValues.getPointer(1)), origin);
  bind(table, y, TamBuildAttribute::getFormat(yValues.getDataType()), const_cast<void*>(yValues.getPointer(1)), origin);
  return total;
}

std::vector<hUCString> TamFunctionRows::keyNames(hString const& domain, char const* origin) {
  if (domain == "2D") return {hUCString("CMP")};
  if (domain == "3D") return {hUCString("INLINE"), hUCString("CROSSLINE")};
  Message::fatal(origin, 0, "Unknown domain %s.", domain.c_str());
  return {};
}

std::vector<TamFunctionRows::Column> TamFunctionRows::keyColumns(std::size_t keys) {
  return keys == 1 ? std::vector<Column>{"CDP"} : std::vector<Column>{"INL", "CRL"};
}

QvdObject TamFunctionRows::table(QvdObject dataset, char const* type, char const* domain, char const* origin,
                                 char const* text, hString const& storeName) {
  QvdObject found = TamQvd::findTable(dataset, QvdDtTyp(type), QvdDtDom(domain));
  if (found == nullptr) Message::fatal(origin, 0, text, domain, storeName.c_str());
  return found;
}

void TamFunctionRows::define(hString const& domain, char const* x, char const* y, KeyList& keys,
                             std::list<Attribute>& attributes, char const* origin) {
  auto definition = [](hUCString const& name) { return AttributeDefinition::getDefinition(name, 0, 0.0, 0.0); };
  for (hUCString const& name : keyNames(domain, origin)) {
    Attribute const key = definition(name);
    keys.addKey(key);
    attributes.push_back(key);
  }
  attributes.push_back(definition(hUCString(x)));
  attributes.push_back(definition(hUCString(y)));
}

Attribute& TamFunctionRows::find(std::list<Attribute>& attributes, hUCString const& name, char const* origin,
                                 hString const& storeName) {
  auto it = Capi::find(attributes, name);
  if (it == attributes.end())
    Message::fatal(origin, 0, "Error finding Attribute %s in %s.", name.c_str(), storeName.c_str());
  return *it;
}

Attribute const& TamFunctionRows::find(std::list<Attribute> const& attributes, hUCString const& name,
                                       char const* origin, hString const& storeName) {
  auto it = Capi::find(attributes, name);
  if (it == attributes.end())
    Message::fatal(origin, 0, "Error finding Attribute %s in %s.", name.c_str(), storeName.c_str());
  return *it;
}

#include "tamsu/TamFunctionRows.h"

#include <cstdint>
#include <cstring>
#include <memory>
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

void TamFunctionRows::read(QvdObject table, std::vector<Column> const& keyColumns,
                           std::vector<Attribute*> const& keys, Column x, Attribute& xValues, Column y,
                           Attribute& yValues, char const* origin, hString const& storeName) {
  int n = 0;
  TamQvd::getLength(table, n);
  if (n < 1) return;
  std::size_t const rows = static_cast<std::size_t>(n);
  // The read fills every row of each bound column (or fails): the buffers
  // are not zeroed first.
  std::size_t const xWidth = static_cast<std::size_t>(xValues.getDataTypeSize());
  std::size_t const yWidth = static_cast<std::size_t>(yValues.getDataTypeSize());
  std::vector<std::unique_ptr<std::int32_t[]>> keyRows;
  for (std::size_t k = 0; k < keyColumns.size(); ++k) keyRows.emplace_back(new std::int32_t[rows]);
  std::unique_ptr<unsigned char[]> const xRows(new unsigned char[rows * xWidth]);
  std::unique_ptr<unsigned char[]> const yRows(new unsigned char[rows * yWidth]);
  for (std::size_t k = 0; k < keyColumns.size(); ++k)
    bind(table, keyColumns[k], qvd::formatINT, keyRows[k].get(), origin);
  bind(table, x, TamBuildAttribute::getFormat(xValues.getDataType()), xRows.get(), origin);
  bind(table, y, TamBuildAttribute::getFormat(yValues.getDataType()), yRows.get(), origin);
  if (QvdRead(table, n) != n)
    Message::fatal(origin, 0, "Error reading table for %s. %s", storeName.c_str(), qvdErrorString);

  // A function starts wherever the location differs from the row before.
  std::vector<std::int32_t const*> columns;
  for (std::unique_ptr<std::int32_t[]> const& key : keyRows) columns.push_back(key.get());
  std::vector<std::size_t> starts;
  for (std::size_t r = 0; r < rows; ++r) {
    bool changed = r == 0;
    for (std::size_t k = 0; k < columns.size() && !changed; ++k) changed = columns[k][r] != columns[k][r - 1];
    if (changed) starts.push_back(r);
  }
  unsigned int const m = static_cast<unsigned int>(starts.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    keys[k]->resize(m, nullptr, nullptr, nullptr);
    for (unsigned int f = 0; f < m; ++f) keys[k]->setInt32(f + 1, keyRows[k][starts[f]]);
  }
  // Each attribute adopts its own lengths and takes the values in row order.
  int* xLengths = new int[m];
  int* yLengths = new int[m];
  for (unsigned int f = 0; f < m; ++f) {
    std::size_t const end = f + 1 < m ? starts[f + 1] : rows;
    xLengths[f] = yLengths[f] = static_cast<int>(end - starts[f]);
  }
  xValues.resize(m, nullptr, xLengths, nullptr);
  yValues.resize(m, nullptr, yLengths, nullptr);
  std::memcpy(xValues.getPointer(1), xRows.get(), rows * xWidth);
  std::memcpy(yValues.getPointer(1), yRows.get(), rows * yWidth);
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

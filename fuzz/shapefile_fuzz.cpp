// Feeds arbitrary .shp, .shx and .dbf triples (shapelib underneath) to the
// shapefile store. Input: a flag byte (bit 0: write the .dbf, bit 1: write a
// .prj), the lengths of the .shp and .shx images (4 bytes each,
// little-endian, cut to what the input holds), then the .shp, the .shx and
// the rest as the .dbf. The store is opened; when it opens, every attribute
// is read over the whole range and over each of the first instances alone,
// and each read must give the instances asked for.
#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <list>

#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/Attribute.h"
#include "naming/StoreDescription.h"
#include "stores/text/ShapefileDiskStore.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

std::uint32_t take32(std::uint8_t const* data, std::size_t size, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | (at + i < size ? data[at + i] : 0u);
  return value;
}

// Reads the attribute over first to last and checks the instance count.
void readRange(ShapefileDiskStore const& store, Attribute const& description, unsigned int first, unsigned int last) {
  Attribute values(description);
  attempt([&] {
    store.read(values, first, last);
    DataType const type = values.getDataType();
    if (type == hFLOAT64 || type == hINT32 || type == hSTRING) check(values.getNInstances() == last - first + 1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  FuzzFiles const& files = FuzzFiles::instance();
  if (size < 9) return 0;
  std::uint8_t const flags = data[0];
  std::size_t const rest = size - 9;
  std::size_t const shpSize = std::min<std::size_t>(take32(data, size, 1), rest);
  std::size_t const shxSize = std::min<std::size_t>(take32(data, size, 5), rest - shpSize);
  std::uint8_t const* shp = data + 9;
  std::uint8_t const* shx = shp + shpSize;
  std::uint8_t const* dbf = shx + shxSize;
  std::size_t const dbfSize = rest - shpSize - shxSize;

  std::string const base = files.write("fuzz.shp", shp, shpSize);
  files.write("fuzz.shx", shx, shxSize);
  std::remove(files.write("fuzz.dbf", dbf, dbfSize).c_str());
  if (flags & 1) files.write("fuzz.dbf", dbf, dbfSize);
  std::remove(files.write("fuzz.prj", "").c_str());
  if (flags & 2) files.write("fuzz.prj", "PROJCS[\"fuzz\"]");

  ShapefileDiskStore store{hHandle<Project>()};
  attempt([&] { store.open(StoreDescription(hFilename(hString(base.c_str())))); });
  if (!store.isOpen()) return 0;
  unsigned int const n = store.getNInstances();
  std::list<Attribute> attributes;
  attempt([&] { attributes = store.getAttributeList(); });
  attempt([&] { store.getClass(); });
  attempt([&] { store.getSubClass(); });
  for (Attribute const& a : attributes) {
    if (n > 0) readRange(store, a, 1, n);
    for (unsigned int i = 1; i <= std::min(n, 16u); ++i) readRange(store, a, i, i);
  }
  store.close();
  return 0;
}

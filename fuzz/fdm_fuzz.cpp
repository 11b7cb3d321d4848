// Reads arbitrary bytes as an FDM velocity file: the header over them (short
// inputs included), the grid reader with every kind of section load along
// every axis, and the store over the file, with and without interpolation,
// reading keys and traces. Input: a mode byte (bit 0: the store
// interpolates), then the file's bytes. Refusals are UtlExcept; nothing may
// read or write outside its buffers, and sections come only from the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "naming/StoreDescription.h"
#include "stores/text/FdmBinaryHeader.h"
#include "stores/text/FdmDiskReader.h"
#include "stores/text/FdmDiskStore.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

// Positions about an axis: before, on and between its nodes and beyond it.
std::vector<float> positions(float origin, float increment, int n) {
  std::vector<float> p;
  for (float f : {-1.0f, 0.0f, 0.5f, 1.0f, 1.37f, static_cast<float>(n) - 1.0f, static_cast<float>(n) + 3.0f})
    p.push_back(origin + f * increment);
  p.push_back(std::nanf(""));
  return p;
}

void loadEverything(FdmDiskReader& reader) {
  std::vector<float> const xs = positions(reader.getXOrigin(), reader.getXIncrement(), reader.getXNumberOfSamples());
  std::vector<float> const ys = positions(reader.getYOrigin(), reader.getYIncrement(), reader.getYNumberOfSamples());
  std::vector<float> const zs = positions(reader.getZOrigin(), reader.getZIncrement(), reader.getZNumberOfSamples());
  for (float x : xs) {
    attempt([&] { reader.loadNearestToX(x); });
    attempt([&] { reader.loadEitherSideOfX(x); });
    attempt([&] { reader.loadOntoX(x); });
  }
  for (float y : ys) {
    attempt([&] { reader.loadNearestToY(y); });
    attempt([&] { reader.loadEitherSideOfY(y); });
    attempt([&] { reader.loadOntoY(y); });
  }
  for (float z : zs) {
    attempt([&] { reader.loadNearestToZ(z); });
    attempt([&] { reader.loadEitherSideOfZ(z); });
    attempt([&] { reader.loadOntoZ(z); });
  }
  int const nz = reader.getZNumberOfSamples();
  if (nz < 1 || nz > 4096) return;
  int const count = 5;
  std::vector<float> out(static_cast<std::size_t>(count) * static_cast<std::size_t>(nz));
  for (float y : ys)
    attempt([&] { reader.biLinearLoadOntoY(y, xs[0], reader.getXIncrement() * 0.7f, count, out.data()); });
}

void readStore(FdmDiskStore& store) {
  unsigned int const n = store.getNInstances();
  if (n == 0) return;
  std::list<Attribute> const attributes = store.getAttributeList();
  for (Attribute a : attributes) {
    unsigned int const last = n < 40 ? n : 40;
    attempt([&] {
      store.read(a, 1, last);
      check(a.getNInstances() == last);
    });
    attempt([&] {
      store.read(a, std::vector<unsigned int>{n, 1, n});
      check(a.getNInstances() == 3);
    });
  }
  Attribute crossline = attributes.front();
  std::vector<unsigned int> sizes;
  attempt([&] { store.getGroupsAndSizes(crossline, sizes, hUtlSort::SortOrder::DESCENDING); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static bool const prepared = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt",
                                          "ATTRIBUTESET.SEQUENCE HINT32 1\nINLINE HINT32 1\nCROSSLINE HINT32 1\n");
    return true;
  }();
  (void)prepared;
  if (size < 1) return 0;
  bool const interpolate = (data[0] & 1) != 0;
  ++data;
  --size;

  FdmBinaryHeader const header(data, size);
  check(size >= 512 || !header.isValidHeader());
  (void)header.getNCrossline();
  (void)header.getVersion();

  std::string const path = FuzzFiles::instance().write("grid.fdm", data, size);
  hFilename const name(path.c_str());
  attempt([&] {
    FdmDiskReader reader(name);
    if (reader.isValid()) loadEverything(reader);
  });
  attempt([&] {
    FdmDiskStore store{hHandle<Project>()};
    StoreDescription description(name);
    description.setFileFormat("fdm");
    description.setFormatSpec(interpolate ? "rms/intrp/3" : "time_rms");
    store.open(description);
    readStore(store);
    store.close();
  });
  return 0;
}

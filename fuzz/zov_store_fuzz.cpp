// Opens arbitrary bytes through the Zov store and reads every instance.
// Input: a mode byte, then the bytes. Mode 0: the bytes are a tape-image
// file. Mode 1: they are the data of a one-tape set (a variable-length-record
// image whose blocks hold them, 30 bytes dropped at its start). Mode 2: they
// are the index file beside a valid tape image of four traces. Every
// instance is read, header words and samples, in ranges of up to ten and
// as a list; refusals are UtlExcept. Nothing may read or write outside its
// buffers, and an attribute never holds more instances than were asked for.
// With the top bit of the mode byte, a tape image of up to 16 traces then
// gets an index generated from its trace headers, whose header reads must
// give what the data file gave.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "baselib/base/ErFacility.h"
#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/TapeTestSupport.h"
#include "stores/trace/testing/ZovTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}

// Reads WORD01, CMP and TRACE of instances first..last (a tape set may end early).
void readRange(ZovDiskStore& store, unsigned first, unsigned last) {
  for (char const* name : {"WORD01", "CMP", "TRACE"}) {
    Attribute a = store.getAttribute(name);
    store.read(a, first, last);
    check(a.getNInstances() <= last - first + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static bool const prepared = [] {
    er_seterror_(silent);
    er_setwarn_(silent);
    FuzzFiles::instance().writeSystemFile("SystemPropertyTable2.txt", "");
    zovtest::defineAttributes();
    return std::freopen("/dev/null", "w", stdout) != nullptr;  // the store's and the reader's lines
  }();
  (void)prepared;
  if (size < 1) return 0;
  int const mode = (data[0] & 0x7F) % 3;
  bool const generate = (data[0] & 0x80) != 0;
  ++data;
  --size;
  FuzzFiles const& files = FuzzFiles::instance();
  std::string name;
  if (mode == 0) {
    name = files.write("image.dat", data, size);
    std::remove((name + ".idx").c_str());  // the index of an earlier input
  } else if (mode == 1) {
    std::string const bytes = std::string(30, 'x') + std::string(reinterpret_cast<char const*>(data), size);
    std::vector<tapetest::TapeBlock> blocks;
    for (std::size_t at = 0; at < bytes.size(); at += 5000) blocks.push_back(tapetest::block(bytes.substr(at, 5000)));
    std::string const path = files.write("tape.vlr", nullptr, 0);
    if (!tapetest::writeTapeImage(path, blocks)) return 0;
    name = "TAPE=" + path;
  } else {
    zovtest::Layout layout;
    layout.tracesPerBlock = 2;
    layout.traces = zovtest::traces(4, 8, 5, [](int t, int j) { return zovtest::floatBits(float(t + j)); });
    name = files.write("indexed.dat", zovtest::tapeImage(layout));
    files.write("indexed.dat.idx", data, size);
  }
  ZovDiskStore store;
  attempt([&] { store.open(hFilename(name.c_str())); });
  if (!store.isOpen()) return 0;
  attempt([&] {
    unsigned const n = store.getNInstances();
    unsigned const cap = n < 400 ? n : 400;
    for (unsigned first = 1; first <= cap; first += 10) readRange(store, first, first + 9 <= n ? first + 9 : n);
    if (mode != 1 && n >= 2) {
      Attribute trace = store.getAttribute("TRACE");
      store.read(trace, std::vector<unsigned>{n, 1, n});
      check(trace.getNInstances() == 3);
    }
  });
  if (mode == 0 && generate && store.isOpen() && store.getNInstances() <= 16) {
    attempt([&] {
      unsigned const n = store.getNInstances();
      std::vector<int> before;
      if (n > 0) {
        Attribute a = store.getAttribute("WORD01");
        store.read(a, 1, n);
        before.assign(a.getInt32Pointer(1), a.getInt32Pointer(1) + n);
      }
      store.generateIndexFile();
      // The store's destructor does not close: close it on every path, so
      // no run leaves a file open for the next.
      ZovDiskStore indexed;
      attempt([&] {
        indexed.open(hFilename(name.c_str()));
        if (n > 0) {
          Attribute a = indexed.getAttribute("WORD01");
          indexed.read(a, 1, n);
          check(std::vector<int>(a.getInt32Pointer(1), a.getInt32Pointer(1) + n) == before);
        }
      });
      if (indexed.isOpen()) indexed.close();
    });
  }
  store.close();
  return 0;
}

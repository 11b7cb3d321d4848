// Opens arbitrary bytes as a SEG-Y file, a blocked SEG-Y file or a SEG-D
// file (the first input byte chooses; the rest is the file) through the
// store factory and reads every attribute of the first instances, as a
// range and as a list in reverse. Refusals are allowed; a store that opens
// must fill each attribute with exactly the instances asked for, and
// nothing may read or write outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "FuzzFiles.h"
#include "framework/StoreFactory.h"
#include "fuzz/FuzzCheck.h"
#include "naming/StoreDescription.h"
#include "utility/MessageHandling.h"

using fuzzing::attempt;
using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static bool const release = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt",
                                          "TRACE HFLOAT32 vector\nCMP HINT32 1\nFFID HINT32 1\nCHANNEL HINT32 1\n"
                                          "SHOT.UNIQUE.ID HINT32 1\nSHOT.RW.X HFLOAT64 1\nRCVR.LINE HINT32 1\n"
                                          "SEGY.REEL.COUNT HINT32 1\n");
    return true;
  }();
  (void)release;
  if (size < 1) return 0;
  char const* const names[] = {"store.sgy", "store.dsegy", "store.segd"};
  std::string const path = FuzzFiles::instance().write(names[data[0] % 3], data + 1, size - 1);
  attempt([&] {
    hHandle<Store> store = StoreFactory::openStore(StoreDescription(hFilename(hString(path.c_str()))), hLCString(),
                                                   nullptr);
    unsigned int const n = std::min(store->getNInstances(), 16u);
    if (n == 0) return;
    std::vector<unsigned int> reversed;
    for (unsigned int i = n; i >= 1; --i) reversed.push_back(i);
    for (Attribute const& description : store->getAttributeList()) {
      Attribute values(description);
      attempt([&] {
        store->read(values, 1, n);
        check(values.getNInstances() == n);
      });
      attempt([&] {
        store->read(values, reversed);
        check(values.getNInstances() == n);
      });
    }
  });
  return 0;
}

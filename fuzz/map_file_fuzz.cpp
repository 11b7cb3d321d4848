// Feeds arbitrary text to the attribute-mapping decorator as a map file,
// compiled once as a read mapping over a small trace store and once as a
// write mapping over an empty store. Every attribute a read mapping presents
// is then read over a range and a list, each read filling exactly the
// instances asked for. Refusals through the system's exception (and a
// parser error, which the compile step turns into one) are accepted outcomes.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "decorators/AttributeMappingDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/KeyList.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

// A store of three instances (nInstances 0: none) with attributes of every
// numeric type, an Int16 the mapping cannot read and trace samples.
hHandle<Store> makeStore(unsigned int nInstances) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList keys;
  keys.addKey(Attribute("FLDR", "", hINT32, 1, 0.0, 0.0));
  store->create(hLCString("fuzz"), hLCString("seismic"), hLCString("raw"), keys, nullptr);
  if (nInstances > 0) store->addInstances(nInstances);
  struct Column {
    char const* name;
    DataType type;
  } const columns[] = {{"FLDR", hINT32}, {"TRACF", hINT64}, {"SX", hFLOAT64}, {"OFFSET", hFLOAT32},
                                 {"GX", hFLOAT64}, {"TRID", hINT32}, {"TX", hINT16}};
  for (Column const& c : columns) {
    Attribute a(c.name, "", c.type, 1, 0.0, 0.0);
    if (std::string(c.name) != "FLDR") store->addAttribute(a);
    if (nInstances == 0) continue;
    a.resize(nInstances, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= nInstances; ++i) a.setValue(i, 3.25 * i - 7);
    store->write(a, 1, nInstances);
  }
  Attribute samples("SAMPLES", "TRACE", hFLOAT32, 4, 4.0, 0.0);
  store->addAttribute(samples);
  if (nInstances > 0) {
    samples.resize(nInstances, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= nInstances; ++i) {
      for (int k = 0; k < 4; ++k) samples.getFloat32Pointer(i)[k] = static_cast<float>(i * 10 + k);
    }
    store->write(samples, 1, nInstances);
  }
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static FuzzFiles& files = FuzzFiles::instance();
  static bool once = (files.writeSystemFile("AttributeDefTable4.txt", "CHANNEL HINT64 1\n"), true);
  (void)once;
  hFilename const map(hString(files.write("map.cstf", data, size).c_str()));

  {
    AttributeMappingDecorator mapped(makeStore(3));
    bool compiled = false;
    attempt([&] {
      mapped.processExpression(map);
      compiled = true;
    });
    if (compiled) {
      attempt([&] { mapped.getKeyList(); });
      std::list<Attribute> presented;
      attempt([&] { presented = mapped.getAttributeList(); });
      for (Attribute const& description : presented) {
        Attribute values(description);
        attempt([&] {
          mapped.read(values, 1, 3);
          check(values.getNInstances() == 3);
        });
        attempt([&] {
          mapped.read(values, std::vector<unsigned int>{3, 1});
          check(values.getNInstances() == 2);
        });
      }
    }
  }
  {
    AttributeMappingDecorator writing(makeStore(0));
    attempt([&] { writing.processExpression(map); });
  }
  return 0;
}

// Feeds arbitrary text to the attribute mapping's expression compiler as the
// expression of a read mapping over a small in-memory store (attributes of
// every numeric type, one of a type the mapping does not read). A compiled
// expression is evaluated over a range and a list in each output type; every
// evaluation fills exactly the instances asked for. Parser errors and the
// system's refusals are accepted outcomes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decorators/ParserInfo.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "model/KeyList.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

hHandle<Store> makeStore() {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList keys;
  keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
  store->create(hLCString("fuzz"), hLCString("shot"), hLCString("raw"), keys, nullptr);
  store->addInstances(3);
  struct Column {
    char const* name;
    DataType type;
  } const columns[] = {{"CDP", hINT32}, {"OFFSET", hFLOAT32}, {"3DLINE", hINT64}, {"SX", hFLOAT64}, {"SHORT", hINT16}};
  for (Column const& c : columns) {
    Attribute a(c.name, "", c.type, 1, 0.0, 0.0);
    if (c.type != hINT32) store->addAttribute(a);
    a.resize(3, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= 3; ++i) a.setValue(i, -1.5 + 100.25 * i);
    store->write(a, 1, 3);
  }
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static hHandle<Store> store = makeStore();
  std::string text(reinterpret_cast<char const*>(data), size);
  text = text.substr(0, text.find('\0'));
  // Map-file lines reach the compiler in lower case.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  hHandle<ParserInfo> info(new ParserInfo(store, hString(text.c_str()), true));
  info->setAttribute(new Attribute("OUT", "", hFLOAT64, 1, 0.0, 0.0));
  try {
    info->setExpression(text.c_str());
  } catch (mu::ParserError const&) {
    return 0;
  } catch (UtlExcept const&) {
    return 0;
  }
  for (DataType type : {hINT32, hINT64, hFLOAT32, hFLOAT64}) {
    Attribute values("OUT", "", type, 1, 0.0, 0.0);
    fuzzing::attempt([&] {
      info->fill(values, 1, 3);
      check(values.getNInstances() == 3);
    });
    fuzzing::attempt([&] {
      info->fill(values, std::vector<unsigned int>{3, 1});
      check(values.getNInstances() == 2);
    });
  }
  return 0;
}

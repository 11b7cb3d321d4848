/*
 * Chooses a format specification name for a Zov file. getSpecification takes hints from the file's
 * root name, or else compares WORD19 of the first and last traces to tell 2-D from 3-D. It then
 * builds an ordered list of candidate names and returns the first one that the trial accepts. The
 * default trial, mySpecProducesGroups, sets the name on the description, opens the store and
 * checks whether its first key groups the instances. Closing closes each opened store when it
 * leaves scope, also when an exception is thrown.
 */
#include "stores/trace/ZovFormat.h"

#include <cstring>
#include <vector>

#include "baselib/base/FS.h"
#include "framework/Store.h"
#include "framework/StoreFactory.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "naming/StoreDescription.h"
#include "utility/hLCString.h"
#include "utility/hUtlSort.h"

namespace {

// Closes the store when the trial or the test ends, also on a failure.
class Closing {
 public:
  explicit Closing(hHandle<Store> store) : myStore(store) {}
  ~Closing() {
    try {
      myStore->close();
    } catch (...) {
      // A failure while closing after another failure must not hide that one.
    }
  }
  Store& operator*() const { return *myStore; }
  Store* operator->() const { return myStore.get(); }

 private:
  hHandle<Store> myStore;
};

hHandle<Store> openUnder(StoreDescription const& description) {
  return StoreFactory::openStore(description, hLCString(" "), nullptr);
}

// Whether instances a and b of the attribute hold the same value.
bool sameValue(Store const& store, Attribute& values, unsigned int a, unsigned int b) {
  // Reads instances a and b into values, then compares the two read values byte by byte over
  // getNBytes bytes.
  store.read(values, std::vector<unsigned int>{a, b});
  int const bytes = values.getNBytes();
  return std::memcmp(values.getPointer(1), values.getPointer(2), static_cast<size_t>(bytes)) == 0;
}

}  // namespace

hFilename ZovFormat::getSpecification(StoreDescription const& description) {
  return getSpecification(description, &ZovFormat::mySpecProducesGroups);
}

hFilename ZovFormat::getSpecification(StoreDescription const& description, Trial const& trial) {
  hFilename const file = description.getFlatFileName();
  if (file.getFilename().isBlank() || !FS::exists(file)) return hFilename();
  StoreDescription copy(description);
  hLCString const root(file.getRoot());
  std::string const lower = root.c_str();
  auto has = [&lower](char const* hint) { return lower.find(hint) != std::string::npos; };
  bool threeD = false;
  // "2d" is checked before "3d", so a root holding both counts as 2-D.
  if (has("2d")) {
    threeD = false;
  } else if (has("3d")) {
    threeD = true;
  } else {
    // With no hint, the store is opened under the unchanged copy. Fewer than two instances keep it
    // 2-D; otherwise it is 3-D when WORD19 differs between instance 1 and instance n.
    Closing store(openUnder(copy));
    unsigned int const n = store->getNInstances();
    if (n >= 2) {
      Attribute inlines = store->getAttribute(hUCString("WORD19"));
      threeD = !sameValue(*store, inlines, 1, n);
    }
  }
  // "stk" alone tries stacks only, "gth" alone tries gathers only, both try stacks only, and
  // neither tries gathers first and then stacks.
  bool const stacks = has("stk") || !has("gth");
  bool const gathers = !has("stk");
  std::vector<char const*> names;
  if (gathers) {
    if (threeD)
      names.insert(names.end(), {"3dCMPGathers", "3dShotGathers"});
    else
      names.insert(names.end(), {"2dCMPGathers", "2dShotGathers"});
  }
  if (stacks) {
    if (threeD)
      names.insert(names.end(), {"3dInlineStacks", "3dCrosslineStacks"});
    else
      names.push_back("2dStack");
  }
  // Every trial gets the same copy, so a spec set by an earlier trial stays in it. An exception
  // from a trial ends the loop.
  for (char const* name : names)
    if (trial(copy, hString(name))) return hFilename(hString(name));
  return hFilename();
}

bool ZovFormat::mySpecProducesGroups(StoreDescription& description, hString const& name) {
  description.setFormatSpec(name);
  Closing store(openUnder(description));
  hUCString const keyName = store->getKeyList().findName(1, nullptr);
  Attribute key = store->getAttribute(keyName);
  unsigned int const n = store->getNInstances();
  if (n <= 1) return false;
  // For n = 1001, m = 500, so instances 500 and 501 are compared first; 501 and 502 are tried only
  // when m + 1 is not the last instance.
  unsigned int const m = n / 2;
  bool candidates = sameValue(*store, key, m, m + 1);
  if (!candidates) {
    if (m + 1 == n) return false;
    candidates = sameValue(*store, key, m + 1, m + 2);
    if (!candidates) return false;
  }
  if (n >= 10000) return true;
  Attribute unique = store->getAttribute(keyName);
  store->getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  unsigned int const distinct = unique.getNInstances();
  // Integer average of instances per distinct value: 1000 traces in groups of 10 give 1000 / 100 =
  // 10, which is not above 10. A count of zero is rejected before the division.
  return distinct != 0 && n / distinct > 10;
}

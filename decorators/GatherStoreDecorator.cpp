/*
 * Interleaves attribute sets of equal size: with n sets in sequence order, view instance v is
 * instance (v - 1) / n + 1 of set (v - 1) % n, so with 3 sets view 7 is the first set's instance
 * 3. It reuses the concat walk, requires equal counts, adds no keys or attributes, and keeps a
 * range as one piece that myAppend resolves value by value. Values come from a cache holding, per
 * set and attribute, a window of instances; a miss refills every attribute of that set from the
 * missed instance on. The read-ahead count is the cache size in megabytes divided by the bytes of
 * one instance summed over every set's attributes.
 */
#include "decorators/GatherStoreDecorator.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "utility/Message.h"
#include "utility/hString.h"
#include "utility/hUCStringTable.h"
#include "utility/hUtl.h"

namespace {

long long const bytesPerMegabyte = 1048576;

// Clamps to the int range, for values passed to %d formats and for the cache size; for example
// 3000000000 becomes INT_MAX.
int clampToInt(long long value) {
  return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

}  // namespace

// One attribute of one set in the cache: the set's description and, after a
// refill, the window of instances first to last of its values.
class GatherStoreDecorator::CacheAttribute {
 public:
  // Windows are indexed by a fixed byte size per instance, which a variable-length attribute does
  // not have.
  explicit CacheAttribute(Attribute const& description) : attribute(description), bytes(description.getNBytes()) {
    if (description.isVariableLength()) {
      Message::fatal("GatherStoreDecorator::CacheAttribute::CacheAttribute", 0,
                     "Attribute %s is variable length ... not supported!", description.getName().c_str());
    }
  }

  // first is 0 until a refill and instances count from 1, so an entry not yet filled holds
  // nothing.
  bool holds(unsigned int instance) const { return first != 0 && first <= instance && instance <= last; }

  Attribute attribute;
  unsigned char const* data = nullptr;  // the window's first instance
  unsigned int first = 0;               // 0 before the first refill
  unsigned int last = 0;
  int bytes;  // per instance
};

// The read cache: for every set (by sequence number) its attributes by
// name. It reaches the store and the sets through the decorator.
class GatherStoreDecorator::CacheData {
 public:
  explicit CacheData(GatherStoreDecorator const& owner) : myOwner(owner) {}

  void setCacheSize(int megabytes) {
    // Zero and negative sizes are refused, including the 0 that strtol gives for a value that is
    // not a number.
    if (megabytes < 1) {
      Message::fatal("GatherStoreDecorator::CacheData::setCacheSize", 0,
                     "The size of the cache must be greater than zero, not %d!", megabytes);
    }
    if (megabytes == myCacheSize) return;
    if (isBuilt()) {
      // Once the cache is built the new count is computed at once, and a size too small is refused
      // before myCacheSize changes; windows already filled keep their extent until their next
      // refill.
      myNToCache = myReadAhead(megabytes, myTotalInstanceSize);
    } else {
      // Before the build there is nothing to size; build computes the count from myCacheSize.
      myNToCache = 0;
    }
    myCacheSize = megabytes;
  }

  int getCacheSize() const { return myCacheSize; }

  // Builds the cache unless built: every set's attributes, and the
  // read-ahead count. A failure keeps nothing.
  void build() {
    if (isBuilt()) return;
    std::vector<ConcatStoreDecoratorData> const& sets = myOwner.mySets();
    Cache cache;
    long long total = 0;
    for (ConcatStoreDecoratorData const& set : sets) {
      // operator[] gives every set an entry, even a set without attributes.
      Attributes& attributes = cache[set.sequence];
      mySwitchTo(set);
      std::list<Attribute> descriptions;
      // The decorated store's own list for the current set, not the view's list, which would be
      // the primary set's.
      myOwner.StoreDecorator::getAttributeList(descriptions);
      for (Attribute const& description : descriptions) {
        // A name listed twice in a set is cached and counted once.
        if (attributes.count(description.getNameID()) != 0) continue;
        attributes.emplace(description.getNameID(), CacheAttribute(description));
        // Summed over every set because each set keeps its own window, so one more read-ahead
        // instance costs this many bytes in all. Example: two sets of three INT32 attributes give
        // 24 bytes, and 256 MB gives a read-ahead of 268435456 / 24 = 11184810.
        total += description.getNBytes();
      }
    }
    if (total <= 0) {
      Message::fatal("GatherStoreDecorator::CacheData::read", 0,
                     "The attribute sets have no attributes to cache: an instance of them holds %s bytes!",
                     std::to_string(total).c_str());
    }
    long long const readAhead = myReadAhead(myCacheSize, total);
    // Kept only after every step has succeeded; a fatal before here leaves the cache empty, so the
    // next append builds again.
    myCache.swap(cache);
    myTotalInstanceSize = total;
    myNToCache = readAhead;
  }

  // The entry of the attribute of values' name in the set, checked against
  // values; fatal when the set does not have it.
  CacheAttribute& entry(ConcatStoreDecoratorData const& set, Attribute const& values) {
    Attributes& attributes = myCache[set.sequence];
    Attributes::iterator found = attributes.find(values.getNameID());
    char const* const origin = "GatherStoreDecorator::CacheData::read";
    if (found == attributes.end()) {
      Message::fatal(origin, 0, "Attribute %s is not in attribute set %s!", values.getName().c_str(),
                     set.name.c_str());
    }
    CacheAttribute& e = found->second;
    // A narrower description is accepted and gets the leading bytes of each cached instance; text
    // and non-text must agree because texts are copied by assignment, not byte by byte.
    if (values.getNBytes() > e.bytes ||
        (values.getDataType() == hSTRING) != (e.attribute.getDataType() == hSTRING)) {
      Message::fatal(origin, 0,
                     "Attribute %s is read with %d bytes an instance as %s, where attribute set %s holds %d bytes "
                     "as %s!",
                     values.getName().c_str(), values.getNBytes(), hUtl::dataTypeName(values.getDataType()).c_str(),
                     set.name.c_str(), e.bytes, hUtl::dataTypeName(e.attribute.getDataType()).c_str());
    }
    return e;
  }

  // Reads into every attribute of the set the missed instance and the
  // read-ahead count after it, as far as the set reaches.
  void refill(ConcatStoreDecoratorData const& set, unsigned int instance) {
    // Switches only when the cache's own record names another set, so consecutive misses in one
    // set switch once.
    if (myCurrentSet != set.sequence) mySwitchTo(set);
    unsigned int const last =
        static_cast<unsigned int>(std::min<long long>(static_cast<long long>(instance) + myNToCache, set.count));
    for (Attributes::value_type& item : myCache[set.sequence]) {
      CacheAttribute& e = item.second;
      // Cleared first so that an entry whose read fails holds nothing afterwards.
      e.first = 0;
      e.last = 0;
      e.data = nullptr;
      // StoreDecorator::read reads the decorated store's current set directly, bypassing the
      // view's mapping.
      myOwner.StoreDecorator::read(e.attribute, instance, last);
      unsigned int const n = last - instance + 1;
      // Both the count and the byte size must match, since data is indexed as n slots of e.bytes.
      if (e.attribute.getNInstances() != n || e.attribute.getNBytes() != e.bytes) {
        Message::fatal("GatherStoreDecorator::CacheData::read", 0,
                       "Attribute %s of attribute set %s was read as %d instances of %d bytes, not %d of %d!",
                       e.attribute.getName().c_str(), set.name.c_str(), static_cast<int>(e.attribute.getNInstances()),
                       e.attribute.getNBytes(), static_cast<int>(n), e.bytes);
      }
      // Points into e.attribute's own buffer, so it serves until this entry's next refill.
      e.data = static_cast<unsigned char const*>(e.attribute.getPointer(1));
      e.first = instance;
      e.last = last;
    }
  }

 private:
  typedef std::map<hUCStringTable::ID, CacheAttribute> Attributes;
  typedef std::map<int, Attributes> Cache;

  bool isBuilt() const { return !myCache.empty(); }

  // The instances to read after a missed one, for a cache of megabytes over
  // instances of total bytes; fewer than 2 is refused.
  long long myReadAhead(int megabytes, long long total) const {
    // Computed in long long so the product cannot overflow int for large sizes; for example 1 MB
    // over 600000 bytes gives 1 and is refused.
    long long const readAhead = static_cast<long long>(megabytes) * bytesPerMegabyte / total;
    if (readAhead <= 1) {
      Message::fatal(
          "GatherStoreDecorator::CacheData::read", 0,
          "Cache error, memory size too small for an efficient cache (mb %d/total instance size %d/#ToCache %d).",
          megabytes, clampToInt(total), clampToInt(readAhead));
    }
    return readAhead;
  }

  // Switches the store; until the switch has succeeded no set is current.
  void mySwitchTo(ConcatStoreDecoratorData const& set) {
    // If the switch raises, no set is recorded as current, so the next refill switches again.
    myCurrentSet = -1;
    myOwner.mySwitchTo(set.name);
    myCurrentSet = set.sequence;
  }

  GatherStoreDecorator const& myOwner;
  int myCacheSize = 256;
  long long myTotalInstanceSize = 0;
  long long myNToCache = 0;
  int myCurrentSet = -1;
  Cache myCache;
};

GatherStoreDecorator::GatherStoreDecorator(hHandle<Store> const& store)
    : ConcatStoreDecorator(store), myCacheData(new CacheData(*this)) {
  hString value;
  // A value that is not a number gives 0 from strtol, which setCacheSize refuses.
  if (hUtl::getenv("GATHERSTOREDECORATOR_CACHESIZE", value)) {
    myCacheData->setCacheSize(clampToInt(std::strtol(value.c_str(), nullptr, 10)));
    Message::info("GatherStoreDecorator::CacheData::CacheData", 0, "Cache set to %d megabytes",
                  myCacheData->getCacheSize());
  }
}

GatherStoreDecorator::~GatherStoreDecorator() {}

Store& GatherStoreDecorator::operator=(PropertyI const& properties) {
  return ConcatStoreDecorator::operator=(properties);
}

void GatherStoreDecorator::setCacheSize(int megabytes) { myCacheData->setCacheSize(megabytes); }

int GatherStoreDecorator::getCacheSize() const { return myCacheData->getCacheSize(); }

// The gather view completes nothing at the end of the walk: keys and attributes stay as the walk
// gathered them.
void GatherStoreDecorator::myAddKeys(std::list<Attribute>&, KeyList&) const {}

void GatherStoreDecorator::myCheckSets(std::vector<ConcatStoreDecoratorData> const& sets) const {
  for (ConcatStoreDecoratorData const& set : sets) {
    // Interleaving takes one instance from each set per round, so every set needs as many
    // instances as the first; sets of 3 and 2, for example, are refused.
    if (set.count != sets.front().count) {
      Message::fatal("GatherStoreDecorator::myCheckSets", 0,
                     "The attribute set %s holds %d instances and %s holds %d: only sets of as many instances can "
                     "be gathered!",
                     set.name.c_str(), static_cast<int>(set.count), sets.front().name.c_str(),
                     static_cast<int>(sets.front().count));
    }
  }
}

void GatherStoreDecorator::myConvertRangeToLocations(unsigned int first, unsigned int last,
                                                     Locations& locations) const {
  // Checked against the view's count; the whole range becomes one piece without a set, since
  // myAppend finds the set for each value.
  myValidateRange(first, last);
  ConcatStoreDecoratorLocation piece;
  piece.first = first;
  piece.last = last;
  piece.count = last - first + 1;
  locations.push_back(piece);
}

void GatherStoreDecorator::myAppend(Attribute& values, Locations const& locations) const {
  char const* const origin = "GatherStoreDecorator::myAppend";
  unsigned long long total = 0;
  for (ConcatStoreDecoratorLocation const& piece : locations) total += piece.count;
  // An attribute counts its instances in unsigned int, so it cannot be resized to a longer total.
  if (total > UINT_MAX) {
    Message::fatal(origin, 0, "A read of %s instances is more than an attribute can hold!",
                   std::to_string(total).c_str());
  }
  if (values.isVariableLength()) {
    Message::fatal(origin, 0, "The attribute '%s' is variable length ... not supported!", values.getName().c_str());
  }
  // Resized before the empty case returns, so a read of nothing leaves values empty.
  values.resize(static_cast<unsigned int>(total), nullptr, nullptr, nullptr);
  if (total == 0) return;

  // Built at the first read that has values to fetch; later calls return at once.
  myCacheData->build();
  std::vector<ConcatStoreDecoratorData> const& sets = mySets();
  unsigned long long const nSets = sets.size();
  // The entry of each set, looked up when the set is first needed.
  std::vector<CacheAttribute*> entries(sets.size(), nullptr);
  bool const texts = values.getDataType() == hSTRING;
  long long const bytes = values.getNBytes();
  unsigned char* to = static_cast<unsigned char*>(values.getPointer(1));
  for (ConcatStoreDecoratorLocation const& piece : locations) {
    // v is wider than a view number, so ++v past a last of UINT_MAX cannot wrap.
    for (unsigned long long v = piece.first; v <= piece.last; ++v) {
      // With 2 sets, v = 5 gives s = 0 and instance 3.
      unsigned long long const s = (v - 1) % nSets;
      unsigned int const instance = static_cast<unsigned int>((v - 1) / nSets + 1);
      CacheAttribute*& e = entries[s];
      if (e == nullptr) e = &myCacheData->entry(sets[s], values);
      // A refill starts at the missed instance, so reading a set backwards misses, and refills, at
      // every step.
      if (!e->holds(instance)) myCacheData->refill(sets[s], instance);
      // The offset within the window times the cached size finds the instance; only the bytes of
      // values' own size are copied.
      myCopyValues(to, e->data + static_cast<long long>(instance - e->first) * e->bytes, bytes, texts);
      to += bytes;
    }
  }
}

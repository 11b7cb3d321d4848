/*
 * Tests StoreDecoratorFactory over listing, recording and in-memory test stores: the class each
 * builder makes, how the top and the typed handle share it, its deletion policy, that building
 * opens, reads and closes nothing, that a failed build leaves the caller's handles unchanged, and
 * how decorators are stripped again. StoreDecoratorFactoryTest uses a ListingStore that records
 * each call made to it; StoreDecoratorFactoryBuildTest turns messages into exceptions and records
 * them in log. The stack tests compute their expected results from the stores' own data, and then
 * compare them with what the stacked decorators read.
 */
#include "naming/StoreDecoratorFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decorators/AttributeMappingDecorator.h"
#include "decorators/BinDecorator.h"
#include "decorators/BindStoreDecorator.h"
#include "decorators/Binner.h"
#include "decorators/ConcatStoreDecorator.h"
#include "decorators/GatherStoreDecorator.h"
#include "decorators/InfillStoreDecorator.h"
#include "decorators/MergeStoreDecorator.h"
#include "decorators/RestoreMuteDecorator.h"
#include "decorators/ScratchStoreDecorator.h"
#include "decorators/SelectStoreDecorator.h"
#include "decorators/SortStoreDecorator.h"
#include "decorators/testing/SelectTestOperators.h"
#include "framework/AttributeSelectDecorator.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/ListingStore.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/hFilename.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<std::string> Names;

// A listing store that tells when it is destroyed.
class WatchedStore : public ListingStore {
 public:
  // The flag is a reference to the caller's bool, which therefore has to outlive the store.
  explicit WatchedStore(bool& destroyed) : myDestroyed(destroyed) { myDestroyed = false; }
  ~WatchedStore() override { myDestroyed = true; }

 private:
  bool& myDestroyed;
};

class StoreDecoratorFactoryTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // listing stays a raw pointer for inspecting calls, while store owns the object; the pointer is
  // valid only while store or some decorator still holds it.
  StoreDecoratorFactoryTest() : listing(new ListingStore), store(listing) {
    // Two attributes, so that a selection can be seen narrowing or reordering the list.
    listing->attributes = {Attribute("A", "", hINT32, 1, 0.0, 0.0), Attribute("B", "", hFLOAT32, 1, 0.0, 0.0)};
  }

  ListingStore* listing;
  hHandle<Store> store;
};

TEST_F(StoreDecoratorFactoryTest, TheTopAndTheTypedHandleShareOneNewDecoratorOverTheStore) {
  hHandle<AttributeSelectDecorator> selector;
  hHandle<Store> top = StoreDecoratorFactory::addAttributeSelect(store, selector);
  ASSERT_FALSE(top.isEmpty());
  EXPECT_EQ(static_cast<Store*>(selector.get()), top.get());
  // Two master handles: top and selector.
  EXPECT_EQ(top.getMasterReferenceCount(), 2);
  EXPECT_TRUE(selector->getDecoratedStore() == store);
  // The constructor's own look-ups only: nothing is opened or read.
  EXPECT_EQ(listing->take(), (Calls{"getProject", "getAttributeList(list)", "getAttributeSetList()"}));

  selector->selectAttribute(hUCString("B"));
  EXPECT_EQ(elementNames(top->getAttributeList()), Names{"B"});

  // The decorator lives as long as either handle.
  selector = hHandle<AttributeSelectDecorator>();
  EXPECT_EQ(elementNames(top->getAttributeList()), Names{"B"});
  EXPECT_EQ(top.getMasterReferenceCount(), 1);
}

TEST_F(StoreDecoratorFactoryTest, TheTypedHandleLetsGoOfWhatItHeld) {
  bool destroyed = false;
  hHandle<Store> other(new WatchedStore(destroyed));
  // Once other is dropped, this decorator is the only holder of the WatchedStore.
  hHandle<AttributeSelectDecorator> selector(new AttributeSelectDecorator(other));
  other = hHandle<Store>();
  ASSERT_FALSE(destroyed);

  // Assigning the new decorator to selector deletes the old decorator and, with it, the
  // WatchedStore.
  hHandle<Store> top = StoreDecoratorFactory::addAttributeSelect(store, selector);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(selector->getDecoratedStore() == store);
}

TEST_F(StoreDecoratorFactoryTest, AFailedConstructionLeavesTheHandlesAsTheyWere) {
  hHandle<AttributeSelectDecorator> selector;
  hHandle<Store> earlier = StoreDecoratorFactory::addAttributeSelect(store, selector);
  // The count before the failing build; the same count afterwards shows that nothing was left
  // holding the store.
  EXPECT_EQ(store.getMasterReferenceCount(), 3);

  // A second attribute set makes the AttributeSelectDecorator constructor refuse the store.
  listing->attributeSets = {hLCString("prime"), hLCString("gathers")};
  hHandle<Store> top;
  EXPECT_EQ(failure([&] { top = StoreDecoratorFactory::addAttributeSelect(store, selector); }),
            "AttributeSelectDecorator::init: AttributeSelectDecorator does not (yet) support stores with multiple "
            "attribute sets.");
  EXPECT_TRUE(top.isEmpty());
  // selector still holds the earlier decorator, shared only with earlier (count 2).
  EXPECT_TRUE(static_cast<Store*>(selector.get()) == earlier.get());
  EXPECT_EQ(selector.getMasterReferenceCount(), 2);
  EXPECT_EQ(store.getMasterReferenceCount(), 3);
}

TEST_F(StoreDecoratorFactoryTest, TwoBuildersOnOneStoreGiveIndependentDecorators) {
  hHandle<AttributeSelectDecorator> first;
  hHandle<AttributeSelectDecorator> second;
  hHandle<Store> top1 = StoreDecoratorFactory::addAttributeSelect(store, first);
  hHandle<Store> top2 = StoreDecoratorFactory::addAttributeSelect(store, second);
  EXPECT_NE(top1.get(), top2.get());
  first->selectAttribute(hUCString("A"));
  EXPECT_EQ(elementNames(top1->getAttributeList()), Names{"A"});
  EXPECT_EQ(elementNames(top2->getAttributeList()), (Names{"A", "B"}));
  // Each AttributeSelectDecorator accounts for two counts of the store here, on top of the
  // fixture's own handle, as in the failure test.
  EXPECT_EQ(store.getMasterReferenceCount(), 5);
}

TEST_F(StoreDecoratorFactoryTest, DecoratorsStackOnTheReturnedTop) {
  hHandle<AttributeSelectDecorator> lower;
  hHandle<AttributeSelectDecorator> upper;
  hHandle<Store> top = StoreDecoratorFactory::addAttributeSelect(store, lower);
  // The lower decorator shows B, then A; the upper one, built on that top, shows the same order
  // until it narrows the list to A.
  lower->selectAttributes({hUCString("B"), hUCString("A")});
  top = StoreDecoratorFactory::addAttributeSelect(top, upper);
  EXPECT_EQ(elementNames(top->getAttributeList()), (Names{"B", "A"}));
  upper->selectAttribute(hUCString("A"));
  EXPECT_EQ(elementNames(top->getAttributeList()), Names{"A"});
  EXPECT_TRUE(upper->getDecoratedStore().get() == static_cast<Store*>(lower.get()));
}

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;

hUtlSort::SortOrder::SortOrderType const up = hUtlSort::SortOrder::ASCENDING;
hUtlSort::SortOrder::SortOrderType const down = hUtlSort::SortOrder::DESCENDING;

// An open in-memory store: KEY (a key) 3, 1, 2 and ID 1 to 3.
hHandle<Store> threeInstances() {
  return InMemoryStoreBuilder("three").key("KEY", hINT32, {3, 1, 2}).attribute("ID", hINT32, {1, 2, 3}).build();
}

// The store a decorator holds (empty once it gave its store up).
hHandle<Store> below(hHandle<Store> const& top) { return dynamic_cast<StoreDecorator&>(*top).getDecoratedStore(); }

// A factory test whose messages are recorded.
class StoreDecoratorFactoryBuildTest : public ::testing::Test {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  std::vector<std::string> log;
  // optionException turns each message into an exception, and MessageRecorder keeps its text in
  // log.
  MessageHandling handling{MessageHandling::optionException, new MessageRecorder(log)};
};

TEST_F(StoreDecoratorFactoryBuildTest, EachBuilderStacksItsDecoratorOverTheStore) {
  struct Case {
    char const* name;
    std::function<hHandle<Store>(hHandle<Store> const&)> build;
    std::function<bool(Store*)> isExpected;
    int sharedBy;  // master handles of the new decorator: the top, and a typed handle
  };
  hHandle<ConcatStoreDecorator> concat;
  hHandle<AttributeSelectDecorator> attributes;
  hHandle<SortStoreDecorator> sort;
  hHandle<BindStoreDecorator> bind;
  hHandle<SelectStoreDecorator> select;
  hHandle<ScratchStoreDecorator> scratch;
  Binner binner;
  std::vector<Case> const cases = {
      {"infill", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addInfill(s); },
       [](Store* d) { return dynamic_cast<InfillStoreDecorator*>(d) != nullptr; }, 1},
      {"bin", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addBin(s, binner, Attribute()); },
       [](Store* d) { return dynamic_cast<BinDecorator*>(d) != nullptr; }, 1},
      {"merge", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addMerge(s, 0, true); },
       [](Store* d) { return dynamic_cast<MergeStoreDecorator*>(d) != nullptr; }, 1},
      {"restore mute", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addRestoreMute(s); },
       [](Store* d) { return dynamic_cast<RestoreMuteDecorator*>(d) != nullptr; }, 1},
      {"scratch", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addScratch(s); },
       [](Store* d) { return dynamic_cast<ScratchStoreDecorator*>(d) != nullptr; }, 1},
      {"gather", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addGather(s); },
       [](Store* d) { return dynamic_cast<GatherStoreDecorator*>(d) != nullptr; }, 1},
      {"concat", [](hHandle<Store> const& s) { return StoreDecoratorFactory::addConcat(s); },
       [](Store* d) { return dynamic_cast<ConcatStoreDecorator*>(d) != nullptr; }, 1},
      {"concat, typed", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addConcat(s, concat); },
       [&](Store* d) { return d == concat.get(); }, 2},
      {"attribute select",
       [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addAttributeSelect(s, attributes); },
       [&](Store* d) { return d == attributes.get(); }, 2},
      {"sort", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addSort(s, sort); },
       [&](Store* d) { return d == sort.get(); }, 2},
      {"bind", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addBind(s, bind); },
       [&](Store* d) { return d == bind.get(); }, 2},
      {"select", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addSelect(s, select); },
       [&](Store* d) { return d == select.get(); }, 2},
      {"generic", [&](hHandle<Store> const& s) { return StoreDecoratorFactory::addDecorator(s, scratch); },
       [&](Store* d) { return d == scratch.get(); }, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    hHandle<Store> store = threeInstances();
    // The concat decorator also holds store, so the check that the new top wraps store is made
    // with the store shared.
    hHandle<Store> top = StoreDecoratorFactory::addConcat(store);  // stands in for an earlier top
    // Replacing top drops the concat decorator.
    top = c.build(store);
    ASSERT_FALSE(top.isEmpty());
    EXPECT_TRUE(c.isExpected(top.get()));
    // 1 for builders without a typed handle; 2 where the caller's typed handle shares the
    // decorator.
    EXPECT_EQ(top.getMasterReferenceCount(), c.sharedBy);
    EXPECT_EQ(top.getDeletionPolicy(), hHandleEnum::deletionPolicyDelete);
    EXPECT_FALSE(top.isMultiThreaded());
    EXPECT_TRUE(below(top) == store);
    // Nothing was opened, read or closed, and nothing reported.
    EXPECT_TRUE(store->isOpen());
    // The store still reads IDs 1, 2, 3 in their stored order.
    EXPECT_EQ(valuesRead(*store, "ID", 1, 3), (Values{1, 2, 3}));
    EXPECT_EQ(log, std::vector<std::string>{});
    // A scratch decorator deletes its open store when it goes (here with an
    // error: the store has no project to delete it from).
    top = hHandle<Store>();
    // The scratch decorator from the generic case is also held by scratch; both handles must go
    // for it to be deleted, and log is cleared before the next case because that deletion reports
    // an error.
    scratch = hHandle<ScratchStoreDecorator>();
    log.clear();
  }
}

TEST_F(StoreDecoratorFactoryBuildTest, SortKeysAddedThroughTheTypedHandleChangeReadsThroughTheTop) {
  hHandle<SortStoreDecorator> sort;
  hHandle<Store> top = StoreDecoratorFactory::addSort(threeInstances(), sort);
  EXPECT_EQ(sort->getKeyList().getNKeys(), 0u);
  sort->addSortKey(hUCString("KEY"), up);
  // With KEY ascending, instances 2 (KEY 1), 3 (KEY 2) and 1 (KEY 3) give IDs 2, 3, 1.
  EXPECT_EQ(valuesRead(*top, "ID", 1, 3), (Values{2, 3, 1}));
  sort = hHandle<SortStoreDecorator>();
  // The key stays after the typed handle is dropped, since top still holds the decorator: KEY
  // reads 1, 2, 3.
  EXPECT_EQ(valuesRead(*top, "KEY", 1, 3), (Values{1, 2, 3}));
}

TEST_F(StoreDecoratorFactoryBuildTest, AnInfillPadsEachGroupOnItsOwn) {
  // Group 1 at CDP 10, 20, 40 (30 padded); group 2 at 20 and 60: each group
  // its own step (a common range would pad group 2 from 10 to 60 at 10).
  hHandle<Store> top = StoreDecoratorFactory::addInfill(InMemoryStoreBuilder("grid")
                                                            .key("LINE", hINT32, {1, 1, 1, 2, 2})
                                                            .key("CDP", hINT32, {10, 20, 40, 20, 60})
                                                            .build());
  // Group 1 steps by 10, so 30 is padded in; group 2 steps by 40 from 20 to 60, so nothing is
  // padded: six instances in all.
  EXPECT_EQ(valuesRead(*top, "CDP", 1, top->getNInstances()), (Values{10, 20, 30, 40, 20, 60}));
  double lower = -1, upper = -1, increment = -1;
  dynamic_cast<InfillStoreDecorator&>(*top).getAttributePadLimits(lower, upper, increment);
  // No common pad range is set, so all three limits read 0.
  EXPECT_EQ((Values{lower, upper, increment}), (Values{0, 0, 0}));
}

TEST_F(StoreDecoratorFactoryBuildTest, AMergeTakesItsBudgetAndOrderUnchanged) {
  // Keys 0 to 24999 in one store of 25000 instances.
  Values keys(25000);
  for (unsigned int i = 0; i < keys.size(); ++i) keys[i] = i;
  struct Case {
    unsigned int megabytes;
    std::vector<std::string> reads;
  };
  for (Case const& c :
       {Case{0, {"read(range) KEY 1 10240", "read(range) KEY 10241 20480", "read(range) KEY 20481 25000"}},
        Case{1, {"read(range) KEY 1 25000"}}}) {
    SCOPED_TRACE(c.megabytes);
    // The raw pointer is kept for takeReads; the handle made from it below owns the store.
    RecordingStore* recording = new RecordingStore;
    recording->answeredBy(InMemoryStoreBuilder("a").key("KEY", hINT32, keys).build());
    hHandle<Store> top = StoreDecoratorFactory::addMerge(hHandle<Store>(recording), c.megabytes, true);
    EXPECT_EQ(top->getNInstances(), 25000u);
    EXPECT_EQ(recording->takeReads(), c.reads);
  }
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    hHandle<Store> top = StoreDecoratorFactory::addMerge(threeInstances(), 0, ascending);
    // ascending false reads KEY 3, 2, 1.
    EXPECT_EQ(valuesRead(*top, "KEY", 1, 3), ascending ? (Values{1, 2, 3}) : (Values{3, 2, 1}));
  }
}

TEST_F(StoreDecoratorFactoryBuildTest, ABinIsOpenedWithTheBinnerAndTheAttribute) {
  Binner hundreds;
  hundreds.addBins(100, 500, 100, 0);
  hHandle<Store> store = InMemoryStoreBuilder("offsets").attribute("OFFSET", hFLOAT32, {90, 260, 1000}).build();
  hHandle<Store> top = StoreDecoratorFactory::addBin(store, hundreds, Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
  // Each value is moved to its nearest bin, so 90 becomes 100 and 260 becomes 300, while 1000 lies
  // outside the bins and stays.
  EXPECT_EQ(valuesRead(*top, "OFFSET", 1, 3), (Values{100, 300, 1000}));
  // The store under the decorator keeps its own values.
  EXPECT_EQ(valuesRead(*store, "OFFSET", 1, 3), (Values{90, 260, 1000}));
}

TEST_F(StoreDecoratorFactoryBuildTest, EachSelectSharesANewEmptyCollection) {
  hHandle<Store> store = threeInstances();
  hHandle<SelectStoreDecorator> first;
  hHandle<SelectStoreDecorator> second;
  hHandle<Store> top1 = StoreDecoratorFactory::addSelect(store, first);
  hHandle<Store> top2 = StoreDecoratorFactory::addSelect(store, second);
  EXPECT_EQ(top1->getNInstances(), 3u);
  first->addOperator(selecttest::atLeast("KEY", 2));
  // KEY of at least 2 keeps instances 1 (KEY 3) and 3 (KEY 2), that is IDs 1 and 3; top2's
  // collection has no operator and keeps all three.
  EXPECT_EQ(valuesRead(*top1, "ID", 1, top1->getNInstances()), (Values{1, 3}));
  EXPECT_EQ(top2->getNInstances(), 3u);
  EXPECT_EQ(second->getCurrentSelection(), (List{1, 2, 3}));
}

TEST_F(StoreDecoratorFactoryBuildTest, AScratchIsHeldByTheTopAlone) {
  RecordingStore* recording = new RecordingStore;
  // A store that answers that it is not open; addScratch builds over it all the same, because no
  // builder checks the store.
  recording->openAnswer = false;
  hHandle<Store> top = StoreDecoratorFactory::addScratch(hHandle<Store>(recording));
  // addScratch's typed handle is local to it, so only top holds the decorator.
  EXPECT_EQ(top.getMasterReferenceCount(), 1);
  ASSERT_NE(dynamic_cast<ScratchStoreDecorator*>(top.get()), nullptr);
  EXPECT_TRUE(below(top).get() == recording);
}

TEST_F(StoreDecoratorFactoryBuildTest, AFailedBuildLeavesTheCallersHandlesAsTheyWere) {
  hHandle<Store> store = threeInstances();
  hHandle<SortStoreDecorator> sort;
  hHandle<Store> earlier = StoreDecoratorFactory::addSort(store, sort);
  // The store and the sort decorator's handle to it.
  EXPECT_EQ(store.getMasterReferenceCount(), 2);

  // A constructor that fails on the empty handle it is given.
  hHandle<Store> top;
  // The SortStoreDecorator constructor calls get() on the empty handle and fails before the typed
  // handle is touched.
  expectUtlExcept([&] { top = StoreDecoratorFactory::addSort(hHandle<Store>(), sort); }, "Trying to get a NULL pointer",
                  "hHandle::get()");
  EXPECT_TRUE(top.isEmpty());
  EXPECT_TRUE(static_cast<Store*>(sort.get()) == earlier.get());
  EXPECT_EQ(sort.getMasterReferenceCount(), 2);

  hHandle<SelectStoreDecorator> select;
  expectUtlExcept([&] { top = StoreDecoratorFactory::addSelect(hHandle<Store>(), select); },
                  "Trying to get a NULL pointer", "hHandle::get()");
  // The typed handle is set only after construction succeeds, so select stays empty.
  EXPECT_TRUE(select.isEmpty());

  // A constructor that refuses the store: the store's count is as it was.
  RecordingStore* closed = new RecordingStore;
  closed->openAnswer = false;
  hHandle<Store> closedStore(closed);
  EXPECT_FALSE(raisedBy([&] { top = StoreDecoratorFactory::addMerge(closedStore, 0, true); }).reason.empty());
  // The merge constructor refuses a closed store, and the store's count returns to 1, held by
  // closedStore alone.
  EXPECT_EQ(closedStore.getMasterReferenceCount(), 1);

  // A constructor that refuses its setting.
  ::setenv("GATHERSTOREDECORATOR_CACHESIZE", "0", 1);
  expectUtlExcept([&] { top = StoreDecoratorFactory::addGather(store); },
                  "The size of the cache must be greater than zero, not 0!",
                  "GatherStoreDecorator::CacheData::setCacheSize");
  ::unsetenv("GATHERSTOREDECORATOR_CACHESIZE");
  EXPECT_TRUE(top.isEmpty());
  EXPECT_EQ(store.getMasterReferenceCount(), 2);
  sort->addSortKey(hUCString("KEY"), up);
  // The earlier decorator still works through earlier: a KEY ascending sort reads IDs 2, 3, 1.
  EXPECT_EQ(valuesRead(*earlier, "ID", 1, 3), (Values{2, 3, 1}));
}

TEST_F(StoreDecoratorFactoryBuildTest, RemovingFromAPlainStoreGivesTheSameStore) {
  hHandle<Store> store = threeInstances();
  EXPECT_TRUE(StoreDecoratorFactory::removeDecorator(store) == store);
  EXPECT_TRUE(StoreDecoratorFactory::removeAllDecorators(store) == store);
  // The handles returned by the removals were temporaries, so only store holds the object again.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
  EXPECT_EQ(valuesRead(*store, "ID", 1, 3), (Values{1, 2, 3}));
}

TEST_F(StoreDecoratorFactoryBuildTest, RemovingTheTopOfTwoGivesTheLowerWithItsStore) {
  hHandle<Store> store = threeInstances();
  hHandle<SortStoreDecorator> sort;
  hHandle<Store> lower = StoreDecoratorFactory::addSort(store, sort);
  sort->addSortKey(hUCString("KEY"), down);
  hHandle<Store> top = StoreDecoratorFactory::addRestoreMute(lower);
  // From here the restore-mute decorator and sort are the holders of the sort decorator.
  lower = hHandle<Store>();

  hHandle<Store> stripped = StoreDecoratorFactory::removeDecorator(top);
  EXPECT_TRUE(stripped.get() == static_cast<Store*>(sort.get()));
  EXPECT_TRUE(below(stripped) == store);
  // KEY descending reads instances 1 (KEY 3), 3 (KEY 2) and 2 (KEY 1), that is IDs 1, 3, 2.
  EXPECT_EQ(valuesRead(*stripped, "ID", 1, 3), (Values{1, 3, 2}));
  // The stripped top holds no store.
  EXPECT_TRUE(below(top).isEmpty());
  expectUtlExcept([&] { top->getNInstances(); }, "Trying to get a NULL pointer", "hHandle::get()");

  // A second removal gives an empty handle, which fails when reached.
  hHandle<Store> again = StoreDecoratorFactory::removeDecorator(top);
  EXPECT_TRUE(again.isEmpty());
  expectUtlExcept([&] { again->getName(); }, "Trying to get a NULL pointer", "hHandle::get()");
  // The first pass returns the empty handle, and the next pass fails on it.
  expectUtlExcept([&] { StoreDecoratorFactory::removeAllDecorators(top); }, "Trying to get a NULL pointer",
                  "hHandle::get()");
}

TEST_F(StoreDecoratorFactoryBuildTest, RemovingAllStripsAStackToItsStore) {
  for (int depth : {2, 3}) {
    SCOPED_TRACE(depth);
    bool destroyed = false;
    hHandle<Store> store(new WatchedStore(destroyed));
    hHandle<Store> top = StoreDecoratorFactory::addConcat(store);
    // With depth 3, a scratch decorator sits between the concat and the select.
    if (depth == 3) top = StoreDecoratorFactory::addScratch(top);
    hHandle<SelectStoreDecorator> select;
    top = StoreDecoratorFactory::addSelect(top, select);
    // Dropping the typed handle leaves top as the select decorator's only holder.
    select = hHandle<SelectStoreDecorator>();

    hHandle<Store> bottom = StoreDecoratorFactory::removeAllDecorators(top);
    EXPECT_TRUE(bottom == store);
    EXPECT_TRUE(below(top).isEmpty());
    // Only the caller's top and the bottom store are left.
    EXPECT_EQ(store.getMasterReferenceCount(), 2);
    EXPECT_EQ(top.getMasterReferenceCount(), 1);
    top = hHandle<Store>();
    bottom = hHandle<Store>();
    // The store is deleted only when its last handle goes, not when the stripped stack goes.
    EXPECT_FALSE(destroyed);
    store = hHandle<Store>();
    EXPECT_TRUE(destroyed);
  }
}

TEST_F(StoreDecoratorFactoryBuildTest, AnEmptyHandleCannotBeStripped) {
  // Both removals fail on an empty handle in its get().
  for (auto remove : {&StoreDecoratorFactory::removeDecorator, &StoreDecoratorFactory::removeAllDecorators}) {
    expectUtlExcept([&] { remove(hHandle<Store>()); }, "Trying to get a NULL pointer", "hHandle::get()");
  }
}

TEST_F(StoreDecoratorFactoryBuildTest, OffloadDecoratorsAreRefused) {
  hHandle<Store> store = threeInstances();
  expectUtlExcept([&] { StoreDecoratorFactory::addOffloadCrosslines(store, 4, nullptr); },
                  "Not supported ... no Hesk available!", "StoreDecoratorFactory::addOffloadDCrosslinesDecorator");
  expectUtlExcept([&] { StoreDecoratorFactory::addOffloadGather(store, 4, nullptr); },
                  "Not supported ... no Hesk available!", "StoreDecoratorFactory::addOffloadGatherDecorator");
  // A refused offload leaves no handle to the store behind.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
}

TEST_F(StoreDecoratorFactoryBuildTest, TheAttributeMappingComesWithTheExpressionsOfItsFile) {
  TestDirectory dir;
  // A comment line, DOUBLE as id * 2 and key as itself.
  std::string const map = dir.write("three.cstf", "; doubled\nDOUBLE:i = id * 2\nkey = key\n");
  hHandle<Store> store = threeInstances();
  hHandle<Store> top = StoreDecoratorFactory::addAttributeMapping(store, hFilename(hString(map.c_str())));
  ASSERT_NE(dynamic_cast<AttributeMappingDecorator*>(top.get()), nullptr);
  EXPECT_EQ(top.getMasterReferenceCount(), 1);
  EXPECT_TRUE(below(top) == store);
  // The top shows the mapped attributes alone, with upper-case names.
  EXPECT_EQ(elementNames(top->getAttributeList()), (Names{"DOUBLE", "KEY"}));
  // IDs 1, 2, 3 doubled.
  EXPECT_EQ(valuesRead(*top, "DOUBLE", 1, 3), (std::vector<double>{2, 4, 6}));
}

TEST_F(StoreDecoratorFactoryBuildTest, AMapThatFailsLeavesTheCallerItsOpenStore) {
  TestDirectory dir;
  // The second expression refers to an attribute the store does not have.
  std::string const broken = dir.write("broken.cstf", "double:i = id * 2\nnothing:i = missing + 1\n");
  struct Case {
    std::string file;
    char const* reason;
    char const* origin;
  } const cases[] = {
      {dir.file("absent.cstf"), "Failed to open the file '%s'!", "AttributeMappingDecorator::processExpression(filename)"},
      {broken, nullptr, "AttributeMappingDecorator::ParserInfo::setExpression"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    hHandle<Store> store = threeInstances();
    Raised raised = raisedBy([&] { StoreDecoratorFactory::addAttributeMapping(store, hFilename(hString(c.file.c_str()))); });
    ASSERT_TRUE(raised.raised);
    EXPECT_EQ(raised.method, c.origin);
    if (c.reason != nullptr) {
      char text[512];
      std::snprintf(text, sizeof text, c.reason, c.file.c_str());
      EXPECT_EQ(raised.reason, text);
    }
    // The plain store, still open and held by the caller alone.
    EXPECT_EQ(store.getMasterReferenceCount(), 1);
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(valuesRead(*store, "ID", 1, 3), (std::vector<double>{1, 2, 3}));
  }
}

// --- stacks built through the factory ---------------------------------------

TEST_F(StoreDecoratorFactoryBuildTest, SelectOverSortOverAMergeOfTwoStores) {
  hHandle<Store> a =
      InMemoryStoreBuilder("a").key("KEY", hINT32, {1, 4, 7, 8}).attribute("ID", hINT32, {11, 14, 17, 9}).build();
  hHandle<Store> b = InMemoryStoreBuilder("b").key("KEY", hINT32, {2, 5}).attribute("ID", hINT32, {22, 25}).build();

  // The view from the stores' own data: merged on KEY, sorted on ID
  // descending, IDs of at least 12.
  std::vector<std::pair<double, double> > rows;  // (ID, KEY)
  for (hHandle<Store> const& s : {a, b}) {
    Values keys = valuesRead(*s, "KEY", 1, s->getNInstances());
    Values ids = valuesRead(*s, "ID", 1, s->getNInstances());
    for (std::size_t i = 0; i < keys.size(); ++i) rows.emplace_back(ids[i], keys[i]);
  }
  // Sorting through reverse iterators orders the pairs by descending ID: IDs 11, 14, 17, 9, 22, 25
  // become 25, 22, 17, 14, 11, 9, and the filter below keeps 25, 22, 17, 14.
  std::sort(rows.rbegin(), rows.rend());
  Values ids;
  Values keys;
  for (std::pair<double, double> const& row : rows) {
    if (row.first < 12) continue;
    ids.push_back(row.first);
    keys.push_back(row.second);
  }

  hHandle<Store> top = StoreDecoratorFactory::addMerge(a, 0, true);
  // Further stores are added through the merge decorator itself, which the top is.
  dynamic_cast<MergeStoreDecorator&>(*top).addStore(b);
  hHandle<SortStoreDecorator> sort;
  top = StoreDecoratorFactory::addSort(top, sort);
  sort->addSortKey(hUCString("ID"), down);
  hHandle<SelectStoreDecorator> select;
  top = StoreDecoratorFactory::addSelect(top, select);
  select->addOperator(selecttest::atLeast("ID", 12));

  ASSERT_EQ(top->getNInstances(), ids.size());
  EXPECT_EQ(valuesRead(*top, "ID", 1, top->getNInstances()), ids);
  EXPECT_EQ(valuesRead(*top, "KEY", 1, top->getNInstances()), keys);
  // Reading by an instance list returns the values in the list's order: the third instance, then
  // the first.
  EXPECT_EQ(valuesRead(*top, "KEY", List{3, 1}), (Values{keys[2], keys[0]}));
}

TEST_F(StoreDecoratorFactoryBuildTest, BinOverInfill) {
  hHandle<Store> store = InMemoryStoreBuilder("grid")
                             .key("LINE", hINT32, {1, 1, 1, 2, 2})
                             .key("CDP", hINT32, {10, 20, 40, 20, 30})
                             .attribute("OFFSET", hFLOAT32, {90, 260, 330, 140, 510})
                             .build();
  // The grid from the store's own data: each line from its smallest to its
  // largest CDP at its smallest step, 0 where the store holds no trace; then
  // each OFFSET binned to the nearest hundred (0 lies outside the bins and
  // stays).
  Values lines = valuesRead(*store, "LINE", 1, 5);
  Values cdps = valuesRead(*store, "CDP", 1, 5);
  Values offsets = valuesRead(*store, "OFFSET", 1, 5);
  Values expected;
  for (double line : {1.0, 2.0}) {
    std::map<double, double> held;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) held[cdps[i]] = offsets[i];
    }
    double step = 1e9;
    for (auto it = std::next(held.begin()); it != held.end(); ++it)
      step = std::min(step, it->first - std::prev(it)->first);
    for (double cdp = held.begin()->first; cdp <= held.rbegin()->first; cdp += step) {
      double value = held.count(cdp) != 0 ? held[cdp] : 0.0;
      // Values from 50 up to but not including 550 round to the nearest hundred: 330 becomes 300,
      // 510 becomes 500 and 140 becomes 100, while a padded 0 stays.
      expected.push_back(value >= 50 && value < 550 ? std::floor(value / 100 + 0.5) * 100 : value);
    }
  }

  Binner hundreds;
  hundreds.addBins(100, 500, 100, 0);
  hHandle<Store> top = StoreDecoratorFactory::addInfill(store);
  top = StoreDecoratorFactory::addBin(top, hundreds, Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
  ASSERT_EQ(top->getNInstances(), expected.size());
  EXPECT_EQ(valuesRead(*top, "OFFSET", 1, top->getNInstances()), expected);
  Attribute unique = top->getAttribute(hUCString("OFFSET"));
  // getUnique fills the attribute with the distinct values in ascending order, which a std::set
  // gives as well.
  top->getUnique(unique, up);
  std::set<double> distinct(expected.begin(), expected.end());
  EXPECT_EQ(attributeValues(unique), Values(distinct.begin(), distinct.end()));
}

TEST_F(StoreDecoratorFactoryBuildTest, RestoreMuteOverConcat) {
  TestSystemFiles files;
  files.releaseDefinitions();
  // Two sets of traces of 3 samples from 8 ms at 4 ms.
  hHandle<Store> store = InMemoryStoreBuilder("shots")
                             .key("CDP", hINT32, {1, 2})
                             .samples("TRACE", hFLOAT32, 3, 4.0, 8.0, {1, 2, 3, 4, 5, 6})
                             .attributeSet("second")
                             .key("CDP", hINT32, {3})
                             .samples("TRACE", hFLOAT32, 3, 4.0, 8.0, {7, 8, 9})
                             .build();
  // Set after set, each trace from time 0: two zeros, then its samples.
  Values expected;
  std::list<hLCString> sets = store->getAttributeSetList();
  for (hLCString const& set : sets) {
    store->openAttributeSet(set);
    Values samples = valuesRead(*store, "TRACE", 1, store->getNInstances());
    for (std::size_t i = 0; i < samples.size(); i += 3) {
      // The first sample is at 8 ms with a step of 4 ms, so two zero samples, at 0 and 4 ms, come
      // before each trace's own samples.
      expected.insert(expected.end(), {0, 0});
      expected.insert(expected.end(), samples.begin() + static_cast<long>(i),
                      samples.begin() + static_cast<long>(i) + 3);
    }
  }
  // Reopens the first set so that the concat starts from it.
  store->openAttributeSet(sets.front());

  hHandle<Store> top = StoreDecoratorFactory::addConcat(store);
  top = StoreDecoratorFactory::addRestoreMute(top);
  Attribute trace = top->getAttribute(hUCString("TRACE"));
  // Two padded samples plus three of the trace's own, with the first time at 0.
  EXPECT_EQ(trace.getLength(), 5);
  EXPECT_EQ(trace.getFirstTime(), 0.0);
  ASSERT_EQ(top->getNInstances(), 3u);
  top->read(trace, 1, 3);
  EXPECT_EQ(attributeValues(trace), expected);
  // The set each instance came from: two from the first set, one from the second.
  EXPECT_EQ(valuesRead(*top, "ATTRIBUTESET.SEQUENCE", 1, 3), (Values{1, 1, 2}));
}

}  // namespace

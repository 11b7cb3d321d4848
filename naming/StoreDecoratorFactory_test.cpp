#include "naming/StoreDecoratorFactory.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "framework/AttributeSelectDecorator.h"
#include "framework/testing/ListingStore.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<std::string> Names;

// A listing store that tells when it is destroyed.
class WatchedStore : public ListingStore {
 public:
  explicit WatchedStore(bool& destroyed) : myDestroyed(destroyed) { myDestroyed = false; }
  ~WatchedStore() override { myDestroyed = true; }

 private:
  bool& myDestroyed;
};

class StoreDecoratorFactoryTest : public QuietTest {
 protected:
  StoreDecoratorFactoryTest() : listing(new ListingStore), store(listing) {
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
  hHandle<AttributeSelectDecorator> selector(new AttributeSelectDecorator(other));
  other = hHandle<Store>();
  ASSERT_FALSE(destroyed);

  hHandle<Store> top = StoreDecoratorFactory::addAttributeSelect(store, selector);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(selector->getDecoratedStore() == store);
}

TEST_F(StoreDecoratorFactoryTest, AFailedConstructionLeavesTheHandlesAsTheyWere) {
  hHandle<AttributeSelectDecorator> selector;
  hHandle<Store> earlier = StoreDecoratorFactory::addAttributeSelect(store, selector);
  EXPECT_EQ(store.getMasterReferenceCount(), 3);

  listing->attributeSets = {hLCString("prime"), hLCString("gathers")};
  hHandle<Store> top;
  EXPECT_EQ(failure([&] { top = StoreDecoratorFactory::addAttributeSelect(store, selector); }),
            "AttributeSelectDecorator::init: AttributeSelectDecorator does not (yet) support stores with multiple "
            "attribute sets.");
  EXPECT_TRUE(top.isEmpty());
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
  EXPECT_EQ(store.getMasterReferenceCount(), 5);
}

TEST_F(StoreDecoratorFactoryTest, DecoratorsStackOnTheReturnedTop) {
  hHandle<AttributeSelectDecorator> lower;
  hHandle<AttributeSelectDecorator> upper;
  hHandle<Store> top = StoreDecoratorFactory::addAttributeSelect(store, lower);
  lower->selectAttributes({hUCString("B"), hUCString("A")});
  top = StoreDecoratorFactory::addAttributeSelect(top, upper);
  EXPECT_EQ(elementNames(top->getAttributeList()), (Names{"B", "A"}));
  upper->selectAttribute(hUCString("A"));
  EXPECT_EQ(elementNames(top->getAttributeList()), Names{"A"});
  EXPECT_TRUE(upper->getDecoratedStore().get() == static_cast<Store*>(lower.get()));
}

}  // namespace

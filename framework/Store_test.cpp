#include "framework/Store.h"

#include <gtest/gtest.h>

#include <list>

#include "framework/testing/StoreTestStub.h"
#include "model/AttributeSetBuffer.h"
#include "model/Property.h"
#include "utility/hHandle.h"
#include "utility/testing/TestSupport.h"

namespace {

// A store with a name, one key and two attributes that keeps every default
// of the interface.
class NamedStore : public StoreTestStub {
 public:
  hLCString getName() const override { return hLCString("Survey_B"); }
  KeyList getKeyList() const override {
    KeyList keys;
    keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
    return keys;
  }
  std::list<Attribute> getAttributeList() const override {
    return {Attribute("CDP", "", hINT32, 1, 0.0, 0.0), Attribute("TRACE", "SEISMIC", hFLOAT32, 100, 4.0, 0.0)};
  }
};

class StoreTest : public QuietTest {};

TEST_F(StoreTest, DefaultsReachedThroughAStoreHandle) {
  hHandle<Store> store(new NamedStore);
  store->addProperty(Property(hUCString("GRID"), 3));

  store->flush();  // nothing to write out: the store is as it was
  EXPECT_EQ(store->getNProperties(), 1u);
  EXPECT_TRUE(store->hasProperty(hUCString("grid")));

  // The defaults leave the buffer as it was.
  AttributeSetBuffer buffer;
  buffer.addAttribute(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
  buffer.setNInstances(2);
  EXPECT_FALSE(store->prepareBuffer(buffer));
  Raised r = raisedBy([&] { store->readBufferRange(buffer, 1, 2); });
  EXPECT_EQ(r.reason, "This store 'survey_b' does not support this method.");
  EXPECT_EQ(r.method, "AttributeSet::readBufferRange");
  std::list<Attribute> attributes;
  EXPECT_EQ(buffer.getAttributeList(attributes).size(), 1u);
  EXPECT_EQ(buffer.getNInstances(), 2u);
}

TEST_F(StoreTest, FillingFormsOfTheSetInterfaceGiveWhatTheValueFormsReturn) {
  NamedStore named;
  Store const& store = named;
  KeyList keys;
  keys.addKey(Attribute("OLD", "", hINT16, 1, 0.0, 0.0));
  store.getKeyList(keys);
  EXPECT_TRUE(keys == store.getKeyList());

  std::list<Attribute> list(3, Attribute("OLD", "", hINT16, 1, 0.0, 0.0));
  store.getAttributeList(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list.front().getName().c_str(), "CDP");
  EXPECT_STREQ(list.back().getName().c_str(), "TRACE");
}

// The property mutators are the concrete store's; the queries stay the
// property interface's and see what the store put in its list.
TEST_F(StoreTest, PropertyChangesGoWhereTheStoreSends) {
  class Recording : public StoreTestStub {
   public:
    int nAdded = 0;
    void addProperty(Property const& property) override {
      ++nAdded;
      StoreTestStub::addProperty(property);
    }
  } recording;
  Store& store = recording;
  store.addProperty(Property(hUCString("ONE"), 1));
  store.addProperty(Property(hUCString("TWO"), 2));
  EXPECT_EQ(recording.nAdded, 2);
  EXPECT_EQ(store.getNProperties(), 2u);
  EXPECT_NE(store.findProperty(hUCString("two")), store.endProperty());
  store.removeProperty(hUCString("ONE"));
  EXPECT_FALSE(store.hasProperty(hUCString("ONE")));
  store.clearProperties();
  EXPECT_EQ(store.getNProperties(), 0u);
}

}  // namespace

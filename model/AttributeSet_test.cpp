/*
 * Tests the defaults an AttributeSet gives a subclass that overrides only its name, its key list
 * and its attribute list. NamedSet supplies those three values, and each test calls it through an
 * AttributeSet reference so that the base-class code runs. The checks cover the fill-in forms of
 * getKeyList and getAttributeList, the buffer methods that refuse work, and property storage.
 */
#include "model/AttributeSet.h"
#include "model/AttributeSetBuffer.h"

#include <gtest/gtest.h>

#include <list>

#include "model/Property.h"
#include "model/testing/AttributeSetTestStub.h"
#include "utility/testing/TestSupport.h"

namespace {

// A set with a name, two keys and three attributes, which keeps no buffer.
class NamedSet : public AttributeSetTestStub {
 public:
  hLCString getName() const override { return hLCString("Survey_A"); }
  KeyList getKeyList() const override {
    KeyList keys;
    keys.addKey(Attribute("INLINE", "", hINT32, 1, 0.0, 0.0));
    keys.addKey(Attribute("CROSSLINE", "", hINT32, 1, 0.0, 0.0));
    return keys;
  }
  std::list<Attribute> getAttributeList() const override {
    return {Attribute("INLINE", "", hINT32, 1, 0.0, 0.0), Attribute("CROSSLINE", "", hINT32, 1, 0.0, 0.0),
            Attribute("TRACE", "SEISMIC", hFLOAT32, 500, 4.0, 0.0)};
  }
};

class AttributeSetTest : public QuietTest {};

TEST_F(AttributeSetTest, FillingFormsGiveWhatTheValueFormsReturn) {
  NamedSet named;
  AttributeSet const& set = named;

  KeyList keys;
  keys.addKey(Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
  // The fill-in form replaces what the list held. The OFFSET key added above is gone, and only the
  // two keys of the value form remain.
  set.getKeyList(keys);
  EXPECT_TRUE(keys == set.getKeyList());
  EXPECT_EQ(keys.getNKeys(), 2u);

  // The single OLD entry is replaced, not kept. The filled list ends with exactly the three
  // attributes of the value form, each with no instances.
  std::list<Attribute> list(1, Attribute("OLD", "", hINT16, 1, 0.0, 0.0));
  set.getAttributeList(list);
  std::list<Attribute> const expected = set.getAttributeList();
  ASSERT_EQ(list.size(), expected.size());
  auto e = expected.begin();
  for (Attribute const& a : list) {
    EXPECT_TRUE(a.compare(*e));
    EXPECT_EQ(a.getNInstances(), 0u);
    ++e;
  }
}

// The defaults hand out no buffer: prepareBuffer leaves it alone and the
// range read is refused.
TEST_F(AttributeSetTest, SetWithoutBufferRefusesBufferReads) {
  NamedSet named;
  AttributeSet const& set = named;
  AttributeSetBuffer buffer;

  // prepareBuffer returns false and puts no attributes into the buffer.
  EXPECT_FALSE(set.prepareBuffer(buffer));
  std::list<Attribute> attributes;
  EXPECT_TRUE(buffer.getAttributeList(attributes).empty());
  Raised const r = raisedBy([&] { set.readBufferRange(buffer, 1, 10); });
  // The store name appears lower-cased in the reason: 'survey_a' for the name Survey_A.
  EXPECT_EQ(r.reason, "This store 'survey_a' does not support this method.");
  EXPECT_EQ(r.method, "AttributeSet::readBufferRange");
  // The refused read leaves the buffer without instances.
  EXPECT_EQ(buffer.getNInstances(), 0u);
}

TEST_F(AttributeSetTest, PropertiesThroughTheSet) {
  NamedSet named;
  AttributeSet& set = named;
  set.addProperty(Property(hUCString("GRID"), 3));
  // A lookup with the lower-case name finds the property added as GRID, and it is the only
  // property held.
  EXPECT_TRUE(set.hasProperty(hUCString("grid")));
  EXPECT_EQ(set.getNProperties(), 1u);
}

}  // namespace

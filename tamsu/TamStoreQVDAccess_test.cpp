/*
 * Tests the data access of TamStoreQVD on datasets from the TamStoreQVD test fixture: reads and
 * writes by instance range, by instance list, by groups of a 32-bit key attribute and by key
 * lists, distinct values and group sizes of SHOT.POINT, the exact text of each refusal, and
 * variable-length velocity functions. Stores come from opened (read only) or updated (modifiable),
 * and writes by groups or keys need the updated kind. The expectations show that the tst,v1 table
 * holds ELEVATION 1.5, 2.5, 3.5 and 4.5 with shot points 1 to 4 at instances 1 to 4. They also
 * show that tst,v2 holds shot point 5 at two instances.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/Capi.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamStoreQVD.h"
#include "tamsu/testing/TamStoreTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

using Order = hUtlSort::SortOrder;

// Helpers that build key lists and read attributes back, so each expectation compares plain
// vectors of doubles.
class TamStoreQVDAccessTest : public TamStoreTest {
 protected:
  // A key list of SHOT.POINT holding the values.
  static KeyList shotPoints(std::vector<double> const& values) {
    // Copies the values into the single SHOT.POINT key that shotPointKey provides; an empty vector
    // gives a key with no values, which myKeysCheck refuses.
    KeyList keys = shotPointKey();
    keys.beginKey()->copyData(holding("SHOT.POINT", hINT32, values));
    return keys;
  }
  // Reads ELEVATION over the store's whole range 1..getNInstances, so a check after a write sees
  // every instance, changed or not.
  static std::vector<double> elevations(TamStoreQVD const& s) {
    Attribute e = s.getAttribute("ELEVATION");
    s.read(e, 1, s.getNInstances());
    return values(e);
  }
  // Values of instance k, from 1 to its own length; velocity functions differ in length per
  // instance, so each one is compared on its own.
  static std::vector<double> instance(Attribute const& a, unsigned int k) {
    std::vector<double> out;
    for (int j = 1; j <= a.getLength(k); ++j) out.push_back(a.getValue(k, j));
    return out;
  }
};

TEST_F(TamStoreQVDAccessTest, ReadsByRangeListGroupsAndKeys) {
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  Attribute e = s->getAttribute("ELEVATION");
  // Range 2..4 gives three instances, the second to fourth elevations.
  s->read(e, 2, 4);
  EXPECT_EQ(values(e), (std::vector<double>{2.5, 3.5, 4.5}));
  // The non-zero entries in order; the instance of the 0 entry comes last, cleared.
  s->read(e, std::vector<unsigned int>{4, 0, 1, 4});
  // Entry 4, given twice, is answered twice, at positions 1 and 3.
  EXPECT_EQ(values(e), (std::vector<double>{4.5, 1.5, 4.5, 0}));
  // An empty list is not refused: it leaves e with no instances.
  s->read(e, std::vector<unsigned int>{});
  EXPECT_EQ(e.getNInstances(), 0u);
  // Groups: the instances of the values at positions 1..2 of the groups attribute.
  s->read(e, holding("SHOT.POINT", hINT32, {9, 3, 1}), 2, 3);
  // Positions 2..3 of the groups hold shot points 3 and 1, so instances 3 and 1 are read in that
  // order; the 9 at position 1 is not used.
  EXPECT_EQ(values(e), (std::vector<double>{3.5, 1.5}));
  // Keys: in the order of the combinations, a combination given twice answered twice.
  s->read(e, shotPoints({4, 2, 4}));
  EXPECT_EQ(values(e), (std::vector<double>{4.5, 2.5, 4.5}));
}

TEST_F(TamStoreQVDAccessTest, WritesByRangeListGroupsAndKeysKeepTheOtherInstances) {
  std::unique_ptr<TamStoreQVD> s = updated("tst,v1,alice,2d");
  // A range write takes its extent from the values: two values from instance 2 fill instances 2
  // and 3.
  s->write(holding("ELEVATION", hFLOAT32, {20, 30}), 2, 3);
  EXPECT_EQ(elevations(*s), (std::vector<double>{1.5, 20, 30, 4.5}));
  // List entries pair with the values in order: 40 goes to instance 4, 10 to instance 1.
  s->write(holding("ELEVATION", hFLOAT32, {40, 10}), std::vector<unsigned int>{4, 1});
  EXPECT_EQ(elevations(*s), (std::vector<double>{10, 20, 30, 40}));
  // Groups 1..1 select shot point 3, whose single instance 3 receives -3.
  s->write(holding("ELEVATION", hFLOAT32, {-3}), holding("SHOT.POINT", hINT32, {3}), 1, 1);
  EXPECT_EQ(elevations(*s), (std::vector<double>{10, 20, -3, 40}));
  // Keys 2 and 4 pick instances 2 and 4, in the order of the combinations.
  s->write(holding("ELEVATION", hFLOAT32, {-2, -4}), shotPoints({2, 4}));
  EXPECT_EQ(elevations(*s), (std::vector<double>{10, -2, -3, -4}));
  // A write by list of no entries changes nothing.
  s->write(holding("ELEVATION", hFLOAT32, {99}), std::vector<unsigned int>{});
  EXPECT_EQ(elevations(*s), (std::vector<double>{10, -2, -3, -4}));

  // An attribute added after loading grows to the store's instances: a
  // range write past its first instance and a list write keep each other.
  s->addAttribute(Attribute("DEPTH.BELOW.DATUM", "", hFLOAT64, 1, 0.0, 0.0));
  // The range write goes first and the list write at 2 after; the read of 2..4 shows that neither
  // overwrote the other.
  s->write(holding("DEPTH.BELOW.DATUM", hFLOAT64, {7, 8}), 3, 4);
  s->write(holding("DEPTH.BELOW.DATUM", hFLOAT64, {6}), std::vector<unsigned int>{2});
  Attribute depth = s->getAttribute("DEPTH.BELOW.DATUM");
  s->read(depth, 2, 4);
  EXPECT_EQ(values(depth), (std::vector<double>{6, 7, 8}));
  // Instance 1 is written last, so the reopened store shows all four values 5 to 8.
  s->write(holding("DEPTH.BELOW.DATUM", hFLOAT64, {5}), 1, 1);
  // Close of the updated store writes the changed ELEVATION and the added DEPTH.BELOW.DATUM back
  // through the adapter.
  s->close();

  // A fresh read-only store reads the dataset again, so the expectations check what was written
  // back, not what was in memory.
  s = opened("tst,v1,alice,2d");
  EXPECT_EQ(elevations(*s), (std::vector<double>{10, -2, -3, -4}));
  depth = s->getAttribute("DEPTH.BELOW.DATUM");
  s->read(depth, 1, 4);
  EXPECT_EQ(values(depth), (std::vector<double>{5, 6, 7, 8}));
}

TEST_F(TamStoreQVDAccessTest, UniqueValuesAndGroupSizesFollowTheWrites) {
  std::unique_ptr<TamStoreQVD> s = updated("tst,v2,alice,2d");
  // Each case pairs an order with the expected distinct values and the number of instances holding
  // each; 5 is held by two instances.
  struct Case {
    Order::SortOrderType order;
    std::vector<double> unique;
    std::vector<unsigned int> sizes;
  } const cases[] = {
      {Order::NONE, {1, 3, 5}, {1, 1, 2}},
      {Order::ASCENDING, {1, 3, 5}, {1, 1, 2}},
      {Order::DESCENDING, {5, 3, 1}, {2, 1, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(int(c.order));
    Attribute sp = s->getAttribute("SHOT.POINT");
    s->getUnique(sp, c.order);
    EXPECT_EQ(values(sp), c.unique);
    // Sizes start with five stale entries to show that getGroupsAndSizes replaces the vector,
    // leaving three.
    std::vector<unsigned int> sizes{9, 9, 9, 9, 9};
    // DESCENDING reverses values and sizes together, so each size stays with its value.
    s->getGroupsAndSizes(sp, sizes, c.order);
    EXPECT_EQ(values(sp), c.unique);
    EXPECT_EQ(sizes, c.sizes);
  }
  // A write of the attribute is seen by the next call.
  s->write(holding("SHOT.POINT", hINT32, {7}), 2, 2);
  Attribute sp = s->getAttribute("SHOT.POINT");
  std::vector<unsigned int> sizes;
  // Instance 2 held 3: after 7 is written there, the counts are 1 for 1, 2 for 5 and 1 for 7, so
  // no stale group table for SHOT.POINT is used.
  s->getGroupsAndSizes(sp, sizes, Order::ASCENDING);
  EXPECT_EQ(values(sp), (std::vector<double>{1, 5, 7}));
  EXPECT_EQ(sizes, (std::vector<unsigned int>{1, 2, 1}));
  // The added fifth instance is written 0, and the distinct values then include it.
  s->addInstances(1);
  s->write(holding("SHOT.POINT", hINT32, {0}), 5, 5);
  s->getUnique(sp, Order::NONE);
  EXPECT_EQ(values(sp), (std::vector<double>{0, 1, 5, 7}));
}

TEST_F(TamStoreQVDAccessTest, ChecksAndTheirTexts) {
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  // u holds shot point 5 at two instances, so one value written to group 5 is refused for its
  // count; keys 3 and 1 match two instances against three values.
  std::unique_ptr<TamStoreQVD> u = updated("tst,v2,alice,2d");
  // A store created with only its SHOT.POINT key and no instances, used for the refusal of
  // distinct values on an attribute without data.
  KeyList created;
  created.addKey(Attribute("SHOT.POINT", "", hINT32, 1, 0.0, 0.0));
  std::unique_ptr<TamStoreQVD> empty = store();
  empty->create("tst,v8,alice,2d", "", "", created, nullptr);
  Attribute e = s->getAttribute("ELEVATION");
  Attribute sp = s->getAttribute("SHOT.POINT");
  // Two SHOT.POINT values but one ELEVATION value: the keys' value counts differ.
  KeyList uneven = shotPoints({1, 2});
  uneven.addKey(Attribute("ELEVATION", "", hFLOAT32, 1, 0.0, 0.0));
  uneven.rbegin()->copyData(holding("ELEVATION", hFLOAT32, {1.5}));
  // A key with no values at all.
  KeyList none = shotPoints({});
  // A key the store does not hold.
  KeyList stranger;
  stranger.addKey(holding("NOPE", hINT32, {1}));
  std::vector<unsigned int> sizes;
  struct Case {
    std::function<void()> run;
    char const* expected;
  } const cases[] = {
      // list bounds: the store's last instance is accepted, one more refused
      {[&] { s->read(e, std::vector<unsigned int>{4, 5}); },
       "TamStoreQVD::read: Instance numbers must be < 4, list for 'ELEVATION' contained 5."},
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1}), std::vector<unsigned int>{0}); },
       "TamStoreQVD::write: Instance numbers must be from 1 to 4, list for 'ELEVATION' contained 0."},
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1}), std::vector<unsigned int>{1, 2}); },
       "TamStoreQVD::write: The list for 'ELEVATION' has 2 entries, the attribute holds 1 instances only."},
      // range ends
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1, 2}), 4, 5); },
       "TamStoreQVD::write: Writing instances 4-5 go beyond the number of instances 4 in the store "
       "'tst,v1,alice,2d'."},
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1, 2}), 4, 4); },
       "TamStoreQVD::write: Writing instances 4-5 go beyond the number of instances 4 in the store "
       "'tst,v1,alice,2d'."},
      {[&] { s->read(e, 0, 2); },
       "TamStoreQVD::read: Reading instances 0-2 is outside the instances 1-4 of the store 'tst,v1,alice,2d'."},
      {[&] { s->read(e, 3, 5); },
       "TamStoreQVD::read: Reading instances 3-5 is outside the instances 1-4 of the store 'tst,v1,alice,2d'."},
      // attributes the store does not hold, other types, instances without room
      {[&] { Attribute x("NOPE", "", hINT32, 1, 0.0, 0.0); s->read(x, 1, 1); },
       "TamStoreQVD::read: Attribute NOPE is not in the Store 'tst,v1,alice,2d'."},
      {[&] { s->write(holding("NOPE", hINT32, {1}), std::vector<unsigned int>{1}); },
       "TamStoreQVD::write: Attribute NOPE is not in the Store 'tst,v1,alice,2d'."},
      {[&] { s->write(holding("ELEVATION", hINT32, {1}), std::vector<unsigned int>{1}); },
       "TamStoreQVD::write: Method cannot be used with attributes ELEVATION and ELEVATION of different data types"},
      {[&] {
         // Two float values per instance, 8 bytes, against ELEVATION's room for one, 4 bytes.
         Attribute wide("ELEVATION", "", hFLOAT32, 2, 0.0, 0.0);
         wide.resize(1, nullptr, nullptr, nullptr);
         s->write(wide, std::vector<unsigned int>{3});
       },
       "TamStoreQVD::write: The instances of ELEVATION hold 8 bytes, those of ELEVATION have room for 4 only."},
      // writes by groups or keys on a store not open for modification
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1}), holding("SHOT.POINT", hINT32, {1}), 1, 1); },
       "TamStoreQVD::write(byGroups): The store 'tst,v1,alice,2d' has not been opened for modification!"},
      {[&] { s->write(holding("ELEVATION", hFLOAT32, {1}), shotPoints({1})); },
       "TamStoreQVD::write(byKeys): The store 'tst,v1,alice,2d' has not been opened for modification!"},
      // a groups attribute reading or writing itself
      {[&] { s->read(sp, sp, 1, 1); },
       "TamStoreQVD::read(byGroups): The address of the Attrbiute 'SHOT.POINT' being read, cannot be the same as "
       "the groups Attribute."},
      {[&] { Attribute g = holding("SHOT.POINT", hINT32, {1}); u->write(g, g, 1, 1); },
       "TamStoreQVD::write(byGroups): The address of the Attrbiute 'SHOT.POINT' being read, cannot be the same as "
       "the groups Attribute."},
      {[&] { u->write(holding("ELEVATION", hFLOAT32, {1}), holding("SHOT.POINT", hINT32, {5}), 1, 1); },
       "TamStoreQVD::doWriteGroups: The number of instances (2) with groups SHOT.POINT does not match the number "
       "of instances (1) for Attribute ELEVATION being written."},
      // key lists
      {[&] { s->read(e, KeyList()); }, "TamStoreQVD::myKeysCheck(): KeyList must have at lease one key Attribute."},
      {[&] { s->read(e, uneven); },
       "TamStoreQVD::myKeysCheck(): Attribute ELEVATION of the KeyList does not have 2 values."},
      {[&] { s->read(e, none); },
       "TamStoreQVD::myKeysCheck(): Attribute SHOT.POINT of the KeyList does not have any values with it."},
      {[&] { s->read(e, stranger); },
       "TamStoreQVD::myKeysCheck(): Attribute NOPE of the KeyList is not a memeber of the AttributeSet "
       "tst,v1,alice,2d."},
      {[&] { s->read(e, shotPoints({1, 6})); },
       "TamStoreQVD::read(byKeys): Key list has duplicate or missing values in AttributeSet 'tst,v1,alice,2d'. "
       "Wanted 2 value(s) but found 1."},
      {[&] { u->write(holding("ELEVATION", hFLOAT32, {1, 2, 3}), shotPoints({3, 1})); },
       "TamStoreQVD::doWriteKeys: The number of instances (2) with keys does not match the number of instances (3) "
       "for Attribute ELEVATION being written."},
      {[&] { u->write(holding("ELEVATION", hFLOAT32, {1}), shotPoints({3, 9})); },
       "TamStoreQVD::doWriteKeys: Key list has duplicate or missing values in AttributeSet tst,v2,alice,2d. Wanted 2 "
       "value(s) but found 1."},
      // unique values of a store without instances, of an attribute it does not hold
      {[&] { Attribute k = empty->getAttribute("SHOT.POINT"); empty->getUnique(k, Order::NONE); },
       "Attribute::getPointer(atInstance): Attribute SHOT.POINT has no data"},
      {[&] { Attribute x("NOPE", "", hINT32, 1, 0.0, 0.0); s->getGroupsAndSizes(x, sizes, Order::NONE); },
       "TamStoreQVD::getGroupsAndSizes(): Attribute NOPE is not in the Store 'tst,v1,alice,2d'."},
  };
  // The lambdas run only here, while quiet sets the exception option of message handling; failure
  // answers each report's text, which must match exactly.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  // Both range writes starting at 4 report the span 4-5, because the span ends at first plus the
  // values' count minus one, whatever last says; the read by keys 1 and 6 finds only 1.
  for (Case const& c : cases) EXPECT_EQ(failure(c.run), c.expected);
  // Nothing was changed by the refusals.
  EXPECT_EQ(elevations(*s), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

TEST_F(TamStoreQVDAccessTest, VelocityFunctionsByListAndDuplicateLocations) {
  defineAttributes();
  Capi::hideCapiTam9999(false);
  // Inline 5 crosslines 7, 8, 7: the first location twice.
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v1", "alice", "3D",
                                                   {{5, 7, 0, 1500},
                                                    {5, 8, 0, 1600},
                                                    {5, 8, 10, 1700},
                                                    {5, 7, 20, 1800},
                                                    {5, 7, 30, 1900}}));
  reopen();
  // Consecutive rows at one location form one function: instance 1 is 5/7 with 1500, instance 2 is
  // 5/8 with 1600 and 1700, and instance 3 is 5/7 again with 1800 and 1900.
  std::unique_ptr<TamStoreQVD> s = updated("vi,v1,alice,3d");
  Attribute v = s->getAttribute("VELOCITIES.RMS");
  // Entry 3 fills the first instance of v and entry 1 the second, each with its own length.
  s->read(v, std::vector<unsigned int>{3, 1});
  EXPECT_EQ(instance(v, 1), (std::vector<double>{1800, 1900}));
  EXPECT_EQ(instance(v, 2), (std::vector<double>{1500}));
  s->read(v, 2, 3);
  EXPECT_EQ(instance(v, 1), (std::vector<double>{1600, 1700}));
  // Groups of values that are not one per instance are refused.
  Attribute times = s->getAttribute("TIMES.RMSVELS");
  EXPECT_EQ(quietlyRaisedBy([&] { s->getUnique(times, Order::NONE); }).reason,
            "Groups need one value per instance, which attribute TIMES.RMSVELS does not hold.");

  // A longer function into instance 2: the others keep theirs.
  Attribute longer(v);
  // One instance of length 3, which replaces the single value of store instance 2 with three while
  // the instances around it keep their lengths.
  longer.resize(1, nullptr, new int[1]{3}, nullptr);
  for (int j = 1; j <= 3; ++j) longer.getFloat32Pointer(1)[j - 1] = 2000.0f + j;
  s->write(longer, std::vector<unsigned int>{2});
  s->read(v, 1, 3);
  EXPECT_EQ(instance(v, 1), (std::vector<double>{1500}));
  EXPECT_EQ(instance(v, 2), (std::vector<double>{2001, 2002, 2003}));
  EXPECT_EQ(instance(v, 3), (std::vector<double>{1800, 1900}));

  // Crossline 7 is held by instances 1 and 3: writing by keys finds the second a duplicate.
  KeyList keys;
  keys.addKey(Attribute("INLINE", "", hINT32, 1, 0.0, 0.0));
  keys.addKey(Attribute("CROSSLINE", "", hINT32, 1, 0.0, 0.0));
  keys.beginKey()->copyData(holding("INLINE", hINT32, {5, 5}));
  keys.rbegin()->copyData(holding("CROSSLINE", hINT32, {7, 8}));
  // Two instances, 5/7 and 5/8, read from the store so that the values have the store's layout.
  Attribute two(v);
  s->read(two, 1, 2);
  EXPECT_EQ(quietlyRaisedBy([&] { s->write(two, keys); }).reason, "Duplicate keys found:INLINE(5)CROSSLINE(7)");
}

}  // namespace

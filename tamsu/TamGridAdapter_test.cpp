/*
 * Tests the grid adapter against a test server holding an SGD dataset built from a fixture grid.
 * They check that init turns the ten parameters into nineteen name-ordered properties and that
 * load adds nothing. They check that writing the properties back, under several changes to them,
 * rereads as the same listing. They also check that grids SGD cannot hold, missing parameters and
 * writes the client refuses are reported by the expected method and reason.
 */
#include "tamsu/TamGridAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/Property.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

// A right angle in radians, since acos(-1) is pi; the fixture's y azimuth is its x azimuth plus
// this.
double const quarterTurn = std::acos(-1.0) / 2;

class TamGridAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    // Every test starts with the fixture grid stored at line12, which "sgd,v1,g1" opens.
    server.put("line12", QvdDatasetBuilder::grid(dictionary(), "v1", "g1", grid));
  }

  // "NAME type value" for every property, in order.
  static std::vector<std::string> listing(PropertyI const& p) {
    std::vector<std::string> out;
    for (auto it = p.beginProperty(); it != p.endProperty(); ++it)
      out.push_back(std::string(it->getName().c_str()) + " " + hUtl::dataTypeName(it->getDataType()).c_str() + " " +
                    it->getString(1).c_str());
    return out;
  }
  // Removing before adding leaves one property of that name, so the listing keeps one line per
  // name.
  void set(char const* name, Property const& value) {
    properties.removeProperty(hUCString(name));
    properties.addProperty(value);
  }

  // From the expected listing, these values give 100 inlines (1 to 100), 50 crosslines (1 to 50),
  // a crossline interval of 25 and an inline interval of magnitude 12.5.
  QvdDatasetBuilder::Grid grid{1000.5, 2000.25, 0.5, 0.5 + quarterTurn, 25.0f, 12.5f, 1, 100, 1, 50};
};

TEST_F(TamGridAdapterTest, TheTenParametersBecomeTheNineteenGridProperties) {
  auto adapter = opened<TamGridAdapter>("sgd,v1,g1");
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "grid");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "cmp");
  EXPECT_TRUE(adapter->getAttributeList().empty());
  EXPECT_EQ(adapter->getKeyList().getNKeys(), 0u);
  std::vector<std::string> const got = listing(properties);
  // Each expected entry is compared as a prefix of its listing line, so entries that stop at the
  // type leave the value unchecked, as for the origins, the rotation angle and the inline
  // interval.
  ASSERT_EQ(got.size(), 19u);
  std::vector<std::string> expected = {"CROSSLINE_INCREMENT hINT32 1",
                                             "FIRST_CROSSLINE hINT32 1",
                                             "INLINE_INCREMENT hINT32 1",
                                             "FIRST_INLINE hINT32 1",
                                             "NUM_CROSSLINES hINT32 50",
                                             "NUM_INLINES hINT32 100",
                                             "INLINE_INTERVAL hFLOAT32",
                                             "CROSSLINE_INTERVAL hFLOAT32 25",
                                             "CMP_INCREMENT hINT32 1",
                                             "FIRST_CMP hINT32 1",
                                             "X_REALWORLD_ORIGIN hFLOAT64",
                                             "Y_REALWORLD_ORIGIN hFLOAT64",
                                             "X_SURVEY_ORIGIN hFLOAT64",
                                             "Y_SURVEY_ORIGIN hFLOAT64",
                                             "ROTATION_ANGLE hFLOAT64",
                                             "UNITS hSTRING METERS",
                                             "CMP_ORDERING hSTRING ALONG_INLINES",
                                             "CMPLINE_INCREMENT hINT32 50",
                                             "NUM_BINS_ALONG_ORDERING_WITH_PADDING hINT32 50"};
  // The property holder keeps its properties in name order.
  std::sort(expected.begin(), expected.end());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i]) << i;
  // The inline interval is checked by magnitude only: its sign is left to the grid, and the
  // listing above does not check its value.
  EXPECT_EQ(std::fabs(properties.findProperty(hUCString("INLINE_INTERVAL"))->getFloat64(1)), 12.5);
  // Loading adds nothing.
  loadInto(*adapter);
  EXPECT_EQ(properties.getNProperties(), 19u);
  EXPECT_TRUE(adapter->getAttributeList().empty());
}

// Writes the grid read from v1 under several changes to its properties, each to a new version.
// Every version must reread to the listing first read, so the removed or retyped properties must
// be derivable from the rest.
TEST_F(TamGridAdapterTest, AGridWrittenFromItsPropertiesReadsBackTheSame) {
  auto adapter = opened<TamGridAdapter>("sgd,v1,g1");
  std::vector<std::string> const read = listing(properties);
  struct Case {
    char const* what;
    std::function<void()> change;
  };
  // "no padding" and "no padding nor CMP line increment" make the grid find the bins along the
  // ordering by the fallbacks named above; "numbers as text" gives NUM_INLINES as a string
  // property.
  std::vector<Case> const cases = {
      {"as read", [] {}},
      // The bins along the ordering come from the CMP line increment, then from the ordering.
      {"no padding", [this] { properties.removeProperty(hUCString("NUM_BINS_ALONG_ORDERING_WITH_PADDING")); }},
      {"no padding nor CMP line increment",
       [this] {
         properties.removeProperty(hUCString("NUM_BINS_ALONG_ORDERING_WITH_PADDING"));
         properties.removeProperty(hUCString("CMPLINE_INCREMENT"));
       }},
      {"numbers as text", [this] { set("NUM_INLINES", Property(hUCString("NUM_INLINES"), hString("100"))); }},
  };
  // Versions start at 2 so that no case overwrites v1, which the adapter was opened from, and each
  // case writes its own dataset.
  int version = 2;
  for (Case const& c : cases) {
    // Copies of a property holder share one list: keep a copy of the values.
    PropertyI kept;
    kept.addProperties(properties);
    c.change();
    std::string const name = "sgd,v" + std::to_string(version) + ",g1";
    writeAs(*adapter, name.c_str(), {});
    // The properties are restored from kept, so the next case starts from the grid as read and not
    // from this case's change.
    properties = PropertyI();
    properties.addProperties(kept);
    PropertyI again;
    // A fresh adapter, opened on the written name and inited into its own holder, reads the grid
    // as any other store would.
    auto reread = exposed<TamGridAdapter>();
    reread->open(name.c_str());
    reread->init(reread->getKeyList(), reread->getAttributeList(), again);
    EXPECT_EQ(listing(again), read) << c.what;
    ++version;
  }
}

// Checks that refused writes never reach the server. An inline increment of 2 must raise with no
// replace request sent and no v2 dataset stored. A store written with no properties must raise a
// reason naming itself.
TEST_F(TamGridAdapterTest, AGridThatSgdCannotHoldIsRefusedBeforeAnythingIsSent) {
  auto adapter = opened<TamGridAdapter>("sgd,v1,g1");
  set("INLINE_INCREMENT", Property(hUCString("INLINE_INCREMENT"), 2));
  Raised const r = quietlyRaisedBy([&] { writeAs(*adapter, "sgd,v2,g1", {}); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(requestCount("replace"), 0);
  EXPECT_FALSE(server.has("line12", "SGD", "v2", "g1"));
  // A store without the grid's properties names itself.
  PropertyI none;
  Raised const missing = quietlyRaisedBy([&] {
    // Created with no keys and written from an empty property holder, the store has no grid; its
    // name appears in upper-case type form as SGD,v3,g1.
    adapter->create("sgd,v3,g1", KeyList());
    adapter->writeAll({}, none);
  });
  EXPECT_EQ(missing.reason, "Store SGD,v3,g1 does not contain a proper grid.");
  EXPECT_FALSE(server.has("line12", "SGD", "v3", "g1"));
}

TEST_F(TamGridAdapterTest, MissingParametersAndRefusedWritesAreReported) {
  // v4 has an SGD table but no parameters; v5 has nine of the ten, lacking LCRL.
  server.put("line12", QvdDatasetBuilder(dictionary(), "SGD", "v4", "bare").table("SGD", ""));
  server.put("line12", QvdDatasetBuilder(dictionary(), "SGD", "v5", "part")
                           .table("SGD", "")
                           .parameters("SGD", {{"XOR", 1}, {"YOR", 2}, {"AZX", 0}, {"AZY", quarterTurn}, {"DX", 25},
                                               {"DY", 25}, {"FINL", 1}, {"LINL", 10}, {"FCRL", 1}}));
  Raised const bare = quietlyRaisedBy([&] { opened<TamGridAdapter>("sgd,v4,bare"); });
  EXPECT_EQ(bare.method, "TamGridAdapter::doInit");
  // With no parameters the client's status is 8 and its error text follows, so only the prefix is
  // checked; the partial set reads with status 0, so that reason ends with an empty text.
  EXPECT_EQ(bare.reason.rfind("The grid parameters of SGD,v4,bare are missing.8 %E", 0), 0u) << bare.reason;
  Raised const part = quietlyRaisedBy([&] { opened<TamGridAdapter>("sgd,v5,part"); });
  EXPECT_EQ(part.method, "TamGridAdapter::doInit");
  EXPECT_EQ(part.reason, "The grid parameters of SGD,v5,part are missing.0 ");
  // Neither failed init added any property to the fixture's holder.
  EXPECT_EQ(properties.getNProperties(), 0u);

  // The dataset being written lost its parameter set: the client refuses the write.
  auto adapter = opened<TamGridAdapter>("sgd,v1,g1");
  adapter->create("sgd,v6,g1", KeyList());
  // Opening the new dataset for writing now lets the test change it before writeAll runs.
  adapter->myOpenForWrite();
  // Removing the first child of the dataset's first table takes away the parameter set, so
  // SetParamSGD returns a nonzero status and doWriteAll reports it with the client's error text.
  QvdRemove(QvdFirst(QvdFirst(adapter->myDataset)));
  Raised const refused = quietlyRaisedBy([&] { adapter->writeAll({}, properties); });
  EXPECT_EQ(refused.method, "TamGridAdapter::doWriteAll");
  EXPECT_EQ(refused.reason.rfind("Requested Grid 'SGD,v6,g1' could not be created.8 %E", 0), 0u) << refused.reason;
}

}  // namespace

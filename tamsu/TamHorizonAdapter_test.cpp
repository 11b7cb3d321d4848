#include "tamsu/TamHorizonAdapter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/Capi.h"
#include "model/Property.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

using Row = QvdDatasetBuilder::Row;

class TamHorizonAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    defineAttributes();
    // Tables "B" of three picks, then "A" of two.
    server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v1", "top", "2D",
                                                     {{"B", {{101, 0, 1000, 0}, {102, 0, 1010, 0}, {103, 0, 1020, 0}}},
                                                      {"A", {{201, 0, 500, 0}, {202, 0, 510, 0}}}}));
    server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v1", "deep", "3D",
                                                     {{"Z", {{1234, 567, 2000.5, 0}, {1, 0, 2001, 0}}}}));
  }

  static Attribute const& named(std::list<Attribute> const& list, char const* name) {
    for (Attribute const& a : list)
      if (a.getName() == name) return a;
    throw std::runtime_error(std::string("no attribute ") + name);
  }
  static std::vector<double> instance(Attribute const& a, unsigned int k) {
    std::vector<double> out;
    for (int j = 1; j <= a.getLength(k); ++j) out.push_back(a.getValue(k, j));
    return out;
  }
  std::vector<std::string> horizonNames(PropertyI const& p) const {
    std::vector<std::string> out;
    Property const& names = *p.findProperty(hUCString("HORIZONNAMES"));
    for (unsigned int i = 1; i <= names.getNElements(); ++i) out.push_back(names.getString(i).c_str());
    return out;
  }
};

TEST_F(TamHorizonAdapterTest, HorizonsAreInstancesInNameOrder) {
  auto adapter = opened<TamHorizonAdapter>("hz,v1,top,2d");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "horizon");
  EXPECT_EQ(names(a), (std::vector<std::string>{"HORIZONINDEX", "RECUMBENCY", "DATAINDEX", "HTIME", "CMP"}));
  EXPECT_EQ(values(named(a, "HORIZONINDEX")), (std::vector<double>{1, 2}));
  EXPECT_EQ(values(named(a, "RECUMBENCY")), (std::vector<double>{0, 0}));
  EXPECT_EQ(horizonNames(properties), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(named(a, "DATAINDEX").getLength(1), 2);
  EXPECT_EQ(named(a, "HTIME").getLength(2), 3);
  loadInto(*adapter);
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 1), (std::vector<double>{201, 202}));
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 2), (std::vector<double>{101, 102, 103}));
  EXPECT_EQ(instance(named(a, "HTIME"), 2), (std::vector<double>{1000, 1010, 1020}));
  EXPECT_EQ(values(named(a, "CMP")), (std::vector<double>{0, 0}));
}

TEST_F(TamHorizonAdapterTest, ThreeDLocationsCombineInlineAndCrosslineAndRoundTrip) {
  Capi::setHorizonTimesType(hFLOAT32);
  auto adapter = opened<TamHorizonAdapter>("hz,v1,deep,3d");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(names(a), (std::vector<std::string>{"HORIZONINDEX", "RECUMBENCY", "DATAINDEX", "HORIZONFLOATVALUES",
                                                "INLINE", "CROSSLINE"}));
  loadInto(*adapter);
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 1), (std::vector<double>{12340567, 10000}));
  EXPECT_EQ(instance(named(a, "HORIZONFLOATVALUES"), 1), (std::vector<double>{2000.5, 2001}));
  writeAs(*adapter, "hz,v2,deep,3d", a);
  reopenProject();
  PropertyI again;
  auto reread = exposed<TamHorizonAdapter>();
  reread->open("hz,v2,deep,3d");
  reread->init(reread->getKeyList(), reread->getAttributeList(), again);
  reread->load(reread->getKeyList(), reread->getAttributeList(), again);
  EXPECT_EQ(horizonNames(again), (std::vector<std::string>{"Z"}));
  EXPECT_EQ(instance(named(reread->getAttributeList(), "DATAINDEX"), 1), (std::vector<double>{12340567, 10000}));
  EXPECT_EQ(instance(named(reread->getAttributeList(), "HORIZONFLOATVALUES"), 1),
            (std::vector<double>{2000.5, 2001}));
}

}  // namespace

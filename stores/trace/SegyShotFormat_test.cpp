/*
 * Checks SegyShotFormat's fixed layout and the defaults of SegyFormatBase. The tests cover names,
 * types and offsets in list order, and the TRACE attribute derived from the binary header. They
 * also cover fatal reports for unknown names and for a missing header, and how store classes, keys
 * and the shared header handle behave.
 */
#include "stores/trace/SegyShotFormat.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// A header of 1501 samples at 2000 microseconds.
hHandle<SegyBinaryHeader> header1501() {
  segytest::BinaryHeaderBytes bytes(true);
  // Offsets 20, 16 and 24 hold the sample count, the interval and the format code. They give the
  // TRACE length 1501 and sample rate 2.0.
  bytes.set(20, 2, 1501).set(16, 2, 2000).set(24, 2, 1);
  return hHandle<SegyBinaryHeader>(new SegyBinaryHeader(bytes.data()));
}

class SegyLayoutTest : public QuietTest {
 protected:
  segytest::SegyRelease release;
};

TEST_F(SegyLayoutTest, ShotLayout) {
  struct Case {
    char const* name;
    int offset;
    DataType segyType;
    DataType attributeType;  // the definition's own, for all but CMP_NUMBER
  };
  // Storage and attribute types differ for the coordinates: they are stored as int32 but offered
  // as hFLOAT64.
  Case const cases[] = {
      {"TRACE", 240, hFLOAT32, hFLOAT32},          {"CMP", 20, hINT32, hINT32},
      {"FFID", 8, hINT32, hINT32},                 {"CHANNEL", 12, hINT32, hINT32},
      {"SHOT.UNIQUE.ID", 16, hINT32, hINT32},      {"SHOT.RW.X", 72, hINT32, hFLOAT64},
      {"SHOT.RW.Y", 76, hINT32, hFLOAT64},         {"RCVR.RW.X", 80, hINT32, hFLOAT64},
      {"RCVR.RW.Y", 84, hINT32, hFLOAT64},         {"RCVR.LINE", 197, hINT32, hINT32},
      {"RCVR.BIN", 201, hINT32, hINT32},           {"RCVR.UNIQUE.ID", 201, hINT32, hINT32},
      {"SEGY.REEL.COUNT", 4, hINT32, hINT32},      {"CMP_NUMBER", 24, hINT32, hINT32},
  };
  SegyShotFormat layout;
  layout.setBinaryHeader(header1501());
  std::list<Attribute> attributes = layout.getAttributeList();
  // std::size of the cases array is fourteen, the layout's full count.
  ASSERT_EQ(attributes.size(), std::size(cases));
  auto a = attributes.begin();
  for (Case const& c : cases) {
    EXPECT_EQ(testText(a->getName()), c.name);
    EXPECT_EQ(a->getDataType(), c.attributeType) << c.name;
    EXPECT_EQ(layout.getAttributeOffset(c.name), c.offset) << c.name;
    EXPECT_EQ(layout.getSegyType(c.name), c.segyType) << c.name;
    ++a;
  }
  Attribute const& trace = attributes.front();
  EXPECT_EQ(trace.getLength(), 1501);
  EXPECT_DOUBLE_EQ(trace.getSampleRate(), 2.0);
  EXPECT_DOUBLE_EQ(trace.getFirstTime(), 0.0);
  Attribute const& cmpNumber = attributes.back();
  // CMP_NUMBER, made plain rather than from a definition, has an empty class and length 1.
  EXPECT_EQ(testText(cmpNumber.getClass()), "");
  EXPECT_EQ(cmpNumber.getLength(), 1);

  // Names in any case.
  EXPECT_EQ(layout.getAttributeOffset("rcvr.bin"), 201);
  EXPECT_EQ(layout.getAttributeOffset("Rcvr.Line"), 197);
  EXPECT_EQ(layout.getSegyType("trace"), hFLOAT32);
  EXPECT_TRUE(layout.getKeyNames().empty());
}

TEST_F(SegyLayoutTest, BaseLayout) {
  // The base layout offers three attributes: TRACE at 240, CMP at 20 and SEGY.REEL.COUNT at 4.
  SegyFormatBase layout;
  layout.setBinaryHeader(header1501());
  EXPECT_EQ(elementNames(layout.getAttributeList()),
            (std::vector<std::string>{"TRACE", "CMP", "SEGY.REEL.COUNT"}));
  EXPECT_EQ(layout.getAttributeList().front().getLength(), 1501);
  EXPECT_EQ(layout.getAttributeOffset("segy.reel.count"), 4);
  EXPECT_EQ(layout.getAttributeOffset("CMP"), 20);
  EXPECT_EQ(layout.getAttributeOffset("TRACE"), 240);
  EXPECT_EQ(layout.getSegyType("CMP"), hINT32);
  EXPECT_EQ(layout.getSegyType("SEGY.REEL.COUNT"), hINT32);
  EXPECT_EQ(layout.getSegyType("TRACE"), hFLOAT32);
}

TEST_F(SegyLayoutTest, NamesOutsideTheLayoutAreFatal) {
  SegyFormatBase base;
  SegyShotFormat shot;
  // No header is set: the name lookups do not need one. The shot layout's report shows the name
  // uppercased, "offset" as OFFSET.
  EXPECT_EQ(failure([&] { base.getAttributeOffset("CMP_NUMBER"); }),
            "SegyFormatBase::doGetAttributeOffset: Attribute CMP_NUMBER is not in this file.");
  EXPECT_EQ(failure([&] { base.getSegyType("FFID"); }),
            "SegyFormatBase::doGetSegyType: Attribute FFID is not in this file.");
  EXPECT_EQ(failure([&] { shot.getAttributeOffset("offset"); }),
            "SegyShotFormat::getAttrbiteOffset: Attribute OFFSET is not in this file.");
  EXPECT_EQ(failure([&] { shot.getSegyType("OFFSET"); }),
            "SegyShotFormat::getSegyType: Attribute OFFSET is not in this file.");
}

TEST_F(SegyLayoutTest, AttributeListNeedsTheBinaryHeader) {
  SegyShotFormat layout;
  // Building the list needs the header, and getBinaryHeader dereferences the empty handle.
  // getHeader just returns the empty handle.
  EXPECT_EQ(failure([&] { layout.getAttributeList(); }),
            "SegyFormatBase::getAttributeList: A SegyBinaryHeader is required.");
  EXPECT_EQ(failure([&] { layout.getBinaryHeader(); }), "hHandle::get(): Trying to get a NULL pointer");
  EXPECT_TRUE(layout.getHeader().isEmpty());
}

TEST_F(SegyLayoutTest, ListsAreIndependentCopies) {
  SegyShotFormat layout;
  layout.setBinaryHeader(header1501());
  std::list<Attribute> first = layout.getAttributeList();
  // Changing and shortening one returned list leaves the next call's fourteen attributes
  // untouched.
  first.front().setName("CHANGED");
  first.pop_back();
  std::list<Attribute> second = layout.getAttributeList();
  EXPECT_EQ(second.size(), 14u);
  EXPECT_EQ(testText(second.front().getName()), "TRACE");
}

TEST_F(SegyLayoutTest, ClassesKeysAndSharedHeader) {
  SegyShotFormat layout;
  layout.setStoreClass("Seismic");
  layout.setStoreSubClass("SegyDisk");
  // Store class and subclass are kept lowercase.
  EXPECT_EQ(testText(layout.getStoreClass()), "seismic");
  EXPECT_EQ(testText(layout.getStoreSubClass()), "segydisk");

  layout.addKey("shot.unique.id");
  layout.addKey("CHANNEL");
  layout.addKey("CHANNEL");
  std::vector<std::string> keys;
  for (hUCString const& k : layout.getKeyNames()) keys.push_back(testText(k));
  // Keys are uppercased and kept in order of adding, duplicates included.
  EXPECT_EQ(keys, (std::vector<std::string>{"SHOT.UNIQUE.ID", "CHANNEL", "CHANNEL"}));

  hHandle<SegyBinaryHeader> header = header1501();
  layout.setBinaryHeader(header);
  layout.setBinaryHeader(header);
  // Setting the same handle twice holds a single reference: the local one plus the layout's.
  EXPECT_EQ(header.getMasterReferenceCount(), 2);
  hHandle<SegyBinaryHeader> copy = layout.getHeader();
  EXPECT_EQ(copy, header);
  EXPECT_EQ(&layout.getBinaryHeader(), header.get());
  layout.setBinaryHeader(header1501());
  // Replacing the header drops the layout's reference, leaving the two held by header and copy.
  EXPECT_EQ(header.getMasterReferenceCount(), 2);  // header and copy
}

}  // namespace

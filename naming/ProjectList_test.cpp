/*
 * Tests ProjectListEntry and ProjectList: lower-case folding, exact comparison, stream output, the
 * wire layout of an entry and of a list, and the frames that unpack refuses. Small helpers build
 * entries and lists from C strings and read the names back as std::string. Each packing test
 * writes into a Packer and then reads from what received gives back.
 */
#include "naming/ProjectList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/DataType.h"
#include "utility/testing/TestSupport.h"

namespace {

// Builds an entry through hLCString, so the name is folded as it would be in real use.
ProjectListEntry entry(char const* name) {
  ProjectListEntry e;
  e.setName(hLCString(name));
  return e;
}

ProjectList listOf(std::vector<char const*> const& names) {
  ProjectList list;
  for (char const* n : names) list.add(entry(n));
  return list;
}

std::vector<std::string> namesOf(ProjectList const& list) {
  std::vector<std::string> names;
  for (ProjectListEntry const& e : list) names.push_back(e.getName().c_str());
  return names;
}

TEST(ProjectListEntry, NameIsLowerCaseAndComparedExactly) {
  ProjectListEntry e;
  EXPECT_STREQ(e.getName().c_str(), "");
  e.setName(hLCString("NorthSea"));
  // Setting "NorthSea" stores "northsea".
  EXPECT_STREQ(e.getName().c_str(), "northsea");
  ProjectListEntry copy(e);
  EXPECT_TRUE(copy == e);
  EXPECT_FALSE(copy == entry("northsea2"));

  std::ostringstream out;
  // The empty entry writes nothing, so only the separator follows the name.
  out << e << '|' << ProjectListEntry();
  EXPECT_EQ(out.str(), "northsea|");
}

TEST(ProjectListEntry, TravelsAsOneStringEntry) {
  Packer packer(0);
  entry("Abc").pack(packer);
  auto in = received(packer);
  // An entry begins directly with its text, sent as a character array, with no frame in front of
  // it.
  EXPECT_EQ(in->getNextDataType(), int(hCHAR8) | int(hARRAYOF));  // texts travel as character arrays
  ProjectListEntry back(*in);
  EXPECT_STREQ(back.getName().c_str(), "abc");
  // Nothing follows the string, which confirms that an entry adds no frame of its own.
  EXPECT_EQ(in->getNRemainingBytes(), 0);
}

TEST(ProjectList, AddFindEraseAndCompare) {
  ProjectList list = listOf({"alpha", "beta", "gamma"});
  EXPECT_EQ(list.size(), 3u);
  // hLCString folds the argument as well, so "BETA" finds "beta".
  ASSERT_NE(list.find(hLCString("BETA")), list.end());  // the argument folds too
  EXPECT_STREQ(list.find(hLCString("beta"))->getName().c_str(), "beta");
  EXPECT_EQ(list.find(hLCString("delta")), list.end());
  ProjectList const& constant = list;
  // find on a const list returns the third position, index 2.
  EXPECT_EQ(constant.find(hLCString("gamma")) - constant.begin(), 2);

  EXPECT_TRUE(list == listOf({"alpha", "beta", "gamma"}));
  // The same names in another order are not equal.
  EXPECT_TRUE(list != listOf({"beta", "alpha", "gamma"}));  // order counts
  EXPECT_TRUE(list != listOf({"alpha", "beta"}));

  // Erasing the first two entries leaves only "gamma".
  list.erase(list.begin(), list.begin() + 2);
  EXPECT_EQ(namesOf(list), std::vector<std::string>{"gamma"});

  ProjectList copy(list);
  copy.add(entry("z"));
  // Adding to the copy leaves the original's single entry alone.
  EXPECT_EQ(list.size(), 1u);  // copies are independent
  list = copy;
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"gamma", "z"}));
}

TEST(ProjectList, StreamWritesOneNamePerLine) {
  // The empty middle name gives an empty line.
  ProjectList list = listOf({"a", "", "c"});
  std::ostringstream out;
  out << list;
  EXPECT_EQ(out.str(), "a\n\nc\n");
}

TEST(ProjectList, FrameRoundTrip) {
  ProjectList sent = listOf({"one", "two", "three"});
  Packer packer(0);
  sent.pack(packer);
  auto in = received(packer);
  ProjectList back(*in);
  EXPECT_TRUE(back == sent);

  // first() rewinds the reader so the raw frame header and count can be checked directly.
  in->first();
  short magic = 0;
  short version = 0;
  in->unpackFrame(magic, version);
  EXPECT_EQ(magic, 1020);
  EXPECT_EQ(version, 1);
  unsigned int count = 0;
  in->unpack(count);
  EXPECT_EQ(count, 3u);
}

TEST(ProjectList, EmptyListIsOpeningCountAndEnd) {
  Packer packer(0);
  ProjectList().pack(packer);
  auto in = received(packer);
  short magic = 0;
  short version = 0;
  in->unpackFrame(magic, version);
  unsigned int count = 7;
  in->unpack(count);
  EXPECT_EQ(count, 0u);
  // An empty list packs to a frame holding only the count, and nothing remains after its end.
  in->endFrame();
  EXPECT_EQ(in->getNRemainingBytes(), 0);

  in->first();
  ProjectList back = listOf({"old"});
  // unpack replaces the old entry instead of appending to it.
  in->unpack(back);
  EXPECT_EQ(back.size(), 0u);
}

TEST(ProjectList, UnpackReplacesEntriesAndFoldsNames) {
  Packer packer(0);
  // A frame built by hand with mixed-case names checks that unpack folds each name.
  packer.packFrame(1020, 1);
  packer.pack(2u);
  packer.pack(hString("MixedCase"));
  packer.pack(hString("UPPER"));
  packer.endFrame();
  auto in = received(packer);
  ProjectList list = listOf({"x", "y", "z"});
  in->unpack(list);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"mixedcase", "upper"}));
}

TEST(ProjectList, RefusedFrames) {
  struct Case {
    char const* what;
    short magic;
    short version;
    unsigned int count;
    int names;
    char const* reason;
  };
  Case const cases[] = {
      {"wrong magic", 1021, 1, 0, 0, "Magic number mismatch: expected 1020, got 1021."},
      {"newer version", 1020, 2, 0, 0, "Version number mismatch: expected 1, got 2."},
      {"older version", 1020, 0, 0, 0, "Version number mismatch: expected 1, got 0."},
      {"count beyond the message", 1020, 1, 4000000000u, 1,
       "Count of 4000000000 projects does not fit in the 8 bytes left in the message."},
  };
  for (Case const& c : cases) {
    Packer packer(0);
    packer.packFrame(c.magic, c.version);
    packer.pack(c.count);
    for (int i = 0; i < c.names; ++i) packer.pack(hString("p"));
    packer.endFrame();
    auto in = received(packer);
    ProjectList list = listOf({"before"});
    auto r = quietlyRaisedBy([&] { in->unpack(list); });
    EXPECT_EQ(r.method, "ProjectList::unpack") << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    // Each refused frame still leaves the list empty.
    EXPECT_EQ(list.size(), 0u) << c.what;  // emptied before the frame is read
  }
}

TEST(ProjectList, FewerNamesThanCountedIsRefusedByTheBuffer) {
  Packer packer(0);
  packer.packFrame(1020, 1);
  packer.pack(3u);
  packer.pack(hString("a"));
  packer.pack(hString("b"));
  packer.endFrame();
  packer.pack(0);
  auto in = received(packer);
  ProjectList list;
  auto r = quietlyRaisedBy([&] { in->unpack(list); });
  // The count check does not catch this case; the failure comes from reading a third name that the
  // frame does not hold.
  EXPECT_TRUE(r.raised);
}

}  // namespace

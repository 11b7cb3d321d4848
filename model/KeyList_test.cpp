/*
 * Checks KeyList with gtest under a QuietTest fixture. key, withValues and valuesOf build and read
 * keys. packedMessage and readerOf write frames and read them back, and raisedBy gives the reason
 * and method of whatever a call raised. Keys with values are made only by frames written by hand.
 * This is how the value-keeping steps of growth, removal and unpacking get exercised.
 */
#include "model/KeyList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/AttributeHelper.h"
#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

class KeyListTest : public QuietTest {};

// A description with no instances; one hINT32 element unless told otherwise.
Attribute key(char const* name, DataType type = hINT32, int length = 1) {
  return Attribute(name, "HEADER", type, length, 0.0, 0.0);
}

// With length 1, each value becomes one instance: three values give three instances.
Attribute withValues(char const* name, std::vector<int> const& values) {
  Attribute a = key(name);
  a.copyData(static_cast<unsigned int>(values.size()), values.data(), nullptr);
  return a;
}

// Reads getTotalLength() ints from instance 1, so it suits only hINT32 keys.
std::vector<int> valuesOf(Attribute const& a) {
  if (a.getNInstances() == 0) return {};
  int const* p = a.getInt32Pointer(1);
  return std::vector<int>(p, p + a.getTotalLength());
}

TEST_F(KeyListTest, AddKeepsOrderAndCopiesDescriptionsOnly) {
  KeyList keys;
  EXPECT_EQ(keys.getNKeys(), 0u);
  Attribute shot = withValues("shot", {1, 2, 3});
  keys.addKey(shot);
  keys.addKey(key("chan", hFLOAT64, 3));
  // Names come back upper-cased, in the order added.
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"SHOT", "CHAN"}));
  EXPECT_EQ(keys.begin()->getNInstances(), 0u);  // the description, not the values
  EXPECT_EQ(shot.getNInstances(), 3u);
  EXPECT_EQ((keys.begin() + 1)->getLength(), 3);
  EXPECT_EQ(keys.rbegin()->getName(), hUCString("CHAN"));
  EXPECT_TRUE(keys.beginKey() == keys.begin() && keys.endKey() == keys.end());
  KeyList const& c = keys;
  // Two keys, so the const reverse range spans two.
  EXPECT_EQ(c.rend() - c.rbegin(), 2);
}

TEST_F(KeyListTest, BlankAndDuplicateNamesAreRefused) {
  KeyList keys;
  keys.addKey(key("shot"));
  // "SHOT " collides with "shot", and the reason carries the name as stored, without the blank.
  Raised r = raisedBy([&] { keys.addKey(key("SHOT ")); });
  EXPECT_EQ(r.reason, "SHOT already exists in this KeyList.");
  EXPECT_EQ(r.method, "KeyList::addKey()");
  // A name of blanks alone counts as blank.
  r = raisedBy([&] { keys.addKey(key("  ")); });
  EXPECT_EQ(r.reason, "Not allowed to add an empty Attribute to the KeyList");
  EXPECT_EQ(r.method, "KeyList::addKey()");
  // Neither refusal changed the list.
  EXPECT_EQ(elementNames(keys), std::vector<std::string>{"SHOT"});
}

TEST_F(KeyListTest, RemoveTakesTheKeyOfThatName) {
  KeyList keys;
  for (char const* n : {"a", "b", "c"}) keys.addKey(key(n));
  EXPECT_TRUE(keys.removeKey("b"));
  // "B" was the same key as "b", already gone.
  EXPECT_FALSE(keys.removeKey("B"));
  EXPECT_FALSE(keys.removeKey("x"));
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"A", "C"}));
  keys.clear();
  EXPECT_EQ(keys.getNKeys(), 0u);
}

TEST_F(KeyListTest, FindByAttributeAndByNumber) {
  KeyList keys;
  keys.addKey(key("shot"));
  keys.addKey(key("chan"));
  // Equality of keys is equality of names, whatever the type or length.
  EXPECT_EQ(keys.findKey(key("CHAN", hSTRING, 4)), keys.begin() + 1);
  EXPECT_EQ(keys.findKey(key("other")), keys.end());
  // Type and length are ignored here too; CHAN is key number 2.
  EXPECT_EQ(keys.determineKeyNumber(key("chan", hFLOAT32, 7)), 2u);
  EXPECT_EQ(keys.determineKeyNumber(key("other")), 0u);

  hString error;
  EXPECT_EQ(keys.findKey(1, &error), keys.begin());
  EXPECT_EQ(keys.findKey(2, &error)->getName(), hUCString("CHAN"));
  // Successful lookups leave the error holder untouched.
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(keys.findKey(3, &error), keys.end());
  EXPECT_STREQ(error.c_str(), "Requested key number '3' outside valid range (1-2)");
  // With no error holder the same text is raised, under the origin KeyList::findKey(int).
  Raised r = raisedBy([&] { keys.findKey(3, nullptr); });
  EXPECT_EQ(r.reason, "Requested key number '3' outside valid range (1-2)");
  EXPECT_EQ(r.method, "KeyList::findKey(int)");

  KeyList const& c = keys;
  // Number 0 is out of range as well, on the const path.
  EXPECT_EQ(c.findKey(0, &error), c.end());
  EXPECT_STREQ(c.findName(2, &error).c_str(), "CHAN");
  error = "";
  // An out-of-range number gives a blank name along with the text.
  EXPECT_TRUE(c.findName(0, &error).isEmpty());
  EXPECT_STREQ(error.c_str(), "Requested key number '0' outside valid range (1-2)");
  r = raisedBy([&] { c.findName(5, nullptr); });
  EXPECT_EQ(r.method, "KeyList::findKey(int)");
}

TEST_F(KeyListTest, EqualityIsByNamesInOrder) {
  KeyList ab, ba, abAgain, a;
  ab.addKey(key("a"));
  ab.addKey(key("b"));
  ba.addKey(key("b"));
  ba.addKey(key("a"));
  abAgain.addKey(key("A", hFLOAT64, 5));
  abAgain.addKey(key("B", hSTRING, 1));
  a.addKey(key("a"));
  // Type and length do not count, only names in order.
  EXPECT_TRUE(ab == abAgain);
  EXPECT_FALSE(ab == ba);
  // Comparing lists of different lengths fails in both directions.
  EXPECT_FALSE(ab == a);
  EXPECT_FALSE(a == ab);
  // Two empty lists are equal.
  EXPECT_TRUE(KeyList() == KeyList());
}

TEST_F(KeyListTest, ValuesTravelInTheFrameButNotInCopies) {
  KeyList keys;
  keys.addKey(key("shot"));
  keys.addKey(key("chan"));
  // Keys normally hold descriptions; values reach them only by unpack, so
  // the frame is written by hand here with values for the first key.
  std::vector<unsigned char> bytes = packedMessage([](Packer& p) {
    p.packFrame(KeyList::Magic, KeyList::Version);
    p.pack(2u);
    p.pack(withValues("shot", {7, 8, 9}));
    p.pack(key("chan", hFLOAT64, 2));
    p.endFrame();
  });
  Packer in = readerOf(bytes);
  KeyList read(in);
  // Equality ignores values, so the read list equals the valueless one.
  EXPECT_TRUE(read == keys);
  EXPECT_EQ(valuesOf(*read.begin()), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ((read.begin() + 1)->getLength(), 2);

  // Packing again carries the values.
  std::vector<unsigned char> again = packedMessage([&](Packer& p) { p.pack(read); });
  // The repacked frame matches the hand-written one byte for byte, values included.
  EXPECT_EQ(again, bytes);

  // Growing the list and removing a key before a valued one keep the values.
  read.addKey(key("x"));
  read.addKey(key("y"));
  // If reserve gives exactly what is asked, unpack reserved two. Then x grows the room to four,
  // and z to eight. Both growths go through myReserve's value transfer.
  read.addKey(key("z"));
  EXPECT_EQ(valuesOf(*read.begin()), (std::vector<int>{7, 8, 9}));

  KeyList copy(read);
  EXPECT_TRUE(copy == read);
  // A copy holds descriptions only.
  EXPECT_EQ(copy.begin()->getNInstances(), 0u);
  KeyList assigned;
  assigned.addKey(key("old"));
  // Assignment replaces the key that was there.
  assigned = read;
  EXPECT_TRUE(assigned == read);
  EXPECT_EQ(assigned.begin()->getNInstances(), 0u);

  std::vector<unsigned char> shifted = packedMessage([](Packer& p) {
    p.packFrame(KeyList::Magic, KeyList::Version);
    p.pack(2u);
    p.pack(key("first"));
    p.pack(withValues("second", {4, 5}));
    p.endFrame();
  });
  Packer in2 = readerOf(shifted);
  KeyList two(in2);
  // Removing the first key moves the second key's values to the front.
  EXPECT_TRUE(two.removeKey("FIRST"));
  EXPECT_EQ(valuesOf(*two.begin()), (std::vector<int>{4, 5}));
}

TEST_F(KeyListTest, UnpackAppendsAndRefusesLikeAdd) {
  KeyList original;
  original.addKey(key("b"));
  original.addKey(key("c"));
  std::vector<unsigned char> bytes = packedMessage([&](Packer& p) { p.pack(original); });

  KeyList keys;
  keys.addKey(key("a"));
  Packer in = readerOf(bytes);
  // Unpacking appends B and C after the A already present.
  keys.unpack(in);
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"A", "B", "C"}));

  // A second time: the first key read is a duplicate; nothing more is added.
  Packer again = readerOf(bytes);
  // B is refused at once, so C is not added again.
  Raised r = raisedBy([&] { keys.unpack(again); });
  EXPECT_EQ(r.reason, "B already exists in this KeyList.");
  EXPECT_EQ(keys.getNKeys(), 3u);

  // Keys read before a refused one stay.
  std::vector<unsigned char> blankSecond = packedMessage([](Packer& p) {
    p.packFrame(KeyList::Magic, KeyList::Version);
    p.pack(2u);
    p.pack(key("d"));
    // A blank name packs fine; only addKey refuses it.
    p.pack(Attribute("", "", hINT32, 1, 0.0, 0.0));
    p.endFrame();
  });
  Packer third = readerOf(blankSecond);
  r = raisedBy([&] { keys.unpack(third); });
  EXPECT_EQ(r.reason, "Not allowed to add an empty Attribute to the KeyList");
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(KeyListTest, ForeignFramesAreRefused) {
  struct Case {
    short magic;
    short version;
    char const* reason;
  };
  // Any magic other than 1501, or any version other than 1, is refused before the count is read.
  Case const cases[] = {
      {1241, 1, "Bad magic value, not a KeyList."},
      {1501, 2, "Bad KeyList Version, not supported."},
  };
  for (Case const& c : cases) {
    std::vector<unsigned char> bytes = packedMessage([&](Packer& p) {
      p.packFrame(c.magic, c.version);
      // A count of zero, so only the frame check can fail.
      p.pack(0u);
      p.endFrame();
    });
    Packer in = readerOf(bytes);
    KeyList keys;
    Raised r = raisedBy([&] { keys.unpack(in); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, "KeyList::unpack()");
  }
}

TEST_F(KeyListTest, CountBeyondTheMessageIsRefusedWithoutReservingForIt) {
  // A peer announces four billion keys and sends one.
  std::vector<unsigned char> bytes = packedMessage([](Packer& p) {
    p.packFrame(KeyList::Magic, KeyList::Version);
    // The count far exceeds what the message holds. The reservation is capped by the remaining
    // bytes, and reading the second key fails.
    p.pack(0xFFFFFFF0u);
    p.pack(key("only"));
    p.endFrame();
  });
  Packer in = readerOf(bytes);
  KeyList keys;
  Raised r = raisedBy([&] { keys.unpack(in); });
  // Only that something was raised is checked, not its text.
  EXPECT_NE(r.reason, "<nothing raised>");
  // The one key read before the failure stays.
  EXPECT_EQ(elementNames(keys), std::vector<std::string>{"ONLY"});
}

TEST_F(KeyListTest, EmptyListFrameAndListing) {
  KeyList keys;
  std::vector<unsigned char> bytes = packedMessage([&](Packer& p) { p.pack(keys); });
  Packer in = readerOf(bytes);
  short magic = 0, version = 0;
  in.unpackFrame(magic, version);
  EXPECT_EQ(magic, 1501);
  EXPECT_EQ(version, 1);
  // The count travels as hUINT32.
  EXPECT_EQ(in.getNextDataType(), hUINT32);
  unsigned int n = 99;
  in.unpack(n);
  EXPECT_EQ(n, 0u);
  in.endFrame();

  std::ostringstream empty;
  empty << keys;
  // std::endl ends the "<UNSET>" line.
  EXPECT_EQ(empty.str(), "<UNSET>\n");

  keys.addKey(key("shot"));
  keys.addKey(key("chan"));
  std::ostringstream listed, expected;
  listed << keys;
  // Each key's own listing, then a line end.
  expected << key("shot") << "\n" << key("chan") << "\n";
  EXPECT_EQ(listed.str(), expected.str());
  // The listing of a key includes its name as Attribute prints it.
  EXPECT_NE(listed.str().find(" Attribute Name:CHAN\n"), std::string::npos);
}

}  // namespace

/*
 * Tests PropertyList: ordering by name with one property per name, compared without regard to
 * case; look-up and removal by name, by property and by iterator; the refusals and their messages;
 * adding one list to another; and assignment and copying. The frame tests read the packed bytes by
 * hand to show the layout: an outer header, then a container frame holding a count and the
 * properties in name order. They then check the round trip, that the first of two equal names is
 * kept, and that bad headers leave the list empty.
 */
#include "model/PropertyList.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

class PropertyListTest : public QuietTest {};

// Names in iteration order; with a set this is name order, upper-cased as stored.
std::vector<std::string> names(PropertyList const& list) {
  std::vector<std::string> out;
  for (auto it = list.beginProperty(); it != list.endProperty(); ++it) out.push_back(it->getName().c_str());
  return out;
}

TEST_F(PropertyListTest, OrderedByNameOneOfAName) {
  PropertyList list;
  list.addProperty(Property("b", 1));
  list.addProperty(Property("A", hString("text")));
  list.addProperty(Property("c", 2.5));
  EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list.getNProperties(), 3u);

  // "a" meets the stored "A" because names are compared without case, so the add is refused and
  // the text property stays, as the next check shows.
  Raised r = raisedBy([&] { list.addProperty(Property("a", 7)); });
  EXPECT_EQ(r.reason, "Error trying to add property A. Already exists.");
  EXPECT_EQ(r.method, "PropertyList::addProperty()");
  EXPECT_EQ(list.findProperty("A")->getDataType(), hSTRING);

  // Replacing swaps the text property for the integer one under the same name; the count and order
  // stay the same.
  list.addOrReplaceProperty(Property("a", 7));
  EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list.findProperty("a")->getInt32(1), 7);

  // The unary plus turns each captureless lambda into a plain function pointer, so both share one
  // type in the initializer list.
  for (auto add : {+[](PropertyList& l) { l.addProperty(Property()); },
                   +[](PropertyList& l) { l.addOrReplaceProperty(Property()); }}) {
    r = raisedBy([&] { add(list); });
    EXPECT_EQ(r.reason, "Error trying to add an uninitialized property");
  }
  // The refused adds of an unset property changed nothing.
  EXPECT_EQ(list.getNProperties(), 3u);
}

TEST_F(PropertyListTest, LookUpAndRemoval) {
  PropertyList list;
  list.addProperty(Property("DEPTH", 100));
  list.addProperty(Property("TIME", 2));
  PropertyList const& c = list;
  EXPECT_TRUE(c.hasProperty(hUCString("depth")));
  // A property of another type matches by name alone.
  EXPECT_TRUE(c.hasProperty(Property("depth", hString("any type"))));
  EXPECT_FALSE(c.hasProperty(hUCString("x")));
  EXPECT_EQ(c.findProperty(hUCString("x")), c.endProperty());
  EXPECT_EQ(c.findProperty(Property("time", 0.5))->getInt32(1), 2);

  // A name of only a space counts as blank; the refusal comes from Property while building the
  // probe, not from the list.
  Raised r = raisedBy([&] { c.hasProperty(hUCString(" ")); });
  EXPECT_EQ(r.reason, "Can't redefine with a blank name.");
  EXPECT_EQ(r.method, "Property::redefine(generic)");

  list.removeProperty("depth");
  EXPECT_EQ(names(list), std::vector<std::string>{"TIME"});
  // Both the absent name and the end iterator reach the same check and give the same refusal.
  for (auto remove : {+[](PropertyList& l) { l.removeProperty("depth"); },
                      +[](PropertyList& l) { l.removeProperty(l.endProperty()); }}) {
    r = raisedBy([&] { remove(list); });
    EXPECT_EQ(r.reason, "Error trying to remove a Property that doesn't exist");
    EXPECT_EQ(r.method, "PropertyList::removeProperty()");
  }
  // Removing through begin takes out TIME, the last one left.
  list.removeProperty(list.beginProperty());
  EXPECT_EQ(list.getNProperties(), 0u);
}

TEST_F(PropertyListTest, AddingListsStopsAtTheFirstRefusal) {
  PropertyList source;
  for (char const* n : {"a", "b", "c"}) source.addProperty(Property(n, 1));
  PropertyList target;
  target.addProperty(Property("b", 9));
  Raised r = raisedBy([&] { target.addProperties(source); });
  EXPECT_EQ(r.reason, "Error trying to add property B. Already exists.");
  // The source is walked in name order: A is added, B is refused and the loop stops before C.
  EXPECT_EQ(names(target), (std::vector<std::string>{"A", "B"}));  // A stays, C was not reached
  // The B that target already had keeps its value 9.
  EXPECT_EQ(target.findProperty("b")->getInt32(1), 9);

  // Replacing takes the source's B with value 1 and adds the C the earlier loop never reached.
  target.addOrReplaceProperties(source);
  EXPECT_EQ(names(target), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(target.findProperty("b")->getInt32(1), 1);
  // Replacing a list by itself returns early, so the loop never erases under its own iteration.
  target.addOrReplaceProperties(target);
  EXPECT_EQ(target.getNProperties(), 3u);

  PropertyList assigned;
  assigned.addProperty(Property("z", 1));
  // Assignment clears Z first, so only the source's three remain.
  assigned = source;
  EXPECT_EQ(names(assigned), (std::vector<std::string>{"A", "B", "C"}));
  PropertyList copy(assigned);
  assigned.clearProperties();
  // The copy owns its own set; clearing the source of the copy leaves it with three.
  EXPECT_EQ(copy.getNProperties(), 3u);
}

TEST_F(PropertyListTest, FrameRoundTripAndLayout) {
  PropertyList list;
  list.addProperty(Property("z", hString("last")));
  list.addProperty(Property("m", 3.25));
  unsigned short pair[] = {4, 5};
  list.addProperty(Property("a", 2, pair));
  // Inserted as z, m, a; the read-back below shows the frame holds them as A, M, Z.
  std::vector<unsigned char> bytes = packedMessage([&](Packer& p) { p.pack(list); });

  Packer in = readerOf(bytes);
  short magic = 0, version = 0;
  in.unpackFrame(magic, version);
  EXPECT_EQ(magic, 5629);
  EXPECT_EQ(version, 1);
  // Inside the outer frame comes the container frame, with its own header, then the count.
  in.unpackFrame(magic, version);
  EXPECT_EQ(magic, Packer::STLPackMagic);
  EXPECT_EQ(version, Packer::STLPackVersion);
  int n = 0;
  in.unpack(n);
  EXPECT_EQ(n, 3);
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    Property p;
    in.unpack(p);
    order.push_back(p.getName().c_str());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A", "M", "Z"}));

  Packer again = readerOf(bytes);
  PropertyList read;
  read.addProperty(Property("gone", 1));  // replaced by the frame's content
  read.unpack(again);
  ASSERT_EQ(names(read), (std::vector<std::string>{"A", "M", "Z"}));
  auto a = list.beginProperty(), b = read.beginProperty();
  // compare checks name, type, count and values, so each property survives the round trip
  // unchanged.
  for (; a != list.endProperty(); ++a, ++b) EXPECT_TRUE(a->compare(*b)) << a->getName();
}

TEST_F(PropertyListTest, FirstOfTwoEqualNamesWins) {
  std::vector<unsigned char> bytes = packedMessage([](Packer& p) {
    p.packFrame(PropertyList::Magic, PropertyList::Version);
    // A std::list keeps two properties whose names differ only in case; a set would hold just one,
    // so the frame carries both.
    std::list<Property> two{Property("x", 1), Property("X", 2)};
    pack(p, two.begin(), two.end());
    p.endFrame();
  });
  Packer in = readerOf(bytes);
  PropertyList list;
  list.unpack(in);
  ASSERT_EQ(list.getNProperties(), 1u);
  // The first one read, value 1, is kept; the X with 2 was not inserted.
  EXPECT_EQ(list.beginProperty()->getInt32(1), 1);
}

TEST_F(PropertyListTest, BadFramesAreFatalAndLeaveTheListEmpty) {
  struct Case {
    short magic, version, innerMagic, innerVersion;
    char const* reason;
    char const* method;
  };
  // The third and fourth rows show the inner values the first two carry are the expected ones, so
  // in each row only the one wrong header value is refused.
  Case const cases[] = {
      {5630, 1, 67, 1, "Bad magic value, not a PropertyList.", "PropertyList::unpack()"},
      {5629, 2, 67, 1, "Bad PropertyList Version, not supported.", "PropertyList::unpack()"},
      {5629, 1, 68, 1, "Bad magic number 68, expected 67.", "Packer::unpack(STL)"},
      {5629, 1, 67, 3, "Bad version number 3, expected 1.", "Packer::unpack(STL)"},
  };
  for (Case const& c : cases) {
    std::vector<unsigned char> bytes = packedMessage([&](Packer& p) {
      p.packFrame(c.magic, c.version);
      p.packFrame(c.innerMagic, c.innerVersion);
      // An empty body: a count of zero.
      p.pack(0);
      p.endFrame();
      p.endFrame();
    });
    Packer in = readerOf(bytes);
    PropertyList list;
    list.addProperty(Property("before", 1));
    Raised r = raisedBy([&] { list.unpack(in); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, c.method);
    // Every row ends with an empty list, because unpack clears before it checks the headers.
    EXPECT_EQ(list.getNProperties(), 0u);
  }
}

TEST_F(PropertyListTest, CountBeyondTheMessageFailsOnReading) {
  std::vector<unsigned char> bytes = packedMessage([](Packer& p) {
    p.packFrame(PropertyList::Magic, PropertyList::Version);
    p.packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
    // The count claims far more properties than the message holds; only one follows.
    p.pack(2000000000);
    p.pack(Property("one", 1));
    p.endFrame();
    p.endFrame();
  });
  Packer in = readerOf(bytes);
  PropertyList list;
  Raised r = raisedBy([&] { list.unpack(in); });
  // Only that something is raised is checked, not its text.
  EXPECT_NE(r.reason, "<nothing raised>");
  // The one property read before the failure stays in the list.
  EXPECT_EQ(list.getNProperties(), 1u);
}

}  // namespace

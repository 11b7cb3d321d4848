/*
 * Exercises PropertyI as a lazily made, shared handle to a PropertyList. The tests check that an
 * object without a list answers queries as empty and refuses removal, and which operations make
 * the list. They show how copying, assignment and setPropertyList make objects share one list that
 * outlives its first holder, how addProperties copies or adds, and that unpacking replaces the
 * content of the list the object shares. Each test builds its own objects, so no state passes from
 * one test to another.
 */
#include "model/PropertyI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Packer.h"
#include "model/Property.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

class PropertyITest : public QuietTest {};

// Collects the names in iteration order, which for the underlying set is name order, upper-cased
// as the names are stored. It calls the const beginProperty, so passing an object without a list
// gives that object an empty one.
std::vector<std::string> names(PropertyI const& p) {
  std::vector<std::string> out;
  for (auto it = p.beginProperty(); it != p.endProperty(); ++it) out.push_back(it->getName().c_str());
  return out;
}

TEST_F(PropertyITest, WithoutAListQueriesAnswerEmpty) {
  PropertyI p;
  PropertyI const& c = p;
  EXPECT_FALSE(p.isSet());
  EXPECT_EQ(p.getNProperties(), 0u);
  EXPECT_FALSE(p.hasProperty(hUCString("any")));
  EXPECT_FALSE(p.hasProperty(Property("any", 1)));
  EXPECT_FALSE(p.hasProperty(hUCString("")));  // no list, so no look-up to refuse the blank name
  // Clearing an object that holds no list is a no-op; it does not create one, so isSet stays
  // false.
  p.clearProperties();
  EXPECT_FALSE(p.isSet());
  // reasonAndMethod joins the raised reason and method with a bar, so one string checks both; both
  // removal overloads give the same refusal.
  EXPECT_EQ(reasonAndMethod([&] { p.removeProperty("any"); }),
            "No Property List has been set yet.|PropertyI::removeProperty");
  EXPECT_EQ(reasonAndMethod([&] { p.removeProperty(PropertyI::iterator()); }),
            "No Property List has been set yet.|PropertyI::removeProperty");
  EXPECT_FALSE(p.isSet());

  // The first operation that needs a list makes an empty one, const forms too.
  EXPECT_TRUE(c.beginProperty() == c.endProperty());
  EXPECT_TRUE(p.isSet());
  EXPECT_EQ(p.getNProperties(), 0u);
}

// One row per operation that must create the list; the const casts show that const entry points
// also create it through the mutable handle.
TEST_F(PropertyITest, OperationsThatCreateTheList) {
  struct Case {
    char const* what;
    void (*run)(PropertyI&);
  };
  Case const cases[] = {
      {"addProperty", [](PropertyI& p) { p.addProperty(Property("x", 1)); }},
      {"beginProperty", [](PropertyI& p) { p.beginProperty(); }},
      {"endProperty", [](PropertyI& p) { p.endProperty(); }},
      {"findProperty(name)", [](PropertyI& p) { p.findProperty(hUCString("x")); }},
      {"findProperty(property) const",
       [](PropertyI& p) { static_cast<PropertyI const&>(p).findProperty(Property("x", 1)); }},
      {"packProperties", [](PropertyI& p) {
         Packer out(64);
         static_cast<PropertyI const&>(p).packProperties(out);
       }},
  };
  // A fresh object for each row, so a list made by one operation cannot make a later row pass.
  for (Case const& c : cases) {
    PropertyI p;
    c.run(p);
    EXPECT_TRUE(p.isSet()) << c.what;
  }
}

TEST_F(PropertyITest, AddFindRemoveThroughTheList) {
  PropertyI p;
  p.addProperty(Property("b", 1));
  p.addProperty(Property("a", 2));
  // Added as b then a but read back as A, B: order is by name, not by insertion, and names come
  // back upper-cased.
  EXPECT_EQ(names(p), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(p.hasProperty(hUCString("a")));
  EXPECT_EQ(p.findProperty(hUCString("b"))->getInt32(1), 1);
  // The present property was added as "a", so "A" is refused: the duplicate check ignores case.
  EXPECT_EQ(reasonAndMethod([&] { p.addProperty(Property("A", 3)); }),
            "Error trying to add property A. Already exists.|PropertyList::addProperty()");
  // Now a list exists, so the blank-name probe is built and Property refuses it, unlike the silent
  // false on the same call without a list.
  EXPECT_EQ(reasonAndMethod([&] { p.hasProperty(hUCString("")); }),
            "Can't redefine with a blank name.|Property::redefine(generic)");
  // Look-up by property matches on name only; the value 0 does not have to equal the stored 2.
  p.removeProperty(p.findProperty(Property("a", 0)));
  p.removeProperty("b");
  EXPECT_EQ(p.getNProperties(), 0u);
  p.addProperty(Property("c", 1));
  p.clearProperties();
  // Clearing empties the list but keeps it, so the object stays set.
  EXPECT_TRUE(p.isSet());
  EXPECT_EQ(p.getNProperties(), 0u);
}

TEST_F(PropertyITest, AssignmentAndSetPropertyListShare) {
  PropertyI a, b;
  // a has no list yet, so setPropertyList makes a create one, and only then do both hold the same
  // list.
  b.setPropertyList(a);  // a makes its list, b shares it
  EXPECT_TRUE(a.isSet());
  a.addProperty(Property("depth", 1));
  EXPECT_TRUE(b.hasProperty(hUCString("DEPTH")));
  // Removing through b empties the list that a sees as well.
  b.removeProperty("depth");
  EXPECT_EQ(a.getNProperties(), 0u);

  PropertyI copy(a);
  copy.addProperty(Property("x", 1));
  EXPECT_TRUE(a.hasProperty(hUCString("x")));
  PropertyI assigned;
  assigned.addProperty(Property("own", 1));
  // Assignment drops assigned's own list, with its OWN property, and shares a's list, which by now
  // holds only X.
  assigned = a;
  EXPECT_EQ(names(assigned), std::vector<std::string>{"X"});
  // Self-assignment keeps the shared list rather than releasing it.
  assigned = assigned;
  EXPECT_EQ(names(assigned), std::vector<std::string>{"X"});

  // Assigning an object without a list leaves none; later lists are separate.
  PropertyI none;
  assigned = none;
  EXPECT_FALSE(assigned.isSet());
  // The first add after assigning a listless object makes a new list private to assigned; none and
  // a are not touched.
  assigned.addProperty(Property("mine", 1));
  EXPECT_FALSE(none.isSet());
  EXPECT_FALSE(a.hasProperty(hUCString("mine")));
  none.addProperty(Property("theirs", 1));
  EXPECT_FALSE(assigned.hasProperty(hUCString("theirs")));
}

TEST_F(PropertyITest, SharedListLivesWhileAHolderRemains) {
  PropertyI* first = new PropertyI;
  first->addProperty(Property("kept", 5));
  PropertyI second(*first);
  // Deleting the first holder leaves the list alive because second still counts as a holder.
  delete first;
  EXPECT_EQ(second.findProperty(hUCString("kept"))->getInt32(1), 5);

  PropertyI moved;
  moved.setPropertyList(second);
  PropertyI other;
  other.addProperty(Property("other", 1));
  moved.setPropertyList(other);  // moves to the other's list
  EXPECT_EQ(names(moved), std::vector<std::string>{"OTHER"});
  // moved switched to other's list, but second keeps the list it already had.
  EXPECT_EQ(names(second), std::vector<std::string>{"KEPT"});
}

TEST_F(PropertyITest, AddPropertiesCopiesOrAdds) {
  PropertyI empty, target;
  // The source has no list, so nothing happens and target is not given one.
  target.addProperties(empty);
  EXPECT_FALSE(target.isSet());

  PropertyI source;
  source.addProperty(Property("a", 1));
  target.addProperties(source);  // an independent copy
  source.addProperty(Property("b", 2));
  // B was added to source after the copy, so target does not see it.
  EXPECT_EQ(names(target), std::vector<std::string>{"A"});
  target.addProperty(Property("c", 3));
  EXPECT_FALSE(source.hasProperty(hUCString("c")));

  PropertyI more;
  more.addProperty(Property("d", 4));
  target.addProperties(more);  // added to the list it has
  EXPECT_EQ(names(target), (std::vector<std::string>{"A", "C", "D"}));
  // Adding source again stops at A, the first name already present in target.
  EXPECT_EQ(reasonAndMethod([&] { target.addProperties(source); }),
            "Error trying to add property A. Already exists.|PropertyList::addProperty()");
}

TEST_F(PropertyITest, PackAndUnpackProperties) {
  PropertyI none;
  Packer out(64);
  none.packProperties(out);  // an empty list frame
  none.addProperty(Property("x", 1.5));
  // A second frame follows the empty one in the same packer; the reader takes them in the same
  // order.
  none.packProperties(out);
  std::vector<unsigned char> bytes = messageBytes(out);
  Packer in = readerOf(bytes);

  PropertyI read;
  // The first frame holds an empty list, yet unpacking still gives read a list, so isSet is true.
  read.unpackProperties(in);
  EXPECT_TRUE(read.isSet());
  EXPECT_EQ(read.getNProperties(), 0u);
  PropertyI sharer(read);
  read.addProperty(Property("old", 1));
  read.unpackProperties(in);  // replaces, in the shared list
  // sharer sees X and not OLD: unpacking replaced the content of the list that both share, rather
  // than giving read a new list.
  EXPECT_EQ(names(sharer), std::vector<std::string>{"X"});
  EXPECT_EQ(sharer.findProperty(hUCString("x"))->getFloat64(1), 1.5);
}

}  // namespace

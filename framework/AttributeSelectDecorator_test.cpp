/*
 * Checks AttributeSelectDecorator against a ListingStore, which records each call made on it as
 * text and answers from the attribute and attribute-set lists a test sets. Each test builds a
 * decorator over the fixture's four attributes. It then compares the shown names, the recorded
 * calls and the handle's reference count with what the decorator should give. The tests cover when
 * the store is consulted, how selections build the view, class filtering, refusals, and which
 * operations still reach the decorated store.
 */
#include "framework/AttributeSelectDecorator.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "framework/testing/ListingStore.h"
#include "model/PropertyI.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<std::string> Names;

// A store of four attributes: A of class P, B of class Q, C of no class and
// D of class P.
class AttributeSelectDecoratorTest : public QuietTest {
 protected:
  // The raw pointer sets the store's lists and reads its calls, while the handle `store` owns the
  // ListingStore and is what each decorator receives.
  AttributeSelectDecoratorTest() : listing(new ListingStore), store(listing) {
    listing->attributes = {Attribute("A", "P", hINT32, 1, 0.0, 0.0), Attribute("B", "Q", hFLOAT64, 3, 2.0, 0.0),
                           Attribute("C", "", hFLOAT32, 1, 0.0, 0.0), Attribute("D", "P", hINT64, 1, 0.0, 0.0)};
  }

  ListingStore* listing;
  hHandle<Store> store;
};

TEST_F(AttributeSelectDecoratorTest, ConstructionTakesTheListAndTheSetNamesOnce) {
  AttributeSelectDecorator decorator(store);
  // take returns the calls recorded since the last take and starts a new record, as the empty list
  // at the end shows. Construction asks for the project, the attribute list and the set names, and
  // nothing else.
  EXPECT_EQ(listing->take(), (Calls{"getProject", "getAttributeList(list)", "getAttributeSetList()"}));
  // Three holders: this fixture's handle, the base's decorated store and the decorator's own
  // handle. Releasing the decorated store later drops the count to 2.
  EXPECT_EQ(store.getMasterReferenceCount(), 3);
  decorator.getAttributeList();
  decorator.hasAttribute(hUCString("A"));
  decorator.getAttribute(hUCString("B"));
  // Listing, membership and description are answered from the copy taken at construction, so no
  // call reaches the store.
  EXPECT_EQ(listing->take(), Calls{});
}

TEST_F(AttributeSelectDecoratorTest, EverythingIsShownUntilTheFirstSelectionThenTheSelectionInItsOrder) {
  AttributeSelectDecorator decorator(store);
  EXPECT_EQ(elementNames(decorator.getAttributeList()), (Names{"A", "B", "C", "D"}));
  EXPECT_TRUE(decorator.hasAttribute(hUCString("D")));

  decorator.selectAttribute(hUCString("B"));
  decorator.selectAttribute(hUCString("A"));
  EXPECT_EQ(elementNames(decorator.getAttributeList()), (Names{"B", "A"}));
  // The list starts with a stale entry to show that the fill-in overload replaces the contents
  // rather than appending to them.
  std::list<Attribute> filled{Attribute("OLD", "", hINT32, 1, 0.0, 0.0)};
  decorator.getAttributeList(filled);
  EXPECT_EQ(elementNames(filled), (Names{"B", "A"}));
  // The shown entries are the store's descriptions.
  EXPECT_TRUE(filled.front().compare(*std::next(listing->attributes.begin())));

  // A later batch appends after B and A instead of starting a new view; only the first selection
  // empties it.
  decorator.selectAttributes({hUCString("D"), hUCString("C")});
  EXPECT_EQ(elementNames(decorator.getAttributeList()), (Names{"B", "A", "D", "C"}));
}

TEST_F(AttributeSelectDecoratorTest, ANameSelectedTwiceIsShownTwice) {
  AttributeSelectDecorator decorator(store);
  decorator.selectAttributes({hUCString("A"), hUCString("C"), hUCString("A")});
  EXPECT_EQ(elementNames(decorator.getAttributeList()), (Names{"A", "C", "A"}));
}

// hasAttribute answers from the view, getAttribute from the store's list;
// reads and counts go to the store whatever is shown.
TEST_F(AttributeSelectDecoratorTest, AnAttributeNotShownIsStillDescribedAndRead) {
  AttributeSelectDecorator decorator(store);
  decorator.selectAttribute(hUCString("A"));
  listing->take();
  EXPECT_TRUE(decorator.hasAttribute(hUCString("A")));
  EXPECT_FALSE(decorator.hasAttribute(hUCString("B")));
  EXPECT_FALSE(decorator.hasAttribute(hUCString("NONE")));

  Attribute b = decorator.getAttribute(hUCString("B"));
  EXPECT_EQ(testText(b.getName()), "B");
  EXPECT_EQ(testText(b.getClass()), "Q");
  EXPECT_EQ(b.getDataType(), hFLOAT64);
  EXPECT_EQ(b.getLength(), 3);
  EXPECT_EQ(listing->take(), Calls{});

  // Reading B, which is not shown, still goes to the store; the range 1 to 5 gives five instances.
  decorator.read(b, 1, 5);
  EXPECT_EQ(b.getNInstances(), 5u);
  EXPECT_EQ(decorator.getNAttributes(), listing->nAttributesAnswer);
  EXPECT_EQ(listing->take(), (Calls{"read(range) B 1 5", "getNAttributes"}));
}

TEST_F(AttributeSelectDecoratorTest, TheClassListFiltersTheShownAttributesInTheirOrder) {
  AttributeSelectDecorator decorator(store);
  struct Case {
    char const* className;
    AttributeMatch::AttributeMatchType mode;
    Names before;  // every attribute shown
    Names after;   // C, B, A shown
  };
  // Trace of the P CLASS_OR_BLANK row after C, B, A are selected: the view in that order is
  // filtered to C (blank class) and A (class P), giving C then A. D is no longer shown, so it
  // drops out.
  std::vector<Case> cases = {
      {"P", AttributeMatch::EXACT_CLASS, {"A", "D"}, {"A"}},
      {"P", AttributeMatch::CLASS_OR_BLANK, {"A", "C", "D"}, {"C", "A"}},
      {"Q", AttributeMatch::CLASS_OR_BLANK, {"B", "C"}, {"C", "B"}},
      {"R", AttributeMatch::EXACT_CLASS, {}, {}},
      {"R", AttributeMatch::CLASS_OR_BLANK, {"C"}, {"C"}},
      {"", AttributeMatch::EXACT_CLASS, {"C"}, {"C"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.mode));
    EXPECT_EQ(elementNames(decorator.getAttributeList(hUCString(c.className), c.mode)), c.before);
  }
  decorator.selectAttributes({hUCString("C"), hUCString("B"), hUCString("A")});
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.mode));
    EXPECT_EQ(elementNames(decorator.getAttributeList(hUCString(c.className), c.mode)), c.after);
  }
  // Only the construction calls appear, because class listings are filtered from the decorator's
  // copy.
  EXPECT_EQ(listing->take(), (Calls{"getProject", "getAttributeList(list)", "getAttributeSetList()"}));
}

TEST_F(AttributeSelectDecoratorTest, AFailedFirstSelectionLeavesNothingShown) {
  AttributeSelectDecorator decorator(store);
  expectUtlExcept([&] { decorator.selectAttribute(hUCString("NONE")); },
                  "Attribute NONE does not exist in parent store.", "AttributeSelectDecorator::selectAttribute");
  // The failed first call already emptied the view, so nothing is shown and A is not found.
  EXPECT_EQ(elementNames(decorator.getAttributeList()), Names{});
  EXPECT_FALSE(decorator.hasAttribute(hUCString("A")));

  // A failure in a list of names keeps what was selected before it.
  expectUtlExcept([&] { decorator.selectAttributes({hUCString("B"), hUCString("NONE"), hUCString("C")}); },
                  "Attribute NONE does not exist in parent store.", "AttributeSelectDecorator::selectAttribute");
  // B was appended before NONE failed, and C, after it, is never reached.
  EXPECT_EQ(elementNames(decorator.getAttributeList()), Names{"B"});
}

TEST_F(AttributeSelectDecoratorTest, DescribingANameTheStoreLacksIsFatal) {
  AttributeSelectDecorator decorator(store);
  expectUtlExcept([&] { decorator.getAttribute(hUCString("NONE")); }, "Attribute NONE does not exist in parent store.",
                  "AttributeSelectDecorator::getAttribute");
}

TEST_F(AttributeSelectDecoratorTest, AStoreOfSeveralAttributeSetsIsRefused) {
  struct Case {
    std::list<hLCString> sets;
    bool refused;
  };
  // No set or one set is accepted; two or more are refused from init.
  std::vector<Case> cases = {
      {{}, false},
      {{hLCString("prime")}, false},
      {{hLCString("prime"), hLCString("gathers")}, true},
      {{hLCString("a"), hLCString("b"), hLCString("c")}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sets.size());
    listing->attributeSets = c.sets;
    Raised raised = raisedBy([&] { AttributeSelectDecorator decorator(store); });
    EXPECT_EQ(raised.raised, c.refused);
    if (c.refused) {
      EXPECT_EQ(raised.method, "AttributeSelectDecorator::init");
      EXPECT_EQ(raised.reason, "AttributeSelectDecorator does not (yet) support stores with multiple attribute sets.");
    }
    // Refused or not, the decorator is gone by here and has given back every handle it took,
    // leaving only the fixture's.
    EXPECT_EQ(store.getMasterReferenceCount(), 1);
  }
}

// The list taken at construction and the decorator's own handle outlast
// changes of the store and of the base's decorated store.
TEST_F(AttributeSelectDecoratorTest, TheStoreIsTakenAsItWasAtConstruction) {
  AttributeSelectDecorator decorator(store);
  // E is added after construction, so the decorator neither lists it nor can describe it.
  listing->attributes.push_back(Attribute("E", "", hINT32, 1, 0.0, 0.0));
  EXPECT_EQ(elementNames(decorator.getAttributeList()), (Names{"A", "B", "C", "D"}));
  EXPECT_EQ(failure([&] { decorator.getAttribute(hUCString("E")); }),
            "AttributeSelectDecorator::getAttribute: Attribute E does not exist in parent store.");

  decorator.releaseDecoratedStore();
  // After the release, the fixture's handle and the decorator's own remain, and the view and
  // descriptions still work from the copy.
  EXPECT_EQ(store.getMasterReferenceCount(), 2);
  decorator.selectAttribute(hUCString("D"));
  EXPECT_EQ(elementNames(decorator.getAttributeList()), Names{"D"});
  EXPECT_EQ(decorator.getAttribute(hUCString("B")).getLength(), 3);
  // Operations that go to the decorated store now have none.
  EXPECT_EQ(failure([&] { decorator.getNInstances(); }), "hHandle::get(): Trying to get a NULL pointer");
}

TEST_F(AttributeSelectDecoratorTest, PropertyAssignmentGoesToTheStore) {
  AttributeSelectDecorator decorator(store);
  listing->take();
  PropertyI properties;
  Store& result = (decorator = properties);
  // The assignment returns the store reached through the base, not the decorator.
  EXPECT_EQ(&result, static_cast<Store*>(listing));
  EXPECT_EQ(listing->take(), Calls{"operator=(properties)"});
}

}  // namespace

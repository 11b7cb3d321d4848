/*
 * Checks each way a TOB link is made or broken: construction with a parent, insertion at in-range
 * and out-of-range positions, removal, and destruction of a child or of a parent. The last case
 * also checks that a parent with children reports exactly one info notice, captured through a
 * message recorder.
 */
#include "client/TOB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/testing/ChannelTestSupport.h"
#include "utility/MessageHandling.h"

namespace {

using ::testing::ElementsAre;

// Copies the child list through the const iterators, so tests can compare it in order.
std::vector<TOB*> children(TOB const& parent) { return std::vector<TOB*>(parent.begin(), parent.end()); }

TEST(TOBTest, ConstructionWithAParentLinksBothWays) {
  TOB root(hString("Root"), nullptr);
  TOB a(hString("A"), &root);
  TOB b(hString("B"), &root);
  EXPECT_STREQ(root.getTOBType().c_str(), "Root");
  EXPECT_EQ(root.getTOBParent(), nullptr);
  EXPECT_EQ(a.getTOBParent(), &root);
  EXPECT_THAT(children(root), ElementsAre(&a, &b));
  // The reverse iterators walk the same list backwards.
  EXPECT_THAT(std::vector<TOB*>(root.rbegin(), root.rend()), ElementsAre(&b, &a));
  TOB const& constRoot = root;
  EXPECT_THAT(std::vector<TOB*>(constRoot.rbegin(), constRoot.rend()), ElementsAre(&b, &a));
}

// One insertion position, with the child order expected afterwards.
struct InsertCase {
  int position;
  std::vector<int> order;  // of the children a, b and the inserted x (2)
};

void PrintTo(InsertCase const& c, std::ostream* out) { *out << "position " << c.position; }

class InsertChild : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertChild, PutsTheChildBeforeThePositionOrAppendsIt) {
  TOB root(hString("Root"), nullptr);
  TOB a(hString("A"), &root);
  TOB b(hString("B"), &root);
  TOB x(hString("X"), nullptr);
  root.insertChild(&x, GetParam().position);
  TOB* all[] = {&a, &b, &x};
  std::vector<TOB*> expected;
  // Turns the indices into pointers; for position 1, {0, 2, 1} becomes a, x, b.
  for (int i : GetParam().order) expected.push_back(all[i]);
  EXPECT_EQ(children(root), expected);
  EXPECT_EQ(x.getTOBParent(), &root);
}

// Position 2 equals the child count, so it appends, just as -1 and 7 do.
INSTANTIATE_TEST_SUITE_P(TOB, InsertChild,
                         ::testing::Values(InsertCase{0, {2, 0, 1}}, InsertCase{1, {0, 2, 1}}, InsertCase{2, {0, 1, 2}},
                                           InsertCase{-1, {0, 1, 2}}, InsertCase{7, {0, 1, 2}}),
                         [](auto const& info) {
                           int p = info.param.position;
                           // A test name may not contain '-', so -1 is named AtMinus1, and 7 is
                           // named At7.
                           return p < 0 ? "AtMinus" + std::to_string(-p) : "At" + std::to_string(p);
                         });

TEST(TOBTest, RemoveChildAlwaysLeavesTheObjectWithoutParent) {
  TOB root(hString("Root"), nullptr);
  TOB other(hString("Other"), nullptr);
  TOB a(hString("A"), &root);
  TOB stranger(hString("S"), &other);
  root.removeChild(&a);
  EXPECT_TRUE(children(root).empty());
  EXPECT_EQ(a.getTOBParent(), nullptr);
  // Not a child of root: its own parent keeps it in its list, but the
  // object is left without a parent all the same.
  root.removeChild(&stranger);
  EXPECT_EQ(stranger.getTOBParent(), nullptr);
  EXPECT_THAT(children(other), ElementsAre(&stranger));
  // The object is still in other's list, so removing it through other empties that list.
  other.removeChild(&stranger);
  EXPECT_TRUE(children(other).empty());
}

TEST(TOBTest, DestroyedChildLeavesItsParent) {
  TOB root(hString("Root"), nullptr);
  TOB a(hString("A"), &root);
  { TOB b(hString("B"), &root); }
  EXPECT_THAT(children(root), ElementsAre(&a));
}

TEST(TOBTest, DestroyedParentOrphansItsChildrenAfterOneNotice) {
  std::vector<std::string> notices;
  // Notices are collected in the notices vector while handling is alive.
  MessageHandling handling(16, new channeltest::MessageRecorder(notices));
  auto root = std::make_unique<TOB>(hString("Root"), nullptr);
  TOB a(hString("A"), root.get());
  TOB b(hString("B"), root.get());
  TOB grandchild(hString("G"), &a);
  // Destroying root sends one notice, however many children it has.
  root.reset();
  // The notice is the severity, the origin and the formatted text, joined by colons.
  EXPECT_THAT(notices, ElementsAre("INFO:TOB::~TOB:Deleted TOB object 'Root' while it has children"));
  EXPECT_EQ(a.getTOBParent(), nullptr);
  EXPECT_EQ(b.getTOBParent(), nullptr);
  // The children keep their own children.
  EXPECT_EQ(grandchild.getTOBParent(), &a);
  EXPECT_THAT(children(a), ElementsAre(&grandchild));
}

TEST(TOBTest, ParentDiedOnlyForgetsTheParent) {
  TOB root(hString("Root"), nullptr);
  TOB a(hString("A"), &root);
  a.parentDied();
  EXPECT_EQ(a.getTOBParent(), nullptr);
  root.removeChild(&a);  // the list still held it
  EXPECT_TRUE(children(root).empty());
}

}  // namespace

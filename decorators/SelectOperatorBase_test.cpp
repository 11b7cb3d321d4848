/*
 * Tests SelectOperatorBase through a minimal subclass: its defaults, the calls its tolerance hook
 * receives, how attribute names are kept, and that settings read back as they were set.
 */
#include "decorators/SelectOperatorBase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// An operator that records what its tolerance hook saw.
class HookedOperator : public SelectOperatorBase {
 public:
  // One entry per setTolerance call: what the hook was given and what getTolerance answered inside
  // it.
  struct Seen {
    double oldTolerance;
    double newTolerance;
    double getToleranceInside;
  };
  std::vector<Seen> seen;

  // evaluate does nothing, because these tests need only a concrete class.
  void evaluate(std::list<Attribute>&, int, unsigned char*, unsigned int, unsigned int) override {}

 protected:
  void doNewTolerance(double oldTolerance, double newTolerance) override {
    // Calling getTolerance here shows whether the new value was already kept.
    seen.push_back({oldTolerance, newTolerance, getTolerance()});
  }
};

std::vector<std::string> texts(std::vector<hUCString> const& names) {
  std::vector<std::string> out;
  for (hUCString const& name : names) out.push_back(name.c_str());
  return out;
}

TEST(SelectOperatorBaseTest, ANewOperatorHasItsDefaults) {
  HookedOperator item;
  EXPECT_TRUE(item.getOperatorName().isBlank());
  EXPECT_EQ(item.getNumAttributes(), 0);
  EXPECT_TRUE(item.getAllAttributeNames().empty());
  EXPECT_EQ(item.getTolerance(), 0.0);
  EXPECT_FALSE(item.getDebugMode());
}

TEST(SelectOperatorBaseTest, TheToleranceHookSeesTheOldValueEvenWhenItDoesNotChange) {
  HookedOperator item;
  item.setTolerance(2.5);
  // Setting the same value again still calls the hook.
  item.setTolerance(2.5);
  ASSERT_EQ(item.seen.size(), 2u);
  EXPECT_EQ(item.seen[0].oldTolerance, 0.0);
  EXPECT_EQ(item.seen[0].newTolerance, 2.5);
  // Inside the hook, the kept value is still the old one.
  EXPECT_EQ(item.seen[0].getToleranceInside, 0.0);
  EXPECT_EQ(item.seen[1].oldTolerance, 2.5);
  EXPECT_EQ(item.seen[1].newTolerance, 2.5);
  EXPECT_EQ(item.seen[1].getToleranceInside, 2.5);
  EXPECT_EQ(item.getTolerance(), 2.5);
}

TEST(SelectOperatorBaseTest, NamesAreKeptInOrderWithTheirDuplicates) {
  HookedOperator item;
  item.addAttribute(hUCString("offset"));
  item.addAttribute(hUCString("CDP"));
  // "offset" reads back as OFFSET through hUCString, so this same name becomes a second entry and
  // is not merged.
  item.addAttribute(hUCString("OFFSET"));
  EXPECT_EQ(item.getNumAttributes(), 3);
  EXPECT_EQ(std::string(item.getAttributeName(1).c_str()), "CDP");
  EXPECT_EQ(texts(item.getAllAttributeNames()), (std::vector<std::string>{"OFFSET", "CDP", "OFFSET"}));
}

TEST(SelectOperatorBaseTest, SettingsAreStoredAsGiven) {
  HookedOperator item;
  item.setOperatorName(hString("near"));
  item.setOperatorClass(SelectOperatorBase::LOGIC);
  item.setOperatorType(SelectOperatorBase::LOGIC_AND);
  item.setDebugMode(true);
  EXPECT_EQ(std::string(item.getOperatorName().c_str()), "near");
  EXPECT_EQ(item.getOperatorClass(), SelectOperatorBase::LOGIC);
  EXPECT_EQ(item.getOperatorType(), SelectOperatorBase::LOGIC_AND);
  EXPECT_TRUE(item.getDebugMode());
  // A kind of select operator only its operator knows.
  item.setOperatorType(static_cast<SelectOperatorBase::OperatorType>(42));
  EXPECT_EQ(static_cast<int>(item.getOperatorType()), 42);
}

}  // namespace

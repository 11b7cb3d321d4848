/*
 * Runs a ProfilingAttributeSetDecorator over a RecordingAttributeSet and captures what is printed
 * on standard error. timingLines parses each printed line into a name, a key and a call count; the
 * timing numbers are checked only for their form. The recording set's log, read with take, shows
 * which calls reached the wrapped set and in what order. The cases cover key order and counts,
 * every timed overload, the full-store-name forms, restarting after close, a set without a name,
 * nested decorators, failures and destruction.
 */
#include "naming/ProfilingAttributeSetDecorator.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/testing/RecordingAttributeSet.h"
#include "naming/FullStoreName.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Lines;

// One timing line, split into its parts: the name before the key (possibly
// empty), the key and the call count. The timing numbers are checked only
// for their form.
struct TimingLine {
  std::string name;
  std::string key;
  int calls;
};

std::vector<TimingLine> timingLines(std::string const& text) {
  // Group 1 is the name and may be empty, group 2 the key, group 3 the count and group 4 the
  // plural s. For example, "survey_b close: Timer: CPU 0.000 Elapsed 0.001 (Called:1 time)"
  // matches.
  static std::regex const form(
      R"(^(\S*) (\S+): Timer: CPU [0-9]+\.[0-9]{3} Elapsed [0-9]+\.[0-9]{3} \(Called:([0-9]+) time(s?)\)$)");
  std::vector<TimingLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, form)) {
      ADD_FAILURE() << "not a timing line: '" << line << "'";
      continue;
    }
    int calls = std::stoi(m[3].str());
    // "time" is expected for exactly one call and "times" otherwise, including a count of 0.
    EXPECT_EQ(m[4].str(), calls == 1 ? "" : "s") << line;
    lines.push_back({m[1].str(), m[2].str(), calls});
  }
  return lines;
}

// "<key> <calls>" of every line, in order, checking that each names the set.
Lines keysAndCalls(std::vector<TimingLine> const& lines, std::string const& name = "survey_b") {
  Lines result;
  for (TimingLine const& l : lines) {
    EXPECT_EQ(l.name, name);
    result.push_back(l.key + " " + std::to_string(l.calls));
  }
  return result;
}

class ProfilingAttributeSetDecoratorTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Members are set up in declaration order, so recording exists before set takes it and set
  // exists before profiling wraps it.
  ProfilingAttributeSetDecoratorTest() : recording(new RecordingAttributeSet), set(recording), profiling(set) {
    recording->take();  // the construction's question for the project
  }

  // What f printed on the standard error stream.
  template <class F>
  std::string printedBy(F f) {
    testing::internal::CaptureStderr();
    f();
    return capturedStderr();
  }

  RecordingAttributeSet* recording;
  hHandle<AttributeSet> set;
  ProfilingAttributeSetDecorator profiling;
  // An Int32 attribute with one value per instance, used by every read and write.
  Attribute cdp{"CDP", "", hINT32, 1, 0.0, 0.0};
};

TEST_F(ProfilingAttributeSetDecoratorTest, OpenAndCloseGiveTwoLinesCloseFirst) {
  std::string printed = printedBy([&] {
    profiling.open(hLCString("survey_b"), 0, hLCString("shots"), hLCString(), nullptr);
    profiling.close();
  });
  // close sorts before open, so its line comes first although it ran last.
  EXPECT_EQ(keysAndCalls(timingLines(printed)), (Lines{"close 1", "open 1"}));
  // The name was asked for before the set was closed; both calls arrived.
  EXPECT_EQ(recording->take(), (Lines{"open(name) survey_b 0 shots  no-options", "getName", "close"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, LinesComeInKeyOrderWithTheirCounts) {
  std::string printed = printedBy([&] {
    profiling.read(cdp, 1, 10);
    profiling.read(cdp, 11, 20);
    profiling.read(cdp, std::vector<unsigned int>{3, 1});
    profiling.read(cdp, 21, 30);
    profiling.close();
  });
  // The three range reads share one line with a count of 3; the list read is counted apart.
  EXPECT_EQ(keysAndCalls(timingLines(printed)), (Lines{"close 1", "read(list) 1", "read(range) 3"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, EveryTimedOperationHasItsOwnKey) {
  Attribute line("LINE", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  keys.addKey(cdp);
  std::vector<unsigned int> instances{2, 5};
  std::string printed = printedBy([&] {
    // In an order unlike the printed one.
    profiling.write(cdp, 1, 2);
    profiling.write(cdp, instances);
    profiling.write(cdp, line, 1, 1);
    profiling.write(cdp, keys);
    profiling.update(hLCString("survey_b"), 0, hLCString("shots"), hLCString(), nullptr);
    profiling.read(cdp, keys);
    profiling.read(cdp, line, 1, 1);
    profiling.read(cdp, instances);
    profiling.read(cdp, 1, 2);
    profiling.open(hLCString("survey_b"), 0, hLCString("shots"), hLCString(), nullptr);
    profiling.create(hLCString("survey_b"), hLCString("shots"), hLCString(), keys, nullptr);
    // Untimed operations print nothing.
    profiling.getNInstances();
    profiling.getAttributeList();
    profiling.close();
  });
  EXPECT_EQ(keysAndCalls(timingLines(printed)),
            (Lines{"close 1", "create 1", "open 1", "read(groups) 1", "read(keys) 1", "read(list) 1", "read(range) 1",
                   "update 1", "write(groups) 1", "write(keys) 1", "write(list) 1", "write(range) 1"}));
  // Each timed operation reached the wrapped set with the caller's arguments.
  Lines calls = recording->take();
  // The first recorded call carries the caller's range, 1 to 2.
  EXPECT_EQ(calls.front(), "write(range) CDP 1 2");
  EXPECT_EQ(calls.back(), "close");
  // The last read of cdp, read(cdp, 1, 2), covers two instances.
  EXPECT_EQ(cdp.getNInstances(), 2u);
}

TEST_F(ProfilingAttributeSetDecoratorTest, FullStoreNameFormsCountUnderThePlainForms) {
  TestSystemFiles release;
  // An empty SystemPropertyTable2.txt is set up before the full store name is made.
  release.system("SystemPropertyTable2.txt", "");
  FullStoreName name(hString("kelvo:server:host:survey:north.3"));
  std::string printed = printedBy([&] {
    profiling.open(name, hLCString("shots"), hLCString(), nullptr);
    profiling.create(name, hLCString("shots"), hLCString(), KeyList(), nullptr);
    profiling.update(name, hLCString("shots"), hLCString(), nullptr);
    profiling.close();
  });
  EXPECT_EQ(keysAndCalls(timingLines(printed)), (Lines{"close 1", "create 1", "open 1", "update 1"}));
  // The plain forms receive the survey "north" and, except for create, the version 3.
  EXPECT_EQ(recording->take(), (Lines{"open(name) north 3 shots  no-options", "create(name) north shots  keys=0 no-options",
                                      "update(name) north 3 shots  no-options", "getName", "close"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, EachCloseStartsAfresh) {
  std::string first = printedBy([&] {
    profiling.read(cdp, 1, 2);
    profiling.close();
  });
  EXPECT_EQ(keysAndCalls(timingLines(first)), (Lines{"close 1", "read(range) 1"}));
  // The read from before the first close is gone; only the second close itself is reported.
  std::string second = printedBy([&] { profiling.close(); });
  EXPECT_EQ(keysAndCalls(timingLines(second)), (Lines{"close 1"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, ASetWithoutANameLeavesTheNameOut) {
  recording->nameAnswer = hLCString();
  std::string printed = printedBy([&] { profiling.close(); });
  // With an empty name, the line begins with the space that separates name and key.
  EXPECT_EQ(printed.substr(0, 8), " close: ");
  EXPECT_EQ(keysAndCalls(timingLines(printed), ""), (Lines{"close 1"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, NestedDecoratorsPrintTheInnerLinesFirst) {
  // The inner decorator also wraps set. When outer closes, inner's close runs and prints first,
  // then outer prints.
  hHandle<AttributeSet> inner(new ProfilingAttributeSetDecorator(set));
  ProfilingAttributeSetDecorator outer(inner);
  std::string printed = printedBy([&] {
    outer.read(cdp, 1, 2);
    outer.read(cdp, 3, 4);
    outer.open(hLCString("survey_b"), 0, hLCString("shots"), hLCString(), nullptr);
    outer.close();
  });
  // Inner: close, open, read(range); outer likewise, after it. Both count
  // the same calls.
  EXPECT_EQ(keysAndCalls(timingLines(printed)),
            (Lines{"close 1", "open 1", "read(range) 2", "close 1", "open 1", "read(range) 2"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, FailuresPassThroughAndAFailedCloseKeepsTheTimers) {
  std::string printed = printedBy([&] {
    profiling.read(cdp, 1, 2);
    recording->failOn = "read(list)";
    expectUtlExcept([&] { profiling.read(cdp, std::vector<unsigned int>{1}); }, "refused read(list) CDP [1]",
                    "RecordingOps");
    recording->failOn = "close";
    expectUtlExcept([&] { profiling.close(); }, "refused close", "RecordingOps");
  });
  // Nothing is printed, because the failing close gives up before its print loop.
  EXPECT_EQ(printed, "");

  recording->failOn.clear();
  printed = printedBy([&] { profiling.close(); });
  // The failed read was timed but not counted; the failed close's timer
  // measures the close that succeeded.
  EXPECT_EQ(keysAndCalls(timingLines(printed)), (Lines{"close 1", "read(list) 0", "read(range) 1"}));
}

TEST_F(ProfilingAttributeSetDecoratorTest, DestructionPrintsNothing) {
  std::string printed = printedBy([&] {
    // Its timers are dropped without a report when it goes out of scope.
    ProfilingAttributeSetDecorator shortLived(set);
    shortLived.read(cdp, 1, 2);
    shortLived.open(hLCString("survey_b"), 0, hLCString("shots"), hLCString(), nullptr);
  });
  EXPECT_EQ(printed, "");
}

}  // namespace

// The choice of a format specification for Zov files: the names tried by
// the hints of the file's name and by its WORD19, the grouping test of a
// trial over the first key, and the ends of the choice.
#include "stores/trace/ZovFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming/StoreDescription.h"
#include "stores/trace/testing/ZovFormatMaps.h"
#include "stores/trace/testing/ZovStoreFixture.h"
#include "utility/testing/TestSupport.h"

namespace {

using zovtest::Layout;

class ZovFormatTest : public ZovStoreFixture {
 protected:
  // The names the choice tries for the file, every trial answering false
  // except the one named yes.
  static std::vector<std::string> tried(std::string const& path, hFilename* chosen = nullptr,
                                        std::string const& yes = "") {
    std::vector<std::string> names;
    hFilename const result = ZovFormat::getSpecification(
        StoreDescription(hFilename(path.c_str())), [&](StoreDescription& d, hString const& name) {
          EXPECT_EQ(testText(d.getFlatFileName().getFilename()), path);
          names.push_back(testText(name));
          return testText(name) == yes;
        });
    if (chosen != nullptr) *chosen = result;
    return names;
  }
  // A tape image of n one-sample traces whose CMP is cmp(t) (t from 0).
  template <class Cmp>
  std::string cmpImage(std::string const& name, int n, Cmp cmp) {
    Layout l;
    l.tracesPerBlock = 50;
    l.traces = zovtest::traces(n, 1, 5, [](int, int) { return 0u; });
    for (int t = 0; t < n; ++t) {
      l.traces[static_cast<size_t>(t)].header[18] = 1;
      l.traces[static_cast<size_t>(t)].header[3] = cmp(t);
    }
    return file(name, zovtest::tapeImage(l));
  }
  // The grouping answer of the plain store (its key CMP) and the instances it read.
  static bool groups(std::string const& path, std::vector<int>* read = nullptr) {
    StoreDescription d{hFilename(path.c_str())};
    ::setenv("SP_ZOVDISKSTORE_DEBUG", "1", 1);
    testing::internal::CaptureStdout();
    bool const answer = ZovFormat::mySpecProducesGroups(d, hString(""));
    std::string const out = capturedStdout();
    ::unsetenv("SP_ZOVDISKSTORE_DEBUG");
    if (read != nullptr) {
      std::string const key = "myGetBytePositionOfInstance ";
      for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
        read->push_back(std::stoi(out.substr(at + key.size())));
    }
    return answer;
  }
};

TEST_F(ZovFormatTest, TheNamesTriedFollowTheHintsAndTheGeometry) {
  std::vector<std::string> const gathers3 = {"3dCMPGathers", "3dShotGathers"};
  std::vector<std::string> const stacks3 = {"3dInlineStacks", "3dCrosslineStacks"};
  std::vector<std::string> const gathers2 = {"2dCMPGathers", "2dShotGathers"};
  std::vector<std::string> const both3 = {"3dCMPGathers", "3dShotGathers", "3dInlineStacks", "3dCrosslineStacks"};
  std::vector<std::string> const both2 = {"2dCMPGathers", "2dShotGathers", "2dStack"};
  struct Case {
    std::string name;
    int traces;  // WORD19 = 1 + t / 5: 5 traces or fewer are 2-D by their headers
    std::vector<std::string> names;
  };
  std::vector<Case> const cases = {
      {"shots_3d_gth.cst", 3, gathers3},
      {"line_stk.cst", 5, {"2dStack"}},
      {"LINE_STK.CST", 10, stacks3},
      {"survey_2d_3d.cst", 10, both2},
      {"cube_3D_Stk.cst", 2, stacks3},
      {"line_2d_gth.cst", 10, gathers2},
      {"stk_and_gth.cst", 10, stacks3},
      {"plain.cst", 10, both3},
      {"plain5.cst", 5, both2},
      {"one.cst", 1, both2},
  };
  for (Case const& c : cases) {
    std::string const path = traceFile(c.name, 7, c.traces, 4);
    hFilename chosen;
    EXPECT_EQ(tried(path, &chosen), c.names) << c.name;
    EXPECT_TRUE(chosen.getFilename().isEmpty()) << c.name;
  }
  Layout l;
  l.traces = zovtest::traces(10, 4, 5, [](int, int) { return 0u; });
  EXPECT_EQ(tried(file("image.dat", zovtest::tapeImage(l))), both3);
}

TEST_F(ZovFormatTest, TheFirstNameThatGroupsIsChosen) {
  std::string const path = traceFile("line.cst", 7, 10, 4);
  hFilename chosen;
  EXPECT_EQ(tried(path, &chosen, "3dShotGathers"), (std::vector<std::string>{"3dCMPGathers", "3dShotGathers"}));
  EXPECT_EQ(testText(chosen.getFilename()), "3dShotGathers");
}

TEST_F(ZovFormatTest, AMissingOrBlankFileOpensNothing) {
  for (std::string const& path : {directory.file("missing.cst"), std::string(" ")}) {
    StoreDescription d{hFilename(path.c_str())};
    int calls = 0;
    hFilename const chosen = ZovFormat::getSpecification(d, [&](StoreDescription&, hString const&) {
      ++calls;
      return true;
    });
    EXPECT_TRUE(chosen.getFilename().isEmpty());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ZovFormat::getSpecification(d).getFilename().isEmpty());
  }
}

TEST_F(ZovFormatTest, AFailingTrialEndsTheChoice) {
  std::string const path = traceFile("fail_3d.cst", 7, 4, 4);
  std::vector<std::string> names;
  Raised const r = raisedBy([&] {
    ZovFormat::getSpecification(StoreDescription(hFilename(path.c_str())), [&](StoreDescription&, hString const& n) {
      names.push_back(testText(n));
      Message::fatal("test", 0, "no such mapping");
      return true;
    });
  });
  EXPECT_EQ(r.reason, "no such mapping");
  EXPECT_EQ(names, std::vector<std::string>{"3dCMPGathers"});
}

TEST_F(ZovFormatTest, GroupingByTheFirstKey) {
  struct Case {
    std::string name;
    int traces;
    std::function<int(int)> cmp;
    bool groups;
  };
  std::vector<Case> const cases = {
      {"one.dat", 1, [](int) { return 5; }, false},
      {"two_equal.dat", 2, [](int) { return 5; }, false},  // 2 instances of one value: 2 / 1 is not above 10
      {"two_differ.dat", 2, [](int t) { return t; }, false},
      {"groups10.dat", 1000, [](int t) { return t / 10; }, false},
      {"groups20.dat", 1000, [](int t) { return t / 20; }, true},
      {"groups11.dat", 1001, [](int t) { return t / 11; }, true},  // 500 and 501 equal; 1001 / 91 = 11
      {"one_value.dat", 12, [](int) { return 3; }, true},
      {"all_differ.dat", 100, [](int t) { return t; }, false},
  };
  for (Case const& c : cases) EXPECT_EQ(groups(cmpImage(c.name, c.traces, c.cmp)), c.groups) << c.name;
}

TEST_F(ZovFormatTest, LargeFilesNeedOnlyTwoEqualKeysNearTheMiddle) {
  // Every trace its own CMP, except instances 10,001 and 10,002.
  std::string const path = cmpImage("large.dat", 20000, [](int t) { return t == 10001 ? 10000 : t; });
  std::vector<int> read;
  EXPECT_TRUE(groups(path, &read));
  EXPECT_EQ(read, (std::vector<int>{10000, 10001, 10001, 10002}));  // no pass over the distinct values
  std::vector<int> small;
  EXPECT_TRUE(groups(cmpImage("small.dat", 1000, [](int t) { return t / 20; }), &small));
  EXPECT_GT(small.size(), 900u);  // the distinct values read every instance
}

TEST_F(ZovFormatTest, ATrialKeepsItsNameInTheDescription) {
  std::string const path = traceFile("keep.cst", 7, 3, 4);
  StoreDescription d{hFilename(path.c_str())};
  EXPECT_FALSE(ZovFormat::mySpecProducesGroups(d, hString("")));
  EXPECT_TRUE(d.getFormatSpec().isBlank());
  expectUtlExcept([&] { ZovFormat::mySpecProducesGroups(d, hString("2dStack")); },
                  "Could not find the attribute mapping file '2dStack'!", "StoreFactory::openStore");
  EXPECT_EQ(testText(d.getFormatSpec()), "2dStack");
}

// The trials over the mapping files of the seven names: the first key of
// each map decides. The fixture's traces have WORD02 0 (one shot), WORD04
// 100 + t (every trace its own crossline) and WORD19 1 + t / 5.
TEST_F(ZovFormatTest, TheMappingFilesDecide) {
  zovtest::writeFormatMaps(directory.file("rel/SystemFiles/"));
  struct Case {
    std::string name;
    int traces;
    std::string chosen;
  };
  std::vector<Case> const cases = {
      {"shots_3d_gth.cst", 30, "3dShotGathers"},  // CMPs all differ, one shot
      {"cube_3d_stk.cst", 30, ""},                // 6 inlines of 5: 30 / 6 is not above 10
      {"line_2d.cst", 30, "2dShotGathers"},
      {"line_stk.cst", 5, ""},
      {"one.cst", 1, ""},
  };
  for (Case const& c : cases) {
    std::string const path = traceFile(c.name, 7, c.traces, 4);
    EXPECT_EQ(testText(ZovFormat::getSpecification(StoreDescription(hFilename(path.c_str()))).getFilename()),
              c.chosen)
        << c.name;
  }
  // Inlines of 20 traces: the inline stacks group them.
  Layout l;
  l.tracesPerBlock = 10;
  l.traces = zovtest::traces(100, 1, 5, [](int, int) { return 0u; });
  for (int t = 0; t < 100; ++t) {
    l.traces[static_cast<size_t>(t)].header[18] = 1 + t / 20;
    l.traces[static_cast<size_t>(t)].header[3] = t;
  }
  std::string const cube = file("cube_stk.dat", zovtest::tapeImage(l));
  EXPECT_EQ(testText(ZovFormat::getSpecification(StoreDescription(hFilename(cube.c_str()))).getFilename()),
            "3dInlineStacks");
}

TEST_F(ZovFormatTest, ATrialWithoutItsMappingFileEndsTheChoice) {
  std::string const path = traceFile("survey_3d.cst", 7, 4, 4);
  expectUtlExcept([&] { ZovFormat::getSpecification(StoreDescription(hFilename(path.c_str()))); },
                  "Could not find the attribute mapping file '3dCMPGathers'!", "StoreFactory::openStore");
}

}  // namespace

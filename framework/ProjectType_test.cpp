/*
 * Tests the project-type functions from outside. It covers every alias in three letter cases,
 * display names that map back to their values, null and empty names, unknown names and
 * out-of-range values. It also drives the prompt from string streams, capturing what it writes to
 * the given stream and to std::cout separately.
 */
#include "framework/ProjectType.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "utility/testing/TestSupport.h"

using namespace ProjectType;

namespace {

// Swaps std::cout for a string stream while it lives.
class CoutCapture {
 public:
  // myText is declared before myOld, so it exists when the initialiser hands its buffer to
  // std::cout; rdbuf returns the buffer it replaces.
  CoutCapture() : myOld(std::cout.rdbuf(myText.rdbuf())) {}
  // Runs before myText is destroyed, so std::cout never keeps a dead buffer.
  ~CoutCapture() { std::cout.rdbuf(myOld); }
  std::string text() const { return myText.str(); }

 private:
  std::ostringstream myText;
  std::streambuf* myOld;
};

struct AliasCase {
  char const* name;
  PROJECT_TYPE type;
};

// A separate copy of the alias table, so a change to one table without the other fails a test.
AliasCase const kAliases[] = {{"notype", NOTYPE},
                              {"kelvo", KELVO},
                              {"k", KELVO},
                              {"kelvo3", KELVO},
                              {"rulm", RULM},
                              {"r", RULM},
                              {"hesk", HESK},
                              {"h", HESK},
                              {"kelvoh", HESK},
                              {"flat_file", FLAT_FILE},
                              {"f", FLAT_FILE},
                              {"flatfile", FLAT_FILE},
                              {"flat file", FLAT_FILE},
                              {"memory", MEMORY},
                              {"m", MEMORY},
                              {"inmemory", INMEMORY},
                              {"i", INMEMORY},
                              {"unittest", UNITTEST},
                              {"tam", TAM},
                              {"t", TAM},
                              {"tamsu", TAM}};

// The alias in three spellings: as listed, upper case, and alternating case.
std::string spelling(char const* alias, int form) {
  // Form 1 upper-cases every letter and form 2 those at even positions, so kelvo gives KELVO and
  // KeLvO. Only a to z change, so flat_file keeps its underscore.
  std::string s(alias);
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool upper = form == 1 || (form == 2 && i % 2 == 0);
    if (upper && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
  }
  return s;
}

TEST(ProjectType, EveryAliasInAnyCaseGivesItsType) {
  for (AliasCase const& c : kAliases) {
    for (int form = 0; form < 3; ++form) {
      std::string name = spelling(c.name, form);
      SCOPED_TRACE(name);
      EXPECT_EQ(getProjectType(name.c_str()), c.type);
      EXPECT_EQ(getProjectType(hString(name.c_str())), c.type);
      EXPECT_EQ(getProjectType(hLCString(name.c_str())), c.type);
      // Preset to TAM so that a function leaving type untouched fails for every alias but the
      // Tamsu ones.
      PROJECT_TYPE type = TAM;
      EXPECT_TRUE(isValidProjectType(name.c_str(), type));
      EXPECT_EQ(type, c.type);
      type = TAM;
      EXPECT_TRUE(isValidProjectType(hString(name.c_str()), type));
      EXPECT_EQ(type, c.type);
      type = TAM;
      EXPECT_TRUE(isValidProjectType(hLCString(name.c_str()), type));
      EXPECT_EQ(type, c.type);
    }
  }
}

TEST(ProjectType, NamesRoundTrip) {
  char const* const names[] = {"NoType",   "Kelvo",  "Rulm",     "Hesk", "UnitTest",
                               "FlatFile", "Memory", "InMemory", "Tamsu"};
  // 0 to 8 covers every enumerator.
  for (int value = 0; value <= 8; ++value) {
    PROJECT_TYPE type = static_cast<PROJECT_TYPE>(value);
    EXPECT_EQ(testText(getProjectTypeName(type)), names[value]);
    // Holds only because each display name is also an alias.
    EXPECT_EQ(getProjectType(getProjectTypeName(type)), type);
  }
}

TEST(ProjectType, EmptyAndNullNamesGiveNoType) {
  // The cast selects the char const* overload.
  EXPECT_EQ(getProjectType(static_cast<char const*>(nullptr)), NOTYPE);
  EXPECT_EQ(getProjectType(""), NOTYPE);
  EXPECT_EQ(getProjectType(hString()), NOTYPE);
  // Presetting KELVO shows that NOTYPE was written.
  PROJECT_TYPE type = KELVO;
  EXPECT_TRUE(isValidProjectType(static_cast<char const*>(nullptr), type));
  EXPECT_EQ(type, NOTYPE);
  type = KELVO;
  EXPECT_TRUE(isValidProjectType(hLCString(), type));
  EXPECT_EQ(type, NOTYPE);
}

TEST(ProjectType, UnknownNamesAreFatalAndResetTheType) {
  // Whole texts only: no trimming, no inner blanks removed.
  for (char const* name : {"kelvo ", " kelvo", "unit test", "in memory", "kelvo4", "tamsux", "x"}) {
    SCOPED_TRACE(name);
    UtlExcept e = catchQuietUtlExcept([&] { getProjectType(name); });
    EXPECT_EQ(testText(e.getMethod()), "ProjectType::getProjectType");
    EXPECT_EQ(testText(e.getReason()), std::string("Unknown PROJECT_TYPE name ") + name + ".");
    // Presetting RULM shows that a failed match resets type to NOTYPE.
    PROJECT_TYPE type = RULM;
    EXPECT_FALSE(isValidProjectType(name, type));
    EXPECT_EQ(type, NOTYPE);
  }
}

TEST(ProjectType, ValuesOutsideTheTableAreFatal) {
  // 9 is one past TAM and -1 is below NOTYPE, so both sides of the range check are reached.
  for (int value : {9, -1, 1000}) {
    UtlExcept e = catchQuietUtlExcept([&] { getProjectTypeName(static_cast<PROJECT_TYPE>(value)); });
    EXPECT_EQ(testText(e.getMethod()), "ProjectType::getProjectTypeName");
    EXPECT_EQ(testText(e.getReason()), "Unknown PROJECT_TYPE " + std::to_string(value) + ".");
  }
}

// One scripted session: the starting type, the input lines, the expected type and both captured
// outputs.
struct EnterCase {
  PROJECT_TYPE start;
  char const* input;
  PROJECT_TYPE result;
  char const* prompts;  // everything written to the given output stream
  char const* printed;  // everything written to the standard output
};

// In the Rulm row, the padded answer folds to lower case, strips to rulm, and r gives RULM; the
// prompt offers the lower-cased display name in brackets. A unittest default has no choosable
// letter, so an empty line is rejected and asked again. In the last row, x is rejected and the
// unterminated k is still read.
TEST(ProjectType, EnterFromAScriptedStream) {
  EnterCase const cases[] = {
      // An empty line keeps an acceptable default.
      {KELVO, "\n", KELVO, "Enter type of project Kelvo, Rulm, Tam [kelvo] : ", ""},
      {RULM, "\n", RULM, "Enter type of project Kelvo, Rulm, Tam [rulm] : ", ""},
      // Only the first letter counts, after stripping, in any case.
      {KELVO, "Tamsu\n", TAM, "Enter type of project Kelvo, Rulm, Tam [kelvo] : ", ""},
      {KELVO, "  Rulm  \n", RULM, "Enter type of project Kelvo, Rulm, Tam [kelvo] : ", ""},
      {NOTYPE, "flat\n", FLAT_FILE, "Enter type of project Kelvo, Rulm, Tam [notype] : ", ""},
      {NOTYPE, "Memory\n", MEMORY, "Enter type of project Kelvo, Rulm, Tam [notype] : ", ""},
      {NOTYPE, "inmem\n", INMEMORY, "Enter type of project Kelvo, Rulm, Tam [notype] : ", ""},
      {NOTYPE, "kool\n", KELVO, "Enter type of project Kelvo, Rulm, Tam [notype] : ", ""},
      // A rejected answer prints the choices and asks again with the default unchanged.
      {KELVO, "unit\nr\n", RULM,
       "Enter type of project Kelvo, Rulm, Tam [kelvo] : Enter type of project Kelvo, Rulm, Tam [kelvo] : ",
       "Unknown project Type:unit\nChoose kelvo or rulm.\n    or f for flatfile\n"},
      // A default that cannot be chosen: an empty line asks again, printing no answer.
      {UNITTEST, "\nk\n", KELVO,
       "Enter type of project Kelvo, Rulm, Tam [unittest] : Enter type of project Kelvo, Rulm, Tam [unittest] : ",
       "Unknown project Type:unittest\nChoose kelvo or rulm.\n    or f for flatfile\n"},
      // A lone backslash clears the answer: nothing follows the first printed text.
      {KELVO, "\\\nt\n", TAM,
       "Enter type of project Kelvo, Rulm, Tam [kelvo] : Enter type of project Kelvo, Rulm, Tam [kelvo] : ",
       "Unknown project Type:\nChoose kelvo or rulm.\n    or f for flatfile\n"},
      // The end of the input leaves an acceptable default in place.
      {RULM, "", RULM, "Enter type of project Kelvo, Rulm, Tam [rulm] : ", ""},
      {HESK, "x\nk", KELVO,
       "Enter type of project Kelvo, Rulm, Tam [hesk] : Enter type of project Kelvo, Rulm, Tam [hesk] : ",
       "Unknown project Type:x\nChoose kelvo or rulm.\n    or f for flatfile\n"},
  };
  for (EnterCase const& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::ostringstream out;
    PROJECT_TYPE type = c.start;
    std::string printed;
    {
      // The capture ends before the expectations run, so their failure reports reach the real
      // std::cout; its text is read while it still lives.
      CoutCapture capture;
      enter(type, in, out);
      printed = capture.text();
    }
    EXPECT_EQ(type, c.result);
    EXPECT_EQ(out.str(), c.prompts);
    EXPECT_EQ(printed, c.printed);
  }
}

TEST(ProjectType, EnterIsFatalWhenTheInputEndsWithoutAnAcceptableAnswer) {
  // For hesk, h is rejected and printed, the next read ends the input, and the unittest default
  // fails its letter, which is fatal.
  for (char const* input : {"", "unit\n", "hesk"}) {
    SCOPED_TRACE(input);
    std::istringstream in(input);
    std::ostringstream out;
    PROJECT_TYPE type = UNITTEST;
    // Captured since rejections print to std::cout.
    CoutCapture capture;
    UtlExcept e = catchQuietUtlExcept([&] { enter(type, in, out); });
    EXPECT_EQ(testText(e.getMethod()), "ProjectType::enter");
    EXPECT_EQ(testText(e.getReason()), "The input ended before a known project type was entered.");
    // The fatal path assigns nothing, so the starting type survives.
    EXPECT_EQ(type, UNITTEST);
  }
}

TEST(ProjectType, EnterWithACurrentValueOutsideTheTableIsFatal) {
  std::istringstream in("k\n");
  std::ostringstream out;
  // 9 is out of range, so getProjectTypeName fails while building the offered default, before any
  // prompt is written.
  PROJECT_TYPE type = static_cast<PROJECT_TYPE>(9);
  UtlExcept e = catchQuietUtlExcept([&] { enter(type, in, out); });
  EXPECT_EQ(testText(e.getMethod()), "ProjectType::getProjectTypeName");
  EXPECT_EQ(out.str(), "");
}

}  // namespace

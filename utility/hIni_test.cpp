/*
 * Google Test cases for hIni: the line rules of the parser, environment overrides, boolean and
 * numeric parsing, value splitting, loading from files and the line length limit. The helpers str
 * and strs turn hString and hLCString results into std::string so the expectations compare plain
 * strings.
 */
#include "utility/hIni.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Uses the stored length rather than stopping at a zero byte.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Works for any list element that str accepts, here hString and hLCString.
template <class T>
std::vector<std::string> strs(std::list<T> const& list) {
  std::vector<std::string> out;
  for (T const& s : list) out.push_back(str(s));
  return out;
}

// One text that exercises each kind of line: an orphan key, comments after blanks, blank lines,
// duplicate keys in mixed case, blanks around '=', ';' and '#' inside a value, extra '=', a
// key-less value, a line without '=', a reopened section, bracket lines with a trailing blank or
// carriage return, and bracket lines that are empty or hold an inner ']'.
char const* const kLineRules =
    "orphan=before any section\n"
    "   ; comment after blanks\n"
    "\t# another comment\n"
    "\n"
    "   \n"
    "[Alpha]\n"
    "Key=first\n"
    "KEY=second\n"
    "  spaced \t=  7 \n"
    "semi=a;b#c\n"
    "eq=x=y\n"
    "==lead=tail\n"
    "nokey line\n"
    "[Beta]\n"
    "key=beta value\n"
    "[alpha]\n"
    "key=third\n"
    "more=from the second place\n"
    "[Gamma] \n"
    "gamma1=after a section line with a trailing blank\n"
    "[Delta]\r\n"
    "delta1=after a section line with a carriage return\r\n"
    "[ Spaced Name ]\n"
    "s=1\n"
    "[]\n"
    "[x]y]\n";

class hIniTest : public UtilityTablesTest {};

TEST_F(hIniTest, LineRules) {
  hIni ini;
  ini.loadFromMemory(kLineRules);

  std::list<hLCString> sections;
  // 4 sections: "[alpha]" merges into alpha, "[Gamma] " and "[Delta]\r" do not end in ']', and
  // "[]" is too short.
  EXPECT_EQ(ini.getSections(sections), 4);
  EXPECT_EQ(strs(sections), (std::vector<std::string>{"alpha", "beta", " spaced name ", "x]y"}));

  // Case-insensitive look-ups; the first occurrence wins; blanks around '='.
  std::list<hLCString> keys;
  std::list<hString> values;
  // 8 entries: the orphan, the line without '=' and the repeats "KEY" and "key=third" are dropped.
  // gamma1 and delta1 land in alpha because the failed bracket lines leave alpha current.
  EXPECT_EQ(ini.getKeysAndValues("ALPHA", keys, values), 8);
  EXPECT_EQ(strs(keys),
            (std::vector<std::string>{"key", "spaced", "semi", "eq", "", "more", "gamma1", "delta1"}));
  // delta1 keeps its carriage return because only the newline is removed.
  EXPECT_EQ(strs(values),
            (std::vector<std::string>{"first", "  7 ", "a;b#c", "x=y", "lead", "from the second place",
                                      "after a section line with a trailing blank",
                                      "after a section line with a carriage return\r"}));
  EXPECT_EQ(str(ini.getString("alpha", "KEY", "def")), "first");
  EXPECT_EQ(str(ini.getString("beta", "key", "def")), "beta value");
  // strtol skips the blanks of "  7 ".
  EXPECT_EQ(ini.getInt32("alpha", "spaced", -1), 7);
  EXPECT_EQ(ini.getNKeys(" Spaced Name "), 1);
  EXPECT_EQ(ini.getNKeys("missing"), 0);

  EXPECT_FALSE(ini.doesKeyExist("alpha", "orphan"));
  EXPECT_FALSE(ini.doesKeyExist("alpha", "nokey line"));
  // Neither line counted as a section.
  EXPECT_FALSE(ini.doesSectionExist("gamma"));
  EXPECT_FALSE(ini.doesSectionExist("delta"));
  EXPECT_TRUE(ini.doesSectionExist("Beta"));
  EXPECT_TRUE(ini.doesKeyExist("Alpha", "Semi"));
  EXPECT_FALSE(ini.doesKeyExist("beta", "more"));
  EXPECT_EQ(str(ini.getString("beta", "more", "def")), "def");
  EXPECT_EQ(str(ini.getString("nowhere", "key", "def")), "def");

  // keys and values are reused here, which checks that each call replaces their earlier content.
  EXPECT_EQ(ini.getKeys("beta", keys), 1);
  EXPECT_EQ(strs(keys), std::vector<std::string>{"key"});
  EXPECT_EQ(ini.getValues("beta", values), 1);
  EXPECT_EQ(strs(values), std::vector<std::string>{"beta value"});
  EXPECT_EQ(ini.getKeysAndValues("missing", keys, values), 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(values.empty());
}

TEST_F(hIniTest, EnvironmentOverridesEvenWhenEmpty) {
  hIni ini;
  ini.loadFromMemory("[Sec]\nnum=12\nflag=yes\nlist=a,b\n[Other]\nnum=5\n");
  // The last argument 1 replaces any existing value of the variable.
  ASSERT_EQ(::setenv("HINI_SEC_NUM", "", 1), 0);
  ASSERT_EQ(::setenv("HINI_SEC_FLAG", "", 1), 0);
  ASSERT_EQ(::setenv("HINI_SEC_NEW", "34", 1), 0);
  ASSERT_EQ(::setenv("HINI_SEC_LIST", "x;y", 1), 0);

  // The empty variable hides the stored "12".
  EXPECT_EQ(str(ini.getString("sec", "num", "def")), "");
  EXPECT_EQ(ini.getInt32("sec", "num", -1), -1);
  EXPECT_EQ(ini.getInt64("SEC", "Num", -2), -2);
  EXPECT_EQ(ini.getFloat64("sec", "num", 1.5), 1.5);
  EXPECT_EQ(ini.getFloat32("sec", "num", 2.5f), 2.5f);
  // The empty flag text gives whatever default is passed.
  EXPECT_TRUE(ini.getBool("sec", "flag", true));
  EXPECT_FALSE(ini.getBool("sec", "flag", false));
  // A variable for a key the file does not hold, any case of the arguments.
  EXPECT_EQ(ini.getInt32("Sec", "NEW", 0), 34);
  std::list<hString> items;
  // The override "x;y" is split instead of the stored "a,b".
  EXPECT_EQ(ini.getStringDelimited("sec", "list", items, "", ";"), 2);
  EXPECT_EQ(strs(items), (std::vector<std::string>{"x", "y"}));
  // Only the value look-ups consult the environment.
  EXPECT_FALSE(ini.doesKeyExist("sec", "new"));
  // The three stored entries only; HINI_SEC_NEW adds none.
  EXPECT_EQ(ini.getNKeys("sec"), 3);
  std::list<hString> values;
  ini.getValues("sec", values);
  EXPECT_EQ(strs(values), (std::vector<std::string>{"12", "yes", "a,b"}));
  // Other sections are untouched.
  EXPECT_EQ(ini.getInt32("other", "num", 0), 5);
}

TEST_F(hIniTest, GetBool) {
  struct Case {
    char const* value;
    bool expected;
  };
  // Covers each single-character rule, the word list in mixed case, numbers parsed by strtol
  // (including leading blanks and trailing text), and texts that match nothing.
  Case const cases[] = {
      {"y", true},     {"Y", true},       {"t", true},       {"T", true},     {"e", true},     {"E", true},
      {"1", true},     {"9", true},       {"0", false},      {"n", false},    {"f", false},    {"x", false},
      {"yes", true},   {"YES", true},     {"True", true},    {"enabled", true}, {"ENABLED", true},
      {"no", false},   {"off", false},    {"false", false},  {"on", false},   {"5a", true},    {"12", true},
      {"-3", false},   {"00", false},     {" 7", true},      {"  ", false},   {"yes ", false},
  };
  for (Case const& c : cases) {
    hIni ini;
    ini.loadFromMemory(hString("[s]\nk=") + c.value + "\n");
    // The default is the opposite of the expected result, so returning the default can never pass.
    EXPECT_EQ(ini.getBool("s", "k", !c.expected), c.expected) << '"' << c.value << '"';
  }
  hIni ini;
  ini.loadFromMemory("[s]\nempty=\n");
  EXPECT_TRUE(ini.getBool("s", "missing", true));
  EXPECT_FALSE(ini.getBool("s", "missing", false));
  // An empty stored value counts as absent and gives the default.
  EXPECT_TRUE(ini.getBool("s", "empty", true));
}

TEST_F(hIniTest, NumericGetters) {
  struct Case {
    char const* value;
    int int32;
    long long int64;
    double float64;
  };
  // Each case gives the expected result of the three getters for the same text; the 32-bit row for
  // the out-of-range values shows the clamping to the int limits.
  Case const cases[] = {
      {"42", 42, 42, 42.0},
      {" 42", 42, 0, 42.0},  // the 64-bit reading skips no blanks
      {"-42abc", -42, -42, -42.0},
      {"abc", 0, 0, 0.0},
      {"2.75", 2, 2, 2.75},
      {"99999999999", 2147483647, 99999999999LL, 99999999999.0},
      {"-99999999999", -2147483647 - 1, -99999999999LL, -99999999999.0},
      {"1e3", 1, 1, 1000.0},
  };
  for (Case const& c : cases) {
    hIni ini;
    ini.loadFromMemory(hString("[s]\nk=") + c.value + "\n");
    EXPECT_EQ(ini.getInt32("s", "k", -7), c.int32) << c.value;
    EXPECT_EQ(ini.getInt64("s", "k", -7), c.int64) << c.value;
    EXPECT_DOUBLE_EQ(ini.getFloat64("s", "k", -7.0), c.float64) << c.value;
    // Compared with the float conversion of the double result, which holds for every case here.
    EXPECT_FLOAT_EQ(ini.getFloat32("s", "k", -7.0f), static_cast<float>(c.float64)) << c.value;
  }
  hIni ini;
  ini.loadFromMemory("[s]\nbig=1e300\nsmall=-1e300\n");
  // 1e300 is beyond FLT_MAX, so getFloat32 returns an infinity, checked for both signs.
  EXPECT_TRUE(std::isinf(ini.getFloat32("s", "big", 0.0f)));
  EXPECT_GT(ini.getFloat32("s", "big", 0.0f), 0.0f);
  EXPECT_LT(ini.getFloat32("s", "small", 0.0f), 0.0f);
  EXPECT_EQ(ini.getInt64("s", "missing", 1LL << 40), 1LL << 40);
}

TEST_F(hIniTest, GetStringDelimited) {
  struct Case {
    char const* value;  // null: key absent
    char const* def;
    char const* delimiters;
    std::vector<std::string> items;
  };
  // A null value writes no k line, so the def text is what gets split.
  Case const cases[] = {
      {"a,,b,", "", ",", {"a", "", "b"}},
      {",a", "", ",", {"", "a"}},
      {"a,b;c", "", ",;", {"a", "b", "c"}},
      {"a,b", "", "", {"a,b"}},
      {"", "", ",", {""}},
      {",", "", ",", {""}},
      {nullptr, "d1,d2", ",", {"d1", "d2"}},
      {nullptr, "", ",", {""}},
      {" db1 , x", "", ",", {" db1 ", " x"}},
  };
  for (Case const& c : cases) {
    hIni ini;
    ini.loadFromMemory(c.value ? hString("[s]\nk=") + c.value + "\n" : hString("[s]\n"));
    // Pre-filled to check that the call clears out before adding items.
    std::list<hString> out{hString("stale")};
    int n = ini.getStringDelimited("s", "k", out, c.def, c.delimiters);
    EXPECT_EQ(n, static_cast<int>(c.items.size())) << (c.value ? c.value : "(absent)");
    EXPECT_EQ(strs(out), c.items) << (c.value ? c.value : "(absent)");
  }
}

TEST_F(hIniTest, LoadFromFileAndReload) {
  TestDirectory dir;
  std::string name = dir.path() + "/test.ini";
  {
    std::ofstream out(name);
    out << "[File]\nkey=from file\n";
  }
  hIni ini;
  ini.loadFromMemory("[Mem]\nkey=from memory\n");
  ini.loadFromFile(hString(name.c_str()));
  // Loading the file replaced the content loaded from memory.
  EXPECT_FALSE(ini.doesSectionExist("mem"));
  EXPECT_EQ(str(ini.getString("file", "key", "")), "from file");

  // A file that cannot be opened leaves the content empty.
  ini.loadFromFile((dir.path() + "/missing.ini").c_str());
  // Pre-filled to check that getSections clears its output.
  std::list<hLCString> sections{hLCString("stale")};
  EXPECT_EQ(ini.getSections(sections), 0);
  EXPECT_TRUE(sections.empty());
  // A null file name leaves the content empty, like a missing file.
  ini.loadFromFile(static_cast<char const*>(nullptr));
  EXPECT_FALSE(ini.doesSectionExist("file"));

  ini.loadFromMemory(static_cast<char const*>(nullptr));
  EXPECT_EQ(ini.getSections(sections), 0);
}

TEST_F(hIniTest, OverlongLineEndsTheReading) {
  TestDirectory dir;
  std::string name = dir.path() + "/long.ini";
  // 2 + 1021 = 1023 characters, exactly the limit.
  std::string fits = "a=" + std::string(1021, 'x');   // 1023 characters
  std::string tooLong = "b=" + std::string(1022, 'y');  // 1024 characters
  {
    std::ofstream out(name, std::ios::binary);
    out << "[s]\n" << fits << "\nc=before\n" << tooLong << "\nd=after\n[t]\ne=after\n";
  }
  hIni ini;
  ini.loadFromFile(name.c_str());
  EXPECT_EQ(ini.getString("s", "a", "").length(), 1021);
  // The line before the overlong one is kept.
  EXPECT_TRUE(ini.doesKeyExist("s", "c"));
  EXPECT_FALSE(ini.doesKeyExist("s", "b"));
  EXPECT_FALSE(ini.doesKeyExist("s", "d"));
  // Reading stopped, so the later section is missing too.
  EXPECT_FALSE(ini.doesSectionExist("t"));

  // The same rule for a text in memory, counting a carriage return.
  hIni memory;
  // 2 + 1021 characters plus the carriage return make 1024, one over the limit.
  memory.loadFromMemory(hString("[s]\nc=1\n") + ("z=" + std::string(1021, 'z') + "\r\n").c_str() + "d=2\n");
  EXPECT_TRUE(memory.doesKeyExist("s", "c"));
  EXPECT_FALSE(memory.doesKeyExist("s", "z"));
  EXPECT_FALSE(memory.doesKeyExist("s", "d"));
}

}  // namespace

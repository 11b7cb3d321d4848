// The error facility's look-ups, counts and kept fatal error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/testing/SsTestSupport.h"

namespace {

using SsTest::codes;

// A structure with a text array in element 4.
int32_t lines() {
  // The type table holds one code per element, so its five entries go with length 5; the structure
  // is made under a fresh root from ss_init_.
  int32_t root = ss_init_(), length = 5;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 12});
  return ss_define_(&root, &length, table.data());
}

std::vector<std::string> texts(int32_t id, int32_t k = 4) {
  std::vector<std::string> list;
  for (int32_t i = 1, n = ss_asize_(&id, &k); i <= n; ++i) list.push_back(SsText::entry32(id, k, i, "test"));
  return list;
}

// Lines are numbered from 1, so list[i] goes to line i + 1 of element 4; each length is passed
// explicitly and no terminator is needed.
void setLines(int32_t id, std::vector<std::string> const& list) {
  int32_t k = 4;
  for (size_t i = 0; i < list.size(); ++i) {
    int32_t n = static_cast<int32_t>(i + 1);
    ss_putatext_(&id, &k, &n, list[i].data(), static_cast<int32_t>(list[i].size()));
  }
}

// Status starts at -9, so a call that never sets it shows in the result. Every look-up made here
// is expected to find no mnemonic name and to leave the 32-character name field all blanks.
int32_t lookUp(char const* module, int32_t mnemonic) {
  char name[32];
  int32_t flag = 1, status = -9;
  er_open_(&flag, module, &mnemonic, name, &status, static_cast<int32_t>(std::string(module).size()), 32);
  EXPECT_EQ(std::string(name, 32), std::string(32, ' '));
  return status;
}

// The four look-up texts, each into a fresh text array.
std::vector<std::string> lookupTexts() {
  std::vector<std::string> result;
  for (void (*get)(int32_t*, int32_t*) : {er_desc_, er_action_, er_log_, er_gethlp_}) {
    int32_t id = lines(), k = 4;
    get(&id, &k);
    std::vector<std::string> got = texts(id);
    result.push_back(got.empty() ? "<none>" : got.back());
  }
  return result;
}

// This holds only while no look-up has been made in the process yet. With no look-up structure,
// each of the four getters writes the same notice, action included.
TEST(ErLookup, TextsBeforeAnyLookUp) {
  EXPECT_EQ(ErFacility::lookupStructure(), 0);
  std::vector<std::string> const expected(4, "Unable to get ER structure");
  EXPECT_EQ(lookupTexts(), expected);
}

TEST(ErLookup, LookUpsFindNothingAndSayWhy) {
  // Mnemonic 0 gives status 3. The action text is "Contact Programming" whatever the status, while
  // the other three getters describe the status.
  EXPECT_EQ(lookUp("FS", 0), 3);
  EXPECT_EQ(lookupTexts(),
            (std::vector<std::string>{"Mnemonic value of 0 - Test condition", "Contact Programming",
                                      "Mnemonic value of 0 - Test condition", "Mnemonic value of 0 - Test condition"}));
  // The lower-case module with an unknown mnemonic gives status 1, "not found".
  EXPECT_EQ(lookUp("fs", 17), 1);
  EXPECT_EQ(lookupTexts(),
            (std::vector<std::string>{"Mnemonic not found in database", "Contact Programming",
                                      "Mnemonic not found in database", "Mnemonic not found in database"}));
  int64_t lookup = ErFacility::lookupStructure();
  ASSERT_NE(lookup, 0);
  struct Case {
    int64_t status;
    char const* text;
  } const cases[] = {{4, "Unable to decode module name"},
                     {5, "Unable to access database - SD error"},
                     {6, "Unable to access structure - SS error"}};
  for (Case c : cases) {
    // The getters take their text from the status word at offset 4 of the look-up structure, not
    // from the last call's result. Writing 4, 5 or 6 there is therefore enough to select each
    // text.
    i8h[lookup + 4] = c.status;
    EXPECT_EQ(lookupTexts(), (std::vector<std::string>{c.text, "Contact Programming", c.text, c.text})) << c.status;
  }
  // The value form keeps the status to itself.
  char name[] = "????";
  ER_open(1, "UT", 0, name, 99);
  EXPECT_STREQ(name, "    ");
  // The value form still stores status 3 for mnemonic 0 in the look-up structure. ER_close then
  // resets that word to 0.
  EXPECT_EQ(i8h[lookup + 4], 3);
  ER_close("ignored");
  EXPECT_EQ(i8h[lookup + 4], 0);
}

TEST(ErLookup, EntriesFoundGiveTheirLinesOrTheirWrongType) {
  EXPECT_EQ(lookUp("FS", 0), 3);
  int64_t lookup = ErFacility::lookupStructure();
  int64_t k5 = 5;
  int32_t length = 9;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 1, 12, 12, 12, 12});
  // The entry has nine elements. Elements 5 to 8 are text arrays that each get two lines, "line of
  // N" and "second". Element 4 holds the entry's type.
  int64_t entry = s8_define_(&lookup, &length, table.data());
  for (int32_t element = 5; element <= 8; ++element) {
    std::string text = "line of " + std::to_string(element);
    int32_t one = 1, two = 2;
    s8_putatext_(&entry, &element, &one, text.data(), static_cast<int32_t>(text.size()));
    s8_putatext_(&entry, &element, &two, "second", 6);
  }
  // The look-up structure's element 5 is pointed at the entry, and its status is set to 0 so the
  // getters read the entry.
  i8h[lookup + k5] = entry;
  i8h[lookup + 4] = 0;

  // With a wrong type, the description, action and help getters each report it, while the log
  // getter still copies its lines; the last of those is "second". The stored status becomes 8.
  i8h[entry + 4] = ErFacility::helpEntryType + 1;  // not a help entry
  EXPECT_EQ(lookupTexts(), (std::vector<std::string>{"Wrong data type in structure for description",
                                                     "Wrong data type in structure for action", "second",
                                                     "Wrong data type in structure for help"}));
  EXPECT_EQ(i8h[lookup + 4], 8);

  // With the right type, each getter appends its element's lines after the last non-blank line:
  // description from element 6, action from 7, help from 5. "mine" therefore stays first.
  i8h[entry + 4] = ErFacility::helpEntryType;
  int32_t id = lines(), k = 4;
  setLines(id, {"mine"});
  er_desc_(&id, &k);
  er_action_(&id, &k);
  er_gethlp_(&id, &k);
  EXPECT_EQ(texts(id),
            (std::vector<std::string>{"mine", "line of 6", "second", "line of 7", "second", "line of 5", "second"}));
  // er_close_ clears both the status word and the entry link.
  er_close_();
  EXPECT_EQ(i8h[lookup + 4], 0);
  EXPECT_EQ(i8h[lookup + 5], 0);  // the entry is gone
}

TEST(ErLookup, FindnxtLooksPastTheLastNonBlankLine) {
  struct Case {
    std::vector<std::string> lines;
    // next is the first line after the last non-blank one. free counts the lines from next to the
    // end. full is -1 only when every line is non-blank and at least one exists. A line of blanks
    // counts as blank, as in {"a", "   "}, which gives next 2 and free 1.
    int32_t next, free, full;
  } const cases[] = {
      {{}, 1, 0, 0},          {{"", "", ""}, 1, 3, 0}, {{"a", "", "b", "", ""}, 4, 2, 0},
      {{"a", "b"}, 3, 0, -1}, {{"a", "   "}, 2, 1, 0},
  };
  for (Case const& c : cases) {
    int32_t id = lines(), k = 4, n = static_cast<int32_t>(c.lines.size());
    // Nothing is allocated for the empty case, which gives next 1, free 0 and full 0.
    if (n > 0) ss_alloc_(&id, &k, &n);
    setLines(id, c.lines);
    // The outputs start at values the call must overwrite, so a field left unset fails the check.
    int32_t next = -1, free = -1, full = 1;
    er_findnxt_(&id, &k, &next, &free, &full);
    EXPECT_EQ(next, c.next) << c.lines.size();
    EXPECT_EQ(free, c.free) << c.lines.size();
    EXPECT_EQ(full, c.full) << c.lines.size();
  }
}

TEST(ErLookup, LookUpTextsGoAfterTheLastNonBlankLine) {
  lookUp("UT", 4);
  int32_t id = lines(), k = 4, n = 4;
  ss_alloc_(&id, &k, &n);
  setLines(id, {"first", "", "third"});
  ER_desc(id, k);
  EXPECT_EQ(texts(id), (std::vector<std::string>{"first", "", "third", "Mnemonic not found in database"}));
  ER_action(id, k);  // full: one line more
  EXPECT_EQ(texts(id).size(), 5u);
  EXPECT_EQ(texts(id).back(), "Contact Programming");
  ER_log(id, k);
  EXPECT_EQ(texts(id).size(), 6u);
}

TEST(ErLookup, BatchPrintsDescriptionAndAction) {
  int32_t root = ss_init_(), length = 6;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 12, 12});
  int32_t id = ss_define_(&root, &length, table.data());
  int32_t k4 = 4, k5 = 5, one = 1, two = 2, three = 3;
  ss_putatext_(&id, &k4, &one, "what went wrong", 15);
  ss_putatext_(&id, &k4, &three, "more  ", 6);
  ss_putatext_(&id, &k5, &two, "what to do", 10);
  testing::internal::CaptureStdout();
  er_batch_(&id, &k4, &k5);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " *Description of problem : \n"
            "   what went wrong\n"
            "   more\n"
            " *Suggested solution : \n"
            "   what to do\n");
}

// The counts of the process, read as the item lists give them.
int32_t countOf(int32_t about) {
  // Each count comes back as an item list of format 1, read with ir_getisr_.
  int32_t list = ER_getinfo(about);
  EXPECT_NE(list, 0);
  EXPECT_EQ(ir_format_(&list), 1);
  return ir_getisr_(&list);
}

TEST(ErLookup, CountsComeBackAsItemLists) {
  // Earlier tests in the process have already reported, so only the differences from these
  // starting counts are checked.
  int32_t const before[] = {countOf(1), countOf(2), countOf(5)};
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) ER_error("UT_meminfo", 5, "Unknown scope flag given.");
  ER_warn("SS_gettype", 8, "Mis-matched array type");
  ER_help("FS_open", 2, "help");
  std::fflush(stdout);
  // The printed blocks are captured and discarded; only the counts matter here.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(countOf(1) - before[0], 3);  // errors
  EXPECT_EQ(countOf(2) - before[1], 1);  // warnings
  EXPECT_EQ(countOf(5) - before[2], 1);  // help requests
  // These about values give no list. About 6 gives none until a fatal error has been kept, which
  // er_getfatal_ also shows as 0.
  for (int32_t about : {0, 3, 4, 6, 7}) EXPECT_EQ(er_getinfo_(&about), 0) << about;  // 6: no fatal error yet
  EXPECT_EQ(er_getfatal_(), 0);
}

// The abort hook of the death test shows the kept fatal error as its list holds it.
void showFatalList(char const*, int32_t*, char const*, int32_t, int32_t) {
  int32_t six = 6;
  // The kept fatal error is a list of format 12 holding three texts: module, mnemonic and message.
  // IR_gett reads them in turn into a 129-byte buffer.
  int32_t list = er_getinfo_(&six);
  std::fprintf(stderr, "format %d items %d:", ir_format_(&list), ir_n_(&list));
  char buffer[129];
  for (int i = 0; i < 3; ++i) std::fprintf(stderr, " <%s>", IR_gett(list, buffer));
  std::fprintf(stderr, "\n");
}

TEST(ErLookupDeathTest, TheFirstFatalErrorComesBackAsATextList) {
  // The death test runs in a child process: er_setup_ registers showFatalList and er_setfatal_ an
  // empty hook. The process must exit with code 1, and stderr must match the expected text as a
  // regular expression, which is why the parentheses and the dot are escaped.
  EXPECT_EXIT(
      {
        er_setup_(showFatalList);
        er_setfatal_([](char const*, int32_t*, char const*, int32_t, int32_t) {});
        ER_fatal("UT_free", 3, "Memory at ih(12) already freed once.");
      },
      testing::ExitedWithCode(1), "format 12 items 3: <UT_free> <3> <Memory at ih\\(12\\) already freed once\\.>\n");
}

}  // namespace

// The error facility's look-ups: mnemonic look-up in the help databases,
// the texts of the last look-up, the counts and the kept fatal error as
// item lists.
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtText.h"
#include "baselib/base/WorkspaceArena.h"
#include "utility/UtlExcept.h"

namespace {

// The look-up structure (see ErFacility.h) and its entry's elements.
int64_t theLookup = 0;
// Element numbers of the look-up structure (status 4, entry 5); typeElement indexes the entry
// itself.
constexpr int32_t statusElement = 4;
constexpr int32_t entryElement = 5;
constexpr int32_t typeElement = 4;
// Lines appended by appendLine are blank-filled to 80 characters.
constexpr int32_t lineWidth = 80;

enum Kind { Description = 1, Action = 2, Log = 3, Help = 4 };

// Maps a kind to the entry's text-array element: description 6, action 7, log 8, and help or any
// other kind 5.
int32_t entryTexts(int32_t kind) {
  switch (kind) {
    case Description:
      return 6;
    case Action:
      return 7;
    case Log:
      return 8;
    default:
      return 5;
  }
}

// Defines the look-up structure on first use; false when that fails.
bool lookupReady() {
  // Defined once and reused. If the arena is not ready or defining throws UtlExcept, theLookup
  // stays 0 and the next call tries again.
  if (theLookup != 0) return true;
  if (!WorkspaceArena::instance().isReady()) return false;
  try {
    int64_t root = s8_init_();
    int32_t length = 6;
    int32_t codes[] = {0x11181500, 0};
    theLookup = s8_define_(&root, &length, codes);
  } catch (UtlExcept const&) {
    return false;
  }
  return true;
}

void line(std::string const& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

// One 80-character line after the last non-blank line of the text array.
void appendLine(int32_t* id, int32_t* k, char const* text) {
  int32_t next, free, full;
  er_findnxt_(id, k, &next, &free, &full);
  // No blank line is left, so the array is grown to hold line next. For example, 3 lines with the
  // last non-blank at 3 give next 4 and free 0, and the array grows to 4.
  if (free == 0) ss_alloc_(id, k, &next);
  char field[lineWidth];
  FixedText::fill(field, lineWidth, text, std::strlen(text));
  ss_putatext_(id, k, &next, field, lineWidth);
}

// The text (or the entry's lines) of one kind for the last look-up.
void lookupText(int32_t kind, int32_t* id, int32_t* k) {
  // Before any successful er_open_ there is no structure, so one explanatory line is appended.
  if (theLookup == 0) {
    appendLine(id, k, "Unable to get ER structure");
    return;
  }
  // Taken by reference so that setting status to 8 below is stored in the structure.
  int64_t& status = Ss64::word(theLookup + statusElement);
  char const* reason = nullptr;
  switch (status) {
    case 0:
    case 8: {
      int64_t entry = Ss64::word(theLookup + entryElement);
      // A successful look-up without an entry appends nothing.
      if (entry == 0) return;
      // Log texts are copied whatever the entry's type; the other kinds need a help entry, else
      // the status becomes 8 and a wrong-type line is added.
      if (kind == Log || Ss64::word(entry + typeElement) == ErFacility::helpEntryType) {
        er_getdata_(&kind, id, k);
        return;
      }
      status = 8;
      reason = kind == Description ? "Wrong data type in structure for description"
               : kind == Action    ? "Wrong data type in structure for action"
                                   : "Wrong data type in structure for help";
      appendLine(id, k, reason);
      return;
    }
    case 1:
      reason = "Mnemonic not found in database";
      break;
    case 3:
      reason = "Mnemonic value of 0 - Test condition";
      break;
    case 4:
      reason = "Unable to decode module name";
      break;
    case 5:
      reason = "Unable to access database - SD error";
      break;
    case 6:
      reason = "Unable to access structure - SS error";
      break;
    default:
      reason = "Mnemonic look-up failed";
      break;
  }
  // For a failed look-up, the action always reads "Contact Programming"; the other kinds get the
  // reason. Status 7 falls to the default reason.
  appendLine(id, k, kind == Action ? "Contact Programming" : reason);
}

// The non-blank lines of a text array, each after three blanks.
void printLines(int32_t id, int32_t k) {
  // The array's size is read once; blank lines are skipped and the others are trimmed and indented
  // three blanks.
  for (int32_t i = 1, n = ss_asize_(&id, &k); i <= n; ++i) {
    std::string text = SsText::entry32(id, k, i, "getatext");
    text = FixedText::trimmed(text.data(), static_cast<int32_t>(text.size()));
    if (!text.empty()) line("   " + text);
  }
}

int32_t integerList(int32_t value) {
  // Format 1 makes a list holding one integer.
  int32_t format = 1;
  int32_t list = ir_new_(&format);
  ir_puti_(&list, &value);
  return list;
}

int32_t length(char const* text) { return static_cast<int32_t>(std::strlen(text)); }

}  // namespace

extern "C" {

void er_open_(int32_t* flag, char const* module, int32_t* mnemonic, char* name, int32_t* status, int32_t moduleLength,
              int32_t nameLength) {
  // The name is blanked and the status cleared first, so every path returns a blank name.
  FixedText::fill(name, nameLength, "", 0);
  *status = 0;
  if (!lookupReady()) {
    *status = 6;
    return;
  }
  if (mnemonic == nullptr || *mnemonic == 0) {
    *status = 3;
  } else {
    std::string key = FixedText::whole(module, moduleLength);
    // The module name is upper-cased before the look-up; an empty name is left alone.
    if (!key.empty()) ut_up_(&key[0], static_cast<int32_t>(key.size()));
    int32_t keyLength = static_cast<int32_t>(key.size());
    er_chklocal_(flag, key.data(), mnemonic, name, status, keyLength, nameLength);
    // The main database is tried only when the local one reports 1. Both always report 1 here, so
    // a non-zero mnemonic ends with status 1.
    if (*status == 1) er_chkmain_(flag, key.data(), mnemonic, name, status, keyLength, nameLength);
  }
  // Stored so that the later text calls choose their lines from this look-up's outcome.
  Ss64::word(theLookup + statusElement) = *status;
}

// No local help database is carried: nothing is ever found.
void er_chklocal_(int32_t*, char const*, int32_t*, char*, int32_t* status, int32_t, int32_t) { *status = 1; }

// Nor a main one.
void er_chkmain_(int32_t*, char const*, int32_t*, char*, int32_t* status, int32_t, int32_t) { *status = 1; }

void er_close_() {
  if (theLookup == 0) return;
  // Clears the status and deletes the entry element, so the next text call starts from a
  // successful look-up with whatever the entry element then holds.
  Ss64::word(theLookup + statusElement) = 0;
  int32_t k = entryElement;
  s8_delete_(&theLookup, &k);
}

void er_desc_(int32_t* id, int32_t* k) { lookupText(Description, id, k); }
void er_action_(int32_t* id, int32_t* k) { lookupText(Action, id, k); }
void er_log_(int32_t* id, int32_t* k) { lookupText(Log, id, k); }
void er_gethlp_(int32_t* id, int32_t* k) { lookupText(Help, id, k); }

void er_getdata_(int32_t* kind, int32_t* id, int32_t* k) {
  int64_t entry = theLookup == 0 ? 0 : Ss64::word(theLookup + entryElement);
  if (entry == 0) return;
  int32_t texts = entryTexts(*kind);
  int32_t n = s8_asize_(&entry, &texts);
  if (n <= 0) return;
  int32_t next, free, full;
  er_findnxt_(id, k, &next, &free, &full);
  int32_t last = next + n - 1;
  if (ss_asize_(id, k) < last) ss_alloc_(id, k, &last);
  for (int32_t i = 1; i <= n; ++i) {
    std::string text = SsText::entry64(entry, texts, i, "getatext");
    int32_t at = next + i - 1;
    ss_putatext_(id, k, &at, text.data(), static_cast<int32_t>(text.size()));
  }
}

void er_findnxt_(int32_t* id, int32_t* k, int32_t* next, int32_t* free, int32_t* full) {
  int32_t size = ss_asize_(id, k);
  int32_t last = 0;
  for (int32_t i = size; i >= 1 && last == 0; --i) {
    std::string text = SsText::entry32(*id, *k, i, "findnxt");
    if (FixedText::trimmedLength(text.data(), static_cast<int32_t>(text.size())) > 0) last = i;
  }
  *full = size > 0 && last == size ? -1 : 0;
  *next = last + 1;
  *free = size - last;
}

void er_batch_(int32_t* id, int32_t* descriptionK, int32_t* actionK) {
  // The headings always print, even when a section has no non-blank lines; the flush comes only at
  // the end.
  line(" *Description of problem : ");
  printLines(*id, *descriptionK);
  line(" *Suggested solution : ");
  printLines(*id, *actionK);
  std::fflush(stdout);
}

int32_t er_getfatal_() {
  ErFacility::FirstFatal const& first = ErFacility::firstFatal();
  if (!first.kept) return 0;
  // Format 12 holds texts: module, mnemonic in decimal (4 becomes "4"), then the kept text, each
  // at its kept length.
  int32_t format = 12;
  int32_t list = ir_new_(&format);
  std::string number = std::to_string(first.mnemonic);
  ir_putt_(&list, first.module.data(), static_cast<int32_t>(first.module.size()));
  ir_putt_(&list, number.data(), static_cast<int32_t>(number.size()));
  ir_putt_(&list, first.text.data(), static_cast<int32_t>(first.text.size()));
  return list;
}

int32_t er_getinfo_(int32_t* about) {
  switch (*about) {
    case 1:
      return integerList(ErFacility::errorCount());
    case 2:
      return integerList(ErFacility::warningCount());
    case 5:
      return integerList(ErFacility::helpCount());
    case 6:
      return er_getfatal_();
    default:
      return 0;
  }
}

void er_init_() {
  // Stores a fixed text in a volatile static and does nothing else.
  [[maybe_unused]] static char const* volatile version;
  version = "ER Error checking facilities Version (3.11.01)";
}

// Does nothing.
void er_erblock_() {}

void ER_open(int32_t flag, char const* module, int32_t mnemonic, char* name, int32_t status) {
  // The name's current strlen is the field that gets blanked, so it must be terminated. The status
  // goes by the address of a local copy, so the caller never sees it.
  er_open_(&flag, module, &mnemonic, name, &status, length(module), length(name));
}
void ER_desc(int32_t id, int32_t k) { er_desc_(&id, &k); }
void ER_action(int32_t id, int32_t k) { er_action_(&id, &k); }
void ER_log(int32_t id, int32_t k) { er_log_(&id, &k); }
int32_t ER_getinfo(int32_t about) { return er_getinfo_(&about); }
// The text is ignored.
void ER_close(char const*) { er_close_(); }
}

namespace ErFacility {

int64_t lookupStructure() { return theLookup; }

}  // namespace ErFacility

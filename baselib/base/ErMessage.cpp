// The error facility's own printers: the message block of a report that no
// hook took over, and the interactive help.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtText.h"
#include "utility/UtlExcept.h"

namespace {

constexpr int32_t repeatCap = 100;
constexpr size_t lineWidth = 100;
constexpr size_t moduleKept = 120;
constexpr size_t helpPrefixWidth = 32;
constexpr int32_t nameWidth = 32;

// Printer state: the module of the last printed report and how many
// reports from it followed; the recursion flags of the two printers.
std::string theLastModule = "NULL";
int32_t theRepeatCount = 0;
bool thePrinting = false;
bool theHelping = false;
int32_t theHelpCount = 0;

void line(std::string const& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::string rightTrimmed(std::string const& text) {
  return FixedText::trimmed(text.data(), static_cast<int32_t>(text.size()));
}

// The module's name up to its first underscore, upper-cased, at most 32
// characters: the key of the help databases.
std::string helpPrefix(std::string const& module) {
  std::string prefix = module.substr(0, module.find('_')).substr(0, helpPrefixWidth);
  if (!prefix.empty()) ut_up_(&prefix[0], static_cast<int32_t>(prefix.size()));
  return prefix;
}

// Argument 0 of the process; blank when it cannot be read (the failure has
// been reported already), since the printer never fails its caller.
std::string programName() {
  char field[128];
  int32_t zero = 0;
  try {
    ut_getarg_(&zero, field, sizeof field);
  } catch (UtlExcept const&) {
    return std::string();
  }
  return FixedText::trimmed(field, sizeof field);
}

std::string hostName() {
  char buffer[257] = {};
  if (UT_hostname(buffer, 256) != 0) return std::string();
  return rightTrimmed(buffer);
}

// The time of day in the utility library's standard form (hh:mm:ss).
std::string timeOfDay() {
  char date[16], time[8];
  ut_date_(date, time, "STANDARD", "STANDARD", sizeof date, sizeof time, 8, 8);
  return std::string(time, sizeof time);
}

std::string lowerCase(std::string text) {
  if (!text.empty()) ut_lower_(&text[0], static_cast<int32_t>(text.size()));
  return text;
}

// Looks the module's prefix up as the printers do.
int32_t lookUp(std::string const& module, int32_t* mnemonic, char* name) {
  std::string prefix = helpPrefix(module);
  int32_t flag = 1, status = 0;
  er_open_(&flag, prefix.data(), mnemonic, name, &status, static_cast<int32_t>(prefix.size()), nameWidth);
  return status;
}

// Sets a recursion flag for a scope; it is cleared however the scope is left,
// so that a failure inside a printer cannot silence it for good.
class Busy {
 public:
  explicit Busy(bool& flag) : myFlag(flag) { myFlag = true; }
  ~Busy() { myFlag = false; }
  Busy(Busy const&) = delete;
  Busy& operator=(Busy const&) = delete;

 private:
  bool& myFlag;
};

// A scratch structure of the 32-bit workspace with two text arrays (elements 4 and 5).
int32_t scratchTexts() {
  int32_t root = ss_init_(), length = 6;
  int32_t codes[] = {0x1118CC00, 0};
  return ss_define_(&root, &length, codes);
}

}  // namespace

extern "C" {

void er_message_(char const* level, char const* module, int32_t* mnemonic, char const* text, int32_t levelLength,
                 int32_t moduleLength, int32_t textLength) {
  std::string moduleName = FixedText::trimmed(module, moduleLength);
  std::string kept = moduleName.substr(0, moduleKept);
  if (kept != theLastModule) {
    theLastModule = kept;
    theRepeatCount = 0;
  } else if (++theRepeatCount >= repeatCap) {
    if (theRepeatCount == repeatCap) line(" Truncating error messages from " + moduleName);
    std::fflush(stdout);
    return;
  }
  if (thePrinting) {
    line(" ** ER_message ** Recursive Call made to ER_message");
    return;
  }
  if (moduleName.empty()) {
    line(" ** ER_message ** Problem with module name");
    return;
  }
  Busy printing(thePrinting);

  std::string levelName = FixedText::trimmed(level, levelLength);
  if (levelName != "WARNING")
    line("(Next " + lowerCase(levelName) + " from " + programName() + " pid=" + std::to_string(getpid()) +
         " running on " + hostName() + " at " + timeOfDay() + ".)");

  std::string body = FixedText::trimmed(text, textLength);
  char levelField[16];
  std::snprintf(levelField, sizeof levelField, "%7s", levelName.c_str());
  line(" " + std::string(levelField) + ":" + moduleName + ":" + rightTrimmed(body.substr(0, lineWidth)));
  for (size_t at = lineWidth; at < body.size(); at += lineWidth) line(" " + rightTrimmed(body.substr(at, lineWidth)));

  int32_t status = 0;
  if (theRepeatCount == 0 && mnemonic != nullptr && *mnemonic != 0) {
    char name[nameWidth];
    status = lookUp(moduleName, mnemonic, name);
    if (status == 0) {
      int32_t id = scratchTexts(), description = 4, action = 5;
      er_desc_(&id, &description);
      er_action_(&id, &action);
      er_batch_(&id, &description, &action);
      ss_remove_(&id);
    } else if (status == 4) {
      line(" ** ER_message ** Problem with module name");
    } else if (status == 6) {
      line(" ** ER_message ** Error with the SS system");
    }
    line("  ");
  }

  if (int64_t er = ErFacility::lookupStructure()) Ss64::word(er + 4) = status;
  std::fflush(stdout);
  er_close_();
}

void er_dohelp_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  ++theHelpCount;
  std::string moduleName = FixedText::trimmed(module, moduleLength);
  int32_t number = mnemonic ? *mnemonic : 0;
  char name[nameWidth];
  FixedText::fill(name, nameWidth, "", 0);
  int32_t status;
  if (theHelping) {
    status = 7;
  } else if (moduleName.empty()) {
    status = 4;
  } else {
    Busy helping(theHelping);
    status = lookUp(moduleName, &number, name);
    if (status == 0) {
      line(" " + FixedText::trimmed(text, textLength));
      int32_t id = scratchTexts(), help = 4;
      er_gethlp_(&id, &help);
      for (int32_t i = 1, n = ss_asize_(&id, &help); i <= n; ++i) {
        char lineField[256];
        ss_getatext_(lineField, sizeof lineField, &id, &help, &i);
        std::string helpLine = FixedText::trimmed(lineField, sizeof lineField);
        if (!helpLine.empty()) line("   " + helpLine);
      }
      ss_remove_(&id);
    }
  }
  if (status == 4)
    line(" ** ER_help ** Problem with module name");
  else if (status == 7)
    line(" ** ER_help ** Recursive Call made to ER_help");
  else if (status == 5 || status == 6)
    line(" ** ER_help ** Error with the SD system");
  line(" Help in module: " + moduleName);
  std::string mnemonicName = FixedText::trimmed(name, nameWidth);
  if (!mnemonicName.empty()) line("  Mnemonic name : " + mnemonicName);
  line(" Mnemonic value : " + std::to_string(number));
  line("  Message reads : " + FixedText::trimmed(text, textLength));
  std::fflush(stdout);
}
}

namespace ErFacility {

int32_t helpCount() { return theHelpCount; }

}  // namespace ErFacility

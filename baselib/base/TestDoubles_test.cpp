// Test doubles of the routines of facilities built later (see TestDoubles.h).
#include "baselib/base/TestDoubles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/FixedText.h"
#include "baselib/base/placeholders.h"

namespace TestDoubles {

std::vector<PrintedReport>& printedReports() {
  static std::vector<PrintedReport> reports;
  return reports;
}

int& tracebackCount() {
  static int count = 0;
  return count;
}

std::vector<int32_t>& ieeeToNativeWords() {
  static std::vector<int32_t> words;
  return words;
}

std::vector<int32_t>& nativeToIeeeWords() {
  static std::vector<int32_t> words;
  return words;
}

}  // namespace TestDoubles

extern "C" {

// Records the report and prints its main line to standard output.
void er_message_(char const* level, char const* module, int32_t* mnemonic, char const* text, int32_t levelLength,
                 int32_t moduleLength, int32_t textLength) {
  TestDoubles::PrintedReport report{FixedText::trimmed(level, levelLength), FixedText::trimmed(module, moduleLength),
                                    mnemonic ? *mnemonic : 0, FixedText::trimmed(text, textLength)};
  TestDoubles::printedReports().push_back(report);
  std::printf(" %7s:%s:%s\n", report.level.c_str(), report.module.c_str(), report.text.c_str());
  std::fflush(stdout);
}

void traceback_() { ++TestDoubles::tracebackCount(); }

int32_t UT_hostname(char* buffer, int32_t n) {
  if (n <= 0) return -1;
  std::snprintf(buffer, static_cast<size_t>(n), "%s", "testhost");
  return 0;
}

int32_t UT_getenv(char const* name, char* buffer, int32_t n) {
  char const* value = std::getenv(name);
  if (n > 0) buffer[0] = '\0';
  if (value == nullptr) return 0;
  if (n > 0) std::snprintf(buffer, static_cast<size_t>(n) + 1, "%s", value);
  return -1;
}

void ircvtr_(int32_t* word) {
  TestDoubles::ieeeToNativeWords().push_back(*word);
  *word = ~*word;
}

void rcvtir_(int32_t* word) {
  TestDoubles::nativeToIeeeWords().push_back(*word);
  *word = ~*word;
}
}

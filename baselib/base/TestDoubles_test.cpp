// Test doubles of the routines of facilities built later (see TestDoubles.h).
#include "baselib/base/TestDoubles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/placeholders.h"

namespace TestDoubles {

std::string& programName() {
  static std::string name = "testprog";
  return name;
}

bool& reportWhileNaming() {
  static bool report = false;
  return report;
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

std::vector<OperatorQuestion>& operatorQuestions() {
  static std::vector<OperatorQuestion> questions;
  return questions;
}

std::vector<int32_t>& operatorReplies() {
  static std::vector<int32_t> replies;
  return replies;
}

std::string& scratchDirectory() {
  static std::string directory;
  return directory;
}

std::vector<std::string>& openedFiles() {
  static std::vector<std::string> files;
  return files;
}

std::string nextScratchName() {
  std::string directory = scratchDirectory().empty() ? testing::TempDir() : scratchDirectory();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + "scratch_" + std::to_string(getpid()) + "_" + std::to_string(openedFiles().size() + 1);
}

}  // namespace TestDoubles

extern "C" {

void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
                  char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2,
                  int32_t questionLength, int32_t codesLength, int32_t descriptionsLength) {
  TestDoubles::OperatorQuestion asked{*kind, std::string(question, questionLength), {}, *count1, *count2,
                                      std::string(codes, codesLength), std::string(descriptions, descriptionsLength)};
  int32_t element = 4;
  int32_t lines = ss_asize_(structure, &element);
  for (int32_t i = 1; i <= lines; ++i) {
    char line[200];
    ss_getatext_(line, sizeof line, structure, &element, &i);
    asked.lines.push_back(FixedText::trimmed(line, sizeof line));
  }
  TestDoubles::operatorQuestions().push_back(asked);
  auto& replies = TestDoubles::operatorReplies();
  *reply = 16;
  if (!replies.empty()) {
    *reply = replies.front();
    replies.erase(replies.begin());
  }
  *reply2 = 0;
}

void fs_open_(int32_t*, char* name, int32_t*, int32_t*, int32_t* ident, int32_t* status, int32_t nameLength) {
  std::string wanted = FixedText::trimmed(name, nameLength);
  if (wanted == "????") {
    wanted = TestDoubles::nextScratchName();
    FixedText::fill(name, nameLength, wanted);
  }
  std::ofstream(wanted, std::ios::app).flush();
  TestDoubles::openedFiles().push_back(wanted);
  *ident = static_cast<int32_t>(TestDoubles::openedFiles().size());
  *status = 1;
}

void ut_getarg_(int32_t* i, char* field, int32_t fieldLength) {
  if (TestDoubles::reportWhileNaming()) ER_error("UT_getarg", 0, "reported while naming the program");
  FixedText::fill(field, fieldLength, *i == 0 ? TestDoubles::programName() : std::string("arg") + std::to_string(*i));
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

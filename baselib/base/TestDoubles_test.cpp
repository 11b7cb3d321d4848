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
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/placeholders.h"

namespace TestDoubles {

// A function-local static, so the vector exists on first use whichever double or test touches it
// first; nothing here ever clears it.
std::vector<PrintedReport>& printedReports() {
  static std::vector<PrintedReport> reports;
  return reports;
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

// The count is one past the files recorded so far, so the name predicts the one fs_open_ records
// next: with pid 4242 and two files opened it ends in "scratch_4242_3".
std::string nextScratchName() {
  std::string directory = scratchDirectory().empty() ? testing::TempDir() : scratchDirectory();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + "scratch_" + std::to_string(getpid()) + "_" + std::to_string(openedFiles().size() + 1);
}

}  // namespace TestDoubles

namespace {

// A copy of entry n of the text array of element k, owned by the target.
template <typename Word>
void copyTextEntry(Word source, Word target, int32_t k, int32_t n) {
  using Ws = SsWorkspace<Word>;
  // Both ids are checked before any word of either structure is read.
  if (!Ws::valid(source) || !Ws::valid(target))
    ErFacility::failCall(Ws::name("txtacpy").c_str(), 0, "Illegal requesting struct");
  Word sourceArray = Ws::word(source + k);
  // Entries are numbered from 1, so entry n is word n - 1 of the array; an unallocated source
  // array (0) counts as an empty entry. A text block holds its length in its first word and its
  // characters from the next.
  Word text = sourceArray == 0 ? 0 : Ws::word(sourceArray + n - 1);
  Word targetArray = Ws::word(target + k);
  // An empty source entry clears the target entry instead of creating an empty text.
  if (text == 0) {
    Ws::word(targetArray + n - 1) = 0;
    return;
  }
  Ws::word(targetArray + n - 1) = Ws::newText(target, reinterpret_cast<char const*>(&Ws::word(text + 1)), Ws::word(text));
}

}  // namespace

extern "C" {

// The trailing lengths are the hidden lengths of the three character arguments. The question and
// its explanation lines are recorded before the reply is chosen.
void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
                  char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2,
                  int32_t questionLength, int32_t codesLength, int32_t descriptionsLength) {
  TestDoubles::OperatorQuestion asked{*kind, std::string(question, questionLength), {}, *count1, *count2,
                                      std::string(codes, codesLength), std::string(descriptions, descriptionsLength)};
  // Element 4 is the first user element of a structure.
  int32_t element = 4;
  int32_t lines = ss_asize_(structure, &element);
  for (int32_t i = 1; i <= lines; ++i) {
    char line[200];
    ss_getatext_(line, sizeof line, structure, &element, &i);
    // Each line is read blank padded into a 200-character field and recorded trimmed.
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
  // Opening for append creates a missing file without truncating an existing one.
  std::ofstream(wanted, std::ios::app).flush();
  TestDoubles::openedFiles().push_back(wanted);
  *ident = static_cast<int32_t>(TestDoubles::openedFiles().size());
  *status = 1;
}

void ss_txtacpy_(int32_t* source, int32_t* target, int32_t* k, int32_t* n) {
  copyTextEntry<int32_t>(*source, *target, *k, *n);
}

void s8_txtacpy_(int64_t* source, int64_t* target, int32_t* k, int32_t* n) {
  copyTextEntry<int64_t>(*source, *target, *k, *n);
}


// Records the report and prints its main line to standard output.
void er_message_(char const* level, char const* module, int32_t* mnemonic, char const* text, int32_t levelLength,
                 int32_t moduleLength, int32_t textLength) {
  // A null mnemonic pointer is recorded as 0.
  TestDoubles::PrintedReport report{FixedText::trimmed(level, levelLength), FixedText::trimmed(module, moduleLength),
                                    mnemonic ? *mnemonic : 0, FixedText::trimmed(text, textLength)};
  TestDoubles::printedReports().push_back(report);
  std::printf(" %7s:%s:%s\n", report.level.c_str(), report.module.c_str(), report.text.c_str());
  std::fflush(stdout);
}

// Always answers "testhost", cut to fit n bytes with its terminator; -1 only when there is no room
// at all.
int32_t UT_hostname(char* buffer, int32_t n) {
  if (n <= 0) return -1;
  std::snprintf(buffer, static_cast<size_t>(n), "%s", "testhost");
  return 0;
}

// Returns -1 when the variable exists and 0 when it does not; the buffer is emptied first in both
// cases. The copy may write n characters plus a terminator, so the buffer needs n + 1 bytes.
int32_t UT_getenv(char const* name, char* buffer, int32_t n) {
  char const* value = std::getenv(name);
  if (n > 0) buffer[0] = '\0';
  if (value == nullptr) return 0;
  if (n > 0) std::snprintf(buffer, static_cast<size_t>(n) + 1, "%s", value);
  return -1;
}
}

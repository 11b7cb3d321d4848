// Test doubles of the routines beyond the base library (see TestDoubles.h).
#include "baselib/base/testing/TestDoubles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"

namespace TestDoubles {

// A function-local static, built on first use, so that the doubles, the listener and the tests
// share one list whatever order the program's static objects are built in; the other accessors
// below follow the same pattern.
std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

int32_t& siteOpenStatus() {
  static int32_t status = 0;
  return status;
}

std::map<std::string, std::string>& siteParameters() {
  static std::map<std::string, std::string> parameters;
  return parameters;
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

// Clears every list and text above and sets the site-open status back to 0, so nothing one case
// set or saw reaches the next.
void reset() {
  calls().clear();
  siteOpenStatus() = 0;
  siteParameters().clear();
  operatorQuestions().clear();
  operatorReplies().clear();
  scratchDirectory().clear();
  openedFiles().clear();
}

// Falls back to gtest's temporary directory and adds a missing slash. The number is one past the
// files opened so far: process 4321 with two files opened gets "<dir>/scratch_4321_3". A failed
// open records nothing, so the same name comes back next time.
std::string nextScratchName() {
  std::string directory = scratchDirectory().empty() ? testing::TempDir() : scratchDirectory();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + "scratch_" + std::to_string(getpid()) + "_" + std::to_string(openedFiles().size() + 1);
}

}  // namespace TestDoubles

namespace {

// Records the question, its two counts and its code and description texts, then answers the next
// queued reply, or 16 when the queue is empty; the second reply is always 0.
void interact(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
              char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2, int32_t questionLength,
              int32_t codesLength, int32_t descriptionsLength) {
  TestDoubles::OperatorQuestion asked{*kind, std::string(question, questionLength), {}, *count1, *count2,
                                      std::string(codes, codesLength), std::string(descriptions, descriptionsLength)};
  // Element 4 of the question's structure holds the explanation lines; each entry is read into a
  // 200-character buffer and trimmed.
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
  // Replies are taken from the front, so the first reply a test queues answers the first question
  // asked.
  if (!replies.empty()) {
    *reply = replies.front();
    replies.erase(replies.begin());
  }
  *reply2 = 0;
}

void fileOpen(int32_t*, char* name, int32_t*, int32_t*, int32_t* ident, int32_t* status, int32_t nameLength) {
  std::string wanted = FixedText::trimmed(name, nameLength);
  if (wanted == "????") {
    wanted = TestDoubles::nextScratchName();
    FixedText::fill(name, nameLength, wanted);
  }
  // Append mode creates a missing file without truncating one that already exists.
  std::ofstream file(wanted, std::ios::app);
  // A file that cannot be made gives ident 0 and status 0x20 and is not recorded.
  if (!file) {
    *ident = 0;
    *status = 0x20;  // the file could not be made
    return;
  }
  TestDoubles::openedFiles().push_back(wanted);
  *ident = static_cast<int32_t>(TestDoubles::openedFiles().size());
  *status = 1;
}

// The name is recorded untrimmed, padding included, and the answer is whatever a test put in
// siteOpenStatus.
void siteOpen(char const* name, int32_t* status, int32_t nameLength) {
  TestDoubles::calls().push_back("sg_open_ <" + std::string(name, static_cast<size_t>(nameLength)) + ">");
  *status = TestDoubles::siteOpenStatus();
}

// The key is trimmed and upper-cased, so "home " finds the parameter stored as "HOME". A hit gives
// a new format-4 list holding the value; a miss gives 0.
int32_t siteInfo(char const* name, int32_t nameLength) {
  std::string key = FixedText::trimmed(name, nameLength);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto found = TestDoubles::siteParameters().find(key);
  if (found == TestDoubles::siteParameters().end()) return 0;
  int32_t format = 4;
  int32_t list = ir_new_(&format);
  ir_putt_(&list, found->second.data(), static_cast<int32_t>(found->second.size()));
  return list;
}

void accountingStart() { TestDoubles::calls().push_back("ut_initaccnt_"); }

void accountingEnd(int32_t* status) {
  TestDoubles::calls().push_back("ut_endaccnt_ " + std::to_string(*status));
  std::fprintf(stderr, "ut_endaccnt_ %d\n", *status);
}

void operatorDebug() { TestDoubles::calls().push_back("oc_debug_"); }

// Aggregate initialisation: the functions fill BaseSeams members in their declaration order, so
// this order must follow that of BaseSeams.
constexpr BaseSeams theDoubles = {fileOpen, siteOpen, siteInfo, interact, operatorDebug, accountingStart,
                                  accountingEnd};

// Every case of the program starts with the doubles in the base library's
// seams, as a fresh process has them, and ends with the seams as they were
// and no error-facility hook of its own left installed.
class FreshDoubles : public testing::EmptyTestEventListener {
 public:
  // The seams in place are saved before the doubles go in, so OnTestEnd can restore exactly what
  // the case found.
  void OnTestStart(testing::TestInfo const&) override {
    TestDoubles::reset();
    mySeams = BaseSeams::current();
    BaseSeams::current() = theDoubles;
  }
  void OnTestEnd(testing::TestInfo const&) override {
    BaseSeams::current() = mySeams;
    er_unseterror_();
    er_unsetwarn_();
    er_unsetfatal_();
    er_unsetup_();
    er_unsethelp_();
  }

 private:
  // Holds the real seams until the first case saves over them.
  BaseSeams mySeams = BaseSeams::real();
};

// Runs during static initialisation, before main starts the tests, so the listener is in place for
// the first case; gtest owns the listener once it is appended.
bool const theDoublesAreFresh = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshDoubles);
  return true;
}();

}  // namespace

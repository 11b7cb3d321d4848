#ifndef BASELIB_BASE_TESTDOUBLES_H
#define BASELIB_BASE_TESTDOUBLES_H

#include <cstdint>
#include <string>
#include <vector>

// Test doubles for the routines of facilities that are built later (the
// library itself carries the weak stand-ins of placeholders.cpp). The test
// program of this directory defines them in TestDoubles_test.cpp; tests read
// what the doubles saw and set what they answer here.
namespace TestDoubles {

struct PrintedReport {
  std::string level;
  std::string module;
  int32_t mnemonic;
  std::string text;
};
// Reports that reached the message printer, in order.
std::vector<PrintedReport>& printedReports();

// Questions put to the operator, with the explanation lines of their
// structure; the replies come from operatorReplies in order (16, continue,
// when none is left).
struct OperatorQuestion {
  int32_t kind;
  std::string question;  // as passed, blank padded
  std::vector<std::string> lines;
  int32_t count1, count2;
  std::string codes;
  std::string descriptions;
};
std::vector<OperatorQuestion>& operatorQuestions();
std::vector<int32_t>& operatorReplies();

// The file opener creates the files it is asked to choose (name "????")
// under this directory (the test's temporary directory when empty) and
// records every name it gave back.
std::string& scratchDirectory();
std::vector<std::string>& openedFiles();
// The name the next scratch file will get.
std::string nextScratchName();

}  // namespace TestDoubles

#endif

#ifndef BASELIB_BASE_TESTING_TESTDOUBLES_H
#define BASELIB_BASE_TESTING_TESTDOUBLES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Test doubles for the routines beyond the base library that it calls (site
// parameters, the file system, operator communications, usage accounting),
// so that the base library is tested on its own. The test program of this
// directory puts them in the base library's seams (baselib/base/BaseSeams.h)
// for every case (testing/TestDoubles.cpp); tests read what the doubles saw
// and set what they answer here.
namespace TestDoubles {

// Calls of the start-up's neighbours, in order: "sg_open_ <name>",
// "oc_debug_", "ut_initaccnt_", "ut_endaccnt_ <status>" (which is also
// written on standard error, so that a process ending can show it).
std::vector<std::string>& calls();
// The status the site-parameter start-up answers (0 unless set).
int32_t& siteOpenStatus();
// The site parameters by upper-case name; a look-up answers a one-text item
// list of the value, or 0 for a name that is not there.
std::map<std::string, std::string>& siteParameters();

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
// Back to the state of a fresh process; done before every case of the
// program (whose error-facility hooks are removed when it ends).
void reset();
// The name the next scratch file will get.
std::string nextScratchName();

}  // namespace TestDoubles

#endif

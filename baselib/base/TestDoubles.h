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

// Number of tracebacks asked for.
int& tracebackCount();

// Words handed to the IEEE conversion routines; each double returns the word inverted.
std::vector<int32_t>& ieeeToNativeWords();
std::vector<int32_t>& nativeToIeeeWords();

}  // namespace TestDoubles

#endif

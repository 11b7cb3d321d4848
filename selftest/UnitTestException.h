#ifndef SELFTEST_UNITTESTEXCEPTION_H
#define SELFTEST_UNITTESTEXCEPTION_H

#include <exception>

#include "utility/hString.h"

// The exception that a failing assertion of the embedded test framework
// throws, and the record of every failure and error that a TestResult keeps:
// a message, the line number and the source file of the failure.
class UnitTestException : public std::exception {
 public:
  // A message with line -1 and file "<unknown>" when no place is known.
  explicit UnitTestException(hString const& message, long line = -1, hString const& fileName = "<unknown>");
  UnitTestException(UnitTestException const& other);
  UnitTestException& operator=(UnitTestException const& other);
  ~UnitTestException() override;

  // The message text.
  char const* what() const noexcept override;

  hString const& message() const;
  // The line of the failure; -1 for none.
  long lineNumber() const;
  // The source file of the failure; "<unknown>" for none.
  hString const& fileName() const;

 private:
  hString myMessage;
  long myLine;
  hString myFileName;
};

#endif

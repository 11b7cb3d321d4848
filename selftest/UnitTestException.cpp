/*
 * Stores a message, a line and a file name; what() returns the stored message's text, which stays
 * valid as long as the exception does.
 */
#include "selftest/UnitTestException.h"

UnitTestException::UnitTestException(hString const& message, long line, hString const& fileName)
    : myMessage(message), myLine(line), myFileName(fileName) {}

UnitTestException::UnitTestException(UnitTestException const& other)
    : std::exception(other), myMessage(other.myMessage), myLine(other.myLine), myFileName(other.myFileName) {}

UnitTestException& UnitTestException::operator=(UnitTestException const& other) {
  // Assigning to itself returns early, so no field is read while it is being overwritten.
  if (this == &other) return *this;
  std::exception::operator=(other);
  myMessage = other.myMessage;
  myLine = other.myLine;
  myFileName = other.myFileName;
  return *this;
}

UnitTestException::~UnitTestException() = default;

char const* UnitTestException::what() const noexcept { return myMessage.c_str(); }

hString const& UnitTestException::message() const { return myMessage; }
long UnitTestException::lineNumber() const { return myLine; }
hString const& UnitTestException::fileName() const { return myFileName; }

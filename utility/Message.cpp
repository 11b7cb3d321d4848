#include "utility/Message.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "utility/RaiseError.h"
#include "utility/hString.h"
#include "utility/hUtl.h"

std::atomic<int> Message::myNFatals(0);
std::atomic<int> Message::myNErrors(0);

namespace {

// Size of the text buffer of one report; longer texts are cut to size - 1.
constexpr int textBufferSize = 10240;

// Formats a report into text. When copying or rewriting the format raises,
// writes the hint for caller (e.g. "Message::fatal()") to standard error and
// throws the int -1.
void formatReport(char const* caller, char const* format, va_list args, char* text) {
  hString rewritten;
  try {
    rewritten = format;
    hUtl::reformatInt64(rewritten);
  } catch (...) {
    std::fprintf(stderr,
                 "\n%s Exception while printing format '%s'.\n Check for using %%d when printing hInstances, "
                 "use %%lld instead.\n",
                 caller, format ? format : "");
    std::fflush(stderr);
    throw -1;
  }
  int n = std::vsnprintf(text, textBufferSize, rewritten.c_str(), args);
  if (n < 0) text[0] = '\0';
}

}  // namespace

void Message::myFatal(char const* origin, int msgID, char const* format, ...) {
  ++myNFatals;
  char text[textBufferSize];
  va_list args;
  va_start(args, format);
  try {
    formatReport("Message::fatal()", format, args, text);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  RaiseError::getInstance().fatal(origin, msgID, text);
  std::abort();  // not reached: the raiser raises or aborts
}

void Message::myError(char const* origin, int msgID, char const* format, ...) {
  ++myNErrors;
  char text[textBufferSize];
  va_list args;
  va_start(args, format);
  try {
    formatReport("Message::error()", format, args, text);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  RaiseError::getInstance().error(origin, msgID, text);
}

void Message::myInfo(char const* origin, int msgID, char const* format, ...) {
  char text[textBufferSize];
  va_list args;
  va_start(args, format);
  try {
    formatReport("Message::info()", format, args, text);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  RaiseError::getInstance().info(origin, msgID, text);
}

int Message::getNFatals() { return myNFatals; }

int Message::getNErrors() { return myNErrors; }

void Message::clearNFatals() { myNFatals = 0; }

void Message::clearNErrors() { myNErrors = 0; }

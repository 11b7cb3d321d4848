/*
 * Defines the client's C-linkage error globals and its two printers: write formats a line into
 * qvdErrorString, records its code in qvdErrorNo and echoes it through QvdPrintf when set; print
 * writes to standard output.
 */
#include "qvd/QvdLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qvd/Qvd.h"

extern "C" {
char qvdErrorString[512];
int qvdErrorNo = 0;
int (*QvdPrintf)(char const* format, ...) = nullptr;
}

int QvdLog::write(int code, char const* format, ...) {
  // vsnprintf always ends the text with a zero byte, cutting it at 511 characters.
  std::memset(qvdErrorString, 0, 128);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(qvdErrorString, sizeof qvdErrorString, format, arguments);
  va_end(arguments);
  qvdErrorNo = code;
  if (QvdPrintf != nullptr) QvdPrintf("QVD %s\n", qvdErrorString);
  return code;
}

int QvdLog::print(char const* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int const n = std::vprintf(format, arguments);
  va_end(arguments);
  // Flushed so the text appears at once even when standard output is buffered.
  std::fflush(stdout);
  return n;
}

#include "baselib/base/terminalPrompts.h"

#include "baselib/base/ErFacility.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One of the two process-wide text areas of the prompts.
struct TextArea {
  char* text;
  int size;    // bytes available
  int length;  // bytes in use, not counting the terminator
};

TextArea promptArea = {nullptr, 0, 0};
TextArea defaultArea = {nullptr, 0, 0};
bool prepared = false;

int const initialSize = 256;
int const minimumGrowth = 128;

// Never returns a null area: running out of memory here ends the process
// the way the base library's own allocator does.
[[noreturn]] void outOfMemory() {
  std::fputs(" Prompts on the terminal: out of memory\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}

void makeArea(TextArea& area) {
  area.text = static_cast<char*>(std::malloc(initialSize));
  if (area.text == nullptr) outOfMemory();
  area.size = initialSize;
  area.length = 0;
  area.text[0] = '\0';
}

// Makes room for needed bytes of text and its terminator: to at least that
// size and by at least minimumGrowth bytes.
void reserve(TextArea& area, int needed) {
  if (needed + 1 <= area.size) return;
  int size = needed + 1;
  if (size < area.size + minimumGrowth) size = area.size + minimumGrowth;
  char* grown = static_cast<char*>(std::realloc(area.text, static_cast<std::size_t>(size)));
  if (grown == nullptr) outOfMemory();
  area.text = grown;
  area.size = size;
}

// Formats into an area, growing it when the text does not fit.
void formatInto(TextArea& area, char const* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(area.text, static_cast<std::size_t>(area.size), format, args);
  va_end(args);
  if (n < 0) n = 0;
  if (n >= area.size) {
    reserve(area, n);
    std::vsnprintf(area.text, static_cast<std::size_t>(area.size), format, again);
  }
  va_end(again);
  area.length = n;
}

void setDefault(char const* text, int n) {
  reserve(defaultArea, n);
  if (n > 0) std::memcpy(defaultArea.text, text, static_cast<std::size_t>(n));
  defaultArea.text[n] = '\0';
  defaultArea.length = n;
}

// A failed answer after which the caller goes on.
void reportError(char const* module, char const* text) { ErFacility::error(module, 0, "%s", text); }

// A failed answer that ends the process with failure.
[[noreturn]] void reportFatal(char const* module, int32_t mnemonic, char const* text) {
  ErFacility::fatal(module, mnemonic, "%s", text);
}

// True when text is an integer that fits an int, alone or followed by a
// blank and anything; the number may be preceded by white space and a sign.
bool readInteger(char const* text, int& value) {
  char const* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  char const* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  long long number = std::strtoll(p, &end, 10);
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  if (*end != '\0' && *end != ' ') return false;
  value = static_cast<int>(number);
  return true;
}

// One answer, as UT_readline gives it; ended tells the end of the input
// from an empty answer to an empty default (both give null).
char* readAnswer(char const* prompt, bool& ended) {
  ended = false;
  for (;;) {
    char* line = baselib::readline(prompt);
    if (line == nullptr) {
      // Interrupted before anything was typed: ask again. Otherwise the
      // input has ended, which is no answer (the caller must not wait for
      // another one).
      if (errno == EINTR) continue;
      ended = true;
      return nullptr;
    }
    char* answer = line;
    if (std::strcmp(line, "\\") == 0) {
      line[0] = '\0';  // an explicitly empty answer
      return answer;
    }
    if (line[0] == '\0') {
      std::free(line);
      if (!prepared || defaultArea.length == 0) return nullptr;
      answer = static_cast<char*>(std::malloc(static_cast<std::size_t>(defaultArea.length) + 1));
      if (answer == nullptr) outOfMemory();
      std::memcpy(answer, defaultArea.text, static_cast<std::size_t>(defaultArea.length) + 1);
    }
    baselib::add_history(answer);
    return answer;
  }
}

}  // namespace

namespace baselib {

char* readline(char const* prompt) {
  if (prompt != nullptr) std::fputs(prompt, stdout);
  std::fflush(stdout);
  int const keep = 255;
  char* line = static_cast<char*>(std::malloc(keep + 1));
  if (line == nullptr) outOfMemory();
  int n = 0;
  bool any = false;
  for (;;) {
    errno = 0;
    int c = std::getc(stdin);
    if (c == EOF) {
      bool interrupted = std::ferror(stdin) && errno == EINTR;
      std::clearerr(stdin);
      if (interrupted && any) continue;  // keep what was read of the line
      if (interrupted) errno = EINTR;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (n < keep) line[n++] = static_cast<char>(c);
  }
  if (!any) {
    int error = errno;
    std::free(line);
    errno = error;
    return nullptr;
  }
  line[n] = '\0';
  return line;
}

void add_history(char const*) {}

}  // namespace baselib

extern "C" {

void UT_enter() {
  if (prepared) return;
  makeArea(promptArea);
  makeArea(defaultArea);
  prepared = true;
}

void ut_enter_() { UT_enter(); }

char* UT_readline(char const* prompt) {
  bool ended = false;
  return readAnswer(prompt, ended);
}

void ut_enterc_(char const* label, char* answer, int labelLength, int answerLength) {
  UT_enter();
  if (labelLength < 0) labelLength = 0;
  if (answerLength < 0) answerLength = 0;
  int d = answerLength;
  while (d > 0 && answer[d - 1] == ' ') --d;
  setDefault(answer, d);
  formatInto(promptArea, " Enter %*.*s [%*.*s] : ", labelLength, labelLength, label, d, d, answer);
  bool ended = false;
  char* reply = readAnswer(promptArea.text, ended);
  if (reply == nullptr) {
    if (ended) reportError("UT_enterc", "End of input.");
    return;
  }
  std::size_t m = std::strlen(reply);
  for (int i = 0; i < answerLength; ++i) answer[i] = static_cast<std::size_t>(i) < m ? reply[i] : ' ';
  std::free(reply);
}

void UT_enterc(char const* label, char* answer, int n) {
  if (n < 0) n = 0;
  std::size_t m = std::strlen(answer);
  for (std::size_t i = m; i < static_cast<std::size_t>(n); ++i) answer[i] = ' ';
  ut_enterc_(label, answer, static_cast<int>(std::strlen(label)), n);
  int k = n;
  while (k > 0 && answer[k - 1] == ' ') --k;
  answer[k] = '\0';
}

void UT_enteri(char const* label, int* value) {
  UT_enter();
  formatInto(promptArea, " Enter %s [%d] : ", label, *value);
  char number[16];
  int d = std::snprintf(number, sizeof number, "%d", *value);
  setDefault(number, d);
  int bad = 0;
  for (;;) {
    char* reply = UT_readline(promptArea.text);
    if (reply == nullptr) {
      reportError("UT_enteri", "End of input.");
      return;
    }
    if (reply[0] == '\0') {  // only with an empty default
      std::free(reply);
      return;
    }
    int read = 0;
    if (readInteger(reply, read)) {
      std::free(reply);
      *value = read;
      return;
    }
    bool stop = std::strcmp(reply, "stop") == 0;
    std::free(reply);
    if (stop) {
      std::fflush(stdout);
      std::exit(1);
    }
    std::puts("Bad number, integer required, re-enter !");
    std::fflush(stdout);
    if (++bad >= 51) reportFatal("UT_enteri", 6, "Bad integers entered.");
  }
}

void ut_enteri_(char const* label, int* value, int labelLength) {
  if (labelLength < 0) labelLength = 0;
  char* copy = static_cast<char*>(std::malloc(static_cast<std::size_t>(labelLength) + 1));
  if (copy == nullptr) outOfMemory();
  if (labelLength > 0) std::memcpy(copy, label, static_cast<std::size_t>(labelLength));
  copy[labelLength] = '\0';
  UT_enteri(copy, value);
  std::free(copy);
}

}  // extern "C"

// The operator's questions on the process's own terminal.
#include "baselib/comm/oc/OcTerminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/terminalPrompts.h"
#include "utility/AsciiCase.h"

namespace {

// One line of standard input after the prompt (none for an empty prompt);
// false at the end of the input.
bool readLine(std::string const& prompt, std::string& line) {
  // A read interrupted by a signal (errno EINTR) is retried, so only a real end of input makes
  // this return false.
  for (;;) {
    char* read = baselib::readline(prompt.empty() ? nullptr : prompt.c_str());
    if (read == nullptr) {
      if (errno == EINTR) continue;
      return false;
    }
    line = read;
    // The line from baselib::readline is copied into line before it is released, so the caller
    // never holds the freed buffer.
    std::free(read);
    return true;
  }
}

// The text reader: the answer, and whether the input has ended.
std::string enterText(std::string const& label, std::string const& fallback, size_t length, bool& ended) {
  // For example, label "label" and fallback "tape" give " Enter label [tape] : ", while an empty
  // label gives no prompt at all, because readLine then passes nullptr.
  std::string prompt = label.empty() ? std::string() : " Enter " + label + " [" + fallback + "] : ";
  std::string line;
  ended = !readLine(prompt, line);
  // Both an empty line and the end of the input keep the default, cut to length: with fallback
  // "tape" and length 2 the answer is "ta".
  if (ended || line.empty()) return fallback.substr(0, length);
  // Since an empty line keeps the default, a lone backslash is the only way to answer with empty
  // text.
  if (line == "\\") return std::string();
  // readLine has already used up the whole line, so whatever lies past length is dropped and is
  // not left for the next read.
  return line.substr(0, length);
}

// Splits on whitespace; an empty or all-blank text gives no words.
std::vector<std::string> words(std::string const& text) {
  std::istringstream in(text);
  std::vector<std::string> all;
  for (std::string w; in >> w;) all.push_back(w);
  return all;
}

std::string firstWord(std::string const& text) {
  std::vector<std::string> all = words(text);
  return all.empty() ? std::string() : all.front();
}

void flush() { std::fflush(stdout); }

// The one-word answer of oc_oigetresp_.
std::string response(std::string const& question, std::string const& allowed, std::string const& fallback) {
  char const* module = "OC_oigetresp";
  // All four argument checks run before any prompt appears.
  if (allowed.size() > 80) ErFacility::failCall(module, 3, "Response string is to long.");
  if (fallback.empty()) ErFacility::failCall(module, 3, "Default string must not be null or blank");
  if (fallback.size() > 10) ErFacility::failCall(module, 3, "Default string is to long.");
  // This is a substring test and not a word test: "ye" passes for "yes no" but is never among the
  // accepted words, so an empty answer that falls back to it is rejected.
  if (allowed.find(fallback) == std::string::npos)
    ErFacility::failCall(module, 3, "Default string not contained in querry string.");
  std::vector<std::string> accepted = words(allowed);
  for (;;) {
    // The prompt is printed here, and enterText gets an empty label so that it does not print a
    // second one.
    std::printf(" %s [%s] : ", question.c_str(), firstWord(fallback).c_str());
    flush();
    bool ended = false;
    // The line is cut to 10 characters, lowered, and then reduced to its first word: "YES please"
    // becomes "yes", and an empty line becomes the default "no".
    std::string word = firstWord(AsciiCase::lowered(enterText("", fallback, 10, ended)));
    for (std::string const& a : accepted)
      if (word == a) return word;
    // At the end of the input no other answer can come.
    if (ended) ErFacility::failCall(module, 3, "No answer among \"%s\" before the end of the input.", allowed.c_str());
    oc_oibeep_();
    std::printf(" Bad option [%s]\n", word.c_str());
    flush();
  }
}

// Right-aligns the value in three columns (2 gives "  2"); 16 bytes hold any int32_t, including
// "-2147483648".
std::string columns3(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", value);
  return text;
}

}  // namespace

extern "C" {

void oc_oibeep_() {
  std::fputc('\a', stdout);
  flush();
}

void oc_oienterc(char const* label, char* text, int32_t length) {
  // A negative length is treated as 0, so the answer is always empty.
  if (length < 0) length = 0;
  bool ended = false;
  // The default is the text up to its first NUL, reading no more than length bytes.
  std::string fallback(text, strnlen(text, static_cast<size_t>(length)));
  std::string answer = enterText(label == nullptr ? "" : label, fallback, static_cast<size_t>(length), ended);
  // The answer holds at most length characters, so the copy together with its NUL needs length + 1
  // bytes in text.
  std::memcpy(text, answer.c_str(), answer.size() + 1);
}

void oc_oienterc_(char const* label, char* text, int32_t* length, int32_t labelLength, int32_t textLength) {
  // For example, *length 20 and an 8-byte field give n = 8.
  int32_t n = *length < textLength ? *length : textLength;
  if (n < 0) n = 0;
  bool ended = false;
  std::string answer = enterText(FixedText::trimmed(label, labelLength), FixedText::trimmed(text, textLength),
                                 static_cast<size_t>(n), ended);
  FixedText::fill(text, textLength, answer);
}

void oc_oienteri(char const* label, int32_t* value) {
  std::string name = label == nullptr ? "" : label;
  for (;;) {
    // The prompt is rebuilt on each pass, but *value does not change until a number is read, so a
    // retry shows the same default.
    std::string prompt = name.empty() ? std::string() : " Enter " + name + " [" + std::to_string(*value) + "] : ";
    std::string line;
    if (!readLine(prompt, line) || line.empty()) return;
    // Only the first 31 characters are parsed; sscanf takes a leading integer ("42abc" gives 42)
    // and fails on "x1", which asks again.
    line = line.substr(0, 31);
    int number = 0;
    if (std::sscanf(line.c_str(), "%d", &number) == 1) {
      *value = number;
      return;
    }
  }
}

void oc_oienteri_(char const* label, int32_t* value, int32_t labelLength) {
  // The trimmed temporary lives until the end of this statement, so c_str() stays valid for the
  // whole call.
  oc_oienteri(FixedText::trimmed(label, labelLength).c_str(), value);
}

void oc_oigetresp_(char* answer, char const* question, char const* allowed, char const* fallback,
                   int32_t answerLength, int32_t questionLength, int32_t allowedLength, int32_t fallbackLength) {
  std::string word = response(FixedText::trimmed(question, questionLength), FixedText::trimmed(allowed, allowedLength),
                              FixedText::trimmed(fallback, fallbackLength));
  FixedText::fill(answer, answerLength, word);
}

int32_t oc_oicheckab_() {
  oc_oibeep_();
  std::printf(" Do you really want to abort.\n");
  flush();
  // The answer "y" gives -1; "n", or an empty line, which falls back to "n", gives 0.
  return response("Answer 'y' or 'n'", "y n", "n") == "y" ? -1 : 0;
}

void oc_oigetdrive_(int32_t* drive, int32_t* lowest, int32_t* highest) {
  // For lowest 2 and highest 4 this gives "  2-  4".
  std::string range = columns3(*lowest) + "-" + columns3(*highest);
  std::string label = "drive number" + range;
  for (;;) {
    oc_oienteri(label.c_str(), drive);
    // An empty line keeps *drive, so a drive that is already in range is accepted by an empty
    // answer.
    if (*drive == -1 || (*drive >= *lowest && *drive <= *highest)) return;
    std::printf(" Bad drive number.\n");
    flush();
    *drive = -1;
    oc_oibeep_();
    label = range + " for valid tape drive or -1 for menu.";
  }
}

}  // extern "C"

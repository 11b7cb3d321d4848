/*
 * Formats fatal, error and information messages as one block on standard error: a banner of 60
 * fill characters, a line naming the level, program, host and local time, a line with the
 * right-aligned level, origin and text, then the banner again. The three do* overrides ignore the
 * message number and differ only in the level word and fill character they pass to myPrint. All
 * pending standard output is flushed first so the block follows earlier output, and the block is
 * written with a single fwrite.
 */
#include "utility/PrintErrorHandler.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "utility/hString.h"
#include "utility/hUtl.h"

namespace {

// An empty string counts as blank too, since find_first_not_of then returns npos.
bool isBlank(std::string const& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The program's name after its last '/', or the whole name when nothing but
// blanks and tabs follow it.
std::string shortProgramName(hString const& programName) {
  std::string name(programName.c_str());
  std::string::size_type slash = name.rfind('/');
  // For example "/usr/bin/prog" gives "prog", and a name with no slash is returned whole.
  if (slash == std::string::npos) return name;
  std::string tail = name.substr(slash + 1);
  // A name such as "dir/" keeps its full form, so the header never shows an empty program.
  if (isBlank(tail)) return name;
  return tail;
}

}  // namespace

PrintErrorHandler::PrintErrorHandler(ErrorHandler* next) : ErrorHandler(next) {}

PrintErrorHandler::~PrintErrorHandler() = default;

void PrintErrorHandler::doFatal(char const* origin, int, char const* text) { myPrint("FATAL", '*', origin, text); }

void PrintErrorHandler::doError(char const* origin, int, char const* text) { myPrint("ERROR", '+', origin, text); }

void PrintErrorHandler::doInfo(char const* origin, int, char const* text) { myPrint("INFO", '.', origin, text); }

void PrintErrorHandler::myPrint(char const* level, char fill, char const* origin, char const* text) {
  // Flushing both iostreams and both C streams ensures that text buffered earlier appears before
  // the block, not inside or after it.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);

  // Null origin or text is treated as empty, so the string appends below never read a null
  // pointer.
  if (origin == nullptr) origin = "";
  if (text == nullptr) text = "";

  std::string shortName = shortProgramName(hUtl::getProgramName());
  hString const& host = hUtl::gethostname();

  char now[32] = "";
  std::time_t t = std::time(nullptr);
  std::tm local;
  // If localtime_r fails, now stays empty and the time is simply left out after " at ".
  if (localtime_r(&t, &local) != nullptr) std::strftime(now, sizeof now, "%H:%M:%S", &local);

  std::string lower(level);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  std::string banner(60, fill);
  std::string block;
  block += banner;
  block += '\n';
  block += "(Next " + lower + " from ";
  if (!isBlank(shortName)) block += shortName;
  block += " running on ";
  if (!host.isBlank()) block += host.c_str();
  block += " at ";
  if (now[0] != '\0') block += now;
  block += ".)\n";

  char levelField[16];
  // "%7s" right-aligns the level in seven columns, so "INFO" becomes "   INFO" and "FATAL" becomes
  // "  FATAL".
  std::snprintf(levelField, sizeof levelField, "%7s", level);
  block += levelField;
  block += ':';
  block += origin;
  block += ':';
  block += text;
  std::size_t textLength = std::strlen(text);
  // A newline is added only when the text does not already end with one, so a text ending in '\n'
  // leaves no blank line before the closing banner.
  if (textLength == 0 || text[textLength - 1] != '\n') block += '\n';
  block += banner;
  block += '\n';

  std::fwrite(block.data(), 1, block.size(), stderr);
  std::fflush(stderr);
}

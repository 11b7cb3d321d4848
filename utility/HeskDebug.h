#ifndef UTILITY_HESKDEBUG_H
#define UTILITY_HESKDEBUG_H

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "utility/hMutex.h"
#include "utility/hString.h"

// An indented trace file that a component owns for its own diagnostics.
//
// Every line starts with the local time ("%H:%M:%S "), a mark ('>' entering a
// level, '<' leaving it, '!' for an error, else blanks) and two blanks per
// nesting level, so nested calls read as a tree. Switched on from the system
// properties of the component's package (HESKDEBUGOUTPUT: the file name,
// HESKDEBUGFLAGS, HESKDEBUGLEVEL); while off every output call returns at once.
//
// Lines are appended to the file, which is opened and closed for each line
// unless flagNoCommit keeps it open. The mutex keeps lines of several threads
// sharing one trace whole, each with the indent it was written at; the
// settings are not guarded (they are set before tracing starts).
class HeskDebug {
 public:
  static constexpr unsigned flagNone = 0;
  static constexpr unsigned flagNoCommit = 1;  // keep the file open between lines
  static constexpr unsigned flagODS = 2;       // stored, not used
  static constexpr unsigned flagAppend = 4;    // keep an existing file
  static constexpr unsigned flagEntry = 8;     // line marked '>', one level deeper afterwards
  static constexpr unsigned flagExit = 16;     // line marked '<', one level shallower afterwards
  static constexpr unsigned flagError = 32;    // line marked '!'

  HeskDebug();
  virtual ~HeskDebug();

  HeskDebug(HeskDebug const&) = delete;
  HeskDebug& operator=(HeskDebug const&) = delete;

  // Reads the package's HESKDEBUGOUTPUT property; when it names a file (a
  // name starting with ';' or '#' does not), adds the suffix (before the
  // extension, or at the end) and starts tracing with the HESKDEBUGFLAGS and
  // HESKDEBUGLEVEL properties. Without a file name nothing changes.
  void initialize(hString const& package, hString const& suffix, bool insertBeforeExtension);
  // Sets the state directly. Without flagAppend the file is deleted first;
  // with flagNoCommit it is opened now and stays open.
  void initializeDirect(bool enabled, char const* fileName, unsigned flags);
  // Tracing off, file closed, name and flags cleared.
  void terminate();

  void entry(char const* format, ...);
  void exit();
  void exit(char const* format, ...);
  void printf(char const* format, ...);
  // A hex dump, 16 bytes a line, optionally after a title line.
  void dump(unsigned char const* data, int length);
  void dump(unsigned char const* data, int length, char const* format, ...);
  // Writes "*KIND EXCEPTION* origin - reason  [file:line]" when on, then (on
  // or off) raises the fatal report of the message facility.
  [[noreturn]] void exception(hString const& kind, hString const& origin, hString const& reason,
                              char const* file, long line);

  bool isEnabled() const { return myEnabled; }
  char const* getFilename() const { return myFilename.c_str(); }
  unsigned getFlags() const { return myFlags; }
  void setLevel(unsigned level) { myLevel = level; }
  void setIndent(int indent) { myIndent = indent < 0 ? 0 : indent; }
  void indentUp() { ++myIndent; }
  void indentDown() {
    int level = myIndent;
    while (level > 0 && !myIndent.compare_exchange_weak(level, level - 1)) {
    }
  }
  HeskDebug& operator++(int) {
    indentUp();
    return *this;
  }
  HeskDebug& operator--(int) {
    indentDown();
    return *this;
  }

 private:
  void myVWrite(unsigned lineFlags, char const* format, va_list args);
  void myWriteLine(unsigned lineFlags, char const* text);
  void myDumpLines(unsigned char const* data, int length);
  void myOpen();
  void myClose();

  bool myEnabled;
  std::atomic<int> myIndent;
  hString myFilename;
  hString myDumpHeader;
  unsigned myFlags;
  unsigned myLevel;
  std::FILE* myStream;
  hMutex myMutex;
};

#endif

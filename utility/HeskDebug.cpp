/*
 * Writes a debug trace to a file whose name, flags and level come from a package's properties:
 * initialize reads them, then hands them to initializeDirect. entry, exit, printf and dump format
 * text and pass it to myWriteLine. That function adds a time prefix, entry/exit/error marks and
 * two spaces per indent level, and writes under a recursive mutex. Unless flagNoCommit is set, the
 * file is opened for append and closed again around each line. exception writes an error line when
 * enabled and always raises a fatal message afterwards.
 */
#include "utility/HeskDebug.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUtl.h"

namespace {

// Longest formatted text and longest line (prefix, text and line end).
constexpr int kMaxText = 8191;
constexpr std::size_t kMaxLine = 8215;

char const* const kDumpHeader = "Offset   -----------------  Hex Codes  -----------------  --ASCII Values--";

// Columns of a dump line: offset, hex codes from 9, characters from 58, 79 in all.
constexpr std::size_t kHexColumn = 9;
constexpr std::size_t kCharColumn = 58;
constexpr std::size_t kDumpLineWidth = 79;

// The first value of the package's property, when it has one.
bool firstValue(hString const& package, char const* name, SystemProperty& property) {
  if (!SystemPropertyManager::hasSystemProperty(package, name)) return false;
  SystemPropertyManager::getSystemProperty(package, name, property);
  return property.getNValues() > 0;
}

// The suffix before the extension of the last path component, or at the
// end of a name without one.
hString insertSuffix(hString const& name, hString const& suffix) {
  char const* text = name.c_str();
  char const* dot = std::strrchr(text, '.');
  char const* slash = std::strrchr(text, '/');
  // A dot only counts when it is in the last component: "out/trace.txt" with "_1" gives
  // "out/trace_1.txt", while "dir.d/log" gives "dir.d/log_1".
  if (dot == nullptr || (slash != nullptr && slash > dot)) return name + suffix;
  hString front, back;
  name.splitAtLastToken(front, back, '.');
  return front + suffix + "." + back;
}

}  // namespace

HeskDebug::HeskDebug()
    : myEnabled(false),
      myIndent(0),
      myDumpHeader(kDumpHeader),
      myFlags(flagNone),
      myLevel(0),
      myStream(nullptr),
      myMutex(false, hMutex::lockPolicyRecursive) {}

HeskDebug::~HeskDebug() { myClose(); }

void HeskDebug::initialize(hString const& package, hString const& suffix, bool insertBeforeExtension) {
  myLevel = 0;
  hString name;
  SystemProperty property;
  if (firstValue(package, "HESKDEBUGOUTPUT", property)) {
    name = property.getValue(0);
    // An output value starting with ';' or '#' counts as commented out and leaves tracing
    // unconfigured.
    if (name.length() > 0 && (name[0] == ';' || name[0] == '#')) name = "";
  }
  // Without an output name this returns before initializeDirect, so any earlier enabled state and
  // stream are kept; only the level is reset to 0.
  if (name.length() == 0) return;
  if (suffix.length() > 0) name = insertBeforeExtension ? insertSuffix(name, suffix) : name + suffix;
  unsigned flags = flagNone;
  if (firstValue(package, "HESKDEBUGFLAGS", property)) flags = static_cast<unsigned>(property.getInt32Value(0));
  initializeDirect(true, name.c_str(), flags);
  if (firstValue(package, "HESKDEBUGLEVEL", property)) myLevel = static_cast<unsigned>(property.getInt32Value(0));
}

void HeskDebug::initializeDirect(bool enabled, char const* fileName, unsigned flags) {
  myEnabled = enabled;
  // Disabling closes the stream; enabling does not, since myOpen closes any old stream before
  // opening.
  if (!enabled) myClose();
  myFilename = "";
  myFlags = flags;
  if (fileName == nullptr) return;
  myFilename = fileName;
  // Without flagAppend the old file is deleted first, so the run starts from an empty file.
  if ((myFlags & flagAppend) == 0) hUtl::unlink(myFilename);
  // With flagNoCommit the file is opened once and stays open; otherwise flagAppend is forced, so
  // that each per-line reopen appends instead of truncating with "w".
  if (myFlags & flagNoCommit)
    myOpen();
  else
    myFlags |= flagAppend;
}

// Disables tracing, closes the stream and clears the file name.
void HeskDebug::terminate() { initializeDirect(false, nullptr, flagNone); }

void HeskDebug::myOpen() {
  myClose();
  if (myFilename.length() == 0) return;
  // The recursive policy matters: myWriteLine already holds this lock when it calls myOpen and
  // myClose.
  myMutex.lock();
  myStream = std::fopen(myFilename.c_str(), (myFlags & flagAppend) ? "a+" : "w");
  myMutex.unlock();
}

void HeskDebug::myClose() {
  myMutex.lock();
  if (myStream != nullptr) std::fclose(myStream);
  myStream = nullptr;
  myMutex.unlock();
}

void HeskDebug::myWriteLine(unsigned lineFlags, char const* text) {
  if (!myEnabled) return;
  // One hold of the (recursive) lock over the indent, the line, and its
  // open, write and close, so that lines of several threads keep their
  // levels and another thread's open or close cannot take the stream away
  // mid-line.
  myMutex.lock();
  struct Unlock {
    hMutex& mutex;
    ~Unlock() { mutex.unlock(); }
  } unlock{myMutex};

  // Nine blanks when the clock cannot be formatted; "%H:%M:%S " is exactly nine characters, which
  // the == 9 check requires.
  std::string line(9, ' ');
  std::time_t now = std::time(nullptr);
  std::tm local;
  char clock[16];
  if (localtime_r(&now, &local) != nullptr && std::strftime(clock, sizeof clock, "%H:%M:%S ", &local) == 9)
    line.assign(clock, 9);
  line += (lineFlags & flagEntry) ? '>' : (lineFlags & flagExit) ? '<' : ' ';
  line += (lineFlags & flagError) ? '!' : ' ';
  line.append(static_cast<std::size_t>(myIndent.load()) * 2, ' ');

  if (lineFlags & flagEntry) {
    // The indent is appended before it changes, so an entry line sits at the outer level and an
    // exit line at the inner one. For example, entry at 0 moves to level 1, lines inside get two
    // spaces, and the exit line also gets two spaces before the level drops back to 0.
    ++myIndent;
  } else if (lineFlags & flagExit) {
    indentDown();
    if (text == nullptr || *text == '\0') text = "(exit)";
  }
  if (text != nullptr) line += text;
  // Truncates first and then adds the newline, so a written line never exceeds kMaxLine
  // characters.
  if (line.size() > kMaxLine - 1) line.resize(kMaxLine - 1);
  if (line.empty() || line.back() != '\n') line += '\n';

  // With no file name the line is built but written nowhere.
  if (myFilename.length() == 0) return;
  bool commitEachLine = (myFlags & flagNoCommit) == 0;
  if (commitEachLine) myOpen();
  if (myStream != nullptr) {
    std::fwrite(line.data(), 1, line.size(), myStream);
    std::fflush(myStream);
  }
  if (commitEachLine) myClose();
}

void HeskDebug::myVWrite(unsigned lineFlags, char const* format, va_list args) {
  if (!myEnabled) return;
  char text[kMaxText + 1];
  text[0] = '\0';
  // vsnprintf truncates to kMaxText characters; an encoding failure yields an empty text instead
  // of garbage.
  if (format != nullptr && std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  myWriteLine(lineFlags, text);
}

void HeskDebug::entry(char const* format, ...) {
  if (!myEnabled) return;
  va_list args;
  va_start(args, format);
  myVWrite(flagEntry, format, args);
  va_end(args);
}

// With no text the exit line reads "(exit)".
void HeskDebug::exit() { myWriteLine(flagExit, nullptr); }

void HeskDebug::exit(char const* format, ...) {
  if (!myEnabled) return;
  va_list args;
  va_start(args, format);
  myVWrite(flagExit, format, args);
  va_end(args);
}

void HeskDebug::printf(char const* format, ...) {
  if (!myEnabled) return;
  va_list args;
  va_start(args, format);
  myVWrite(flagNone, format, args);
  va_end(args);
}

void HeskDebug::dump(unsigned char const* data, int length) {
  if (!myEnabled) return;
  myWriteLine(flagNone, myDumpHeader.c_str());
  myDumpLines(data, length);
}

void HeskDebug::dump(unsigned char const* data, int length, char const* format, ...) {
  if (!myEnabled) return;
  char title[kMaxText + 1];
  title[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(title, sizeof title, format, args) < 0) title[0] = '\0';
    va_end(args);
  }
  if (title[0] != '\0') myWriteLine(flagNone, title);
  myWriteLine(flagNone, myDumpHeader.c_str());
  myDumpLines(data, length);
}

void HeskDebug::myDumpLines(unsigned char const* data, int length) {
  // Null data writes only the header that dump has already written.
  if (data == nullptr) return;
  // Sixteen bytes per line: a length of 20 gives two lines, of 16 and 4 bytes. The offset field
  // takes 9 columns and a full hex part ends at 57; with the space that makes 58, so padding to
  // kCharColumn only lines up the characters of a short last line.
  for (int offset = 0; offset < length; offset += 16) {
    int count = length - offset < 16 ? length - offset : 16;
    char field[16];
    std::snprintf(field, sizeof field, "%06x:  ", static_cast<unsigned>(offset));
    std::string line(field);
    if (line.size() < kHexColumn) line.resize(kHexColumn, ' ');
    for (int k = 0; k < count; ++k) {
      std::snprintf(field, sizeof field, "%02x ", static_cast<unsigned>(data[offset + k]));
      line += field;
    }
    line += ' ';
    if (line.size() < kCharColumn) line.resize(kCharColumn, ' ');
    for (int k = 0; k < count; ++k) {
      unsigned char c = data[offset + k];
      line += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
    }
    if (line.size() < kDumpLineWidth) line.resize(kDumpLineWidth, ' ');
    myWriteLine(flagNone, line.c_str());
  }
}

void HeskDebug::exception(hString const& kind, hString const& origin, hString const& reason, char const* file,
                          long line) {
  char text[kMaxText + 1];
  // The text is built even when tracing is off, because the fatal message below is raised in every
  // case.
  std::snprintf(text, sizeof text, "%s  [%s:%ld]", reason.c_str(), file != nullptr ? file : "", line);
  if (myEnabled) {
    std::string message = std::string("*") + kind.c_str() + " EXCEPTION* " + origin.c_str() + " - " + text;
    if (message.size() > static_cast<std::size_t>(kMaxText)) message.resize(kMaxText);
    myWriteLine(flagError, message.c_str());
  }
  // Passed through "%s", so a '%' in the reason or file name is not read as a format.
  Message::fatal(origin.c_str(), 0, "%s", text);
}

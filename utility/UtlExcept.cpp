/*
 * Holds a failure's reason, method, file, line and an optional stack text, and every non-copy
 * constructor builds the traceback text once. myBuildTraceBack assembles a format of % codes that
 * names only the parts given, then expands it with toString. Setters change fields without
 * rebuilding the traceback. += and + append other tracebacks, and operator<< prints the traceback
 * between banners.
 */
#include "utility/UtlExcept.h"

#include <cstdio>
#include <ostream>
#include <string>

// Null pointers are stored as empty texts. A line of -1 means no line is known.
UtlExcept::UtlExcept(char const* reason, char const* method, int line, char const* file)
    : myReason(reason != nullptr ? reason : ""),
      myMethod(method != nullptr ? method : ""),
      myLine(line),
      myFile(file != nullptr ? file : "") {
  myBuildTraceBack();
}

UtlExcept::UtlExcept(hString const& reason, hString const& method, int line, char const* file)
    : myReason(reason), myMethod(method), myLine(line), myFile(file != nullptr ? file : "") {
  myBuildTraceBack();
}

UtlExcept::UtlExcept(char const* stack, char const* reason, char const* method, int line, char const* file)
    : myReason(reason != nullptr ? reason : ""),
      myMethod(method != nullptr ? method : ""),
      myLine(line),
      myFile(file != nullptr ? file : ""),
      myStack(stack != nullptr ? stack : "") {
  myBuildTraceBack();
}

// The traceback is copied as it is, not rebuilt, so a traceback that was set or appended survives
// the copy.
UtlExcept::UtlExcept(UtlExcept const& other)
    : std::exception(other),
      myReason(other.myReason),
      myMethod(other.myMethod),
      myLine(other.myLine),
      myFile(other.myFile),
      myTraceBack(other.myTraceBack),
      myStack(other.myStack) {}

UtlExcept& UtlExcept::operator=(UtlExcept const& other) {
  // A self-assignment returns at once.
  if (this == &other) return *this;
  std::exception::operator=(other);
  myReason = other.myReason;
  myMethod = other.myMethod;
  myLine = other.myLine;
  myFile = other.myFile;
  myTraceBack = other.myTraceBack;
  myStack = other.myStack;
  return *this;
}

UtlExcept::~UtlExcept() = default;

void UtlExcept::myBuildTraceBack() {
  bool noMethod = myMethod.isEmpty();
  bool noFile = myFile.isEmpty();
  // With no method, file or line, the traceback is the reason and a newline, e.g. "r" gives "r\n".
  if (noMethod && noFile && myLine == -1) {
    // The reason enters through %R, so % signs inside it are copied literally, not read as codes.
    myTraceBack = toString("%R\n");
    return;
  }
  std::string format = "%R\n   (";
  if (!noMethod) format += "Method=%M   ";
  if (!noFile) format += "File=%F   ";
  if (myLine != -1) format += "Line=%L";
  // Trims the spacing left after the last part present. With a method only, "%R\n   (Method=%M   "
  // becomes "%R\n   (Method=%M" before ")\n" is added.
  std::string::size_type last = format.find_last_not_of(" \t");
  format.erase(last == std::string::npos ? 0 : last + 1);
  format += ")\n";
  myTraceBack = toString(hString(format.c_str()));
}

hString UtlExcept::toString(hString format) const {
  // Each '%' and the character after it form a code: R reason, M method,
  // F file, L line, T traceback, K stack; any other character stands for
  // itself. A '%' at the very end gives nothing.
  char const* f = format.c_str();
  int n = format.length();
  hString result;
  // textStart marks the start of literal text not yet copied.
  int textStart = 0;
  for (int i = 0; i < n; ++i) {
    if (f[i] != '%') continue;
    // Flushes the literal text that comes before this '%'.
    if (i > textStart) result += hString(std::string(f + textStart, static_cast<std::size_t>(i - textStart)).c_str());
    // Skips the '%' and its code letter.
    textStart = i + 2;
    // For a trailing '%', textStart is past the end, so nothing more is copied. For example, "a%"
    // flushes "a", sets textStart to 3 and stops, giving "a".
    if (i + 1 >= n) break;
    char code = f[++i];
    switch (code) {
      case 'R':
        result += myReason;
        break;
      case 'M':
        result += myMethod;
        break;
      case 'F':
        result += myFile;
        break;
      case 'L': {
        char number[16];
        std::snprintf(number, sizeof number, "%d", myLine);
        result += number;
        break;
      }
      case 'T':
        result += myTraceBack;
        break;
      case 'K':
        result += myStack;
        break;
      default:
        result += code;
        break;
    }
  }
  // Copies the literal text after the last code.
  if (textStart < n) result += hString(std::string(f + textStart, static_cast<std::size_t>(n - textStart)).c_str());
  return result;
}

hString UtlExcept::getReason() const { return myReason; }
hString UtlExcept::getMethod() const { return myMethod; }
hString UtlExcept::getFileName() const { return myFile; }
hString UtlExcept::getTraceBack() const { return myTraceBack; }
hString UtlExcept::getStack() const { return myStack; }
int UtlExcept::getLineNumber() const { return myLine; }

void UtlExcept::setReason(hString const& s) { myReason = s; }
void UtlExcept::setMethod(hString const& s) { myMethod = s; }
void UtlExcept::setFileName(hString const& s) { myFile = s; }
void UtlExcept::setTraceBack(hString const& s) { myTraceBack = s; }
void UtlExcept::setStack(hString const& s) { myStack = s; }
void UtlExcept::setLineNumber(int line) { myLine = line; }

// Only the traceback grows; reason, method, file, line and stack stay as they were.
UtlExcept& UtlExcept::operator+=(UtlExcept const& other) {
  myTraceBack += other.myTraceBack;
  return *this;
}

// Works on a copy, so neither operand changes.
UtlExcept UtlExcept::operator+(UtlExcept const& other) const {
  UtlExcept sum(*this);
  sum += other;
  return sum;
}

std::ostream& operator<<(std::ostream& out, UtlExcept const& e) {
  out << "\n\n";
  out << "====================== EXCEPTION TRACEBACK =======================\n";
  hString traceBack = e.toString("%T");
  // An empty traceback writes nothing between the two banners.
  if (!traceBack.isEmpty()) out.write(traceBack.c_str(), traceBack.length());
  out << std::string(66, '=') << '\n';
  return out;
}

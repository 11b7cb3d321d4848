/*
 * Reads the process environment, the user, host and job identity, and the command-line arguments,
 * and hands each value out in two styles. The upper-case routines write NUL-terminated buffers
 * through copyOut; the lower-case ones write blank-padded fixed fields through FixedText. The
 * helpers in the anonymous namespace fetch each value once, so both routines of a pair give the
 * same text in different shapes. The argument list is built on first use by ut_getlist_ in the
 * structure workspace, and its id is kept in ut_args_. argumentCount builds it before reading the
 * count, so every argument routine works on the same list, and deletions last for the rest of the
 * process.
 */
#include "baselib/base/UtEnvironment.h"

#include <limits.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/Osd.h"
#include "baselib/base/SsStructure.h"

extern "C" {
// Zero means the argument list has not been built yet; ut_getlist_ tests this and sets it once.
int32_t ut_args_ = 0;
}

namespace {

// ut_ismachine_ compares against this byte for byte, and the lengths must be equal too.
char const theMachine[] = "linux_64_s92";
// Width of the fixed fields used for the job name, arguments, site values and the cut of HOME.
constexpr size_t longText = 128;

// The value of a variable, false when it is not set.
bool variable(char const* name, std::string& value) {
  char const* text = std::getenv(name);
  if (text == nullptr) return false;
  // A variable that is set but empty still gives true, so callers report it as set.
  value = text;
  return true;
}

// Only spaces are removed; tabs and other whitespace stay.
std::string trimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// An empty text counts as blank, since find_first_not_of then returns npos.
bool blank(std::string const& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The first blank-delimited word, at most limit characters.
std::string firstWord(std::string const& text, size_t limit) {
  // Example: "   myproject and more" gives start 3 and end 12, so the word is "myproject", then
  // cut to limit.
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  size_t end = text.find(' ', start);
  std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return word.substr(0, limit);
}

// Copies at most n characters of value and a NUL into the buffer.
void copyOut(char* buffer, int32_t n, std::string const& value) {
  if (buffer == nullptr || n < 0) return;
  size_t count = value.size() < static_cast<size_t>(n) ? value.size() : static_cast<size_t>(n);
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
}

std::string currentDirectory() {
  std::string value;
  // PWD is returned as it is, without checking that it names the real working directory.
  if (variable("PWD", value)) return value;
  std::vector<char> buffer(PATH_MAX + 1);
  // When getcwd fails the result is an empty text rather than an error.
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
  return buffer.data();
}

// The user name of an id from the password database; false when there is none.
bool userName(uid_t uid, std::string& name) {
  passwd entry;
  passwd* found = nullptr;
  // This fixed scratch space holds the entry's strings; if it is too small, getpwuid_r returns an
  // error and the result is false.
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  name = entry.pw_name;
  return true;
}

bool hostName(std::string& name) {
  char buffer[HOST_NAME_MAX + 1] = {};
  // Passing one byte less keeps the last zero of the initializer, so the name stays terminated
  // even if it is cut.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
  name = buffer;
  return true;
}

std::string jobName() {
  std::string name;
  variable("JOB_NAME", name);
  // The value is cut to 128 characters before the trailing blanks go, so "plain name  " becomes
  // "plain name".
  name = trimmedRight(name.substr(0, longText));
  // An unset or blank JOB_NAME falls back to argument 0, which is read through the argument list.
  if (blank(name)) {
    char field[longText];
    int32_t zero = 0;
    ut_getarg_(&zero, field, sizeof field);
    name = FixedText::trimmed(field, sizeof field);
  }
  // Only the part after the last slash is kept: "a/b/c" gives "c" and "/usr/bin/prog" gives
  // "prog".
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

int32_t argumentCount() {
  // Builds the list on first use, so the count in word 6 is always there to read.
  ut_getlist_();
  return ih[ut_args_ + 6];
}

std::string argument(int32_t i, int32_t width) {
  // The field starts as width blanks, so ut_getarg_ writes into a blank-padded text.
  std::string field(static_cast<size_t>(width), ' ');
  ut_getarg_(&i, &field[0], width);
  return field;
}

}  // namespace

namespace UtEnvironment {

bool siteParameter(char const* name, std::string& value) {
  // The seam returns a list id, or zero when the parameter is not defined.
  int32_t list = BaseSeams::current().siteInfo(name, static_cast<int32_t>(std::strlen(name)));
  if (list == 0) return false;
  char field[longText];
  // Reads the first value into the field; list is passed by address, so the call can change it.
  ir_gettsr_(field, sizeof field, &list);
  // A list of several values is not exhausted by one read.
  if (list != 0) ss_remove_(&list);
  // Only trailing blanks go, so leading blanks in the value are kept.
  value = FixedText::trimmed(field, sizeof field);
  return true;
}

}  // namespace UtEnvironment

extern "C" {

// --- environment -----------------------------------------------------------------

int32_t UT_getenv(char const* name, char* buffer, int32_t n) {
  std::string value;
  // A null name is treated as unset, and the buffer still gets an empty, terminated text.
  bool set = name != nullptr && variable(name, value);
  copyOut(buffer, n, set ? value : std::string());
  return set ? -1 : 0;
}

int32_t ut_getenv_(char const* name, char* value, int32_t nameLength, int32_t valueLength) {
  std::string text;
  // The name field loses its trailing blanks first, so "UT_TEST_VARIABLE   " with length 19 finds
  // the variable.
  bool set = variable(FixedText::trimmed(name, nameLength).c_str(), text);
  // The value is blank padded or cut to the field: "abcdef" in 8 becomes "abcdef  ", and in 4
  // becomes "abcd".
  FixedText::fill(value, valueLength, set ? text : std::string());
  return set ? -1 : 0;
}

int32_t UT_setenv(char const* name, char const* value, int32_t overwrite) {
  std::string variableName = trimmedRight(name == nullptr ? "" : name);
  // Empty names and names holding "=" are rejected before the environment is touched.
  if (variableName.empty() || variableName.find('=') != std::string::npos) return -1;
  std::string text = trimmedRight(value == nullptr ? "" : value);
  return Osd::setenv(variableName.c_str(), text.c_str(), overwrite) == 0 ? 0 : -1;
}

int32_t ut_setenv_(char const* name, char const* value, int32_t* overwrite, int32_t nameLength,
                   int32_t valueLength) {
  return UT_setenv(FixedText::trimmed(name, nameLength).c_str(), FixedText::trimmed(value, valueLength).c_str(),
                   *overwrite);
}

char* UT_getcwd(char* buffer, int32_t n) {
  // A null buffer or a size that is not positive leaves the buffer untouched.
  if (buffer == nullptr || n <= 0) return buffer;
  // n - 1 characters plus the NUL fill exactly n bytes; n = 6 gives "/some".
  copyOut(buffer, n - 1, currentDirectory());
  return buffer;
}

void ut_getcwd_(char* text, int32_t length) { FixedText::fill(text, length, currentDirectory()); }

// --- process, user, host, machine -----------------------------------------------------

int32_t UT_getpid() { return static_cast<int32_t>(getpid()); }
int32_t ut_getpid_() { return UT_getpid(); }
int32_t ut_getuid_() { return static_cast<int32_t>(getuid()); }

char* UT_getuser(char* buffer, int32_t n) {
  std::string name;
  // The result is ignored, so an unknown user gives an empty name.
  userName(getuid(), name);
  copyOut(buffer, n, name);
  return buffer;
}

void ut_getuser_(char* text, int32_t length) {
  std::string name;
  userName(getuid(), name);
  FixedText::fill(text, length, name);
}

void ut_username_(char* result, int32_t resultLength, int32_t* uid) {
  std::string name;
  // The field is filled only on success, so an unknown id leaves the earlier contents in place.
  if (userName(static_cast<uid_t>(*uid), name)) FixedText::fill(result, resultLength, name);
}

int32_t UT_hostname(char* buffer, int32_t n) {
  std::string name;
  if (!hostName(name)) {
    // On failure the buffer still gets an empty, terminated text.
    copyOut(buffer, n, std::string());
    return -1;
  }
  copyOut(buffer, n, name);
  return 0;
}

void ut_hostname_(char* text, int32_t length) {
  std::string name;
  hostName(name);
  FixedText::fill(text, length, name);
}

int32_t UT_ishostvalid(char const* host) {
  // A null or empty name is rejected without a lookup.
  if (host == nullptr || *host == '\0') return 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Any address family counts; only success matters, and the results are freed at once.
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) return 0;
  freeaddrinfo(found);
  return 1;
}

int32_t ut_ishostvalid_(char const* host, int32_t length) {
  return UT_ishostvalid(FixedText::trimmed(host, length).c_str());
}

int32_t ut_ismachine_(char const* tag, int32_t length) {
  static int32_t const machineLength = static_cast<int32_t>(std::strlen(theMachine));
  // The length must match exactly, so the tag padded to 20 characters does not match.
  return length == machineLength && std::memcmp(tag, theMachine, static_cast<size_t>(length)) == 0 ? -1 : 0;
}

// --- job ------------------------------------------------------------------------------------

void ut_jobname_(char* result, int32_t resultLength) { FixedText::fill(result, resultLength, jobName()); }

void UT_jobname(char* buffer, int32_t n) {
  // n is capped at 128; a negative n is treated as 0 when cutting, leaving an empty text.
  if (n > static_cast<int32_t>(longText)) n = longText;
  std::string name = jobName();
  copyOut(buffer, n, trimmedRight(name.substr(0, static_cast<size_t>(n < 0 ? 0 : n))));
}

int32_t ut_jobnumber_() {
  std::string value;
  if (!variable("JOB_NUMBER", value)) return UT_getpid();
  std::string digits;
  // Only the first 8 characters count, with blanks dropped: "123456789" gives "12345678" and "12
  // 3" gives "123".
  for (char c : value.substr(0, 8))
    if (c != ' ') digits += c;
  // One leading sign is skipped for the digit check; a sign alone, such as "-", leaves nothing, so
  // the process id is used.
  size_t first = !digits.empty() && (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
  if (digits.size() == first) return UT_getpid();
  for (size_t i = first; i < digits.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return UT_getpid();
  return static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

int32_t UT_jobnumber() { return ut_jobnumber_(); }

void ut_jobproject_(char* result, int32_t resultLength) {
  std::string value;
  variable("JOB_PROJECT", value);
  // The value is cut to 20 characters before it is padded into the result field.
  FixedText::fill(result, resultLength, value.substr(0, 20));
}

void ut_gettpa_(char* text, int32_t length) {
  std::string value;
  // A missing parameter is reported through ErFacility under the name UT_gettpa; the value is
  // still empty at that point.
  if (!UtEnvironment::siteParameter("PROJECT_ADMIN", value))
    ErFacility::failCall("UT_gettpa", 0, "PROJECT_ADMIN SG parameter not defined.");
  FixedText::fill(text, length, value);
}

char* UT_gettpa(char* buffer) {
  char field[longText];
  ut_gettpa_(field, sizeof field);
  // The value is read into a 128-wide field and trimmed, so the caller's buffer needs 129 bytes.
  copyOut(buffer, static_cast<int32_t>(longText), FixedText::trimmed(field, sizeof field));
  return buffer;
}

void ut_project_(char* result, int32_t resultLength) {
  std::string project;
  std::string home;
  variable("HOME", home);
  // HOME is cut to 128 characters and trimmed; when it is unset, the path becomes "/.project".
  std::ifstream file(trimmedRight(home.substr(0, longText)) + "/.project");
  std::string line;
  // A missing file or a blank first line leaves the project empty.
  if (file && std::getline(file, line) && !blank(line)) project = firstWord(line, 20);
  int32_t count = argumentCount();
  // The loop starts at 1 to skip the program name, and stops before the last argument, so "-p"
  // there is never considered.
  for (int32_t i = 1; i < count; ++i) {
    std::string option = trimmedRight(argument(i, longText));
    // Only options that begin with "-" are lower-cased, so "-P" also matches.
    if (!option.empty() && option[0] == '-')
      for (char& c : option) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (option != "-p") continue;
    std::string next = argument(i + 1, 20);
    if (!blank(next) && next[0] != '-') project = firstWord(next, 20);
    // The loop stops at the first "-p" whether or not the next argument was taken, so {"-p",
    // "-other"} keeps the file's project.
    break;
  }
  FixedText::fill(result, resultLength, project);
}

// --- program arguments ---------------------------------------------------------------------

void ut_getlist_() {
  // The list is built once per process; later calls keep it, including any deletions.
  if (ut_args_ != 0) return;
  int32_t root = ss_init_();
  int32_t length = 7;
  int32_t codes[1] = {0x11184C10};  // 1 1 1 8, 4 text, 12 text(*), 1 count
  int32_t list = ss_define_(&root, &length, codes);
  // A count of -1 means there is no command line, and ut_getlistc_ fills in the fallback values
  // instead.
  int32_t count = osd_iargc_();
  if (count == -1) {
    ut_getlistc_(&list);
  } else {
    ih[list + 6] = count;
    char field[longText];
    int32_t five = 5, four = 4;
    // Each argument i is stored at index i of element 5, read 128 characters wide.
    for (int32_t i = count; i >= 1; --i) {
      osd_getarg_(&i, field, sizeof field);
      ss_putatext_(&list, &five, &i, field, sizeof field);
    }
    int32_t zero = 0;
    // Argument 0, the program, goes into element 4, apart from the others.
    osd_getarg_(&zero, field, sizeof field);
    ss_puttext_(&list, &four, field, sizeof field);
  }
  // ut_args_ is set only after the list is filled, so the early return never sees a half-built
  // list.
  ut_args_ = list;
}

void ut_getlistc_(int32_t* list) {
  // A count of zero and placeholder text for argument 0 stand in for a real command line.
  ih[*list + 6] = 0;
  int32_t four = 4;
  ss_puttext_(list, &four, "hesk?", 5);
}

int32_t ut_iargc_() { return argumentCount(); }

void ut_getarg_(int32_t* i, char* text, int32_t length) {
  int32_t count = argumentCount();
  // Indexes 0 through count are valid; both limits are checked before anything is read.
  if (*i < 0) ErFacility::failCall("UT_getarg", 5, "Cannot ask for negative arguments.");
  if (*i > count) ErFacility::failCall("UT_getarg", 5, "Cannot ask for more arguments than were supplied.");
  int32_t four = 4, five = 5;
  if (*i == 0)
    ss_gettext_(text, length, &ut_args_, &four);
  else
    ss_getatext_(text, length, &ut_args_, &five, i);
}

void ut_delarg_(int32_t* i) {
  int32_t count = argumentCount();
  if (*i < 1) ErFacility::failCall("UT_delarg", 5, "Cannot delete zero or negative arguments.");
  if (*i > count) ErFacility::failCall("UT_delarg", 5, "Cannot delete more arguments than were supplied.");
  int32_t five = 5;
  // Removing the nth entry moves the later arguments down; the count word is then updated here by
  // hand.
  ss_remnth_(&ut_args_, &five, i);
  ih[ut_args_ + 6] = count - 1;
}
}

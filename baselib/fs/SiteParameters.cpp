// The site-parameter database: loading ".sg" files and answering look-ups.
#include "baselib/fs/SiteParameters.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtNumbers.h"
#include "baselib/base/UtText.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"
#include "utility/AsciiCase.h"

using namespace Fs;

namespace {

// Index into the four value slots of an Entry.
enum Value { currentValue = 0, defaultValue = 1, upperValue = 2, lowerValue = 3 };

struct Entry {
  std::string name;
  // For each Value an entry has slots of all three kinds, but only the kind of its type is filled.
  int32_t type = 0;  // 0 none, or the item-list format: 1 INT, 2 FLT, 4 TXT, 9 INTA, 10 FLTA, 12 TXTA
  std::vector<int32_t> integers[4];
  std::vector<double> reals[4];
  std::vector<std::string> texts[4];
  std::string access;
  std::vector<std::string> description;
  // Set from the DATA lines: 1 when upper values were seen, 2 for lower, 3 for both.
  int32_t limits = 0;
  bool hasUpper = false, hasLower = false;
  // Created by the current load: its default values also become current values until a current
  // line comes.
  bool added = false;
  bool currentSeen = false;
};

struct Database {
  bool loaded = false;
  std::vector<Entry> entries;
};

Database& database() {
  // One database for the whole process; forget replaces it with an empty one.
  static Database d;
  return d;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(std::string const& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

void say(std::string const& line) { std::printf(" %s\n", line.c_str()); }

[[noreturn]] void loadFails() {
  std::fflush(stdout);
  ErFacility::failCall("SG_getsg", 0, "Error loading sg file");
}

// A line as a 256-column field with its tabs expanded.
std::string field(std::string const& line) {
  char buffer[256];
  FixedText::fill(buffer, sizeof buffer, line.substr(0, 256));
  ut_reptab_(buffer, sizeof buffer);
  return std::string(buffer, sizeof buffer);
}

// Looks for the word anywhere in the first columns, matching case exactly.
bool within(std::string const& line, char const* word, size_t columns) {
  return line.substr(0, columns).find(word) != std::string::npos;
}

// The argument text of a line: from column 2.
std::string argument(std::string const& line) { return line.substr(1); }

bool blankArgument(std::string const& line) { return argument(line).find_first_not_of(' ') == std::string::npos; }

// Linear search by exact name; returns the 1-based index, 0 when there is none.
int32_t findEntry(std::string const& name) {
  std::vector<Entry> const& entries = database().entries;
  for (size_t k = 0; k < entries.size(); ++k)
    if (entries[k].name == name) return static_cast<int32_t>(k + 1);
  return 0;
}

int32_t addEntry(std::string const& name) {
  Entry e;
  e.name = name;
  database().entries.push_back(e);
  return static_cast<int32_t>(database().entries.size());
}

// Whether the integer that a decimal field holds (sign and digits after
// leading blanks, as the integer reader takes them) fits 32 bits.
bool fitsInteger(std::string const& field) {
  size_t at = field.find_first_not_of(' ');
  if (at == std::string::npos) return true;
  bool negative = field[at] == '-';
  if (field[at] == '-' || field[at] == '+') ++at;
  int64_t magnitude = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (field[at] - '0');
    if (magnitude > int64_t(INT32_MAX) + 1) return false;
  }
  return negative ? magnitude <= int64_t(INT32_MAX) + 1 : magnitude <= INT32_MAX;
}

class Parser {
 public:
  explicit Parser(std::vector<std::string> const& lines) {
    for (std::string const& l : lines) myLines.push_back(field(l));
  }

  // Keywords are looked for in the first 20 columns, tried as ENTRY, FORMAT, DATA, DESCRIPTION, so
  // a line holding several takes the first; a DATA block that met ">>" ends the whole parse.
  void run() {
    size_t k = 0;
    while (k < myLines.size()) {
      std::string const& line = myLines[k++];
      if (within(line, "ENTRY", 20))
        entry(k);
      else if (within(line, "FORMAT", 20))
        format(k);
      else if (within(line, "DATA", 20)) {
        if (!data(k)) return;
      } else if (within(line, "DESCRIPTION", 20))
        description(k);
    }
  }

 private:
  std::vector<std::string> myLines;
  // 1-based index into the database's entries; 0 until the first ENTRY.
  int32_t myCurrent = 0;  // entry number
  // Kept across ENTRY lines: only a FORMAT line changes it.
  int32_t myFormat = 0;   // the type of the file's most recent FORMAT line

  Entry& current() { return database().entries[static_cast<size_t>(myCurrent - 1)]; }

  void needEntry() {
    if (myCurrent != 0) return;
    say("Sgide=NULL - entry not create or found");
    say("Check your file format and spelling");
    loadFails();
  }

  // The next argument line (blank ones skipped); false at the end of the file.
  bool nextArgument(size_t& k, std::string& line) {
    while (k < myLines.size()) {
      line = myLines[k++];
      if (!blankArgument(line)) return true;
    }
    return false;
  }

  // The name is the next non-blank argument, trimmed, cut to 32 characters and upper-cased; an
  // existing entry is reused, so a later ENTRY of the same name adds to it.
  void entry(size_t& k) {
    std::string line;
    if (!nextArgument(k, line)) return;
    std::string name = upper(trim(argument(line)).substr(0, 32));
    myCurrent = findEntry(name);
    if (myCurrent == 0) {
      myCurrent = addEntry(name);
      if (myCurrent == 0) {
        say("Error adding entry: " + name);
        loadFails();
      }
      current().added = true;
    }
  }

  void format(size_t& k) {
    needEntry();
    std::string line;
    if (!nextArgument(k, line)) return;
    // Only the first four characters count, in any case: "flta" gives FLTA, type 10.
    std::string word = trim(upper(trim(argument(line)).substr(0, 4)));
    int32_t type = word == "INT" ? 1 : word == "FLT" ? 2 : word == "TXT" ? 4 : word == "INTA" ? 9
                 : word == "FLTA" ? 10 : word == "TXTA" ? 12 : 0;
    if (type == 0) {
      if (word == "DBL") {
        say("DOUBLE not supported any more");
      } else if (word == "DBLA") {
        say("DOUBLE(s) not supported any more");
      } else {
        char number[16];
        std::snprintf(number, sizeof number, "%4d", static_cast<int>(k));
        say("bad file format: " + word);
        say(std::string("near or at line: ") + number);
        say("text line reads: " + trim(line));
        say("");
      }
      loadFails();
    }
    Entry& e = current();
    e.type = type;
    // A FORMAT line drops every value stored for the entry before it.
    for (int v = 0; v < 4; ++v) {
      e.integers[v].clear();
      e.reals[v].clear();
      e.texts[v].clear();
    }
    myFormat = type;
  }

  // Takes every non-blank argument line up to a line with FORMAT in its first 10 columns, which is
  // left for run; without such a line it takes everything to the end of the file, ENTRY and DATA
  // lines included.
  void description(size_t& k) {
    needEntry();
    while (k < myLines.size()) {
      std::string const& line = myLines[k];
      if (within(line, "FORMAT", 10)) return;
      ++k;
      if (!blankArgument(line)) current().description.push_back(trim(argument(line)));
    }
  }

  // Stores a value of the word (current, default, upper, lower) at position.
  void store(Entry& e, int word, int32_t position, std::string const& value) {
    // Scalar formats always use slot 0; arrays use position - 1 and grow with zeros.
    bool array = myFormat >= 9;
    size_t at = array ? static_cast<size_t>(position - 1) : 0;
    switch (myFormat) {
      case 1:
      case 9: {
        int32_t n = 0;
        std::string t = trim(value).substr(0, 16);
        UT_atoi(t.c_str(), &n, static_cast<int32_t>(t.size()));
        if (e.integers[word].size() <= at) e.integers[word].resize(at + 1, 0);
        e.integers[word][at] = n;
        break;
      }
      case 2:
      case 10: {
        double r = 0;
        std::string t = trim(value).substr(0, 16);
        UT_atod(t.c_str(), &r, static_cast<int32_t>(t.size()));
        if (e.reals[word].size() <= at) e.reals[word].resize(at + 1, 0.0);
        e.reals[word][at] = r;
        break;
      }
      default: {
        std::string t = trim(value);
        // One quote is removed at each end, so "'abc'" gives abc; an empty text is kept as one
        // blank.
        if (!t.empty() && (t.front() == '"' || t.front() == '\'')) t.erase(0, 1);
        if (!t.empty() && (t.back() == '"' || t.back() == '\'')) t.pop_back();
        if (t.empty()) t = " ";
        // TXTA appends whatever the position, while TXT replaces the single value.
        if (myFormat == 12) {
          e.texts[word].push_back(t);
        } else {
          e.texts[word].assign(1, t);
        }
        break;
      }
    }
  }

  // The value lines of a DATA block; false when ">>" ended the file.
  bool data(size_t& k) {
    needEntry();
    if (myFormat == 0) {
      say("Format not supplied before data");
      loadFails();
    }
    std::string lastWord;
    int32_t position = 0;
    while (k < myLines.size()) {
      std::string const& line = myLines[k];
      // An ENTRY in the first 10 columns ends the block and is left for run.
      if (within(line, "ENTRY", 10)) return true;
      ++k;
      // A ">>" anywhere in a line ends the whole file, not only this block.
      if (line.find(">>") != std::string::npos) return false;
      std::string head = line.substr(0, 20);
      int word = -1;
      bool isAccess = false;
      // The key word must be all lower or all upper case within the first 20 columns; access is
      // checked first, and lines with none of the words are skipped.
      if (head.find("access") != std::string::npos || head.find("ACCESS") != std::string::npos)
        isAccess = true;
      else if (head.find("default") != std::string::npos || head.find("DEFAULT") != std::string::npos)
        word = defaultValue;
      else if (head.find("current") != std::string::npos || head.find("CURRENT") != std::string::npos)
        word = currentValue;
      else if (head.find("upper") != std::string::npos || head.find("UPPER") != std::string::npos)
        word = upperValue;
      else if (head.find("lower") != std::string::npos || head.find("LOWER") != std::string::npos)
        word = lowerValue;
      else
        continue;
      size_t equals = line.find('=');
      // The value is everything after the first '='; without one it is empty.
      std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
      Entry& e = current();
      if (isAccess) {
        e.access = trim(value);
        continue;
      }
      std::string name = word == defaultValue ? "default" : word == currentValue ? "current" : word == upperValue ? "upper" : "lower";
      // The position restarts when the word changes, except on a change to default: default=4,
      // default=5, upper=9 put the defaults at 1 and 2 and upper at 1, and a default after that
      // continues at 2.
      if (name != lastWord && name != "default") position = 0;
      lastWord = name;
      ++position;
      if (word == upperValue) e.hasUpper = true;
      if (word == lowerValue) e.hasLower = true;
      e.limits = (e.hasUpper ? 1 : 0) + (e.hasLower ? 2 : 0);
      if (word == currentValue) e.currentSeen = true;
      if ((myFormat == 1 || myFormat == 9) && !fitsInteger(trim(value).substr(0, 16))) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d", static_cast<int>(k));
        say("integer does not fit: " + trim(value));
        say(std::string("near or at line: ") + number);
        say("text line reads: " + trim(line));
        say("");
        loadFails();
      }
      store(e, word, position, value);
      // The default value is also stored as current, so a new entry read without current lines
      // answers with its defaults.
      if (word == defaultValue && e.added && !e.currentSeen) store(e, currentValue, position, value);
    }
    return true;
  }
};

// The answer of a look-up: the entry's current values as a 64-bit list.
int64_t answer(Entry const& e) {
  // An entry without a FORMAT answers 0, the same as not found; otherwise a list of the entry's
  // type holding all its current values.
  int32_t format = e.type;
  if (format == 0) return 0;
  int64_t list = i8_new_(&format);
  switch (format) {
    case 1:
    case 9:
      for (int32_t v : e.integers[currentValue]) i8_puti_(&list, &v);
      break;
    case 2:
    case 10:
      for (double v : e.reals[currentValue]) i8_putd_(&list, &v);
      break;
    default:
      for (std::string const& v : e.texts[currentValue]) i8_putt_(&list, v.data(), static_cast<int32_t>(v.size()));
      break;
  }
  return list;
}

// Goes through sg_getinfo_, so SG_ environment variables override the file here too; 0 when
// nothing is found.
int32_t lookup(char const* name) {
  std::string n(name);
  return sg_getinfo_(n.data(), static_cast<int32_t>(n.size()));
}

}  // namespace

void SiteParameters::load(std::vector<std::string> const& lines) {
  database().loaded = true;
  Parser(lines).run();
}

void SiteParameters::forget() { database() = Database(); }

bool SiteParameters::integer(char const* name, int32_t& value) {
  int32_t list = lookup(name);
  if (list == 0) return false;
  // Only the list's single integer is taken; the list is removed afterwards.
  value = ir_getisr_(&list);
  if (list != 0) ss_remove_(&list);
  return true;
}

bool SiteParameters::text(char const* name, std::string& value) {
  int32_t list = lookup(name);
  if (list == 0) return false;
  // The text is read into a 1024-column field and trailing blanks are trimmed.
  char field[1024];
  ir_gettsr_(field, sizeof field, &list);
  if (list != 0) ss_remove_(&list);
  value = FixedText::trimmed(field, sizeof field);
  return true;
}

// Returns 1 for yes and 0 for no, in any case, -1 when the parameter is missing and -2 for any
// other text.
int SiteParameters::yesNo(char const* name) {
  std::string value;
  if (!text(name, value)) return -1;
  value = AsciiCase::lowered(value);
  if (value == "yes") return 1;
  if (value == "no") return 0;
  return -2;
}

bool SiteParameters::list(char const* name, std::vector<std::string>& values) {
  values.clear();
  int32_t list = lookup(name);
  if (list == 0) return false;
  values = Fs::listTexts(list);
  ss_remove_(&list);
  return true;
}

extern "C" {

void sg_open_(char const*, int32_t* status, int32_t) {
  *status = 0;
  fs_preset_();
  sg_getsg_();
  fs_reinit_();
}

void sg_getsg_() {
  Database& d = database();
  // The flag is set before anything is read, so a file that is missing or cannot be opened is not
  // looked for again, and the database stays empty.
  if (d.loaded) return;
  d.loaded = true;
  char host[21], cluster[21];
  ut_hostname_(host, 20);
  fs_getcluster_(host, cluster, 20, 20);
  // The file is named after the host's cluster; the current directory is tried first, then
  // $RELEASE/rdw, then $RELEASE/SystemFiles.
  std::string name = FixedText::trimmed(cluster, 20) + ".sg";
  std::string file = name;
  char const* release = std::getenv("RELEASE");
  if (!pathExists(file) && release != nullptr) {
    file = std::string(release) + "/rdw/" + name;
    if (!pathExists(file)) file = std::string(release) + "/SystemFiles/" + name;
  }
  // The name is passed as a blank-padded text of at least one character.
  std::vector<char> text(std::max<size_t>(file.size(), 1), ' ');
  std::memcpy(text.data(), file.data(), file.size());
  int32_t option = FS_FORTRAN | FS_STATUS | FS_READONLY, length = 0, size = 0, ident = 0, status = 0;
  fs_open_(&option, text.data(), &length, &size, &ident, &status, static_cast<int32_t>(text.size()));
  if (status != FS_SUCCESS) return;
  std::vector<std::string> lines;
  std::string line;
  int32_t unit = fs_gunit_(&ident), iostat;
  while ((iostat = FortranUnits::readLine(unit, line)) == 0) lines.push_back(line);
  int32_t none = 0, closed = 0;
  if (iostat > 0) {
    fs_close_(&ident, &none, &closed);
    loadFails();
  }
  // When the parse leaves by an exception, the file is still closed before it passes on.
  try {
    Parser(lines).run();
  } catch (...) {
    fs_close_(&ident, &none, &closed);
    throw;
  }
  fs_close_(&ident, &none, &closed);
  if (closed != FS_SUCCESS) ErFacility::failCall("SG_getsg", 0, "Error closing sg file");
}

int64_t sg_getinfo8_(char const* name, int32_t nameLength) {
  // At most 128 characters of the name, trimmed and upper-cased; an SG_<NAME> environment variable
  // wins before the file is even loaded.
  std::string wanted = upper(FixedText::trimmed(name, std::min(nameLength, 128)));
  int64_t override = sg_checkenv_(wanted.data(), static_cast<int32_t>(wanted.size()));
  if (override != 0) return override;
  sg_getsg_();
  int32_t found = sg_find_(wanted.data(), static_cast<int32_t>(wanted.size()));
  if (found == 0) return 0;
  return answer(database().entries[static_cast<size_t>(found - 1)]);
}

int32_t sg_getinfo_(char const* name, int32_t nameLength) {
  int64_t list = sg_getinfo8_(name, nameLength);
  return ir_convert_(&list);
}

int32_t SG_getinfo(char const* name) { return sg_getinfo_(name, static_cast<int32_t>(std::strlen(name))); }

int64_t SG_getinfo8(char const* name) { return sg_getinfo8_(name, static_cast<int32_t>(std::strlen(name))); }

// Returns 0 when the variable is unset; otherwise a TXTA list (format 12) of at most 1024
// characters with trailing blanks cut.
int64_t sg_checkenv_(char const* name, int32_t nameLength) {
  std::string variable = "SG_" + FixedText::trimmed(name, nameLength);
  char const* value = std::getenv(variable.c_str());
  if (value == nullptr) return 0;
  std::string text(value, strnlen(value, 1024));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  int32_t format = 12;
  int64_t list = i8_new_(&format);
  size_t from = 0;
  for (;;) {
    size_t at = text.find('@', from);
    std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    // The value is split at each '@', and empty pieces become one blank: "a@@b" gives "a", " ",
    // "b".
    if (piece.empty()) piece = " ";
    i8_putt_(&list, piece.data(), static_cast<int32_t>(piece.size()));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return list;
}

// Unlike sg_getinfo8_, this does not upper-case the name, so it must already match a stored name
// exactly.
int32_t sg_find_(char const* name, int32_t nameLength) { return findEntry(FixedText::trimmed(name, nameLength)); }

int32_t sg_add_(char const* name, int32_t nameLength) { return addEntry(FixedText::trimmed(name, nameLength)); }

void sg_block_() {}
}

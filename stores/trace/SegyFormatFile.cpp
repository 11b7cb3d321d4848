/*
 * Reads a .syf text file that says where each header field sits and how it is stored, and builds
 * the layout's attributes and a name-to-spec index from it. loadFormat needs the binary header
 * first, then runs four steps in order: it finds the file, parses its lines into specs, maps each
 * trace field to an attribute under Rulm naming, and finally adds TRACE and CMP if the file lacks
 * them. specs.lines owns every linespec, while traceSpecs holds raw pointers into those objects,
 * keyed by name. The offset and type queries look up a spec in traceSpecs.
 */
#include "stores/trace/SegyFormatFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/AttributeHelper.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/LineReader.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// Used as the origin of every fatal message raised while parsing a format file.
char const* const parseOrigin = "SegyFileFormat::myLoadFormat";

// The longest line whose fields are read; the rest of a longer line can only
// be a comment.
const int longestLine = 1023;

// Closes the file on every path out of myLoadFormat, including the early return false.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The same blanks are trimmed with " \t\r\n" when parseField extracts the description.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A token of a line: its text and where it ends.
struct Token {
  std::string text;
  std::size_t end;
};

// Example: "CDP_X trace 181 int4" gives CDP_X ending at 5, trace at 11, 181 at 15 and int4 at 20.
// Each end is one past the token's last character.
std::vector<Token> tokenize(std::string const& line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    tokens.push_back({line.substr(start, i - start), i});
  }
  return tokens;
}

// Token n (from 1), empty when the line has fewer.
std::string token(std::vector<Token> const& tokens, std::size_t n) {
  // Because a missing token comes back empty, the callers can test for blank instead of checking
  // the count.
  return n <= tokens.size() ? tokens[n - 1].text : std::string();
}

hLCString lowerCase(std::string const& text) { return hLCString(text.c_str()); }
hUCString upperCase(std::string const& text) { return hUCString(text.c_str()); }

// The Hesk form of a Rulm header name, as the Rulm translations give it.
hHandle<Attribute> rulmToHesk(hUCString const& name, DataType type) {
  Attribute attribute(name, "", type, 1, 0.0, 0.0);
  return AttributeTranslationTable::instance("Rulm")->convertToHesk(attribute);
}

// The Rulm names of coordinates and counters with the attribute definition
// each stands for.
struct RulmName {
  char const* rulm;
  char const* definition;
};
// myCreateRulmAttributes checks this table before the translation table, and a match becomes that
// attribute's definition.
const RulmName rulmNames[] = {
    {"REEL_TRACE", "SEGY.REEL.COUNT"}, {"CDP_X", "CMP.X"},       {"CDP_Y", "CMP.Y"},
    {"SHOT_X", "SHOT.RW.X"},           {"SHOT_Y", "SHOT.RW.Y"},   {"MIDX", "MID.X"},
    {"MIDY", "MID.Y"},                 {"MCDP_X", "CMP.MEAN.X"},  {"MCDP_Y", "CMP.MEAN.Y"},
    {"STN_X", "RCVR.RW.X"},            {"STN_Y", "RCVR.RW.Y"},
};

// Parses one field line into a spec; every fault is fatal with the line number.
std::unique_ptr<SegyFormatFile::linespec> parseField(std::string const& line, std::vector<Token> const& tokens,
                                                     int lineNumber) {
  // The columns are: name, second name, location, 1-based position and format, followed by free
  // description text.
  std::unique_ptr<SegyFormatFile::linespec> spec(new SegyFormatFile::linespec);
  spec->name = upperCase(token(tokens, 1));
  spec->name2 = upperCase(token(tokens, 2));
  // The texts name the columns crossed; they are kept as users know them.
  if (spec->name2.isBlank()) Message::fatal(parseOrigin, 0, "Error on line %d: column 1 cannot be blank.", lineNumber);
  if (spec->name.isBlank()) Message::fatal(parseOrigin, 0, "Error on line %d: column 2 cannot be blank.", lineNumber);

  hLCString location = lowerCase(token(tokens, 3));
  // The location is compared lower-cased, so "Trace" and "TRACE" are both accepted.
  if (location == "binary") {
    spec->location = SegyFormatFile::LOCATION_BINARY;
  } else if (location == "trace") {
    spec->location = SegyFormatFile::LOCATION_TRACE;
  } else {
    Message::fatal(parseOrigin, 0, "Error on line %d: segy location must be binary or trace, not %s.", lineNumber,
                   location.c_str());
  }

  std::string const position = token(tokens, 4);
  // isInteger rejects text such as "12a". Afterwards, strtoll with errno catches values too large
  // for a long long.
  if (position.empty() || !hString(position.c_str()).isInteger()) {
    Message::fatal(parseOrigin, 0, "Error on line %d: position must an integer, not %s.", lineNumber,
                   position.c_str());
  }
  // A position outside the record would have the store read outside it.
  errno = 0;
  long long value = std::strtoll(position.c_str(), nullptr, 10);
  if (errno != 0 || value < 1 || value > INT_MAX) {
    Message::fatal(parseOrigin, 0, "Error on line %d: position must be between 1 and %d, not %s.", lineNumber,
                   INT_MAX, position.c_str());
  }
  // Positions count from 1 and offsets from 0, so position 181 is stored as offset 180.
  spec->offset = static_cast<int>(value - 1);

  // The format is compared as written, so "INT4" is rejected even though "int4" is accepted.
  if (tokens.size() < 5) Message::fatal(parseOrigin, 0, "Error on line %d: format cannot be blank.", lineNumber);
  std::string const type = tokens[4].text;
  if (type == "int4") {
    spec->type = hINT32;
  } else if (type == "int2") {
    spec->type = hINT16;
  } else if (type == "ieee4") {
    spec->type = hFLOAT32;
  } else {
    Message::fatal(parseOrigin, 0, "Error on line %d: Unknown format '%s'.", lineNumber, type.c_str());
  }

  // The description runs from after the fifth token to the last non-blank character, keeping inner
  // spaces. For example, "x coord  " becomes "x coord".
  std::size_t first = line.find_first_not_of(" \t\r\n", tokens[4].end);
  if (first != std::string::npos) {
    std::size_t last = line.find_last_not_of(" \t\r\n");
    spec->description = line.substr(first, last - first + 1).c_str();
  }
  return spec;
}

}  // namespace

SegyFormatFile::SegyFormatFile() = default;

SegyFormatFile::~SegyFormatFile() = default;

// The extension is always set to syf. A file in the working path is preferred; otherwise the
// system search is tried, and false is returned if neither finds it.
bool SegyFormatFile::loadFormat(hString const& name) {
  if (getHeader().isEmpty()) {
    Message::fatal("SegyFormatFile::loadFormat", 0, "Requires that a BinaryHeader has been supplied first.");
  }
  hFilename file(name);
  file.setExtension("syf");
  if (hUtl::fileExists(file.getFilename())) {
    myFileName = file;
  } else if (!hUtl::locateSystemFile(file.c_str(), myFileName)) {
    return false;
  }

  hLCString flavour;
  if (!myLoadFormat(myFileName.c_str(), flavour, mySpecs, *this)) return false;
  myCreateAttributes(flavour, mySpecs, myAttributes);
  // TRACE and CMP are added after the file's own fields, and only when no attribute of that name
  // already exists.
  myAddInTrace(mySpecs, myAttributes, getBinaryHeader());
  myAddInCmp(mySpecs, myAttributes, getBinaryHeader());
  return true;
}

hFilename const& SegyFormatFile::getFileName() const { return myFileName; }

SegyFormatFile::SegyFormatSpecs const& SegyFormatFile::getSpecs() const { return mySpecs; }

bool SegyFormatFile::myLoadFormat(char const* fileName, hLCString& flavour, SegyFormatSpecs& specs,
                                  SegyFormatBase& layout) {
  // With no FORMAT line, the file is read as Rulm.
  flavour = "rulm";
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(fileName, "r"));
  if (!in) return false;

  LineReader lines(in.get(), longestLine);
  std::string line;
  while (lines.next(line)) {
    int const lineNumber = lines.number();
    // Anything from '#' on is dropped. A line cut at longestLine is accepted only when a '#' lies
    // in the part that was kept, since the lost rest is then comment.
    std::size_t comment = line.find('#');
    if (comment != std::string::npos) {
      line.erase(comment);
    } else if (lines.cut()) {
      Message::fatal(parseOrigin, 0, "Error on line %d: longer than %d characters.", lineNumber, longestLine);
    }
    // Lines holding only spaces, tabs or carriage returns are skipped.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;

    std::vector<Token> const tokens = tokenize(line);
    hUCString const keyword = upperCase(token(tokens, 1));
    // Keywords are upper-cased first, so they match in any case.
    if (keyword == "FORMAT") {
      hUCString const value = upperCase(token(tokens, 2));
      if (value != "RULM" && value != "HESK") {
        Message::fatal(parseOrigin, 0, "The FORMAT line (%d) must be followed by RULM or HESK, not %s.", lineNumber,
                       value.c_str());
      }
      // Stored as an hLCString, so myCreateAttributes compares against "hesk" in lower case.
      flavour = value.c_str();
    } else if (keyword == "STORECLASS") {
      layout.setStoreClass(upperCase(token(tokens, 2)));
    } else if (keyword == "STORESUBCLASS") {
      layout.setStoreSubClass(upperCase(token(tokens, 2)));
    } else if (keyword == "KEYNAMES") {
      if (tokens.size() < 3) {
        Message::fatal(parseOrigin, 0, "Error on line %d: KEYNAMES must be followed by two key names.", lineNumber);
      }
      // Only tokens 2 and 3 are used; anything after them is ignored. Each is translated to its
      // Hesk name as a 4-byte integer header.
      for (std::size_t k = 2; k <= 3; ++k) layout.addKey(rulmToHesk(upperCase(tokens[k - 1].text), hINT32)->getName());
    } else {
      // Any other first word makes this a field line. Binary lines are kept in specs.lines but
      // never indexed.
      std::unique_ptr<linespec> spec = parseField(line, tokens, lineNumber);
      // The pointer stays valid after the move, because only the unique_ptr moves and not the
      // linespec it owns.
      linespec* kept = spec.get();
      specs.lines.push_back(std::move(spec));
      // Indexed for now under the name written in the file; myCreateRulmAttributes rebuilds this
      // index under attribute names.
      if (kept->location == LOCATION_TRACE) specs.traceSpecs.emplace(kept->name, kept);
    }
  }
  return true;
}

bool SegyFormatFile::myCreateAttributes(hLCString const& flavour, SegyFormatSpecs& specs,
                                        std::list<Attribute>& attributes) {
  // Only the Rulm flavour gets past this point.
  if (flavour == "hesk") {
    Message::fatal("SegyFormatFile::local_createAttributes", 0, "hesk format specifier not impelmented yet.");
  }
  myCreateRulmAttributes(specs, attributes);
  return true;
}

void SegyFormatFile::myCreateRulmAttributes(SegyFormatSpecs& specs, std::list<Attribute>& attributes) {
  for (std::unique_ptr<linespec>& line : specs.lines) {
    linespec& spec = *line;
    if (spec.location != LOCATION_TRACE) continue;

    hHandle<Attribute> attribute;
    // A match in rulmNames takes priority over translation. LINE_TRACE then overrides whatever
    // came before it with a plain 4-byte integer.
    for (RulmName const& r : rulmNames) {
      if (spec.name == r.rulm) {
        attribute = new Attribute(makeDefinition(r.definition));
        break;
      }
    }
    if (spec.name == "LINE_TRACE") attribute = new Attribute(makePlain(spec.name, hINT32));
    if (attribute.isEmpty()) {
      attribute = rulmToHesk(spec.name, spec.type);
      // Untranslated 2-byte fields are offered as 4-byte integers.
      if (attribute->getDataType() == hINT16 && !Capi::has(attributes, attribute->getName())) {
        attribute = new Attribute(makePlain(attribute->getName(), hINT32));
      }
    }
    // Appended once per trace line, so two lines that map to one name both appear in the list.
    attributes.push_back(*attribute);
    spec.attribute = attribute;
    // Only the name changes. spec.type stays the stored format from the file, so doGetSegyType can
    // return hINT16 for an attribute offered as hINT32.
    spec.name = attribute->getName();
  }
  // From here on the specs answer to their attributes' names, the first line
  // of a name for all of them. The index is made anew, so that a line whose
  // old name is another line's new name cannot take that name's entry away.
  specs.traceSpecs.clear();
  for (std::unique_ptr<linespec> const& line : specs.lines) {
    if (line->location == LOCATION_TRACE) specs.traceSpecs.emplace(line->name, line.get());
  }
}

// Does nothing when an attribute of that name is already in the list. Otherwise it creates a trace
// spec whose two names are the attribute's name, so getSpecs also lists it.
void SegyFormatFile::myAddField(SegyFormatSpecs& specs, std::list<Attribute>& attributes,
                                Attribute const& attribute, int offset, DataType type) {
  if (Capi::find(attributes, attribute.getName()) != attributes.end()) return;
  std::unique_ptr<linespec> spec(new linespec);
  spec->name = attribute.getName();
  spec->name2 = attribute.getName();
  spec->attribute = new Attribute(attribute);
  spec->location = LOCATION_TRACE;
  spec->offset = offset;
  spec->type = type;
  attributes.push_back(attribute);
  specs.traceSpecs.emplace(spec->name, spec.get());
  specs.lines.push_back(std::move(spec));
}

void SegyFormatFile::myAddInTrace(SegyFormatSpecs& specs, std::list<Attribute>& attributes,
                                  SegyBinaryHeader const& header) {
  // Byte 240 is the first byte after the 240-byte trace header.
  myAddField(specs, attributes, makeTraceAttribute(header), 240, hFLOAT32);
}

void SegyFormatFile::myAddInCmp(SegyFormatSpecs& specs, std::list<Attribute>& attributes,
                                SegyBinaryHeader const&) {
  // Byte offset 20 as a 4-byte integer, used only when no field in the file became CMP.
  myAddField(specs, attributes, makeDefinition("CMP"), 20, hINT32);
}

// Returns a copy of the list built by loadFormat, so it is empty before that call.
std::list<Attribute> SegyFormatFile::doGetAttributeList() const { return myAttributes; }

// Looks names up under the attribute names set by myCreateRulmAttributes, not the names written in
// the file. The origin tells the caller apart in the fatal message.
SegyFormatFile::linespec const& SegyFormatFile::myFindSpec(hUCString const& name, char const* origin) const {
  auto found = mySpecs.traceSpecs.find(name);
  if (found == mySpecs.traceSpecs.end()) {
    Message::fatal(origin, 0, "Attribute '%s' is not defined in format file '%s'.", name.c_str(),
                   myFileName.c_str());
  }
  return *found->second;
}

int SegyFormatFile::doGetAttributeOffset(hUCString const& name) const {
  // The offset is 0-based, already converted from the file's 1-based position.
  return myFindSpec(name, "SegyFormatFile::doGetAttributeOffset").offset;
}

DataType SegyFormatFile::doGetSegyType(hUCString const& name) const {
  // Returns the type as stored in the file, not the type of the attribute offered for that name.
  return myFindSpec(name, "SegyFormatFile::doGetSegyType").type;
}

/*
 * Reads the class-name table line by line into two caller-owned maps, one for each direction. load
 * records the file name for messages and then defers to SystemFileLoader::load. doLoad, the
 * override that receives the stream, drops over-long lines, comments and blank lines. parseString
 * splits the rest with checkForTokens and inserts the first four tokens. Nothing is stored unless
 * setMaps is given a map; a null map drops the entries for its direction.
 */
#include "naming/TamClassConvertLoader.h"

#include <cstring>
#include <iostream>
#include <string>

#include "utility/Message.h"

namespace {

// Token characters are ASCII digits, letters, '-' and '_'; any other character, such as '.' or
// '=', ends the tokens of a line.
bool isTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// The maps stay null until setMaps; parseString and dumpMaps both check for null.
TamClassConvertLoader::TamClassConvertLoader() : myKelvoToTam(nullptr), myTamToKelvo(nullptr) {}

TamClassConvertLoader::~TamClassConvertLoader() = default;

void TamClassConvertLoader::setMaps(KelvoToTamMap* kelvoToTam, TamToKelvoMap* tamToKelvo) {
  myKelvoToTam = kelvoToTam;
  myTamToKelvo = tamToKelvo;
}

void TamClassConvertLoader::load(hString const& fileName, hString const& argument) {
  // Kept only for the over-long-line message in doLoad.
  myFileName = fileName;
  SystemFileLoader::load(fileName, argument);
}

void TamClassConvertLoader::doLoad(std::istream& in, hString const&) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // An over-long line is skipped on its own; the lines after it still count.
    if (line.size() > static_cast<std::size_t>(maxLineLength)) {
      Message::error("TamClassConvertLoader::doLoad", 0, "Line %d of %s has more than %d characters. Line ignored",
                     lineNumber, myFileName.c_str(), maxLineLength);
      continue;
    }
    for (char& c : line)
      if (c == '\t') c = ' ';
    // Everything from the first '#' on is dropped, so a line that starts with '#' becomes blank
    // and is skipped.
    std::size_t const hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    hString text(line.c_str());
    if (text.isBlank()) continue;
    parseString(text);
  }
}

void TamClassConvertLoader::parseString(hString& text) {
  text.strip();
  std::vector<hString> tokens;
  int const count = checkForTokens(text, tokens);
  // Tokens beyond the fourth are ignored. A line with three tokens, or whose fourth is cut off by
  // a character such as '=', is reported and dropped.
  if (count < 4) {
    Message::info("TamClassConvertLoader::parseString", 0, "%d tokens located in string %s. Line ignored", count,
                  text.c_str());
    return;
  }
  // Class and subclass become hLCString and type and domain hUCString, so the map keys compare as
  // those string types.
  std::pair<hLCString, hLCString> const local{hLCString(tokens[0]), hLCString(tokens[1])};
  std::pair<hUCString, hUCString> const tamsu{hUCString(tokens[2]), hUCString(tokens[3])};
  // insert keeps an existing entry: the first line wins, in each map apart.
  if (myKelvoToTam != nullptr) myKelvoToTam->insert(std::make_pair(local, tamsu));
  if (myTamToKelvo != nullptr) myTamToKelvo->insert(std::make_pair(tamsu, local));
}

int TamClassConvertLoader::checkForTokens(hString& text, std::vector<hString>& tokens) {
  // Scanning stops at the first character that is neither a token character nor a blank, the
  // terminating null included: "a b c=d" yields a, b and c and returns 3.
  char const* p = text.c_str();
  int count = 0;
  for (;;) {
    char const* end = p;
    while (isTokenChar(*end)) ++end;
    if (end == p) return count;
    // Each token is built from its length and start pointer. tokens is appended to, never cleared,
    // so the returned count covers this call only.
    tokens.emplace_back(static_cast<int>(end - p), p);
    ++count;
    p = end;
    while (isBlankChar(*p)) ++p;
  }
}

void TamClassConvertLoader::dumpMaps() const {
  // A missing map and an empty one give the same message.
  if (myKelvoToTam == nullptr || myKelvoToTam->empty()) {
    std::cout << "Kelvo H name to Tam name map is empty." << std::endl;
  } else {
    std::cout << "Dump of myKelvoHNamesToTamNamesMap" << std::endl;
    for (auto const& entry : *myKelvoToTam)
      std::cout << "KelvoH Class = " << entry.first.first << " KelvoH subclass = " << entry.first.second
                << "\t\tTam type = " << entry.second.first << " Tam domain = " << entry.second.second << std::endl;
  }
  if (myTamToKelvo == nullptr || myTamToKelvo->empty()) {
    std::cout << "Tam name to Kelvo H name map is empty." << std::endl;
  } else {
    std::cout << "Dump of myTamNamesToKelvoHNamesMap" << std::endl;
    for (auto const& entry : *myTamToKelvo)
      std::cout << "Tam type = " << entry.first.first << " Tam domain = " << entry.first.second
                << "\t\tKelvo H Class = " << entry.second.first << " Kelvo H subclass = " << entry.second.second
                << std::endl;
  }
}

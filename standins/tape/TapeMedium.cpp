// The medium file of the stand-in tape drive.
#include "standins/tape/TapeMedium.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Writes each byte as two lowercase digits, high half first, so byte 0x4a becomes "4a" and the
// text is twice the length of the bytes.
std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Maps one lowercase hexadecimal digit to its value, which is the form hex writes.
int nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Reads the digits in pairs; an odd final digit has no partner and is dropped.
std::string unhex(std::string const& text) {
  std::string out;
  for (size_t k = 0; k + 1 < text.size(); k += 2) out += static_cast<char>(nibble(text[k]) * 16 + nibble(text[k + 1]));
  return out;
}

}  // namespace

// Every field is reset to its default before reading, so settings absent from the file keep their
// defaults and nothing of the earlier medium remains; unknown keys and lines without a numeric
// value are skipped, and block, mark and script lines append in file order.
bool TapeMedium::load(std::string const& path) {
  std::ifstream in(path);
  if (!in) return false;
  *this = TapeMedium();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    int32_t value = 0;
    if (key == "block") {
      std::string data;
      words >> data;
      entries.push_back({false, unhex(data)});
    } else if (key == "mark") {
      entries.push_back({true, ""});
    } else if (key == "script") {
      Script s;
      words >> s.call >> s.error >> s.times >> s.result;
      scripts.push_back(s);
    } else if (words >> value) {
      if (key == "position") position = value;
      else if (key == "capacity") capacity = value;
      else if (key == "online") online = value != 0;
      else if (key == "protect") protect = value != 0;
      else if (key == "reserve") reserveAccepted = value != 0;
      else if (key == "tapemark") tapeMarkSeen = value != 0;
      else if (key == "endofdata") endOfDataSeen = value != 0;
      else if (key == "lastwrite") lastWasWrite = value != 0;
      else if (key == "residual") residual = value;
      else if (key == "oversize") oversizeError = value;
    }
  }
  return true;
}

// The medium is written to path plus ".new" and renamed over path, so the file is replaced whole;
// the inner scope closes and flushes the stream before the rename, and a failed write returns
// false with the old file still in place.
bool TapeMedium::save(std::string const& path) const {
  std::string const temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return false;
    out << "position " << position << "\ncapacity " << capacity << "\nonline " << online << "\nprotect " << protect
        << "\nreserve " << reserveAccepted << "\ntapemark " << tapeMarkSeen << "\nendofdata " << endOfDataSeen
        << "\nlastwrite " << lastWasWrite << "\nresidual " << residual
        << "\noversize " << oversizeError << "\n";
    for (Script const& s : scripts) out << "script " << s.call << ' ' << s.error << ' ' << s.times << ' ' << s.result << "\n";
    for (Entry const& e : entries) {
      if (e.mark)
        out << "mark\n";
      else
        out << "block " << hex(e.data) << "\n";
    }
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Counts the tape marks before the position; with entries A, mark, B, C and position 3 the file
// number is 1.
int32_t TapeMedium::fileNumber() const {
  int32_t files = 0;
  for (int32_t k = 0; k < position && k < static_cast<int32_t>(entries.size()); ++k)
    if (entries[k].mark) ++files;
  return files;
}

// Counts back from the entry before the position to the nearest mark; in the same example index 2
// is B and index 1 is the mark, so the block number is 1.
int32_t TapeMedium::blockNumber() const {
  int32_t blocks = 0;
  for (int32_t k = position - 1; k >= 0 && k < static_cast<int32_t>(entries.size()) && !entries[k].mark; --k) ++blocks;
  return blocks;
}

TapeMedium TapeMedium::described(std::vector<std::string> const& items) {
  TapeMedium m;
  for (std::string const& item : items) m.entries.push_back(item == "*" ? Entry{true, ""} : Entry{false, item});
  return m;
}

std::vector<std::string> TapeMedium::described() const {
  std::vector<std::string> items;
  for (Entry const& e : entries) items.push_back(e.mark ? "*" : e.data);
  return items;
}

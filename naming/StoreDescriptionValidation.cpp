// The store-name check of StoreDescription: validateStoreName and isValid.
// A fault is reported in words: the name up to the fault, a fixed text that
// begins " <- ERROR", and for most faults the rest of the name.
#include <string>

#include "naming/StoreDescription.h"

namespace {

using std::string;

// Only the 26 ASCII letters in either case count; no locale is consulted, so bytes above 127 are
// never letters.
bool myisalpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return myisalpha(c) || isDigit(c); }

// An empty text passes because the loop finds no non-digit, so "inmemory:store" without an address
// is accepted here.
bool isValidNumeric(string const& s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

bool isValidAlphaNumeric(string const& s) {
  for (char c : s)
    if (!isAlnum(c) && c != '_' && c != '-') return false;
  return true;
}

// With maxHashes 2, "pr#o#j" passes and "p#r#o#j" fails at its third '#'; '/' is accepted as well.
bool isValidAlphaNumericHash(string const& s, int maxHashes) {
  int hashes = 0;
  for (char c : s) {
    if (!isAlnum(c) && c != '_' && c != '-' && c != '/' && c != '#') return false;
    if (c == '#' && ++hashes > maxHashes) return false;
  }
  return true;
}

bool isValidFilenameCharacters(string const& s) {
  for (char c : s)
    if (!isAlnum(c) && c != '/' && c != '\\' && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The same set as isValidFilenameCharacters plus ','; it is applied only to the part after '=' in
// a flat-file name.
bool isValidZovFilenameCharacters(string const& s) {
  for (char c : s)
    if (!isAlnum(c) && c != '/' && c != '\\' && c != '_' && c != '-' && c != '.' && c != ',') return false;
  return true;
}

// Cuts the text at its fault: before and after the offending character.
bool isValidStore(string const& s, string& before, string& after) {
  // A text that is empty or starts with anything but a letter or digit gives an empty before and
  // the whole text as after, so "_store" reports " <- ERROR ..." followed by "_store".
  if (s.empty() || !isAlnum(s[0])) {
    before.clear();
    after = s;
    return false;
  }
  // A second point is a fault: "a.b.c" gives before "a.b" and after "c".
  int points = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char const c = s[i];
    bool ok = isAlnum(c) || c == '_' || c == '-' || c == '\\' || c == '/' || c == '#' || c == '.' || c == '=' ||
              c == ',';
    if (c == '.' && ++points > 1) ok = false;
    if (!ok) {
      // The offending character goes into neither part: "a b" gives "a" and "b".
      before = s.substr(0, i);
      after = s.substr(i + 1);
      return false;
    }
  }
  before = s;
  after.clear();
  return true;
}

enum StoreComponentValidation { KelvoStoreName = 0, HeskStoreName = 1 };

bool isValidComponentStoreNameLength(string const& s, StoreComponentValidation kind) {
  // Only the part before the first point is measured, so a ".3" version suffix is free while an
  // attribute set after '/' counts: "abcdefghij/attributes" is 21 characters, over 17.
  size_t const limit = kind == KelvoStoreName ? 17 : 40;
  size_t const point = s.find('.');
  return (point == string::npos ? s.size() : point) <= limit;
}

int countCharacter(string const& s, char c) {
  int n = 0;
  for (char x : s)
    if (x == c) ++n;
  return n;
}

// Empty or only blanks and tabs.
bool isBlank(string const& s) { return s.find_first_not_of(" \t") == string::npos; }

// Splits at the first separator; without one, left takes the whole text.
bool split(string const& s, char sep, string& left, string& right) {
  // Only the first separator splits; right keeps any later ones.
  size_t const at = s.find(sep);
  if (at == string::npos) {
    left = s;
    right.clear();
    return false;
  }
  left = s.substr(0, at);
  right = s.substr(at + 1);
  return true;
}

// ASCII letters only; other bytes pass through unchanged.
string lower(string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

char const* const kInvalidStore = " <- ERROR store contains invalid character ...";

enum class Kind { Kelvo, Rulm, Hesk };

// The Kelvo, Rulm and Hesk forms; fromServer starts at the split of the
// server (the blank-type-word reading of a Hesk name).
bool checkCatalogName(string const& name, string const& type, string const& rest, Kind kind, bool fromServer,
                      string& msg) {
  // With fromServer the short-form checks are skipped and rest is everything after the blank type
  // word.
  if (!fromServer) {
    if (rest.empty()) {
      msg = name + " <- ERROR no store name or server";
      return false;
    }
    // For Kelvo and Rulm, a single colon in the whole name means the short form "type:store": only
    // the store characters are checked, with no length or class rule, so
    // "kelvo:abcdefghijklmnopqrstuvwxyz" passes.
    if (kind != Kind::Hesk && countCharacter(name, ':') == 1) {
      string before, after;
      if (isValidStore(rest, before, after)) return true;
      msg = type + ":" + before + kInvalidStore + after;
      return false;
    }
  }
  string server, host, project, store, remainder;
  // With no colon in rest (reached for Hesk, e.g. "hesk:a#b"), the whole rest is the store and
  // server, host and project stay empty, so head becomes "hesk:::" and messages read "hesk::::a#b
  // ...".
  if (!split(rest, ':', server, remainder)) {
    store = rest;
    server.clear();
  } else {
    string next;
    if (!split(remainder, ':', host, next)) {
      // These branches only set msg; the return happens at the check after the if.
      msg = type + ":" + server + ":" + " <- ERROR expected host  ...";
    } else if (!split(next, ':', project, store)) {
      msg = type + ":" + server + ":" + host + ":" + " <- ERROR expected project:store  ...";
    } else if (!isBlank(project)) {
      bool const good = kind == Kind::Rulm ? isValidAlphaNumericHash(project, 2) : isValidAlphaNumeric(project);
      if (!good) msg = type + ":" + server + ":" + host + ":" + project + " <- ERROR invalid project name  ..." + store;
    }
  }
  // msg is empty on entry because validateStoreName passes a fresh string, so any message set
  // above means failure.
  if (!msg.empty()) return false;
  string const head = type + ":" + server + ":" + host + ":" + project;
  // Kelvo servers are never checked: "kelvo:a b!:host:proj:store" passes.
  if (kind != Kind::Kelvo && !isValidAlphaNumeric(server)) {
    msg = type + ":" + server + " <- ERROR server contains invalid characters ...:" + host + ":" + project + ":" + store;
    return false;
  }
  if (!isValidAlphaNumeric(host)) {
    msg = type + ":" + server + ":" + host + " <- ERROR host contains invalid character ...:" + project + ":" + store;
    return false;
  }
  bool const projectGood = kind == Kind::Rulm ? isValidAlphaNumericHash(project, 2) : isValidAlphaNumeric(project);
  if (!projectGood) {
    msg = head + " <- ERROR project contains invalid character ...:" + store;
    return false;
  }
  if (isBlank(store)) {
    msg = head + ":" + " <- ERROR expected store ..." + store;
    return false;
  }
  // A store that starts with ':' comes from a doubled colon after the project, e.g.
  // "kelvo::host:proj::x" gives store ":x".
  if (store[0] == ':') {
    msg = head + ":" + ": <- ERROR too many : ... " + store.substr(1);
    return false;
  }
  string before, after;
  // Later colons inside the store are invalid characters, so "store:x" fails at the colon.
  if (!isValidStore(store, before, after)) {
    msg = head + ":" + before + kInvalidStore + after;
    return false;
  }
  if (kind == Kind::Kelvo && !isValidComponentStoreNameLength(store, KelvoStoreName)) {
    msg = head + ":" + store + " <- ERROR a Kelvo store name can't be longer than 17 characters ...";
    return false;
  }
  if (kind == Kind::Hesk && !isValidComponentStoreNameLength(store, HeskStoreName)) {
    msg = head + ":" + store + " <- ERROR a Hesk store name can't be longer than 40 characters ...";
    return false;
  }
  // Only a lone '#' fails; with two or more, the class counts as terminated.
  size_t const hash = store.find('#');
  if (hash != string::npos && store.find('#', hash + 1) == string::npos) {
    msg = head + ":" + store + " <- ERROR store class should terminate with #";
    return false;
  }
  return true;
}

bool checkTamsuName(string const& type, string const& rest, string& msg) {
  string server, remainder, host, next, project, store;
  // The check fails only when rest is non-empty and has no colon; an empty rest ("t:") goes on and
  // fails at the host split.
  if (!split(rest, ':', server, remainder) && !server.empty()) {
    msg = type + ":" + server + "Tamsu has no server so \"" + server + "\" is invalid";
    return false;
  }
  if (!split(remainder, ':', host, next)) {
    msg = type + ":" + server + ": <- ERROR expected host (which may be null) ...";
    return false;
  }
  if (!split(next, ':', project, store)) {
    // For "tam:srv:host:proj", server and host are joined without a colon, giving "tam:srvhost: <-
    // ERROR expected project  ...".
    msg = type + ":" + server + host + ": <- ERROR expected project  ...";
    return false;
  }
  if (store.empty()) {
    msg = type + ":" + server + host + ":" + project + ": <- ERROR expected store name  ...";
    return false;
  }
  // No characters are checked, and extra colons stay in the store: "tamsu::host:proj:a:b:c"
  // passes.
  return true;
}

bool checkInMemoryName(string const& type, string const& rest, string& msg) {
  string store, address, before, after;
  // The text is split at the first point; without one the address is empty and passes. A sign
  // makes the address invalid, as in "-5".
  split(rest, '.', store, address);
  if (store.empty() || !isValidStore(store, before, after)) {
    msg = type + ":" + store + " <- ERROR invalid store name ..." + address;
    return false;
  }
  if (!isValidNumeric(address)) {
    msg = type + ":" + store + "." + address + " <- ERROR invalid address ..." + address;
    return false;
  }
  return true;
}

bool checkFlatFileName(string const& type, string const& rest, string& msg) {
  if (rest.empty()) {
    msg = type + ": <- ERROR no file name";
    return false;
  }
  // The format part starts at the first '#'; a '#' at position 0 leaves no file name.
  size_t const hash = rest.find('#');
  if (hash == 0) {
    msg = type + ":" + " <- ERROR no filename before format ..." + rest;
    return false;
  }
  string const file = hash == string::npos ? rest : rest.substr(0, hash);
  string before, after;
  // A name containing '=' is judged only on the part after its first '=', and the host and file
  // rules below are skipped: "x=a,b" passes.
  if (split(file, '=', before, after)) {
    if (!isValidZovFilenameCharacters(after)) msg = after + " <- ERROR filename contains illegal characters ..." + file;
    return msg.empty();
  }
  string host, remainder, name, last;
  // The forms are "name", "host:" and "host:name[:last]"; "/d/a.sgy:" (from
  // "/d/a.sgy:#segy:spec#") takes the second branch, so the whole path becomes the name and the
  // host is empty.
  if (!split(file, ':', host, remainder)) {
    name = file;
    host.clear();
  } else if (remainder.empty()) {
    name = host;
    host.clear();
  } else {
    split(remainder, ':', name, last);
  }
  // The messages are appended with +=, so a bad host and a bad file name are both reported in one
  // text; last is empty when there is no third part.
  if (!isValidAlphaNumeric(host)) msg += type + ":" + host + " <- ERROR unrecognised hostname ..." + last;
  if (!isValidFilenameCharacters(name))
    msg += type + ":" + host + ":" + name + " <- ERROR filename contains illegal characters ..." + last;
  if (name.empty()) msg += type + ":" + host + ":" + name + " <- ERROR no filename found ..." + last;
  return msg.empty();
}

// project is the lower-cased type word of a "project:store" name; an empty project passes, as in
// ":store".
bool checkProjectAndStore(string const& project, string const& store, string& msg) {
  if (!isValidAlphaNumeric(project)) {
    msg = project + " <- ERROR project contains invalid character ...:" + store;
    return false;
  }
  // With an empty project, an empty store is still caught by isValidStore below.
  if (!isBlank(project) && isBlank(store)) {
    msg = project + ":" + " <- ERROR expected project:store";
    return false;
  }
  string before, after;
  if (!isValidStore(store, before, after)) {
    msg = project + ":" + before + kInvalidStore + after;
    return false;
  }
  return true;
}

}  // namespace

bool StoreDescription::validateStoreName(hString const& nameText, hString& message) {
  // The message is emptied first so that a passing name leaves it empty.
  message.erase();
  string name(nameText.c_str(), static_cast<size_t>(nameText.length()));
  string msg;
  bool ok = true;
  if (name.empty()) {
    msg = " <- ERROR empty name";
    ok = false;
  } else {
    // Colons are counted on the name as given, before any "hesk:" prefix is added.
    int const colons = countCharacter(name, ':');
    if (colons == 0) {
      string before, after;
      if (!isValidStore(name, before, after)) {
        msg = before + kInvalidStore + after;
        ok = false;
      } else {
        // After the prefix, colons is still 0, so the name reaches the Hesk branch rather than the
        // project-and-store branch; its rest has no colon and becomes the store.
        name = "hesk:" + name;  // a bare name is a Hesk store name
      }
    }
    if (ok) {
      string word, rest;
      split(name, ':', word, rest);
      // Type words match in any case ("InMemory", "FlatFile"), and messages show the lowered word.
      string const type = lower(word);
      if (type == "file" || type == "f" || type == "flatfile")
        ok = checkFlatFileName(type, rest, msg);
      else if (type == "inmemory" || type == "i")
        ok = checkInMemoryName(type, rest, msg);
      else if (type == "k" || type == "kelvo")
        ok = checkCatalogName(name, type, rest, Kind::Kelvo, false, msg);
      else if (type == "r" || type == "rulm")
        ok = checkCatalogName(name, type, rest, Kind::Rulm, false, msg);
      else if (type == "notype" || type == "unittest" || type == "sharedmemory")
        ok = true;
      else if (type == "tamsu" || type == "tam" || type == "t")
        ok = checkTamsuName(type, rest, msg);
      else if (type == "h" || type == "hesk")
        ok = checkCatalogName(name, type, rest, Kind::Hesk, false, msg);
      else if (colons == 1)
        ok = checkProjectAndStore(type, rest, msg);
      else if (isBlank(type))
        ok = checkCatalogName(name, type, rest, Kind::Hesk, true, msg);
      else {
        // A non-blank unknown word in a name with two or more colons; with exactly one colon, the
        // word would have been read as a project.
        msg = type + ": <- ERROR unrecognised type  ..." + rest;
        ok = false;
      }
    }
  }
  // message is set only on failure.
  if (!ok) message = hString(msg.c_str());
  return ok;
}

bool StoreDescription::isValid(hString& message) const {
  // Only flat files are checked, so other kinds pass whatever their store name length.
  if (!isFlatFile()) return true;
  hFilename const file = getFlatFileName();
  // The limit is inclusive (128 passes), and the explanation is appended to whatever message
  // already holds.
  if (file.length() <= 128) return true;
  message += "The full file name is too long: ";
  message += file.getFilename();
  return false;
}

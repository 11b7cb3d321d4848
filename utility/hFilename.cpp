/*
 * Splits a file name into host, drive, directory, root and extension, and composes it back as
 * host:directory/root.extension. Parsing uses the backslash decoder when the text holds a
 * backslash or has ':' as its second character, and the slash decoder otherwise. Both decoders end
 * in myDecodeRest, which splits at the last separator into setDirectory and setName. Every setter
 * and clear empties myFullName, the cached composed name that myComposed rebuilds when
 * getFilename, c_str or length needs it. Equality treats a blank host as the local machine and
 * compares drives regardless of case.
 */
#include "utility/hFilename.h"

#include <cctype>
#include <cstring>

#include "utility/Message.h"
#include "utility/hUtl.h"

const char hFilename::fileSeparator = '/';
const char hFilename::fileSeperator = '/';
const char hFilename::defaultDrive = 'C';
const char hFilename::noDrive = '\0';

namespace {

// The n bytes at p as a text.
hString piece(char const* p, int n) {
  // n NUL bytes are allocated and then overwritten; for n of 0 the result is an empty text.
  hString text(n, '\0');
  if (n > 0) std::memcpy(text.spointer(), p, static_cast<std::size_t>(n));
  return text;
}

// The text from index from to its end.
hString from(hString const& text, int start) {
  // A start at or past the end gives an empty text; for example, from("a:", 2) is "".
  if (start >= text.length()) return hString();
  return piece(text.c_str() + start, text.length() - start);
}

// The second character; a text of one character counts that one as its
// second, so that "X" is read like "X:" would be only when X is ':'.
char secondChar(hString const& text) {
  if (text.length() == 0) return '\0';
  return text.length() == 1 ? text.c_str()[0] : text.c_str()[1];
}

// Index of the first / last occurrence of c, -1 when none.
int firstOf(hString const& text, char c) {
  char const* p = text.c_str();
  for (int i = 0; i < text.length(); ++i)
    if (p[i] == c) return i;
  return -1;
}

int lastOf(hString const& text, char c) {
  char const* p = text.c_str();
  for (int i = text.length() - 1; i >= 0; --i)
    if (p[i] == c) return i;
  return -1;
}

}  // namespace

// The drive starts as defaultDrive, but parsing sets it to noDrive unless a drive letter is read.
hFilename::hFilename() : myDrive(defaultDrive) {}

hFilename::hFilename(hString const& name) : myDrive(defaultDrive) { myParse(name); }

hFilename::hFilename(hFilename const& other)
    : myHost(other.myHost),
      myDirectory(other.myDirectory),
      myRoot(other.myRoot),
      myExtension(other.myExtension),
      myDrive(other.myDrive) {}

// The cache is emptied instead of copied, so the composed name is rebuilt from the copied parts
// when next needed.
hFilename& hFilename::operator=(hFilename const& other) {
  if (this == &other) return *this;
  myHost = other.myHost;
  myDirectory = other.myDirectory;
  myRoot = other.myRoot;
  myExtension = other.myExtension;
  myDrive = other.myDrive;
  myFullName = "";
  return *this;
}

hFilename& hFilename::operator=(hString const& name) {
  myParse(name);
  return *this;
}

hFilename& hFilename::operator=(char const* name) {
  // A null pointer leaves the name unchanged.
  if (name != nullptr) myParse(hString(name));
  return *this;
}

// Every part is reset first, so nothing from the previous name survives. A one-letter host such as
// "h:/x" has ':' as its second character, so it is read as drive h.
void hFilename::myParse(hString const& text) {
  myHost = "";
  myDirectory = "";
  myRoot = "";
  myExtension = "";
  myDrive = defaultDrive;
  myFullName = "";
  if (firstOf(text, '\\') < 0 && secondChar(text) != ':')
    myDecodeUnix(text);
  else
    myDecodeNT(text);
}

void hFilename::myDecodeUnix(hString const& text) {
  // The first ':' ends the host: "srv:/usr/lib/x.so" gives host srv, directory /usr/lib, root x
  // and extension so.
  int colon = firstOf(text, ':');
  if (colon >= 0) {
    myHost = piece(text.c_str(), colon);
    myDecodeRest(from(text, colon + 1), '/');
  } else {
    myDecodeRest(text, '/');
  }
  // This is set after decoding, so it overrides any drive that setDirectory took from a directory
  // whose second character is ':'.
  myDrive = noDrive;
}

void hFilename::myDecodeNT(hString const& text) {
  hString rest(text);
  // A leading pair of backslashes introduces a host that runs up to the next backslash:
  // \\srv\share\f.txt gives host srv, directory share and name f.txt.
  if (text.length() >= 2 && text.c_str()[0] == '\\' && text.c_str()[1] == '\\') {
    hString afterSlashes = from(text, 2);
    int end = firstOf(afterSlashes, '\\');
    if (end < 0) Message::fatal("hFilename::myDecodeNT", 0, "invalid filename '%s'", text.c_str());
    myHost = piece(afterSlashes.c_str(), end);
    rest = from(afterSlashes, end + 1);
  }
  // Without a drive letter the drive becomes noDrive instead of the default.
  if (secondChar(rest) == ':') {
    setDrive(rest.c_str()[0]);
    rest = from(rest, 2);
  } else {
    myDrive = noDrive;
  }
  myDecodeRest(rest, '\\');
}

void hFilename::myDecodeRest(hString const& rest, char separator) {
  // The directory piece keeps its trailing separator, which setDirectory strips; when there is no
  // separator the whole text is the name.
  int last = lastOf(rest, separator);
  if (last >= 0) {
    setDirectory(piece(rest.c_str(), last + 1));
    setName(from(rest, last + 1));
  } else {
    setName(rest);
  }
}

void hFilename::setHost(hString const& host) {
  myHost = host;
  myFullName = "";
}

void hFilename::setDirectory(hString const& directory) {
  hString text(directory);
  if (secondChar(text) == ':') {
    setDrive(text.c_str()[0]);
    text = from(text, 2);
  }
  text.replace('\\', '/');
  if (text.length() > 1 && text.c_str()[text.length() - 1] == '/') text = piece(text.c_str(), text.length() - 1);
  myDirectory = text;
  myFullName = "";
}

void hFilename::setRoot(hString const& root) {
  myRoot = root;
  myFullName = "";
}

void hFilename::setExtension(hString const& extension) {
  // One leading dot is dropped, so ".txt" and "txt" are stored the same way.
  myExtension = extension.length() > 0 && extension.c_str()[0] == '.' ? from(extension, 1) : extension;
  myFullName = "";
}

void hFilename::setName(hString const& name) {
  // The split is at the last dot: "a.tar.gz" gives root a.tar and extension gz, and ".profile"
  // gives an empty root and extension profile.
  int dot = lastOf(name, '.');
  if (dot >= 0) {
    myRoot = piece(name.c_str(), dot);
    myExtension = from(name, dot + 1);
  } else {
    myRoot = name;
    myExtension = "";
  }
  myFullName = "";
}

void hFilename::setDrive(char drive) {
  // Only a letter or noDrive is accepted; anything else is reported through Message::fatal.
  if (drive != noDrive && !std::isalpha(static_cast<unsigned char>(drive)))
    Message::fatal("hFilename::setDrive", 0, "Invalid drive letter '%c'.", drive);
  myDrive = drive;
  myFullName = "";
}

void hFilename::clearHost() { setHost(hString()); }
void hFilename::clearDirectory() {
  myDirectory = "";
  myFullName = "";
}
void hFilename::clearRoot() { setRoot(hString()); }
void hFilename::clearExtension() {
  myExtension = "";
  myFullName = "";
}
void hFilename::clearName() {
  myRoot = "";
  myExtension = "";
  myFullName = "";
}
void hFilename::clearDrive() {
  myDrive = noDrive;
  myFullName = "";
}

hString hFilename::getHost() const { return myHost; }
hString hFilename::getDirectory() const { return myDirectory; }
hString hFilename::getRoot() const { return myRoot; }
hString hFilename::getExtension() const { return myExtension; }

hString hFilename::getName() const {
  hString name(myRoot);
  if (!myExtension.isBlank()) {
    name += '.';
    name += myExtension;
  }
  return name;
}

char hFilename::getDrive() const {
  if (myDrive != noDrive) return myDrive;
  // A name with a host but no drive reports defaultDrive; without a host it reports noDrive.
  return myHost.isBlank() ? noDrive : defaultDrive;
}

hString const& hFilename::myComposed() const {
  // The drive never appears in the composed name. A directory of "/" gets no second '/', so
  // directory / and name x compose to "/x".
  if (myFullName.length() == 0) {
    hString full;
    if (!myHost.isBlank()) {
      full += myHost;
      full += ':';
    }
    if (!myDirectory.isBlank()) {
      full += myDirectory;
      if (myDirectory != "/") full += '/';
    }
    full += getName();
    myFullName = full;
  }
  return myFullName;
}

hString hFilename::getFilename() const { return myComposed(); }
char const* hFilename::c_str() const { return myComposed().c_str(); }
int hFilename::length() const { return myComposed().length(); }

bool hFilename::operator==(hFilename const& other) const {
  if (myRoot != other.myRoot) return false;
  if (myHost != other.myHost) {
    hString const& here = hUtl::gethostname();
    // The hosts count as the same when one is blank and the other equals this machine's name.
    bool sameMachine = (myHost.isBlank() && other.myHost == here) || (other.myHost.isBlank() && myHost == here);
    if (!sameMachine) return false;
  }
  // Drives compare regardless of case, so 'c' matches 'C'; the directory and extension must match
  // exactly.
  if (std::tolower(static_cast<unsigned char>(myDrive)) != std::tolower(static_cast<unsigned char>(other.myDrive)))
    return false;
  return myDirectory == other.myDirectory && myExtension == other.myExtension;
}

bool hFilename::operator!=(hFilename const& other) const { return !(*this == other); }

/*
 * Builds, checks and writes store names made of a project part, a store, a version and an
 * attribute-set name. The text constructor splits its input from the right. The last ':' ends the
 * project part, then the last '/' starts the attribute set, then a last '.' followed by a 32-bit
 * integer gives the version. The part constructors go through mySetStore instead. Every store that
 * is kept must pass myIsValidStoreName, whose character set and bad-name switch live in one
 * process-wide record filled on first need, so later changes to either property have no effect.
 */
#include "naming/FullStoreName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUCString.h"

namespace {

// The process-wide state of the store-name rule, read on first need.
struct StoreNameRule {
  hLCString characterSet;
  // characterSetPending is cleared once characterSet is filled; badNamesDecided is set only when
  // some name first fails the set, and badNamesAllowed then keeps that answer for good.
  bool characterSetPending = true;
  bool badNamesDecided = false;
  bool badNamesAllowed = false;
};

// A function-local static, so the record is built on the first call and every later call shares
// the same one.
StoreNameRule& storeNameRule() {
  static StoreNameRule rule;
  return rule;
}

// The version a text gives when it is an integer (an optional sign and
// digits) that fits 32 bits.
bool readVersion(hString const& text, int& version) {
  if (!text.isInteger()) return false;
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  // strtoll sets ERANGE beyond long long and the INT bounds catch the rest, so "99999999999" is no
  // version and its point stays in the store name.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  version = static_cast<int>(value);
  return true;
}

}  // namespace

FullStoreName::FullStoreName() : myVersion(0) {}

FullStoreName::FullStoreName(FullStoreName const& other)
    : FullProjectName(other),
      myStore(other.myStore),
      myVersion(other.myVersion),
      myAttributeSetName(other.myAttributeSetName) {}

FullStoreName::FullStoreName(FullProjectName project, hLCString const& store, int version,
                             hLCString const& attributeSetName)
    : FullProjectName(project), myVersion(0) {
  mySetStore(store, version);
  myAttributeSetName = attributeSetName;
}

FullStoreName::FullStoreName(ProjectType::PROJECT_TYPE projectType, hString const& serverName, hString const& hostName,
                             hLCString const& project, hLCString const& store, int version,
                             hLCString const& attributeSetName)
    : FullProjectName(projectType, serverName, hostName, project), myVersion(0) {
  mySetStore(store, version);
  myAttributeSetName = attributeSetName;
}

FullStoreName::FullStoreName(hString const& projectType, hString const& serverName, hString const& hostName,
                             hLCString const& project, hLCString const& store, int version,
                             hLCString const& attributeSetName)
    : FullProjectName(projectType, serverName, hostName, project), myVersion(0) {
  mySetStore(store, version);
  myAttributeSetName = attributeSetName;
}

FullStoreName::FullStoreName(hString const& fullName) : myVersion(0) {
  hString projectPart, storeText;
  // Without any ':' the whole text is the store part and the project part stays default, so
  // "store" gives store "store" and an empty project.
  if (fullName.splitAtLastToken(projectPart, storeText, ':') >= 0)
    sortProjectName(projectPart);
  else
    storeText = fullName;

  // The attribute set first, so that a point inside its name stays there.
  hString withoutSet, attributeSet;
  if (storeText.splitAtLastToken(withoutSet, attributeSet, '/') >= 0) {
    myAttributeSetName = attributeSet;
    storeText = withoutSet;
  }

  hString store, versionText;
  int version = 0;
  // A version comes off only when the text after the last point is an integer in range: "abc.12"
  // gives abc and 12, while "s.3x" stays whole and then fails the rule because of its point.
  if (storeText.splitAtLastToken(store, versionText, '.') >= 0 && readVersion(versionText, version)) {
    myStore = store;
    myVersion = version;
  } else {
    myStore = storeText;
    myVersion = 0;
  }
  // The store left after any version split must pass the rule; "a.b" keeps its point and is fatal
  // unless the set holds '.' or bad names are allowed.
  if (!myIsValidStoreName(myStore))
    Message::fatal("FullStoreName::FullStoreName()", 0, "Invalid store name '%s'", myStore.c_str());
}

// Neither a version nor an attribute set is split off, so "prj:store.3" is tested as "store.3" and
// fails under the default set.
FullStoreName::FullStoreName(hString const& fullName, int version) : myVersion(version) {
  hString projectPart, storeText;
  if (fullName.splitAtLastToken(projectPart, storeText, ':') >= 0)
    sortProjectName(projectPart);
  else
    storeText = fullName;
  myStore = storeText;
  if (!myIsValidStoreName(myStore))
    Message::fatal("FullStoreName::FullStoreName()", 0, "Invalid store name '%s'", myStore.c_str());
}

FullStoreName::~FullStoreName() = default;

FullStoreName& FullStoreName::operator=(FullStoreName const& other) {
  // Self-assignment returns at once; the project part is assigned before the three store fields.
  if (this == &other) return *this;
  FullProjectName::operator=(other);
  myStore = other.myStore;
  myVersion = other.myVersion;
  myAttributeSetName = other.myAttributeSetName;
  return *this;
}

void FullStoreName::mySetStore(hLCString const& store, int version) {
  // A valid name is kept with the given version as it stands. Otherwise only version 0 lets
  // myCheckForVersion try a split, which stores both parts itself: "abc.3" with 0 gives abc and 3,
  // while "abc.3" with 2 is fatal. With bad names allowed this first branch accepts any name, so
  // no split is tried.
  if (myIsValidStoreName(store)) {
    myStore = store;
    myVersion = version;
  } else if (version != 0 || !myCheckForVersion(store)) {
    Message::fatal("FullStoreName::FullStoreName()", 0, "Invalid dataset name '%s' ", store.c_str());
  }
}

bool FullStoreName::myCheckForVersion(hLCString const& name) {
  hString store, versionText;
  int version = 0;
  // No point, or no integer after the last one, means nothing is kept and the caller reports the
  // whole name.
  if (name.splitAtLastToken(store, versionText, '.') < 0) return false;
  if (!readVersion(versionText, version)) return false;
  // The store part is held to the same rule as any other store name.
  hLCString storePart(store);
  if (!myIsValidStoreName(storePart)) return false;
  myStore = storePart;
  myVersion = version;
  return true;
}

bool FullStoreName::myIsValidStoreName(hLCString const& store) {
  StoreNameRule& rule = storeNameRule();
  if (rule.characterSetPending) {
    hLCString characterSet("0123456789abcdefghijklmnopqrstuvwxyz_-,");
    // The property, when present, replaces the default set whole; it is stored as an hLCString, so
    // an upper-case value is compared in lower case.
    if (SystemPropertyManager::hasSystemProperty(hUCString("CAPI"), hUCString("FULLSTORENAMECHARSET")))
      characterSet =
          SystemPropertyManager::getSystemProperty(hUCString("CAPI"), hUCString("FULLSTORENAMECHARSET")).getValue(0);
    rule.characterSet = characterSet;
    rule.characterSetPending = false;
  }

  char const* name = store.c_str();
  std::size_t setLength = static_cast<std::size_t>(rule.characterSet.length());
  bool valid = true;
  // Stops at the first character not found. memchr searches the set's length, not up to a
  // terminator, so a NUL in the name is never found and fails. An empty set fails every non-empty
  // name, while the empty name passes because the loop never runs.
  for (int i = 0; i < store.length() && valid; ++i)
    valid = std::memchr(rule.characterSet.c_str(), name[i], setLength) != nullptr;
  if (valid) return true;

  // Read only when a name first fails the set, then kept; only "yes" in any case allows, so "yes
  // please" refuses.
  if (!rule.badNamesDecided) {
    bool allowed = false;
    if (SystemPropertyManager::hasSystemProperty(hUCString("CAPI"), hUCString("ALLOWBADNAMES"))) {
      hString answer =
          SystemPropertyManager::getSystemProperty(hUCString("CAPI"), hUCString("ALLOWBADNAMES")).getValue(0);
      allowed = answer.toLowerCase() == "yes";
    }
    rule.badNamesAllowed = allowed;
    rule.badNamesDecided = true;
  }
  return rule.badNamesAllowed;
}

hLCString FullStoreName::getBriefName() const {
  if (myVersion < 0) return hLCString();
  hLCString brief(myStore);
  // Version 0 adds nothing: store "s" gives "s" with version 0 and "s.3" with version 3.
  if (myVersion > 0) {
    brief += ".";
    brief += hString::number(myVersion);
  }
  return brief;
}

hString FullStoreName::getFullName() const {
  hString text = FullProjectName::getFullName();
  // A negative version drops the ':' along with the store, so project "p", version -2 and set "v"
  // give "p/v".
  if (myVersion >= 0) {
    text += ":";
    text += getBriefName();
  }
  if (!myAttributeSetName.isEmpty()) {
    text += "/";
    text += myAttributeSetName;
  }
  // A name without a project part reads "store", not ":store".
  int colons = 0;
  while (colons < text.length() && text[colons] == ':') ++colons;
  // Leading colons go only when something follows them: ":s" becomes "s", but a default name stays
  // ":" because nothing would be left.
  if (colons > 0 && colons < text.length()) text = text.substr(static_cast<unsigned int>(colons), UINT_MAX);
  return text;
}

bool FullStoreName::operator==(FullStoreName const& other) const {
  // All four parts must match; the store fields are compared before the project part.
  return myStore == other.myStore && myVersion == other.myVersion && myAttributeSetName == other.myAttributeSetName &&
         FullProjectName::operator==(other);
}

void FullStoreName::print() const {
  FullProjectName::print();
  std::cout << myStore << '\n' << myVersion << '\n';
  if (!myAttributeSetName.isEmpty()) std::cout << myAttributeSetName << '\n';
  std::cout.flush();
}

std::ostream& operator<<(std::ostream& out, FullStoreName const& name) {
  hString text = name.getFullName();
  if (!text.isEmpty()) out << text;
  return out;
}

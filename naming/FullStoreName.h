#ifndef NAMING_FULLSTORENAME_H
#define NAMING_FULLSTORENAME_H

#include <iosfwd>

#include "naming/FullProjectName.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

// The name of a store: the full name of its project, the store, a version and
// the name of one of its attribute sets, written
// [[[[type:]server:]host:]project:]store[.version][/attributeset].
// Version 0 means none; a negative version leaves the store part out of the
// text form and the brief name.
//
// A store name is valid when every character is in the character set, by
// default "0123456789abcdefghijklmnopqrstuvwxyz_-,", replaced by the first
// value of the system property CAPI / FULLSTORENAMECHARSET (compared in lower
// case); a name with other characters is accepted only when CAPI /
// ALLOWBADNAMES is "yes" (any case). Both properties are read once, on first
// need, and kept for the life of the process.
class FullStoreName : public FullProjectName {
 public:
  FullStoreName();
  FullStoreName(FullStoreName const& other);
  // Store, version and attribute set given apart. A store name that fails the
  // rule is accepted only with version 0 and a valid name before a trailing
  // ".version" ("abc.3" gives store abc, version 3); otherwise fatal "Invalid
  // dataset name '%s' ".
  FullStoreName(FullProjectName project, hLCString const& store, int version, hLCString const& attributeSetName);
  FullStoreName(ProjectType::PROJECT_TYPE projectType, hString const& serverName, hString const& hostName,
                hLCString const& project, hLCString const& store, int version, hLCString const& attributeSetName);
  FullStoreName(hString const& projectType, hString const& serverName, hString const& hostName,
                hLCString const& project, hLCString const& store, int version, hLCString const& attributeSetName);
  // Parses the whole text form; a store that fails the rule is fatal
  // "Invalid store name '%s'".
  FullStoreName(hString const& fullName);
  // Parses [[[[type:]server:]host:]project:]store only: no version or
  // attribute set is split off, the version is the argument.
  FullStoreName(hString const& fullName, int version);
  ~FullStoreName() override;

  FullStoreName& operator=(FullStoreName const& other);

  hLCString getStoreName() const { return myStore; }
  int getVersion() const { return myVersion; }
  // The store, with "." and the version when it is positive; empty for a
  // negative version.
  hLCString getBriefName() const;
  // The project part's text form, ":", the brief form of the store (nothing
  // for a negative version), "/" and the attribute-set name when there is
  // one; leading colons are dropped unless nothing else is left.
  hString getFullName() const;

  bool operator==(FullStoreName const& other) const;
  bool operator!=(FullStoreName const& other) const { return !(*this == other); }

  // The project part's four lines, the store, the version and, when there is
  // one, the attribute-set name, on the standard output.
  void print() const;

 protected:
  // The store-name rule (see the class comment).
  static bool myIsValidStoreName(hLCString const& store);
  // Splits a trailing ".version" off name and keeps store and version; false
  // (nothing kept) without an integer version that fits 32 bits, or when the
  // store part before it fails the store-name rule.
  bool myCheckForVersion(hLCString const& name);

 private:
  // Store descriptions and the store core read and write the attribute-set
  // name directly.
  friend class StoreDescription;
  friend class StoreImp;

  // The store test of the constructors with parts.
  void mySetStore(hLCString const& store, int version);

  hLCString myStore;
  int myVersion;
  hLCString myAttributeSetName;
};

// Writes getFullName() when it is not empty.
std::ostream& operator<<(std::ostream& out, FullStoreName const& name);

#endif

#ifndef UTILITY_HDATABASES_H
#define UTILITY_HDATABASES_H

#include <list>

#include "utility/hDatabase.h"
#include "utility/hIni.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

// The database configuration: one entry (hDatabase) per section of an ini
// file, normally "DatabaseConfig.ini", plus the section "aliases" that maps
// a domain name to the name of the entry to use for it (one step only).
//
// The default table is read once per process (see load()); the default
// entry is its entry for this host's domain. A copy of the last table read
// from a file is kept, so reading the same file again costs nothing.
// Process-wide state is unguarded.
class hDatabases {
 public:
  hDatabases();
  hDatabases(hDatabases const& other);
  hDatabases& operator=(hDatabases const& other);
  virtual ~hDatabases();

  // The default table: made and stored on the first call, then loaded; when
  // the load fails the empty table stays the default.
  static hDatabases& getDefault();
  // The default table's entry for this host's domain; valid until clear().
  static hDatabase const& getDefaultDatabaseEntry();
  static bool haveDefaultProductionDB();
  static bool haveDefaultDevelopmentDB();
  // False when DATABASE / NOORACLEONDOMAINS is not set or lists the default
  // entry's name (any case); true otherwise. The first answer is kept.
  static bool isOracleAvailable();
  // Deletes the default table and the cached copy.
  static void clear();

  // Reads the file named by HDATABASES_DATABASECONFIG, else
  // "/hesk/1/rel/SystemFiles/DatabaseConfig.ini" when it exists, else the
  // release's system-files directory followed by "DatabaseConfig.ini";
  // fatal when the chosen file does not exist.
  void load();
  void loadFromFile(char const* fileName);
  void loadFromFile(hString const& fileName);
  // Reads ini text; the file name stays as it was.
  void loadFromMemory(char const* text);
  void loadFromMemory(hString const& text);

  // The entry for a domain (after its alias); raises UtlExcept when none.
  hDatabase const& get(hLCString const& domain) const;
  // The entry for this host's domain.
  hDatabase const& get() const;
  bool exists(hLCString const& domain) const;
  // The entry name the aliases give for the domain, else the domain.
  hLCString getTrueDomain(hLCString const& domain) const;

  // Whether some entry's first production or development item equals the
  // name (any case), or else some key's value equals it exactly.
  bool isValidDatabase(char const* name) const;
  bool isValidDatabase(hString const& name) const;
  bool isValidProductionDatabase(char const* name) const;
  bool isValidProductionDatabase(hString const& name) const;
  bool isValidDevelopmentDatabase(char const* name) const;
  bool isValidDevelopmentDatabase(hString const& name) const;

  hString const& getFileName() const { return myFileName; }
  std::list<hDatabase> const& getEntries() const { return myEntries; }

 private:
  // Builds the entries and aliases from a loaded ini.
  void myBuild(hIni const& ini);
  hDatabase const* myFind(hLCString const& domain) const;

  hString myFileName;
  std::list<hDatabase> myEntries;
  std::list<hLCString> myAliasKeys;
  std::list<hString> myAliasValues;

  static hDatabases* myDefaultDB;
  static hDatabases* myCachedDatabase;
  static bool myIsOA;
  static bool myCheckedIsOA;
};

#endif

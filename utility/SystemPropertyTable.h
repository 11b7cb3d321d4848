#ifndef UTILITY_SYSTEMPROPERTYTABLE_H
#define UTILITY_SYSTEMPROPERTYTABLE_H

#include <map>

#include "utility/SystemProperty.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// The system properties of the tables, keyed by package + "_" + name.
//
// Loaded on the first call of instance(), and again on the first call after
// clear(), each time with the host and site then in force: the base table
// "SystemPropertyTable2.txt" (which must exist), then, when present, the
// table of the site domain (domain + "SystemPropertyTable2.txt"), then the
// table of this host (host name + "SystemPropertyTable2.txt"); each is looked
// for in the current directory, then in the release's system-files directory.
// A property of a later table replaces the whole property of the same key.
//
// The singleton is made empty and installed before the files are read, so a
// failed load leaves an empty table for the rest of the process. Unguarded:
// used from the thread that runs each library call.
class SystemPropertyTable {
 public:
  static SystemPropertyTable& instance();
  // Destroys the table; the next instance() loads it again.
  static void clear();

  static hString const& getTableName();
  // The host and domain table names of the loaded table; while none is
  // loaded, the names the next load will look for.
  static hString const& getLocalTableName();
  static hString const& getDomainTableName();

  bool hasSystemProperty(hUCString const& package, hUCString const& name) const;
  // Fatal when the key is missing.
  SystemProperty const& getSystemProperty(hUCString const& package, hUCString const& name) const;
  void getSystemProperty(hUCString const& package, hUCString const& name, SystemProperty& out) const;
  // Inserts, or replaces the property of the same key.
  void addSystemProperty(SystemProperty const& property);

  SystemPropertyTable(SystemPropertyTable const&) = delete;
  SystemPropertyTable& operator=(SystemPropertyTable const&) = delete;

 private:
  SystemPropertyTable();
  ~SystemPropertyTable();

  static hUCString myKey(hUCString const& package, hUCString const& name);
  // Whether the file is in the current directory or the system-files directory.
  static bool myExists(hString const& fileName);

  std::map<hUCString, SystemProperty> myProperties;

  static SystemPropertyTable* myInstance;
};

#endif

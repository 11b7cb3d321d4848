#ifndef UTILITY_HDATABASE_H
#define UTILITY_HDATABASE_H

#include <map>

#include "utility/hString.h"
#include "utility/hUCString.h"

// One entry of the database configuration: the databases and servers of one
// site domain (one section of "DatabaseConfig.ini") and every key of the
// section with its value (keys upper case).
class hDatabase {
 public:
  typedef std::map<hUCString, hString> KeyValueMap;

  hDatabase(hString const& name, hString const& description, hString const& productionDatabase,
            hString const& productionDatabase2, hString const& productionDatabase3,
            hString const& developmentDatabase, hString const& developmentDatabase2,
            hString const& developmentDatabase3, hString const& taoNameServiceAddress,
            hString const& micoNameServiceAddress, KeyValueMap const& keyValues);
  virtual ~hDatabase();

  hString const& getName() const { return myName; }
  hString const& getDescription() const { return myDescription; }
  // The first, second and third items of "ProductionDatabase".
  hString const& getProductionDatabase() const { return myProductionDatabase; }
  hString const& getProductionDatabase2() const { return myProductionDatabase2; }
  hString const& getProductionDatabase3() const { return myProductionDatabase3; }
  // The first, second and third items of "DevelopmentDatabase".
  hString const& getDevelopmentDatabase() const { return myDevelopmentDatabase; }
  hString const& getDevelopmentDatabase2() const { return myDevelopmentDatabase2; }
  hString const& getDevelopmentDatabase3() const { return myDevelopmentDatabase3; }
  hString const& getTaoNameServiceAddress() const { return myTaoNameServiceAddress; }
  hString const& getMicoNameServiceAddress() const { return myMicoNameServiceAddress; }
  KeyValueMap const& getKeyValues() const { return myKeyValues; }

  // The value of a key of the section; fatal when the entry has no such key.
  void getKeyValue(hUCString const& key, hString& value) const;
  hString getKeyValue(hUCString const& key) const;
  bool hasKey(hUCString const& key) const;

 private:
  hString myName;
  hString myDescription;
  hString myProductionDatabase;
  hString myProductionDatabase2;
  hString myProductionDatabase3;
  hString myDevelopmentDatabase;
  hString myDevelopmentDatabase2;
  hString myDevelopmentDatabase3;
  hString myTaoNameServiceAddress;
  hString myMicoNameServiceAddress;
  KeyValueMap myKeyValues;
};

#endif

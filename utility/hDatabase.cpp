/*
 * Holds one configuration entry's names, database items and name-service addresses, and answers
 * key lookups on its upper-case key map. Both getKeyValue forms share one map search, and hasKey
 * lets a caller test a key first, because asking for a missing key goes to Message::fatal.
 */
#include "utility/hDatabase.h"

#include "utility/Message.h"

hDatabase::hDatabase(hString const& name, hString const& description, hString const& productionDatabase,
                     hString const& productionDatabase2, hString const& productionDatabase3,
                     hString const& developmentDatabase, hString const& developmentDatabase2,
                     hString const& developmentDatabase3, hString const& taoNameServiceAddress,
                     hString const& micoNameServiceAddress, KeyValueMap const& keyValues)
    : myName(name),
      myDescription(description),
      myProductionDatabase(productionDatabase),
      myProductionDatabase2(productionDatabase2),
      myProductionDatabase3(productionDatabase3),
      myDevelopmentDatabase(developmentDatabase),
      myDevelopmentDatabase2(developmentDatabase2),
      myDevelopmentDatabase3(developmentDatabase3),
      myTaoNameServiceAddress(taoNameServiceAddress),
      myMicoNameServiceAddress(micoNameServiceAddress),
      myKeyValues(keyValues) {}

hDatabase::~hDatabase() = default;

// The key is an hUCString, so "Server" and "SERVER" find the same entry, and the fatal message
// shows the key upper-cased, e.g. 'OTHER'.
void hDatabase::getKeyValue(hUCString const& key, hString& value) const {
  auto found = myKeyValues.find(key);
  if (found == myKeyValues.end())
    Message::fatal("hDatabase::getKeyValue", 0, "The key '%s' does not exist in the database config for the domain %s!",
                   key.c_str(), myName.c_str());
  value = found->second;
}

hString hDatabase::getKeyValue(hUCString const& key) const {
  hString value;
  getKeyValue(key, value);
  return value;
}

// Same search as getKeyValue, but a missing key gives false instead of a fatal message.
bool hDatabase::hasKey(hUCString const& key) const { return myKeyValues.find(key) != myKeyValues.end(); }

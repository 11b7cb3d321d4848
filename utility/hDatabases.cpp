/*
 * Loads the database configuration from an ini file or ini text into a list of per-domain
 * hDatabase entries plus alias pairs, and answers lookups by domain and by database name. load
 * picks the file, loadFromFile either reuses a process-wide cached copy keyed by file name or
 * reads the file and refreshes that copy, and myBuild turns each section except "aliases" into an
 * entry. Static members hold the lazily built default table, the cached copy and the remembered
 * oracle answer; clear() deletes both tables so the next use reads again.
 */
#include "utility/hDatabases.h"

#include <cstdio>
#include <iterator>

#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/UtlExcept.h"
#include "utility/hUCString.h"
#include "utility/hUtl.h"

// Owned by the class: made by getDefault and deleted only by clear().
hDatabases* hDatabases::myDefaultDB = nullptr;
// Copy of the last table read from a file, owned here and replaced on each new file name.
hDatabases* hDatabases::myCachedDatabase = nullptr;
// Meaningful only once myCheckedIsOA is true.
bool hDatabases::myIsOA = false;
bool hDatabases::myCheckedIsOA = false;

namespace {

char const* const kFileName = "DatabaseConfig.ini";
// Tried before the release's system-files directory when no environment variable names a file.
char const* const kSiteFile = "/hesk/1/rel/SystemFiles/DatabaseConfig.ini";

// Items 1 to 3 of a comma-separated key of a section.
void readItems(hIni const& ini, hLCString const& section, char const* key, hString items[3]) {
  std::list<hString> list;
  // Extra items are ignored and missing ones leave their slots untouched, so "dev1,dev2,dev3,dev4"
  // fills dev1, dev2, dev3 and "db1,x" leaves the third slot empty.
  ini.getStringDelimited(section, key, list, hString(), ",");
  int k = 0;
  for (auto it = list.begin(); it != list.end() && k < 3; ++it, ++k) items[k] = *it;
}

}  // namespace

hDatabases::hDatabases() = default;

hDatabases::hDatabases(hDatabases const& other) = default;

hDatabases& hDatabases::operator=(hDatabases const& other) = default;

hDatabases::~hDatabases() = default;

hDatabases& hDatabases::getDefault() {
  // The pointer is stored before load() runs, so when load throws the empty table stays the
  // default and later calls do not try the file again.
  if (myDefaultDB == nullptr) {
    myDefaultDB = new hDatabases();
    myDefaultDB->load();
  }
  return *myDefaultDB;
}

// Not cached: the domain is looked up again on each call, so a changed domain gives another entry.
hDatabase const& hDatabases::getDefaultDatabaseEntry() { return getDefault().get(); }

bool hDatabases::haveDefaultProductionDB() { return !getDefaultDatabaseEntry().getProductionDatabase().isEmpty(); }

bool hDatabases::haveDefaultDevelopmentDB() { return !getDefaultDatabaseEntry().getDevelopmentDatabase().isEmpty(); }

bool hDatabases::isOracleAvailable() {
  // The first answer is kept for the whole process, even when the property or the domain changes
  // later.
  if (myCheckedIsOA) return myIsOA;
  bool available = false;
  if (SystemPropertyManager::hasSystemProperty("DATABASE", "NOORACLEONDOMAINS")) {
    SystemProperty property = SystemPropertyManager::getSystemProperty("DATABASE", "NOORACLEONDOMAINS");
    hString const& domain = getDefaultDatabaseEntry().getName();
    // Starts true only when the property exists; without it the answer stays false.
    available = true;
    // Compared without case, so a listed "ALPHA" matches the entry "alpha".
    for (int i = 0; i < property.getNValues(); ++i)
      if (property.getValue(i).stricmp(domain) == 0) available = false;
  }
  myIsOA = available;
  myCheckedIsOA = true;
  return myIsOA;
}

void hDatabases::clear() {
  // References handed out by getDefaultDatabaseEntry dangle after this.
  delete myDefaultDB;
  myDefaultDB = nullptr;
  delete myCachedDatabase;
  myCachedDatabase = nullptr;
}

void hDatabases::load() {
  hString name;
  // The variable wins outright: when the file it names is missing, load is fatal even if a release
  // file exists.
  if (!hUtl::getenv("HDATABASES_DATABASECONFIG", name)) {
    name = kSiteFile;
    if (!hUtl::fileExists(name)) name = hUtl::systemFilesDirectory() + kFileName;
  }
  if (!hUtl::fileExists(name))
    Message::fatal("hDatabases::load", 0, "The database config file '%s' cannot be found!", name.c_str());
  std::fflush(stdout);
  loadFromFile(name);
}

// A null pointer is read as an empty name.
void hDatabases::loadFromFile(char const* fileName) { loadFromFile(hString(fileName != nullptr ? fileName : "")); }

void hDatabases::loadFromFile(hString const& fileName) {
  myEntries.clear();
  // Matched by name only; the file is not read again, so changes on disk are ignored until another
  // name is loaded or clear() runs.
  if (myCachedDatabase != nullptr && myCachedDatabase->myFileName == fileName) {
    myFileName = myCachedDatabase->myFileName;
    myEntries = myCachedDatabase->myEntries;
    myAliasKeys = myCachedDatabase->myAliasKeys;
    myAliasValues = myCachedDatabase->myAliasValues;
    return;
  }
  hIni ini;
  ini.loadFromFile(fileName);
  myFileName = fileName;
  myBuild(ini);
  // The cache holds its own copy, so later loads into this table do not change it.
  hDatabases* copy = new hDatabases(*this);
  delete myCachedDatabase;
  myCachedDatabase = copy;
}

void hDatabases::loadFromMemory(char const* text) { loadFromMemory(hString(text != nullptr ? text : "")); }

// Neither the file name nor the cached copy is touched here.
void hDatabases::loadFromMemory(hString const& text) {
  hIni ini;
  ini.loadFromMemory(text);
  myBuild(ini);
}

void hDatabases::myBuild(hIni const& ini) {
  myEntries.clear();
  std::list<hLCString> sections;
  ini.getSections(sections);
  for (hLCString const& section : sections) {
    // The alias section is read separately at the end and never becomes an entry.
    if (section == "aliases") continue;
    std::list<hLCString> keys;
    std::list<hString> values;
    ini.getKeysAndValues(section, keys, values);
    hDatabase::KeyValueMap map;
    auto value = values.begin();
    // Keys and values are parallel lists; emplace keeps the first of two keys that upper-case
    // alike, so Server=MixedCase then server=second keeps MixedCase.
    for (auto key = keys.begin(); key != keys.end(); ++key, ++value) map.emplace(hUCString(*key), *value);
    hString production[3];
    hString development[3];
    // The named keys stay in the key map as well, e.g. PRODUCTIONDATABASE with its whole text
    // "db1,x".
    readItems(ini, section, "ProductionDatabase", production);
    readItems(ini, section, "DevelopmentDatabase", development);
    hString mico = ini.getString(section, "micoNameServiceAddress", hString());
    hString tao = ini.getString(section, "taoNameServiceAddress", hString());
    hString description = ini.getString(section, "description", hString());
    // tao comes before mico here to match the constructor's parameter order.
    myEntries.emplace_back(section, description, production[0], production[1], production[2], development[0],
                           development[1], development[2], tao, mico, map);
  }
  ini.getKeysAndValues("aliases", myAliasKeys, myAliasValues);
}

hLCString hDatabases::getTrueDomain(hLCString const& domain) const {
  auto value = myAliasValues.begin();
  // First matching alias wins, and its value is not looked up again, so an alias to another alias
  // is not followed.
  for (auto key = myAliasKeys.begin(); key != myAliasKeys.end(); ++key, ++value)
    if (*key == domain) return hLCString(*value);
  return domain;
}

hDatabase const* hDatabases::myFind(hLCString const& domain) const {
  hLCString trueDomain = getTrueDomain(domain);
  for (hDatabase const& entry : myEntries)
    if (entry.getName().stricmp(trueDomain) == 0) return &entry;
  return nullptr;
}

// The reference points into myEntries and is valid until this table is loaded again or deleted.
hDatabase const& hDatabases::get(hLCString const& domain) const {
  hDatabase const* entry = myFind(domain);
  if (entry == nullptr) {
    hString reason;
    reason.printf("Domain '%s' not found in the database configuration file '%s'!", domain.c_str(),
                  myFileName.c_str());
    // The reason quotes the domain as the hLCString holds it, e.g. 'gamma' for "Gamma".
    throw UtlExcept(reason, hString("hDatabases::get"), __LINE__, __FILE__);
  }
  return *entry;
}

// The host's domain is read on every call.
hDatabase const& hDatabases::get() const { return get(hLCString(hUtl::getDomainName())); }

bool hDatabases::exists(hLCString const& domain) const { return myFind(domain) != nullptr; }

bool hDatabases::isValidProductionDatabase(char const* name) const {
  return isValidProductionDatabase(hString(name != nullptr ? name : ""));
}

bool hDatabases::isValidProductionDatabase(hString const& name) const {
  for (hDatabase const& entry : myEntries)
    if (entry.getProductionDatabase().stricmp(name) == 0) return true;
  return false;
}

bool hDatabases::isValidDevelopmentDatabase(char const* name) const {
  return isValidDevelopmentDatabase(hString(name != nullptr ? name : ""));
}

bool hDatabases::isValidDevelopmentDatabase(hString const& name) const {
  for (hDatabase const& entry : myEntries)
    if (entry.getDevelopmentDatabase().stricmp(name) == 0) return true;
  return false;
}

bool hDatabases::isValidDatabase(char const* name) const { return isValidDatabase(hString(name != nullptr ? name : "")); }

bool hDatabases::isValidDatabase(hString const& name) const {
  // After the first items, every key value of every entry is compared with case, so "MixedCase"
  // matches and "mixedcase" does not.
  if (isValidProductionDatabase(name) || isValidDevelopmentDatabase(name)) return true;
  for (hDatabase const& entry : myEntries)
    for (auto const& keyValue : entry.getKeyValues())
      if (keyValue.second == name) return true;
  return false;
}

#include "utility/SystemPropertyTable.h"

#include "utility/Message.h"
#include "utility/MessageHandling.h"
#include "utility/SystemPropertyLoader.h"
#include "utility/UtlExcept.h"
#include "utility/hDatabases.h"
#include "utility/hUtl.h"

SystemPropertyTable* SystemPropertyTable::myInstance = nullptr;

namespace {

char const* const kTableName = "SystemPropertyTable2.txt";

// The site domain: the name of the database configuration's default entry,
// else the host's domain name.
hString siteDomain() {
  try {
    return hDatabases::getDefaultDatabaseEntry().getName();
  } catch (UtlExcept const&) {
    return hUtl::getDomainName();
  }
}

// The names of the host and domain tables of the last load. Never
// destroyed, like the table itself.
hString& localTableName() {
  static hString* const name = new hString();
  return *name;
}

hString& domainTableName() {
  static hString* const name = new hString();
  return *name;
}

}  // namespace

SystemPropertyTable::SystemPropertyTable() = default;

SystemPropertyTable::~SystemPropertyTable() = default;

hString const& SystemPropertyTable::getTableName() {
  static hString const name(kTableName);
  return name;
}

hString const& SystemPropertyTable::getLocalTableName() {
  // Named again for every load, so that the table read after clear() is
  // the one of the host and site then in force.
  if (myInstance == nullptr) localTableName() = hUtl::gethostname() + kTableName;
  return localTableName();
}

hString const& SystemPropertyTable::getDomainTableName() {
  if (myInstance == nullptr) domainTableName() = siteDomain() + kTableName;
  return domainTableName();
}

bool SystemPropertyTable::myExists(hString const& fileName) {
  if (hUtl::fileExists(fileName)) return true;
  // Without a release directory there is no system-files directory to look in.
  try {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    return hUtl::fileExists(hUtl::systemFilesDirectory() + fileName);
  } catch (UtlExcept const&) {
    return false;
  }
}

SystemPropertyTable& SystemPropertyTable::instance() {
  if (myInstance != nullptr) return *myInstance;
  hString const& hostTable = getLocalTableName();
  hString const& domainTable = getDomainTableName();
  myInstance = new SystemPropertyTable();
  SystemPropertyLoader loader;
  loader.load(getTableName(), hString());
  if (myExists(domainTable)) loader.load(domainTable, hString());
  if (myExists(hostTable)) loader.load(hostTable, hString());
  return *myInstance;
}

void SystemPropertyTable::clear() {
  delete myInstance;
  myInstance = nullptr;
}

hUCString SystemPropertyTable::myKey(hUCString const& package, hUCString const& name) {
  hUCString key(package);
  key += "_";
  key += name;
  return key;
}

bool SystemPropertyTable::hasSystemProperty(hUCString const& package, hUCString const& name) const {
  return myProperties.find(myKey(package, name)) != myProperties.end();
}

SystemProperty const& SystemPropertyTable::getSystemProperty(hUCString const& package, hUCString const& name) const {
  hUCString key = myKey(package, name);
  auto found = myProperties.find(key);
  if (found == myProperties.end())
    Message::fatal("SystemPropertyTable::getSystemProperty", 0, "SystemProperty '%s' does not exist", key.c_str());
  return found->second;
}

void SystemPropertyTable::getSystemProperty(hUCString const& package, hUCString const& name,
                                            SystemProperty& out) const {
  out = getSystemProperty(package, name);
}

void SystemPropertyTable::addSystemProperty(SystemProperty const& property) {
  hUCString key = myKey(property.getPackage(), property.getName());
  auto found = myProperties.find(key);
  if (found == myProperties.end())
    myProperties.emplace(key, property);
  else
    found->second = property;
}

/*
 * Keeps the process-wide attribute definitions in a map from class to Attribute, filled by
 * LoadAttributeDefinitions. Queries, printing and packing call myMakeSureLoaded first, while
 * addDefinition and unpack store without loading.
 */
#include "naming/AttributeDefinitionTable.h"

#include <iostream>

#include "model/AttributeHelper.h"
#include "model/Packer.h"
#include "naming/LoadAttributeDefinitions.h"
#include "utility/UtlExcept.h"

const short AttributeDefinitionTable::PackerMagic = 9845;
const short AttributeDefinitionTable::PackerVersion = 1;

AttributeDefinitionTable::AttributeDefinitionTable() = default;

AttributeDefinitionTable::~AttributeDefinitionTable() = default;

AttributeDefinitionTable& AttributeDefinitionTable::instance() {
  // Kept for the life of the process: definitions are handed out by reference.
  static AttributeDefinitionTable* table = new AttributeDefinitionTable;
  return *table;
}

hString AttributeDefinitionTable::getFilename() { return hString("AttributeDefTable4.txt"); }

void AttributeDefinitionTable::myInit() {
  LoadAttributeDefinitions loader;
  loader.load(getFilename(), hString());
}

// Emptiness is the only sign of being loaded, so a file that yields no definition is read again at
// each query.
void AttributeDefinitionTable::myMakeSureLoaded() const {
  if (myDefinitions.empty()) myInit();
}

bool AttributeDefinitionTable::hasDefinition(hUCString const& name) const {
  myMakeSureLoaded();
  return myDefinitions.find(name) != myDefinitions.end();
}

Attribute const& AttributeDefinitionTable::getDefinition(hUCString const& name) const {
  myMakeSureLoaded();
  auto found = myDefinitions.find(name);
  if (found == myDefinitions.end()) {
    hString reason("AttributeDefinitionTable::getDefinition() Attribute definition for '");
    reason += name;
    reason += "' not found.";
    throw UtlExcept(reason, hString(), -1, nullptr);
  }
  return found->second;
}

void AttributeDefinitionTable::addDefinition(Attribute const& definition) {
  hUCString key(definition.getClass());
  auto found = myDefinitions.find(key);
  if (found != myDefinitions.end()) {
    // Assigning into the existing node keeps references handed out by getDefinition valid, and
    // they then see the new value.
    found->second = definition;
  } else {
    myDefinitions.emplace(key, definition);
  }
}

// Every reference that getDefinition returned refers to a removed entry after this.
void AttributeDefinitionTable::dropTable() { myDefinitions.clear(); }

void AttributeDefinitionTable::reload() {
  dropTable();
  myInit();
}

void AttributeDefinitionTable::printTable() const {
  myMakeSureLoaded();
  // Tested after loading, so this branch runs only when the file gave nothing.
  if (myDefinitions.empty()) {
    std::cout << "AttributeDefinitionTable is empty." << std::endl;
    return;
  }
  std::cout << "Dump of AttributeDefinitionTable." << std::endl;
  for (auto const& entry : myDefinitions) {
    std::cout << "Class= " << entry.first << " | " << "Attribute= " << entry.second << std::endl;
  }
}

void AttributeDefinitionTable::pack(Packer& packer) const {
  myMakeSureLoaded();
  packer.packFrame(PackerMagic, PackerVersion);
  // The count goes first so that unpack knows how many Attribute frames follow.
  packer.pack(static_cast<unsigned int>(myDefinitions.size()));
  for (auto const& entry : myDefinitions) packer.pack(entry.second);
  packer.endFrame();
}

void AttributeDefinitionTable::unpack(Packer& packer) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  // Magic is tested before version, so a frame wrong in both reports the magic.
  if (magic != PackerMagic) {
    throw UtlExcept("AttributeDefinitionTable::unpack() Bad magic number.", "", -1, nullptr);
  }
  if (version != PackerVersion) {
    throw UtlExcept("AttributeDefinitionTable::unpack() Bad version number.", "", -1, nullptr);
  }
  unsigned int n = 0;
  packer.unpack(n);
  for (unsigned int i = 0; i < n; ++i) {
    Attribute definition;
    packer.unpack(definition);
    // Each definition is stored as soon as it is read, so an exception partway leaves the earlier
    // ones in the table.
    addDefinition(definition);
  }
  packer.endFrame();
}

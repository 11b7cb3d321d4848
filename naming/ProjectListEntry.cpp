/*
 * Holds one project name in lower case and writes it as a single bare string entry with no frame
 * of its own. A ProjectList packs a run of these inside its own frame and reads them back the same
 * way.
 */
#include "naming/ProjectListEntry.h"

#include <ostream>

#include "model/Packer.h"

ProjectListEntry::ProjectListEntry() : myName() {}

ProjectListEntry::ProjectListEntry(ProjectListEntry const& other) : Packable(), myName(other.myName) {}

ProjectListEntry::ProjectListEntry(Packer& packer) : myName() { unpack(packer); }

ProjectListEntry& ProjectListEntry::operator=(ProjectListEntry const& other) {
  if (this != &other) myName = other.myName;
  return *this;
}

ProjectListEntry::~ProjectListEntry() = default;

hLCString const& ProjectListEntry::getName() const { return myName; }

void ProjectListEntry::setName(hLCString const& name) { myName = name; }

// The names are compared as stored, and both are already folded to lower case by hLCString.
bool ProjectListEntry::operator==(ProjectListEntry const& other) const { return myName == other.myName; }

// The cast sends the name as a plain hString entry, which is the form that unpack reads back.
void ProjectListEntry::pack(Packer& packer) const { packer.pack(static_cast<hString const&>(myName)); }

// The string entry is assigned through hLCString's own assignment, which folds it.
void ProjectListEntry::unpack(Packer& packer) { packer.unpack(myName); }

std::ostream& operator<<(std::ostream& out, ProjectListEntry const& entry) {
  // An empty name writes nothing to the stream.
  if (!entry.getName().isEmpty()) out << entry.getName().c_str();
  return out;
}

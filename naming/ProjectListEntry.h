#ifndef NAMING_PROJECTLISTENTRY_H
#define NAMING_PROJECTLISTENTRY_H

#include <iosfwd>

#include "model/Packable.h"
#include "utility/hLCString.h"

class Packer;

// One project of a catalog's project list: its name, kept in lower case.
// It travels as a single string entry, inside the frame of its ProjectList.
class ProjectListEntry : public Packable {
 public:
  // Empty name.
  ProjectListEntry();
  ProjectListEntry(ProjectListEntry const& other);
  // Reads the entry from the message.
  explicit ProjectListEntry(Packer& packer);
  ProjectListEntry& operator=(ProjectListEntry const& other);
  ~ProjectListEntry() override;

  hLCString const& getName() const;
  void setName(hLCString const& name);

  // The names are equal as exact text.
  bool operator==(ProjectListEntry const& other) const;

  // The name as one string entry; no frame of its own.
  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

 private:
  hLCString myName;
};

// Writes the name (nothing for an empty name).
std::ostream& operator<<(std::ostream& out, ProjectListEntry const& entry);

#endif

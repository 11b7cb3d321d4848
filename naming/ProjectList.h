#ifndef NAMING_PROJECTLIST_H
#define NAMING_PROJECTLIST_H

#include <iosfwd>
#include <vector>

#include "model/Packable.h"
#include "naming/ProjectListEntry.h"
#include "utility/hLCString.h"

class Packer;

// The projects of a catalog, as getProjectList gives them: entries in the
// order in which they were added or read. A value type; copies copy the
// entries.
//
// Frame (magic 1020, version 1): a UInt32 count, then each name as a string
// entry. Only version 1 is read.
class ProjectList : public Packable {
 public:
  typedef std::vector<ProjectListEntry>::iterator iterator;
  typedef std::vector<ProjectListEntry>::const_iterator const_iterator;

  static const short Magic;
  static const short Version;

  // Empty.
  ProjectList();
  ProjectList(ProjectList const& other);
  // Reads the list from the message.
  explicit ProjectList(Packer& packer);
  ProjectList& operator=(ProjectList const& other);
  ~ProjectList() override;

  // Appends a copy.
  void add(ProjectListEntry const& entry);
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  unsigned int size() const;
  void erase(iterator first, iterator last);
  // The first entry whose name equals name as exact text; end() if none.
  iterator find(hLCString const& name);
  const_iterator find(hLCString const& name) const;

  // Same number of entries and pairwise equal names, in list order.
  bool operator==(ProjectList const& other) const;
  bool operator!=(ProjectList const& other) const;

  void pack(Packer& packer) const override;
  // Empties the list, then reads the frame. A wrong magic number or version
  // is fatal, and so is a count larger than the rest of the message can hold.
  void unpack(Packer& packer) override;

 private:
  std::vector<ProjectListEntry> myEntries;
};

// Each entry's name followed by a newline; the stream is flushed.
std::ostream& operator<<(std::ostream& out, ProjectList const& list);

#endif

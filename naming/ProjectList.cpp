/*
 * Holds a catalog's project names as an ordered vector of entries, with a linear first-match find,
 * pairwise equality in list order, and stream output of one name per line. pack writes a frame
 * holding a count and then each entry's string. unpack empties the list, rejects a wrong magic
 * number or version, and bounds the count against the bytes left in the message before it reserves
 * space and reads the entries.
 */
#include "naming/ProjectList.h"

#include <cstdint>
#include <ostream>

#include "model/Packer.h"
#include "utility/Message.h"

const short ProjectList::Magic = 1020;
const short ProjectList::Version = 1;

namespace {
// The smallest string entry: its tag byte and its 32-bit length.
const unsigned int kMinimumNameBytes = 5;
}  // namespace

ProjectList::ProjectList() : myEntries() {}

// The Packable base is default-constructed; only the entries are copied.
ProjectList::ProjectList(ProjectList const& other) : Packable(), myEntries(other.myEntries) {}

ProjectList::ProjectList(Packer& packer) : myEntries() { unpack(packer); }

ProjectList& ProjectList::operator=(ProjectList const& other) {
  if (this != &other) myEntries = other.myEntries;
  return *this;
}

ProjectList::~ProjectList() = default;

void ProjectList::add(ProjectListEntry const& entry) { myEntries.push_back(entry); }

ProjectList::iterator ProjectList::begin() { return myEntries.begin(); }
ProjectList::iterator ProjectList::end() { return myEntries.end(); }
ProjectList::const_iterator ProjectList::begin() const { return myEntries.begin(); }
ProjectList::const_iterator ProjectList::end() const { return myEntries.end(); }

unsigned int ProjectList::size() const { return static_cast<unsigned int>(myEntries.size()); }

void ProjectList::erase(iterator first, iterator last) { myEntries.erase(first, last); }

// This is a linear scan that returns the first equal name, so with duplicate names the later ones
// are never found.
ProjectList::iterator ProjectList::find(hLCString const& name) {
  for (iterator i = myEntries.begin(); i != myEntries.end(); ++i)
    if (i->getName() == name) return i;
  return myEntries.end();
}

ProjectList::const_iterator ProjectList::find(hLCString const& name) const {
  for (const_iterator i = myEntries.begin(); i != myEntries.end(); ++i)
    if (i->getName() == name) return i;
  return myEntries.end();
}

bool ProjectList::operator==(ProjectList const& other) const {
  if (myEntries.size() != other.myEntries.size()) return false;
  // Entries are compared position by position, so the same names in another order are unequal.
  for (std::size_t i = 0; i < myEntries.size(); ++i)
    if (!(myEntries[i] == other.myEntries[i])) return false;
  return true;
}

bool ProjectList::operator!=(ProjectList const& other) const { return !(*this == other); }

void ProjectList::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  packer.pack(static_cast<unsigned int>(myEntries.size()));
  for (ProjectListEntry const& entry : myEntries) entry.pack(packer);
  packer.endFrame();
}

void ProjectList::unpack(Packer& packer) {
  char const* origin = "ProjectList::unpack";
  // The list is emptied before anything is read, so a rejected frame leaves it empty rather than
  // holding the old entries.
  myEntries.clear();
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Magic) Message::fatal(origin, 0, "Magic number mismatch: expected %d, got %d.", int(Magic), int(magic));
  if (version != Version)
    Message::fatal(origin, 0, "Version number mismatch: expected %d, got %d.", int(Version), int(version));
  unsigned int count = 0;
  packer.unpack(count);
  // The count comes from the peer: it may reserve no more entries than the
  // rest of the message can hold.
  int remaining = packer.getNRemainingBytes();
  // The 64-bit product cannot wrap. Example: a count of 4000000000 times 5 gives 20000000000,
  // which exceeds 8 remaining bytes, so the read is refused before reserve tries to allocate.
  if (std::uint64_t(count) * kMinimumNameBytes > std::uint64_t(remaining))
    Message::fatal(origin, 0, "Count of %u projects does not fit in the %d bytes left in the message.", count,
                   remaining);
  myEntries.reserve(count);
  // One entry is reused: each unpack overwrites its name, and push_back stores a copy.
  ProjectListEntry entry;
  for (unsigned int i = 0; i < count; ++i) {
    entry.unpack(packer);
    myEntries.push_back(entry);
  }
  packer.endFrame();
}

std::ostream& operator<<(std::ostream& out, ProjectList const& list) {
  // An empty name still gets its newline, so it shows as a blank line.
  for (ProjectListEntry const& entry : list) out << entry << '\n';
  out.flush();
  return out;
}

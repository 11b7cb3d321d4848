#include "utility/hUCStringTable.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "utility/Message.h"
#include "utility/hMutex.h"

// The private part of the table: its lock and the entries sorted by text.
class hUCStringTableIDTable {
 public:
  hUCStringTableIDTable() : mutex(false, hMutex::lockPolicyRecursive) {}

  // Finds where s stands in the sorted entries, comparing it as it is (a
  // look-up copies nothing): true when the entry at it holds s, else it is
  // where s belongs. The lock must be held.
  bool locate(hUCString const& s, std::vector<hUCStringTableData*>::iterator& it) {
    it = std::lower_bound(entries.begin(), entries.end(), s,
                          [](hUCStringTableData const* a, hUCString const& text) { return a->text < text; });
    return it != entries.end() && !(s < (*it)->text);
  }

  // The entry of s, null when absent (the lock must be held).
  hUCStringTableData* find(hUCString const& s) {
    std::vector<hUCStringTableData*>::iterator it;
    return locate(s, it) ? *it : nullptr;
  }

  hMutex mutex;
  std::vector<hUCStringTableData*> entries;
};

namespace {

// Holds the table's lock for the life of the guard, also when a fatal report
// leaves the scope as an exception.
class TableLock {
 public:
  explicit TableLock(hMutex& mutex) : myMutex(mutex) { myMutex.lock(); }
  ~TableLock() { myMutex.unlock(); }
  TableLock(TableLock const&) = delete;
  TableLock& operator=(TableLock const&) = delete;

 private:
  hMutex& myMutex;
};

}  // namespace

hUCStringTable::hUCStringTable() : myTable(new hUCStringTableIDTable) {}

hUCStringTable::~hUCStringTable() {
  clear();
  delete myTable;
}

hUCStringTable::ID hUCStringTable::add(hUCString const& s) {
  TableLock lock(myTable->mutex);
  std::vector<hUCStringTableData*>::iterator it;
  if (myTable->locate(s, it)) return *it;

  hUCStringTableData* entry = new hUCStringTableData{s, 0};
  try {
    it = myTable->entries.insert(it, entry);
  } catch (...) {
    delete entry;
    throw;
  }
  std::vector<hUCStringTableData*>& entries = myTable->entries;
  for (auto i = it; i != entries.end(); ++i) (*i)->index = int(i - entries.begin());
  return entry;
}

hUCStringTable::ID hUCStringTable::add(char const* s) { return add(hUCString(s)); }

bool hUCStringTable::exists(hUCString const& s, ID* id) const {
  TableLock lock(myTable->mutex);
  hUCStringTableData const* found = myTable->find(s);
  if (id) *id = found;
  return found != nullptr;
}

hUCStringTable::ID hUCStringTable::getID(hUCString const& s) const {
  TableLock lock(myTable->mutex);
  hUCStringTableData const* found = myTable->find(s);
  if (!found)
    Message::fatal("hUCStringTableIDTable::getID", 0, "The string '%s' is not within the table!", s.c_str());
  return found;
}

int hUCStringTable::size() const {
  TableLock lock(myTable->mutex);
  return int(myTable->entries.size());
}

hUCStringTable::ID hUCStringTable::at(int i) const {
  TableLock lock(myTable->mutex);
  int n = int(myTable->entries.size());
  if (i < 0 || i >= n) {
    Message::fatal("hUCStringTableIDTable::at", 0,
                   "Invalid index position %d was given ... there are %d entries in the table.", i, n);
  }
  return myTable->entries[size_t(i)];
}

void hUCStringTable::dumpTable() const {
  std::fputs("Dump of string table:\n\n", stdout);
  {
    TableLock lock(myTable->mutex);
    if (myTable->entries.empty()) {
      std::fputs("\t<EMPTY>\n", stdout);
    } else {
      for (hUCStringTableData const* entry : myTable->entries) {
        std::fprintf(stdout, "\tID: 0x%" PRIxPTR "\tContents: '%s' / %d\n",
                     reinterpret_cast<std::uintptr_t>(entry), entry->text.c_str(), entry->index);
      }
    }
  }
  std::fflush(stdout);
}

void hUCStringTable::clear() {
  TableLock lock(myTable->mutex);
  for (hUCStringTableData* entry : myTable->entries) delete entry;
  myTable->entries.clear();
}

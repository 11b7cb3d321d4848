#ifndef UTILITY_HUCSTRINGTABLE_H
#define UTILITY_HUCSTRINGTABLE_H

#include "utility/hUCString.h"

// An entry of the interned-name table. Its address is the identifier of its
// text; entries are never moved or changed while the table holds them, only
// their index is renumbered (under the table's lock) when a name is added.
struct hUCStringTableData {
  hUCString text;
  int index;  // position in the table's sorted order, from 0
};

class hUCStringTableIDTable;

// The interning of upper-case names: one stable identifier per distinct
// name, the address of its entry, valid until the table is cleared or
// destroyed. Identifiers are compared by address (maps keyed by them order by
// address, not by text).
//
// All operations serialise on the table's recursive mutex, so names may be
// added, looked up and listed from several threads at once.
class hUCStringTable {
 public:
  typedef hUCStringTableData const* ID;
  static constexpr ID invalidID = nullptr;

  hUCStringTable();
  virtual ~hUCStringTable();

  // The identifier of s, inserting s when it is new.
  ID add(hUCString const& s);
  // add() of the upper-case copy of s.
  ID add(char const* s);
  // Whether s is in the table; id, when not null, receives its identifier
  // (null when absent).
  bool exists(hUCString const& s, ID* id) const;
  // The identifier of a string that must be in the table (fatal otherwise).
  ID getID(hUCString const& s) const;
  int size() const;
  // The identifier of the entry at sorted position i (fatal when out of range).
  ID at(int i) const;
  // Lists the table on standard output.
  void dumpTable() const;
  // Deletes every entry: every identifier handed out becomes invalid.
  void clear();

  hUCStringTable(hUCStringTable const&) = delete;
  hUCStringTable& operator=(hUCStringTable const&) = delete;

 private:
  hUCStringTableIDTable* myTable;
};

#endif

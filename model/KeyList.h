#ifndef MODEL_KEYLIST_H
#define MODEL_KEYLIST_H

#include <iosfwd>
#include <vector>

#include "model/Attribute.h"
#include "model/Packable.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class Packer;

// The attributes that identify the instances of an attribute set, in order
// of significance, numbered from 1. No two keys share a name and no key has
// a blank name.
//
// Keys enter the list as copies of attribute descriptions (without values);
// only unpack moves the values read with each key into the list. Copying or
// assigning a key list copies the descriptions. Keys that hold values keep
// them when the list grows or a key before them is removed.
//
// Frame: magic 1501, version 1; the number of keys (UInt32); each key as its
// Attribute frame, values included.
class KeyList : public Packable {
 public:
  typedef std::vector<Attribute> Keys;
  typedef Keys::iterator iterator;
  typedef Keys::const_iterator const_iterator;
  typedef Keys::reverse_iterator reverse_iterator;
  typedef Keys::const_reverse_iterator const_reverse_iterator;

  static const short Magic;
  static const short Version;

  KeyList();
  KeyList(KeyList const& other);
  // An empty list filled from its frame.
  explicit KeyList(Packer& packer);
  KeyList& operator=(KeyList const& other);
  ~KeyList() override;

  unsigned int getNKeys() const;

  iterator begin();
  const_iterator begin() const;
  iterator end();
  const_iterator end() const;
  iterator beginKey();
  const_iterator beginKey() const;
  iterator endKey();
  const_iterator endKey() const;
  reverse_iterator rbegin();
  const_reverse_iterator rbegin() const;
  reverse_iterator rend();
  const_reverse_iterator rend() const;

  // Appends a copy of the description; a blank or present name is refused
  // (UtlExcept) and leaves the list unchanged.
  void addKey(Attribute const& key);
  // Removes the first key of that name; true when one was removed.
  bool removeKey(hUCString const& name);
  void clear();

  // The key of the attribute's name, or end().
  iterator findKey(Attribute const& key);
  const_iterator findKey(Attribute const& key) const;
  // Key number n (from 1). Out of range: end() with the text put into
  // error, or a fatal report when error is null.
  iterator findKey(unsigned int n, hString* error);
  const_iterator findKey(unsigned int n, hString* error) const;
  // The name of key number n, looked up as by findKey; blank when absent.
  hUCString findName(unsigned int n, hString* error) const;
  // The number (from 1) of the key of the attribute's name; 0 when none.
  unsigned int determineKeyNumber(Attribute const& key) const;

  // As many keys, equal by name pair by pair in order.
  bool operator==(KeyList const& other) const;

  void pack(Packer& packer) const override;
  // Appends the keys of the frame to those in the list.
  void unpack(Packer& packer) override;

 private:
  // Makes room for n keys without losing the values of keys that hold them.
  void myReserve(Keys::size_type n);

  Keys myKeys;
};

// "<UNSET>" and a line end for an empty list; otherwise the listing of each
// key followed by a line end.
std::ostream& operator<<(std::ostream& out, KeyList const& keys);

#endif

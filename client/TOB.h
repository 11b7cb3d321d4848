#ifndef CLIENT_TOB_H
#define CLIENT_TOB_H

#include <vector>

#include "utility/hString.h"

// A named tree object: a type name, a parent and an ordered list of
// children. The tree only links its members, it owns none of them: a parent
// and its children are plain pointers, and every object leaves its parent
// and orphans its children when it is destroyed.
class TOB {
 public:
  using iterator = std::vector<TOB*>::iterator;
  using const_iterator = std::vector<TOB*>::const_iterator;
  using reverse_iterator = std::vector<TOB*>::reverse_iterator;
  using const_reverse_iterator = std::vector<TOB*>::const_reverse_iterator;

  // With a parent, the parent's addChild links the two.
  TOB(hString const& type, TOB* parent);
  // Leaves the parent; children left behind are told (parentDied) after a
  // notice, and keep living.
  virtual ~TOB();

  // Called by a parent that is being destroyed: the parent pointer becomes null.
  virtual void parentDied();
  // Appends the child and makes this object its parent.
  virtual void addChild(TOB* child);
  // Takes the child out of the list when it is there; either way the child
  // has no parent afterwards.
  virtual void removeChild(TOB* child);
  // Inserts the child before the one at position (counted from 0); a
  // position outside the list appends it.
  virtual void insertChild(TOB* child, int position);

  hString const& getTOBType() const;
  TOB* getTOBParent() const;

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  reverse_iterator rbegin();
  reverse_iterator rend();
  const_reverse_iterator rbegin() const;
  const_reverse_iterator rend() const;

 protected:
  void mySetTOBParent(TOB* parent);

 private:
  TOB(TOB const&) = delete;
  TOB& operator=(TOB const&) = delete;

  std::vector<TOB*> myChildren;
  hString myTOBType;
  TOB* myTOBParent;
};

#endif

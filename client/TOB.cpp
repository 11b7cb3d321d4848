/*
 * Keeps a tree of TOB objects linked in both directions: each object's child list and each child's
 * parent pointer. The constructor hands a new object to its parent's addChild, and addChild,
 * insertChild and removeChild set or clear the child's parent pointer through mySetTOBParent. The
 * destructor undoes both links, so no list or parent pointer is left pointing at a destroyed
 * object. The iterators expose the child list in its stored order.
 */
#include "client/TOB.h"

#include <algorithm>

#include "utility/Message.h"

// The parent pointer starts null and is set only by the parent's addChild. The parent is already
// fully built, so any override of addChild it has is the one that runs.
TOB::TOB(hString const& type, TOB* parent) : myTOBType(type), myTOBParent(nullptr) {
  if (parent != nullptr) parent->addChild(this);
}

TOB::~TOB() {
  // This object leaves its parent's list before it is gone, so the parent keeps no pointer to a
  // destroyed object.
  if (myTOBParent != nullptr) myTOBParent->removeChild(this);
  if (!myChildren.empty()) {
    Message::info("TOB::~TOB", 0, "Deleted TOB object '%s' while it has children", myTOBType.c_str());
    // Only the children's parent pointers are cleared; they and their own subtrees stay alive.
    for (TOB* child : myChildren) child->parentDied();
  }
}

void TOB::parentDied() { myTOBParent = nullptr; }

void TOB::addChild(TOB* child) {
  myChildren.push_back(child);
  child->mySetTOBParent(this);
}

void TOB::removeChild(TOB* child) {
  auto found = std::find(myChildren.begin(), myChildren.end(), child);
  if (found != myChildren.end()) myChildren.erase(found);
  // The pointer is cleared even when the child was not found here, so another parent's list may
  // still hold it.
  child->mySetTOBParent(nullptr);
}

void TOB::insertChild(TOB* child, int position) {
  // With two children, 0 puts the child first and 1 between them; 2, -1 or 7 all append.
  if (position < 0 || position >= int(myChildren.size())) {
    addChild(child);
    return;
  }
  myChildren.insert(myChildren.begin() + position, child);
  child->mySetTOBParent(this);
}

hString const& TOB::getTOBType() const { return myTOBType; }

TOB* TOB::getTOBParent() const { return myTOBParent; }

TOB::iterator TOB::begin() { return myChildren.begin(); }
TOB::iterator TOB::end() { return myChildren.end(); }
TOB::const_iterator TOB::begin() const { return myChildren.begin(); }
TOB::const_iterator TOB::end() const { return myChildren.end(); }
TOB::reverse_iterator TOB::rbegin() { return myChildren.rbegin(); }
TOB::reverse_iterator TOB::rend() { return myChildren.rend(); }
TOB::const_reverse_iterator TOB::rbegin() const { return myChildren.rbegin(); }
TOB::const_reverse_iterator TOB::rend() const { return myChildren.rend(); }

void TOB::mySetTOBParent(TOB* parent) { myTOBParent = parent; }

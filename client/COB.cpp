#include "client/COB.h"

#include "client/COBPortal.h"
#include "model/Packer.h"
#include "utility/Message.h"

COB::COB(hString const& type, COB* parent)
    : TOB(type, parent), myPortalID(0), myParentPortalID(0), myHookAllowed(false) {
  if (parent != nullptr) {
    myPortal = parent->getPortal();
    myPortalID = myPortal->getNewID(*this);
    myParentPortalID = parent->getID();
    try {
      myPortal->create(myPortalID, getTOBType(), myParentPortalID);
    } catch (...) {
      // The object will not exist: the portal must not keep it.
      myPortal->myForgetID(myPortalID);
      throw;
    }
  }
  myHookAllowed = true;
}

COB::COB() : TOB(hString("bad"), nullptr), myPortalID(0), myParentPortalID(0), myHookAllowed(true) {}

COB::COB(COB const&) : TOB(hString("bad"), nullptr), myPortalID(0), myParentPortalID(0), myHookAllowed(true) {}

COB::~COB() {
  myHookAllowed = false;
  if (myPortalID != 0) {
    // A destructor cannot pass a failure on; the portal has reported it.
    try {
      myPortal->dropID(myPortalID);
    } catch (...) {
    }
  }
}

void COB::setPortal(hHandle<COBPortal>& portal) {
  if (myPortalID != 0)
    Message::fatal("COB::setPortal", 0, "COB Instance '%s' was assigned a COBPortal during construction.",
                   getTOBType().c_str());
  myPortal = portal;
  myPortalID = myPortal->getNewID(*this);
  // Until the create message is out, a reconnection registers the object
  // without its hook, as during construction.
  myHookAllowed = false;
  try {
    myPortal->create(myPortalID, getTOBType(), 0);
  } catch (...) {
    // Not registered: the portal forgets the object, and its end sends
    // nothing (and starts no server).
    myPortal->myForgetID(myPortalID);
    myPortalID = 0;
    myHookAllowed = true;
    throw;
  }
  myHookAllowed = true;
}

int COB::getID() const { return myPortalID; }

hHandle<COBPortal> COB::getPortal() const { return myPortal; }

bool COB::serverLost() { return true; }

CommChan::StatusType COB::send(Packer& message) const { return myPortal->send(myPortalID, message); }

CommChan::StatusType COB::sendAndReceive(Packer& message, Packer::ArrayTarget* target) const {
  return myPortal->sendAndReceive(myPortalID, message, target);
}

void COB::commsReinitialize() {
  myPortal->create(myPortalID, getTOBType(), myParentPortalID);
  if (myHookAllowed) doCommsReinitialize();
}

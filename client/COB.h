#ifndef CLIENT_COB_H
#define CLIENT_COB_H

#include "client/CommChan.h"
#include "client/TOB.h"
#include "model/Packer.h"
#include "utility/hHandle.h"

class COBPortal;

// A client object: the client side of an object that has a twin inside the
// data server. It knows the portal that reaches the server, carries the
// PortalID under which the server knows its twin, registers itself when it
// is made (with a parent) or given its portal (a root), sends its requests
// tagged with its PortalID and drops its PortalID when it goes.
//
// After a lost connection the portal registers every object again, in
// ascending PortalID, through commsReinitialize: the create message once
// more, then the client class's doCommsReinitialize, which sends what brings
// the twin back to the client's state.
class COB : public TOB {
 public:
  // With a parent: shares the parent's portal, registers under a new
  // PortalID and tells the server (create message) before returning.
  // Without: a root that waits for setPortal.
  COB(hString const& type, COB* parent);
  // An object of the type "bad" without parent, portal or registration.
  COB();
  COB(COB const& other);
  // Drops the PortalID (the destroy message), then lets the portal go.
  ~COB() override;

  // Gives a root its portal and registers it; fatal for a registered object.
  // When the registration fails the object keeps the portal but stays
  // unregistered (PortalID 0), so its end sends nothing.
  void setPortal(hHandle<COBPortal>& portal);
  int getID() const;
  hHandle<COBPortal> getPortal() const;

  virtual bool serverLost();
  // The portal's transfers with this object's PortalID as the tag; a reply's
  // large array may go to target's memory.
  virtual CommChan::StatusType send(Packer& message) const;
  virtual CommChan::StatusType sendAndReceive(Packer& message, Packer::ArrayTarget* target = nullptr) const;

  // Re-registration after a reconnection; the portal calls it.
  void commsReinitialize();

 protected:
  // Brings the server twin back to this object's state; runs after the
  // object's create message was sent again, and may send and receive.
  virtual void doCommsReinitialize() = 0;

 private:
  COB& operator=(COB const&) = delete;

  hHandle<COBPortal> myPortal;
  int myPortalID;
  int myParentPortalID;
  // False while the object registers itself (its constructor, setPortal)
  // and once its destructor has begun: a reconnection at that time sends
  // its create message only (during construction and destruction the client
  // class's part does not exist; during setPortal its state is not yet the
  // server's).
  bool myHookAllowed;
};

#endif

#ifndef CLIENT_COBPORTAL_H
#define CLIENT_COBPORTAL_H

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "client/CommChan.h"
#include "model/Packer.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class COB;
class CommChanAddress;

// This process's end of one connection to one data-server process. It
// starts the data-server program on the data host with the address of a
// fresh listening channel in its command line, hands out the PortalIDs of
// the client objects (COB) that talk through it and registers them with the
// server, carries their messages, handles the messages the server sends of
// its own accord while a reply is awaited, and, when the connection is
// lost, starts the server again and registers every client object anew.
//
// Every message is one Packer message whose tag names the addressee: -1 for
// the portals' own messages (create, destroy, shutdown; from the server:
// 99 and 100), a PortalID for the client object with that PortalID.
//
// The channel is a Unix-domain socket when the data host is this host, TCP
// otherwise; a TCP channel takes its server's connection only from an
// address of the data host (of this host, for a blank data host). Every wait
// for the server's connection is bounded by the connect time-out; a server
// that does not connect within it is a failed transfer.
//
// Several threads may share a portal (through hHandle<COBPortal>): each
// exchange (a request and its reply, a reconnection with the registrations
// it sends) holds the portal's lock, so the messages of two threads never
// interleave on the channel and each takes its own reply. A thread waits
// while another's exchange runs, at most as long as that exchange's own
// time-outs allow.
//
// A reply's wait ends when no byte has come for the receive time-out, which
// is the connect time-out (120 s unless setConnectTimeout says otherwise; 0
// waits without limit). A server that does not connect to a new channel
// within its time-out, or a reply that does not come within it, fails the
// transfer at once (TIMEOUT, with an error naming the data host and the
// time-out): the request is not sent again, nor the server started again, in
// the same call. The failure is recorded for the data host
// (UnreachableServers): the transfers that waited meanwhile for this
// portal's exchange, and the calls that began before it (a Java entry point
// marks its start), fail at once with the same reason; a call that begins
// after it starts the server afresh. A lost connection (a server that ended)
// still restarts the server and sends again.
//
// Whatever leaves the stream out of step with the requests closes the
// channel, so that the next transfer reconnects instead of taking another
// request's reply as its own: a receive that raises (a broken message), a
// reply for another client object, a server message of an unknown code or
// severity. A transfer that gives up after its reconnections closes the
// channel as well: the next one starts the server afresh at once instead of
// waiting for one that an earlier attempt started.
//
// The reply buffer is kept between exchanges; a large array of a reply can
// go straight into the caller's memory (Packer::ArrayTarget).
class COBPortal {
 public:
  // The place of the channel's address in a data-server command line.
  static hString const addressToken;

  // Makes the portal and connects; a null pointer leaves that text empty.
  COBPortal(hString const* host, hString const* commandLine);
  // An empty portal: no objects, channel, host or command line; it never
  // connects.
  COBPortal(COBPortal const& other);
  // Sends the shutdown message when the current channel carried a message,
  // then closes the channel. Client objects still registered are not told.
  virtual ~COBPortal();

  // Sends the destroy message of the PortalID.
  virtual void destroy(int portalID);
  // Sends the create message; fatal when it cannot be sent.
  virtual void create(int portalID, hString const& type, int parentPortalID);
  // Sends the destroy message and forgets the PortalID; an error report for
  // a PortalID that is not registered.
  virtual void dropID(int portalID);
  // The current channel's address; the caller owns the new object. It does
  // not wait for a running exchange.
  virtual CommChanAddress* getAddress();
  // Registers the object under the next PortalID and returns it.
  virtual int getNewID(COB& object);
  // Sends one message, reconnecting when the channel fails; TIMEOUT when the
  // server did not connect in time, now or while this call waited.
  virtual CommChan::StatusType send(int tag, Packer& message);
  // Sends one message and waits for the reply under the same tag, which then
  // replaces the message; reconnects and sends again when the connection is
  // lost. TIMEOUT when the server did not connect or answer in time, now or
  // while this call waited. The reply's large array may go to target's
  // memory.
  virtual CommChan::StatusType sendAndReceive(int tag, Packer& message, Packer::ArrayTarget* target = nullptr);

  // Lets the current channel accept the waiting connection now.
  void accept();
  // Replaces the command line; it takes effect at the next connect.
  void setDataserverCommandLine(hString const& commandLine);

  // The longest wait, in seconds, for the server to connect to a new channel
  // (120 at the start), and for the next byte of a reply; 0 waits without
  // limit. A channel takes the value when it is made.
  static float getConnectTimeout();
  static void setConnectTimeout(float seconds);

 private:
  friend class COB;
  // Sets the accept time-out around its own registration.
  friend class ClientProjectCatalog;

  COBPortal& operator=(COBPortal const&) = delete;

  // A new listening channel and, with a command line, a new server.
  void myConnect();
  // The longest wait for the server's connection to the current channel
  // (the catalog waits longer for its first one); 0 without limit.
  void setAcceptTimeout(float seconds);
  // The addresses a TCP channel takes its server's connection from.
  std::vector<hString> myPeerAddresses() const;
  // After a failed transfer: the lost-connection notice (first failure
  // only), then, while attempts remain, a reconnection that registers every
  // object again. False when the caller is to give up.
  bool myRecover(char const* origin, int& attempts);
  // A portal message from the server (tag -1).
  void myMessages(Packer& message);
  // send, reporting a lost connection under origin. creating is the
  // PortalID whose create message this is (0: none): a reconnection that
  // registered that object again has sent it, and it is not sent twice.
  CommChan::StatusType mySendRecovering(int tag, Packer& message, char const* origin, int creating);
  // A transfer that met a time-out: the channel closed, the failure recorded
  // for the data host and reported; TIMEOUT.
  CommChan::StatusType myTimedOut(char const* origin);
  // A transfer that gives up after its reconnections: the channel closed;
  // the status, or TIMEOUT when a time-out of this host ended a
  // reconnection.
  CommChan::StatusType myGiveUp(CommChan::StatusType status);
  // True, with the reason reported, when the data host's server failed on a
  // time-out since the calling thread's call began.
  bool myFailedMeanwhile(char const* origin);
  // Plain transfers over the current channel.
  CommChan::StatusType mySend(int tag, Packer& message);
  CommChan::StatusType myReceive(Packer& message, Packer::ArrayTarget* target = nullptr);
  // Replaces the channel (under myChannelMutex, for getAddress).
  void setChannel(hHandle<CommChan> const& channel);
  // Closes the channel (when there is one), so that the next transfer
  // reconnects.
  void myCloseChannel();
  // Forgets a PortalID without a message (an object that could not be made).
  void myForgetID(int portalID);

  std::map<int, COB*> myObjects;
  hHandle<CommChan> myChannel;
  int myLastID = 0;
  int myPort = 0;
  bool myIsLocal = true;
  hString myCommandLine;
  hString myHost;
  // The current channel carried a message (or accepted its server).
  bool myInUse = false;
  // A reconnection is running: a transfer that fails inside it does not
  // start another one.
  bool myReconnecting = false;
  // The current channel's time-outs, for the reports.
  float myReceiveSeconds = 0;
  float myAcceptSeconds = 0;
  // The reply of the last exchange, its buffer kept for the next one.
  Packer myReply{1008};
  // Held for each exchange and each change of the objects (recursive: a
  // reconnection registers the objects again through create).
  using Lock = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex myMutex;
  // Held while myChannel is replaced, and while getAddress copies it.
  std::mutex myChannelMutex;

  // The time-out of the remote-shell probe in seconds, read once.
  static int rshTimeout;
  static std::atomic<float> connectTimeout;
};

#endif

#ifndef STANDINS_DATASERVER_DATASERVERSTANDIN_H
#define STANDINS_DATASERVER_DATASERVERSTANDIN_H

#include <map>
#include <memory>
#include <string>

#include "client/CommChan.h"
#include "standins/dataserver/ProjectServer.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class Packer;

// The data-server stand-in: the server end of one client-object portal.
// It connects to the portal's address, keeps one server object per create
// message, answers the requests of the client objects and logs every message
// it receives, one line each, to the log file:
//
//   start ARGS...                 the command-line arguments, at the start
//   byteorder native|swapped      TCP only, after the first message
//   create ID TYPE PARENT         portal message 1
//   destroy ID                    portal message 2
//   shutdown                      portal message 3; the stand-in ends
//   portal CODE                   any other portal message
//   request TAG CODE              a message to a client object's twin; CODE
//                                 is its first Int32 entry ("-" when none)
//   announce host=H deck=N deckname=S job=N number=N readlocksoff=B batch=B
//                                 the fields of the catalog's announcement
//   open NAME VERSION             an open of a served store (requests 212, 213),
//                                 with the version as asked
//   failed TEXT                   a served request failed (sent as message 99)
//   notice TEXT                   a served request left something out (sent as
//                                 message 100 of severity 2, before the reply)
//   end STATUS                    the connection ended
//   die | close | idle | error TEXT
//
// Each run (each start of the program with the same log) takes its
// behaviour from one entry of a comma-separated script, the first run the
// first entry and so on, the last entry for every later run:
//
//   echo        every request is answered with its Int32 and string entries
//   info        portal message 100 of severity 3, then the answer
//   error       portal message 100 of severity 2, then the answer
//   severity:N  portal message 100 of severity N, then the answer when N is 2 or 3
//   fatal       portal message 99 instead of the answer
//   code:N      a portal message of code N instead of the answer
//   reply:N     every request but the announcement answered with N alone
//   wrongtag    the answer under the tag one above the request's
//   die:N       answers until the N-th message received, then ends without a word
//   close       connects, then closes at once
//   noconnect   ends without connecting
//
// The catalog's announcement (request 2 to a "ProjectCatalog") is answered
// with its code in every mode that answers.
//
// Given a project root, the stand-in serves real projects instead of
// echoing: every request of a "ProjectCatalog", "Project" or "AttributeSet"
// twin goes to a ProjectServer over the directories under the root. A
// request that fails there is answered with the portal message 99 carrying
// the failure's text and no reply; the connection stays up.
class DataServerStandin {
 public:
  // The behaviour of one run.
  struct Mode {
    std::string name = "echo";
    int number = 0;
  };

  // An empty projectRoot: no projects, every request is echoed.
  DataServerStandin(std::string const& logFile, Mode mode, float idleSeconds, std::string const& projectRoot = "");

  // The mode of this run: the run's entry of script, given the log of the
  // runs before (its "start" lines are counted).
  static Mode modeOf(std::string const& script, std::string const& logFile);

  // Appends one line to the log.
  void log(std::string const& line) const;
  // Connects to the address and serves until the shutdown message or the end
  // of the connection; returns the process's exit status.
  int run(hString const& address);

 private:
  struct ServerObject {
    std::string type;
    int parent;
  };

  // One message from the portal; false when the stand-in is to end.
  bool myDispatch(Packer& message);
  void myPortalMessage(int code, Packer& message);
  void myRequest(int tag, Packer& message);
  // The answer to a request: a dispatch on the object's type and the code;
  // false when a failure was sent instead of a reply.
  bool myServe(int tag, ServerObject const& object, int code, Packer& request, Packer& reply);
  void myEcho(Packer& request, Packer& reply);
  // Logs the fields of the catalog's announcement; leaves the request at
  // its start.
  void myLogAnnouncement(Packer& request);
  // A portal message: code 99 carries the text, code 100 the severity and
  // the text, any other code nothing more.
  void mySendPortalMessage(int code, int severity, char const* text);
  void mySend(Packer& message, int tag);

  std::string myLogFile;
  Mode myMode;
  float myIdleSeconds;
  hHandle<CommChan> myChannel;
  std::map<int, ServerObject> myObjects;
  int myNMessages;
  std::unique_ptr<ProjectServer> myProjects;
};

#endif

#include "standins/dataserver/DataServerStandin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "client/CommChanAddress.h"
#include "client/CommChanMaker.h"
#include "model/Packer.h"
#include "utility/DataType.h"
#include "utility/UtlExcept.h"

namespace {

// Because the split is built on getline, an empty text gives no parts and a trailing separator
// adds no empty part, while "a,,b" gives "a", "" and "b".
std::vector<std::string> split(std::string const& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

}  // namespace

DataServerStandin::DataServerStandin(std::string const& logFile, Mode mode, float idleSeconds,
                                     std::string const& projectRoot)
    : myLogFile(logFile), myMode(mode), myIdleSeconds(idleSeconds), myNMessages(0) {
  if (!projectRoot.empty())
    myProjects.reset(new ProjectServer(
        projectRoot, [this](std::string const& line) { log(line); },
        [this](std::string const& text) {
          // Reported before the reply, as an error of the server's.
          log("notice " + text);
          // This sends over myChannel, so it works only after run has connected; notices arise
          // only while a request is being served.
          mySendPortalMessage(100, 2, text.c_str());
        }));
}

DataServerStandin::Mode DataServerStandin::modeOf(std::string const& script, std::string const& logFile) {
  std::vector<std::string> entries = split(script, ',');
  // An empty script gives the default Mode, which is "echo" with number 0.
  if (entries.empty()) return Mode();
  size_t runsBefore = 0;
  if (!logFile.empty()) {
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, 6, "start ") == 0) ++runsBefore;
  }
  // The index is clamped to the last entry. With the script "die:2,echo": no earlier start line
  // picks "die:2", one picks "echo", and five also pick "echo".
  std::string entry = entries[runsBefore < entries.size() ? runsBefore : entries.size() - 1];
  Mode mode;
  // "die:3" gives name "die" and number 3. An entry without a colon is taken whole and keeps
  // number 0, and atoi turns a non-numeric number into 0.
  std::string::size_type colon = entry.find(':');
  mode.name = entry.substr(0, colon);
  if (colon != std::string::npos) mode.number = std::atoi(entry.c_str() + colon + 1);
  return mode;
}

// An empty file name turns logging off. Each line reopens the file with O_APPEND, and a file that
// cannot be opened loses the line silently.
void DataServerStandin::log(std::string const& line) const {
  if (myLogFile.empty()) return;
  int fd = ::open(myLogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write a line, so that lines of runs that overlap stay whole.
  std::string text = line + "\n";
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

int DataServerStandin::run(hString const& addressText) {
  // A "noconnect" run ends before any address is parsed or any channel is made.
  if (myMode.name == "noconnect") return 0;
  CommChanAddress address(addressText);
  myChannel = CommChanMaker::connect(address);
  if (myMode.name == "close") {
    log("close");
    myChannel->close();
    return 0;
  }
  // Only remote addresses log the byte order, once, after the first message has been received
  // successfully and before it is dispatched.
  bool byteOrderLogged = !address.isRemote();
  for (;;) {
    // Nothing readable within myIdleSeconds ends the run with status 0 and an "idle" line.
    if (!myChannel->waitOn(myIdleSeconds, CommChan::READ)) {
      log("idle");
      return 0;
    }
    Packer message(1008);
    CommChan::StatusType status = CommChan::StatusType(message.receive(*myChannel));
    if (status != CommChan::OK) {
      log(std::string("end ") + CommChan::status(status));
      return 0;
    }
    if (!byteOrderLogged) {
      log(myChannel->getSwap() ? "byteorder swapped" : "byteorder native");
      byteOrderLogged = true;
    }
    // The count includes portal messages as well as requests, so die:N counts every message
    // received.
    ++myNMessages;
    if (!myDispatch(message)) return 0;
    if (myMode.name == "die" && myNMessages >= myMode.number) {
      log("die");
      return 1;
    }
  }
}

// Every path discards the message. Only code 3 makes run return, and a portal message whose first
// entry is not an Int32 is logged as "portal -" and skipped.
bool DataServerStandin::myDispatch(Packer& message) {
  int tag = message.getMessageTag();
  if (tag == -1) {
    int code = 0;
    if (message.getNextDataType() != hINT32) {
      log("portal -");
      message.discard();
      return true;
    }
    message.unpack(code);
    if (code == 3) {
      log("shutdown");
      message.discard();
      return false;
    }
    myPortalMessage(code, message);
  } else {
    myRequest(tag, message);
  }
  message.discard();
  return true;
}

// Create replaces any object already kept under the same id. Destroy also lets the ProjectServer
// drop its project or set state, and a failure there, such as a failed save, is logged as "error"
// without ending the run.
void DataServerStandin::myPortalMessage(int code, Packer& message) {
  switch (code) {
    case 1: {
      int id = 0;
      hString type;
      int parent = 0;
      message.unpack(id);
      message.unpack(type);
      message.unpack(parent);
      log("create " + std::to_string(id) + " " + type.c_str() + " " + std::to_string(parent));
      myObjects[id] = ServerObject{type.c_str(), parent};
      break;
    }
    case 2: {
      int id = 0;
      message.unpack(id);
      log("destroy " + std::to_string(id));
      myObjects.erase(id);
      if (myProjects) {
        try {
          myProjects->drop(id);
        } catch (UtlExcept const& e) {
          log(std::string("error ") + e.getReason().c_str());
        }
      }
      break;
    }
    default:
      log("portal " + std::to_string(code));
      break;
  }
}

void DataServerStandin::myRequest(int tag, Packer& message) {
  // The code is read only to be logged and matched; message.first() below rewinds the request
  // before it is served, so myServe sees it whole.
  bool hasCode = message.getNextDataType() == hINT32;
  int code = 0;
  if (hasCode) message.unpack(code);
  log("request " + std::to_string(tag) + " " + (hasCode ? std::to_string(code) : std::string("-")));
  // myNMessages already includes this message, so under die:N the N-th request is logged but never
  // answered.
  bool dying = myMode.name == "die" && myNMessages >= myMode.number;
  if (dying) return;

  // An unknown tag gets portal message 99 and no reply, whatever the mode.
  auto found = myObjects.find(tag);
  if (found == myObjects.end()) {
    mySendPortalMessage(99, 0, ("No server object with PortalID " + std::to_string(tag) + ".").c_str());
    return;
  }
  if (myMode.name == "fatal") {
    mySendPortalMessage(99, 0, "failure in the stand-in");
    return;
  }
  if (myMode.name == "code") {
    mySendPortalMessage(myMode.number, 0, nullptr);
    return;
  }
  // The catalog's announcement falls through to normal serving, so it is answered in reply mode
  // too.
  if (myMode.name == "reply" && !(found->second.type == "ProjectCatalog" && code == 2)) {
    Packer reply(20);
    reply.pack(myMode.number);
    mySend(reply, tag);
    return;
  }
  // Severity 2 or 3 continues to the usual answer. For example severity:1 sends only message 100
  // with severity 1 and no reply.
  if (myMode.name == "info" || myMode.name == "error" || myMode.name == "severity") {
    int severity = myMode.name == "info" ? 3 : myMode.name == "error" ? 2 : myMode.number;
    mySendPortalMessage(100, severity, "notice from the stand-in");
    if (severity != 2 && severity != 3) return;
  }
  Packer reply(1008);
  message.first();
  if (!myServe(tag, found->second, code, message, reply)) return;
  // In wrongtag mode a request under tag 7 is answered under tag 8.
  mySend(reply, myMode.name == "wrongtag" ? tag + 1 : tag);
}

bool DataServerStandin::myServe(int tag, ServerObject const& object, int code, Packer& request, Packer& reply) {
  // The announcement is logged in every mode that reaches here, with or without projects;
  // myLogAnnouncement leaves the request rewound.
  if (object.type == "ProjectCatalog" && code == 2) myLogAnnouncement(request);
  bool const served = object.type == "ProjectCatalog" || object.type == "Project" || object.type == "AttributeSet";
  if (myProjects && served) {
    try {
      // Re-reading the leading code moves the request past it, so the ProjectServer starts at the
      // request's arguments.
      request.unpack(code);
      myProjects->serve(tag, object.type, object.parent, code, request, reply);
      return true;
    } catch (UtlExcept const& e) {
      log(std::string("failed ") + e.getReason().c_str());
      // A failure is logged, sent as message 99 with its text, and false suppresses the reply
      // while the connection stays up.
      mySendPortalMessage(99, 0, e.getReason().c_str());
      return false;
    } catch (std::exception const& e) {
      log(std::string("failed ") + e.what());
      mySendPortalMessage(99, 0, e.what());
      return false;
    }
  }
  // Without a project root, or for types the ProjectServer does not serve, the announcement is
  // acknowledged with 2.
  if (object.type == "ProjectCatalog" && code == 2) {
    reply.pack(2);  // the announcement: taken, nothing kept
    return true;
  }
  myEcho(request, reply);
  return true;
}

void DataServerStandin::myLogAnnouncement(Packer& request) {
  try {
    int code = 0;
    hString host;
    long long deckID = 0;
    hString deckName;
    long long jobID = 0;
    long long jobNumber = 0;
    bool readLocksDisabled = false;
    bool batch = false;
    // The fields are unpacked in the announcement's order. An entry of another type throws, which
    // abandons the logging silently; either way the request is rewound at the end.
    request.unpack(code);
    request.unpack(host);
    request.unpack(deckID);
    request.unpack(deckName);
    request.unpack(jobID);
    request.unpack(jobNumber);
    request.unpackBool(readLocksDisabled);
    request.unpackBool(batch);
    log("announce host=" + std::string(host.c_str()) + " deck=" + std::to_string(deckID) + " deckname=" +
        deckName.c_str() + " job=" + std::to_string(jobID) + " number=" + std::to_string(jobNumber) +
        " readlocksoff=" + (readLocksDisabled ? "1" : "0") + " batch=" + (batch ? "1" : "0"));
  } catch (UtlExcept const&) {
    // Not an announcement of the catalog's form (a test's own request).
  }
  request.first();
}

void DataServerStandin::myEcho(Packer& request, Packer& reply) {
  bool any = false;
  // Int32 and string entries are copied in order; entries of any other type are stepped over with
  // next(). The loop ends at type 0 or when next() fails.
  for (int type = request.getNextDataType(); type != 0; type = request.getNextDataType()) {
    if (type == hINT32) {
      int value = 0;
      request.unpack(value);
      reply.pack(value);
      any = true;
    } else if (type == (hCHAR8 | 128)) {
      hString text;
      request.unpack(text);
      reply.pack(text);
      any = true;
    } else if (!request.next()) {
      break;
    }
  }
  if (!any) reply.pack(0);  // a message holds at least one entry
}

// The layout is the code, then the severity only for code 100, then the text only for 99 or 100
// and only when it is not null. For example code:7 sends just 7. Tag -1 marks it as a portal
// message.
void DataServerStandin::mySendPortalMessage(int code, int severity, char const* text) {
  Packer message(200);
  message.pack(code);
  if (code == 100) message.pack(severity);
  if (text != nullptr && (code == 99 || code == 100)) message.pack(hString(text));
  mySend(message, -1);
}

void DataServerStandin::mySend(Packer& message, int tag) {
  // A failed send is logged but neither throws nor ends the run; the loop notices a broken channel
  // at its next receive.
  CommChan::StatusType status = CommChan::StatusType(message.send(myChannel.get(), tag));
  if (status != CommChan::OK) log(std::string("send failed ") + CommChan::status(status));
}

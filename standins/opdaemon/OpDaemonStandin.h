#ifndef STANDINS_OPDAEMON_OPDAEMONSTANDIN_H
#define STANDINS_OPDAEMON_OPDAEMONSTANDIN_H

// The operator-daemon stand-in: it listens on a TCP port, takes connection
// messages (code 24, the process structure), answers 1001, connects back to
// the process's listening socket (TCP host and port, or the local path) and
// answers the requests that arrive on that channel (code 11 of types 2, 7,
// 8, 9, 10, 13 and 22, code 27 of type 26) from its script, with the request
// structure returned under the request type's code. Operator messages (code
// 6) and log lines (code 21) are only logged; every message received is
// logged. Frames are written and read raw: a 16-byte header of four native
// 32-bit words (magic, body size, code, 1) and the body, a structure image.
//
// Script lines (one verb a line, '#' starts a comment):
//   drop-handshake N       close the first N connections without answering
//   drop-after-request N   close the channel instead of answering request N
//   delay MS               wait before every answer
//   silent                 never answer a connection message
//   partial-accept N       send the first N bytes of the 1001 answer, then nothing
//   no-connect-back        answer 1001 but never connect back
//   drive N                the drive of mount and drive answers (default 3)
//   label TEXT             the label mounted (default: the one asked for)
//   status N               the status of drive and space answers (default 0)
//   space ENTRY...         the area list of a space answer
//   choice C [R]           a menu answer: choice C and reply R (none without)
// Repeated drive, label, status and choice lines answer in turn: the first
// line the first answer that uses it, and so on, the last line every answer
// after that. So "drive 3" and "drive 5" mount on drive 3 and move the tape
// to drive 5 when the operator is next asked about a drive.
//   refuse TEXT            flag SS answers as refused with the text
//   accept-code N          answer connection messages with code N, not 1001
//   reply-code N           answer requests with code N, not their type

#include <algorithm>
#include <string>
#include <vector>

class OpDaemonStandin {
 public:
  // Reads the script (none: the defaults) and opens the log (none: no log).
  OpDaemonStandin(std::string const& script, std::string const& logFile);
  // Listens on a free TCP port; the port, -1 when it cannot.
  int listen();
  // Serves until killed.
  void serve();

 private:
  void log(std::string const& line);
  void handshake(int fd);
  bool connectBack(int32_t process);
  void answer(int fd);
  std::string describe(int32_t request);
  void fill(int32_t request);

  std::string myLog;
  int myListener = -1;
  int myChannel = -1;
  std::vector<int> myHeld;
  int myDropHandshake = 0;
  int myDropAfter = 0;
  int myDelay = 0;
  bool mySilent = false;
  int myPartialAccept = 0;
  bool myNoConnectBack = false;
  // The answers of the script, each taken in turn (the last one repeated).
  struct Choice {
    int choice = 16;
    int reply = 1;
    bool withReply = true;
  };
  template <class T>
  struct Answers {
    std::vector<T> values;
    size_t used = 0;
    T next(T const& otherwise) {
      if (values.empty()) return otherwise;
      return values[std::min(used++, values.size() - 1)];
    }
  };
  Answers<int> myDrives;
  Answers<std::string> myLabels;
  Answers<int> myStatuses;
  std::vector<std::string> mySpace;
  Answers<Choice> myChoices;
  std::string myRefusal;
  int myAcceptCode = 1001;
  int myReplyCode = 0;
  int myRequests = 0;
};

#endif

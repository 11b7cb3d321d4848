#ifndef STANDINS_CCSERVICE_CCSERVICESTANDIN_H
#define STANDINS_CCSERVICE_CCSERVICESTANDIN_H

// A CC service for the tests of contacting services: the service side of the
// contact protocol, built on the library's own CC routines. It establishes
// the service (on a local path, or on the TCP port the service file gives
// its name), accepts contact requests one after the other (CC_M_LCONTACT,
// 260 bytes, or CC_M_RCONTACT, 176 bytes), connects to the client's private
// socket, acknowledges on the request's connection with CC_M_CONTACTED
// (empty, or a structure whose text element 4 is the host name it answers
// as), and then echoes every message of the client until the client goes. Every message it receives is logged.
//
//   CcServiceStandin::Options o;
//   o.service = "/tmp/svc";  o.local = true;
//   return CcServiceStandin(o).run();

#include <cstdint>
#include <string>

class CcServiceStandin {
 public:
  struct Options {
    std::string service;     // the local path, or the name in the service file
    bool local = true;
    std::string answer;      // the host name a remote acknowledgement gives; empty: none
    int refuse = 0;          // contact requests dropped unanswered first
    int messages = -1;       // exit after this many echoed messages (-1: never)
    int lateMs = 0;          // a pause before the service is established
    std::string log;         // the log file (appended to)
  };

  explicit CcServiceStandin(Options options);

  // Serves until stopped or done; the process's exit code.
  int run();
  // Appends one line to the log (nothing without a log file).
  void log(char const* format, ...) __attribute__((format(printf, 2, 3)));
  // Echoes the peer's messages on the connection, logging each, until it
  // goes; false when the message limit was reached.
  bool echo(int32_t connection);

 private:
  // Handles one contact request on the accepted service socket; the
  // connection to the client, 0 when none was made.
  int32_t contact(int32_t socket);

  Options myOptions;
  int myEchoed = 0;
};

#endif

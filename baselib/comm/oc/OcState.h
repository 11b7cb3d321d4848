#ifndef BASELIB_COMM_OC_OCSTATE_H
#define BASELIB_COMM_OC_OCSTATE_H

// The process-wide state of OC, the operator communications: the shared
// block, the base structure with the settings read at start-up, the process
// structure that is the body of the connection message to the operator
// daemon, and the request structure every request to the daemon travels in.
// The process and request structures are wire formats: their element layout
// must not change.
//
// Base structure (17 words, under the workspace root):
//   4 daemon host (20 characters)          5 this host's name
//   6 -1 when the daemon runs on another host
//   7 process structure id                 8 message buffer (int(*))
//   9 label title                          10 label file
//  11 tape format, lower-cased              12 second process structure id
//  13 -1 while an SS request may use the secondary daemon
//  14 -1 when a secondary daemon host is configured
//  15 secondary daemon host                16 -1 when the last connection
//                                              went to the secondary host
// Process structure (18 words, under the base):
//   4 0        5 connect-back name (host or local socket path)
//   6 listening socket id                  7 0
//   8 request buffer (int(*))              9 user (8), blank, job host (11)
//  10 process id   11 job number   12 job name   13 job project
//  14 program name 15 listening port (0 for a local socket)
//  16 daemon-remote flag                   17 second-process flag
// Request structure (20 words):
//   4 0   5 request type   6 payload (owned structure)   7 0
//   8 process id   9 user and job host   10 prefix "::" and message
//  11 job number  12 job name (18)  13 job project  14 0  15 this host
//  16 in a reply: -1 when the daemon refused   17 the daemon's error text
//  18, 19 0

#include <cstdint>
#include <string>
#include <vector>

extern "C" {

// The OC shared block, in its fixed order.
struct OcCommon {
  int32_t base;           // base structure id; 0 until started
  int32_t process;        // process structure of all requests
  int32_t secondProcess;  // process structure made with the second-process flag
  char text[128];         // scratch of request and error texts
  char message[256];      // a request text with its message
  int32_t debug;          // -1: the daemon is the service "opdebug"
  int32_t fake;           // -1: requests are held on the terminal
  int32_t optionBits[3];  // 4, 256, 8
  char mnemonics[3][2];   // "ab", "at", "rm"
  char optionTexts[3][132];
};
extern OcCommon oc_common_;

// Starts OC once: the base structure and the settings. A required setting
// that is missing (OPDAEMON_HOST, OPDAEMON_LOGLABEL, and OPDAEMON_LABELFILE
// when the log label is "yes") is reported as error 2 under "OC_start" and
// leaves OC not started, so that the request at hand fails and a later one
// tries again.
void oc_start_();

// Makes a request structure of the type under parent, with the job data of
// the process structure and the text prefix ending in "::"; returns its id.
// Without a process structure (fake mode) the request has no job data.
int32_t oc_req_(int32_t* parent, int32_t* type);

}  // extern "C"

// OC's internal routines on its structures.
class OcState {
 public:
  enum BaseElement : int32_t {
    daemonHost = 4, thisHost = 5, daemonRemote = 6, processId = 7, messageBuffer = 8, labelTitle = 9,
    labelFile = 10, tapeFormat = 11, secondProcessId = 12, staySecondary = 13, secondaryConfigured = 14,
    secondaryHost = 15, usingSecondary = 16
  };
  enum ProcessElement : int32_t {
    connectBack = 5, listener = 6, requestBuffer = 8, userHost = 9, pid = 10, jobNumber = 11, jobName = 12,
    jobProject = 13, program = 14, port = 15, remote = 16, secondFlag = 17
  };
  enum RequestElement : int32_t {
    requestType = 5, payload = 6, requestPid = 8, requestUserHost = 9, requestText = 10, requestJobNumber = 11,
    requestJobName = 12, requestJobProject = 13, requestHost = 15, refused = 16, refusal = 17
  };
  static constexpr int32_t baseLength = 17, processLength = 18, requestLength = 20, logLength = 7;

  // Starts OC when it is not started; true once it is.
  static bool start();
  // Makes the process structure of the flag's lowest bit once (the second
  // one when it is set) and fills it; a non-blank host replaces the daemon
  // host. Returns its id, 0 when OC cannot start. The connection to the
  // daemon is not made here.
  static int32_t makeProcess(int32_t flag, std::string const& host);
  // The prefix of a request's text, from the process structure.
  static std::string prefix(int32_t process);
  // The entries of the text array in element k, without trailing blanks.
  static std::vector<std::string> textArray(int32_t id, int32_t k);
};

#endif

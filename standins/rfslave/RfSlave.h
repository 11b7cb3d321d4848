#ifndef STANDINS_RFSLAVE_RFSLAVE_H
#define STANDINS_RFSLAVE_RFSLAVE_H

// The remote-file slave stand-in: the program a remote-file client starts on
// a remote host to open, read, write and query files there on its behalf.
// It takes the connection argument its starter added, connects back to the
// parent over a CC channel, and serves the request protocol (RfLayout.h)
// against local files through the file system of the base library until the
// client sends FS_RF_EXIT or goes away. Every request is logged; a malformed
// one is logged as an error and refused, never a crash. The options can make
// it misbehave on purpose, for the client's tests.
//
//   RfSlave::Options o = RfSlave::Options::fromEnvironment();
//   return RfSlave(o).run();

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RfSlave {
 public:
  struct Options {
    std::string log;            // the log file (appended to); empty: none
    int dropAfter = -1;         // close the connection on receiving this many messages (-1: never)
    std::string dropOnce;       // with dropAfter: a marker file; the drop happens only while it does not exist
    std::string answer;         // "unknown", "exit" or "unexpected:<code>": the answer of one request
    int32_t answerOn = 0;       // the code of the request that gets it (0: the first one)
    std::string data;           // "short" or "long": a successful read sends one byte too few or 16 too many
    std::string vlr;            // "count", "count-once" or "lengths": malformed VLR batches
    bool failClose = false;     // closes answer FS_ERROR and keep the file open

    // The options from KELVO_RFSLAVE_LOG, _DROP_AFTER, _DROP_ONCE, _ANSWER,
    // _ANSWER_ON, _DATA, _VLR and _FAILCLOSE.
    static Options fromEnvironment();
  };

  explicit RfSlave(Options options);
  ~RfSlave();

  // Connects to the parent and serves it; the process's exit code (0 after
  // FS_RF_EXIT or the parent's going away, 1 when no parent could be reached).
  int run();

 private:
  // One open file of the client: its slot's local ident and what the
  // protocol needs to remember about it.
  struct Slot {
    int32_t ident = 0;
    int32_t type = 0;
    std::string name;
    std::string batch;          // the last VLR or tape batch sent
    bool asyncKept = false;     // an FS_ASYNC write's outcome waits for FS_RF_WAITIO
    int32_t asyncDone = 0, asyncStatus = 0;
  };
  struct Message {
    int32_t code = 0;
    int32_t status = 0;
    int32_t nbytes = 0;
    char const* bytes = nullptr;  // the body, inside the receive structure
    std::string body() const { return std::string(bytes != nullptr ? bytes : "", static_cast<size_t>(nbytes)); }
  };

  void log(char const* format, ...) __attribute__((format(printf, 2, 3)));
  // Receives the next message; false when the channel failed.
  bool receive(Message& m);
  // A whole structure (FS_RF_PARAMSS, FS_RF_INFO); its id, 0 when the
  // message was no structure (it is then taken as a plain message into m).
  bool receiveStructure(int32_t& structure, Message& m);
  // Sends; false when the channel failed (the client is gone).
  bool send(int32_t code, void const* bytes, int32_t nbytes);
  bool send(int32_t code, std::string const& body) {
    return send(code, body.data(), static_cast<int32_t>(body.size()));
  }
  bool sendStructure(int32_t code, int32_t structure);

  // Serves one request; false when serving must end.
  bool serve(Message const& m);
  // True (after logging) when the body has the size the request needs.
  bool sized(Message const& m, int32_t bytes);
  // The slot's file, or null after logging the bad slot.
  Slot* slotOf(int32_t slot, char const* request);
  bool scripted(Message const& m);
  // True when the scripted drop is due (after myReceived messages).
  bool dropNow();

  bool open(std::string body);
  bool read(std::string body);
  bool write(std::string body);
  bool vlrRead(std::string body, bool resend);
  bool partialRead(std::string body);
  bool close(std::string body);
  bool exists(std::string body);
  bool mkdir(std::string body);
  bool mv(std::string body);
  bool rm(std::string body);
  bool lockIt(std::string body, bool lock);
  bool isLocked(std::string body);
  bool lsInfo(std::string body);
  bool lsInfo2(std::string body);
  bool getInfo(std::string body);
  bool setInfo(std::string body);
  bool waitIo(std::string body);
  bool sync(std::string body);
  bool reopen(std::string body);
  void params(int32_t structure);
  // Logs a failed open with the file system's reason.
  void failed(char const* request, int32_t status, int32_t ident);
  void closeAll();

  Options myOptions;
  FILE* myLog = nullptr;
  int32_t myConnection = 0;
  int32_t myHolder = 0;         // structure whose element 4 receives bodies
  int32_t myBufferSize = 1048576;
  int myReceived = 0;           // messages received
  bool myAnswered = false;      // the scripted answer was given
  bool myVlrSpoiled = false;    // a count-once batch was spoiled
  std::map<int32_t, Slot> mySlots;
  std::vector<char> myData;     // read and write data
};

#endif

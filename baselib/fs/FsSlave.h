#ifndef BASELIB_FS_FSSLAVE_H
#define BASELIB_FS_FSSLAVE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baselib/fs/FsRecordBatch.h"

// A remote-file slave: the program that serves the files of one host for
// one thread of this process, started on that host through CC command
// execution and spoken to over the channel that comes back. This class is
// the client's record of one slave (its channel, message counts, restart
// count and the table of the files open through it). The routines below the
// class are the transport of the remote-file requests: finding or starting
// a slave (fs_useslave_), one message (fs_sendrf_), one exchange
// (fs_sendrecrf_), the receive of a reply into a bounded buffer or as a
// structure (fs_receiverf_), and the restart of a slave whose channel broke
// (fs_againrf_: every file reopened where it stood, the failed request
// repeated).
//
// A slave that misbehaves (an unknown or unexpected reply, a reply longer
// than its place) fails the call with a report; it never ends the process.
//
//   FsSlave& slave = fs_useslave_("nodeb");
//   FsSlave::Body body(132);
//   body.text(0, 128, "/data/x");
//   fs_sendrecrf_(slave, nullptr, FsSlave::exists, body, FsSlave::exists);

class FsSlave {
 public:
  // Request and reply codes.
  enum Code : int32_t {
    open = 1, opened = 2, read = 3, write = 4, close = 5, exitCode = 6, data = 7, exists = 8, setinfo = 9,
    vlrread = 15, sync = 16, remoteSpace = 18, unknown = 19, rm = 21, mv = 25, info = 26, resend = 27,
    getinfo = 28, lsinfo = 29, nomore = 30, lockit = 33, unlockit = 34, mkdir = 35, reopen = 39, dataok = 41,
    waitio = 42, paramss = 43, islocked = 47, partialr = 48, lsinfo2 = 49, disablerl = 52
  };

  // A message body: 32-bit words in this host's order and blank-padded texts.
  struct Body {
    std::vector<char> bytes;
    explicit Body(size_t n = 0) : bytes(n, 0) {}
    int32_t size() const { return static_cast<int32_t>(bytes.size()); }
    char* data() { return bytes.data(); }
    void put(size_t offset, int32_t value);
    int32_t get(size_t offset) const;
    void putDouble(size_t offset, double value);
    double getDouble(size_t offset) const;
    void text(size_t offset, size_t width, std::string const& value);
    std::string text(size_t offset, size_t width) const;
  };

  // One open remote file: its slot at the slave and what its reads keep.
  struct File {
    int32_t slot = 0;
    int32_t ident = 0;
    FsSlave* slave = nullptr;
    int32_t pending = 0;  // a status to report at the next operation
    std::string path;     // the name the slave knows
    // The batch of a VLR or tape read: its bytes, its table and the next record (0: none held).
    std::vector<char> batch;
    FsRecordBatch table;
    int32_t next = 0;
    int32_t lastBatchRecords = 0;
    bool sawEnd = false;  // the batch's first pair word was FS_ENDVOLUME
    // The read-ahead buffer of a disk or stream file.
    bool readAhead = false;
    bool hasBuffer = false;
    std::vector<char> buffer;
    int32_t first = 0, last = 0, held = 0;
    int32_t bufferRecordLength = 1;
    int64_t lastRecord = 0;  // disk: the file's last record; stream: its size
    int32_t firstRecord = 1;
    int32_t recordLength = 0;  // a disk file's record length
  };

  std::string host;       // as the channel names the peer (20 characters at most)
  std::string askedHost;  // as the caller gave it, lower case
  intptr_t thread = 0;
  int32_t channel = 0;  // the executed command's id; 0 while no slave runs
  int32_t bufferSize = 0;
  int32_t restarts = 0;
  int32_t lastCode = 0, lastBytes = 0;
  bool swapKnown = false, swaps = false;
  std::vector<std::unique_ptr<File>> slots;  // slot n at index n - 1; null when empty

  // Every slave record (for the shutdown).
  static std::vector<std::unique_ptr<FsSlave>>& all();
  // The remote file of an ident; null when the ident has none.
  static File* fileOf(int32_t ident);
  // Files a new open file at the slot; forgets one (its slot becomes empty).
  File& attach(int32_t slot, int32_t ident);
  void detach(File& file);
  // The first empty slot, growing the table (1 entry, then slot + 5).
  int32_t nextSlot();

  // Starts the slave program on the host and sends it its parameters
  // (fs_useslave_, fs_againrf_).
  void start();
  // Restarts the slave on its host and reopens every file open through it.
  void restart();
  // Asks the operator whether to go on after repeated restarts.
  void operatorHelp();
  // Closes the channel after telling the slave to end (the shutdown).
  void stop();

  // The name of a code ("FS_RF_OPEN"); "FS_RF_?" + the number outside the table.
  static std::string codeName(int32_t code);
};

// The slave of the host for the calling thread, started when it has no channel.
FsSlave& fs_useslave_(std::string const& host);
// Sends one message; false when the channel failed and the caller must
// restart the slave and send again.
bool fs_sendrf_(FsSlave& slave, int32_t code, void const* body, int32_t nbytes, int32_t scope = 0);
// Receives the next message into room bytes at place. The code is the one
// expected (0: any) on entry and the one received on return; false when the
// channel failed (restart and repeat). A body longer than the room fails the
// call, unless the caller cuts it (nbytes then tells the full length; only
// room bytes were placed).
bool fs_receiverf_(FsSlave& slave, int32_t& code, void* place, int32_t room, int32_t& nbytes, int32_t scope = 0,
                   bool cut = false);
// Receives the next message, which must have the expected code, as a whole
// structure under the parent: its id, or -1 when the channel failed and the
// exchange must start again.
int32_t fs_receiverf_(FsSlave& slave, int32_t expected, int32_t parent);
// Sends the body with the send code (none for 0) and, with a reply code,
// copies the reply over the body; restarts and repeats on a failed channel.
// False when the file has a pending status after a restart.
bool fs_sendrecrf_(FsSlave& slave, FsSlave::File* file, int32_t sendCode, FsSlave::Body& body, int32_t replyCode);

// The remote-file settings (FS_RFSLAVE, FS_RFMAX, FS_RFBUFFER, FS_RFSOCKET,
// FS_REMBUF), read once per file-system root.
struct FsRfSettings {
  std::string command = "exec rfslave";
  int32_t maxFiles = 128;
  int32_t bufferSize = 1048576;
  int32_t socketSize = 0;
  bool remoteBuffering = false;
  static FsRfSettings& get();
};

namespace FsSlaves {
// How a slave is started: the default runs the command on the host through
// CC command execution; tests put their own. Returns the channel and the
// CC status (CC_RUNNING when started).
using Starter = int32_t (*)(std::string const& host, std::string const& command, int32_t* status);
void setStarter(Starter starter);
// Clears every slave record without talking to the slaves (tests).
void forget();
}  // namespace FsSlaves

extern "C" {
// The remote-file settings, read once.
void fs_rfinit_();
// The number of the first empty slot of the slave.
int32_t fs_rfnext_(FsSlave* slave);
// When the file's pending status is set: moves it into status, clears it, true (-1).
int32_t fs_nextstat_(int32_t* ident, int32_t* status);
// Restarts the slave and reopens its files.
void fs_againrf_(FsSlave* slave);
// Asks the operator whether to go on restarting the slave.
void fs_ophelp_(FsSlave* slave);
}

#endif

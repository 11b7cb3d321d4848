#ifndef CLIENT_TESTING_RAWDATASERVER_H
#define CLIENT_TESTING_RAWDATASERVER_H

// Test support (included by tests only): a data server written with plain
// system calls, in a thread of the test, that answers the portal the way a
// test tells it to: honestly, with a short or stray reply, or not at all, in
// this host's byte order or in the other one.
//
// The portal's command line (or the catalog's data-server property, see
// propertyValue) is an echo of the channel's address into a file; the server
// takes each new address of that file, connects to it (a socket file, or a
// TCP port of this host with the byte-order words) and serves until the
// portal closes the connection, then waits for the next address.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/COBPortal.h"
#include "client/testing/ChannelTestSupport.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "model/Packer.h"
#include "model/PropertyI.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/DataType.h"

namespace rawserver {

// One message from the portal.
struct Request {
  int tag = 0;
  int code = 0;  // the first Int32 entry; 0 when there is none
  std::vector<unsigned char> bytes;  // header and entries
};

// What the server does with a request: the messages it sends (in this
// host's byte order; each tagged already), with a pause before each but the
// first, then whether it hangs up.
struct Answer {
  std::vector<std::vector<unsigned char>> messages;
  bool hangUp = false;
  std::chrono::milliseconds pause{0};
};

// A message tagged tag whose entries fill writes.
template <class Fill>
std::vector<unsigned char> message(int tag, Fill fill) {
  Packer p(64);
  fill(p);
  return messageBytes(p, tag);
}

// A reply of the code alone.
inline std::vector<unsigned char> codeOnly(int tag, int code) {
  return message(tag, [&](Packer& p) { p.pack(code); });
}

// The attribute "TRACE" of the served set: Float32, length samples, with
// instances first to last whose value k of instance i is 100 i + k.
inline Attribute traces(int samples, unsigned int first, unsigned int last) {
  Attribute a("TRACE", "", hFLOAT32, samples, 0.0, 0.0);
  if (last < first) return a;
  a.resize(last - first + 1, nullptr, nullptr, nullptr);
  for (unsigned int i = first; i <= last; ++i)
    for (int k = 0; k < samples; ++k) a.getFloat32Pointer(i - first + 1)[k] = float(100 * i + unsigned(k));
  return a;
}

class RawDataServer {
 public:
  // addressFile receives the addresses; swapped: the server writes in the
  // other byte order. It serves a set of `instances` instances whose TRACE
  // has `samples` values an instance.
  RawDataServer(std::string addressFile, bool swapped, unsigned int instances = 8, int samples = 4)
      : myFile(std::move(addressFile)), mySwapped(swapped), myInstances(instances), mySamples(samples) {
    myAnswer = [this](Request const& r) { return honest(r); };
    myThread = std::thread([this] { myRun(); });
  }
  ~RawDataServer() {
    myStop = true;
    myThread.join();
  }
  RawDataServer(RawDataServer const&) = delete;
  RawDataServer& operator=(RawDataServer const&) = delete;

  // The portal's command line.
  hString commandLine() const {
    return hString("echo ") + COBPortal::addressToken + hString((" >>'" + myFile + "'").c_str());
  }
  // The catalog's data-server property (its command line follows it with
  // the type, the address and more).
  std::string propertyValue() const { return "echo >>'" + myFile + "'"; }

  // Sets the answer to each request (honest at the start); it runs on the
  // server's thread.
  void answer(std::function<Answer(Request const&)> how) {
    std::lock_guard<std::mutex> lock(myMutex);
    myAnswer = std::move(how);
  }

  // The answer a data server gives: the catalog's announcement, a project's
  // open and close, a set's open (212, 228, 201, 205, 206, 207), its
  // attribute list and look-ups (210, 221, 222), key list (208), range reads
  // (224) and close (209); nothing to the portal's own messages; the code
  // alone to anything else.
  Answer honest(Request const& r) const {
    Answer a;
    if (r.tag == -1) return a;
    int const code = r.code;
    switch (code) {
      case 98:
      case 99:
        a.messages.push_back(codeOnly(r.tag, 101));
        break;
      case 228:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(228);
          PropertyI().packProperties(p);
        }));
        break;
      case 201:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(201);
          p.pack(myInstances);
        }));
        break;
      case 205:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(205);
          p.pack(1);
        }));
        break;
      case 206:
      case 207:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(code);
          p.pack(hString(code == 206 ? "seismic" : "3d"));
        }));
        break;
      case 221:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(221);
          p.pack(traces(mySamples, 1, 0));
        }));
        break;
      case 210: {
        std::list<Attribute> const list{traces(mySamples, 1, 0)};
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(210);
          pack(p, list.begin(), list.end());
        }));
        break;
      }
      case 222:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(222);
          p.packBool(true);
        }));
        break;
      case 208:
        a.messages.push_back(message(r.tag, [&](Packer& p) {
          p.pack(208);
          p.pack(KeyList());
        }));
        break;
      case 224: {
        unsigned int first = 0, last = 0;
        rangeOf(r, first, last);
        a.messages.push_back(readReply(r.tag, traces(mySamples, first, last)));
        break;
      }
      default:
        a.messages.push_back(codeOnly(r.tag, code));
        break;
    }
    return a;
  }

  // The reply of a range read carrying values.
  static std::vector<unsigned char> readReply(int tag, Attribute const& values) {
    return message(tag, [&](Packer& p) {
      p.pack(224);
      p.pack(values);
    });
  }

  // The first and last instance of a range read (request 224).
  static void rangeOf(Request const& r, unsigned int& first, unsigned int& last) {
    Packer p(int(r.bytes.size()), static_cast<unsigned char const*>(r.bytes.data()));
    int code = 0;
    hString name;
    p.unpack(code);
    p.unpack(name);
    p.unpack(first);
    p.unpack(last);
    p.discard();
  }

  // The requests received so far, as "TAG CODE".
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(myMutex);
    return myRequests;
  }
  // The connections made (begun) so far.
  int connections() const { return myConnections; }

 private:
  void myRun() {
    size_t taken = 0;
    while (!myStop) {
      std::string address;
      if (!myNextAddress(taken, address)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      ++taken;
      // Counted before the connect: the portal's accept, and all that
      // follows it, comes after.
      ++myConnections;
      channeltest::Fd fd = myConnect(address);
      if (fd.get() < 0) continue;
      myServe(fd.get());
    }
  }

  // The address of the line after the first `taken` lines of the file.
  bool myNextAddress(size_t taken, std::string& address) const {
    std::ifstream in(myFile);
    std::string line;
    for (size_t i = 0; i <= taken; ++i)
      if (!std::getline(in, line)) return false;
    if (in.eof() && line.empty()) return false;
    size_t const at = line.find("Address:");
    if (at == std::string::npos) return false;
    address = line.substr(at, line.find(' ', at) - at);
    return true;
  }

  // A connection to the address, the byte-order words exchanged on TCP.
  channeltest::Fd myConnect(std::string const& address) const {
    std::string const rest = address.substr(8);
    char* end = nullptr;
    long port = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || (*end != ':' && *end != '\0')) return channeltest::rawConnectLocal(rest);
    channeltest::Fd fd = channeltest::connectFrom("127.0.0.1", int(port));
    if (fd.get() < 0) return fd;
    std::vector<unsigned char> word = channeltest::readBytes(fd.get(), 4);
    if (word.size() != 4) return channeltest::Fd();
    if (mySwapped) std::reverse(word.begin(), word.end());
    channeltest::writeAll(fd.get(), word);
    return fd;
  }

  void myServe(int fd) {
    while (!myStop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) == 0) continue;
      std::vector<unsigned char> header = channeltest::readBytes(fd, 16);
      if (header.size() != 16) return;
      std::int32_t length = 0;
      std::memcpy(&length, &header[8], 4);
      std::vector<unsigned char> payload = channeltest::readBytes(fd, size_t(length));
      if (payload.size() != size_t(length)) return;
      Request r;
      std::memcpy(&r.tag, &header[12], 4);
      r.bytes = header;
      r.bytes.insert(r.bytes.end(), payload.begin(), payload.end());
      if (payload.size() >= 5 && payload[0] == hINT32) std::memcpy(&r.code, &payload[1], 4);
      std::function<Answer(Request const&)> how;
      {
        std::lock_guard<std::mutex> lock(myMutex);
        myRequests.push_back(std::to_string(r.tag) + " " + std::to_string(r.code));
        how = myAnswer;
      }
      if (r.tag == -1 && r.code == 3) return;  // shutdown
      Answer a = how(r);
      for (std::vector<unsigned char> const& m : a.messages) {
        if (&m != &a.messages.front()) std::this_thread::sleep_for(a.pause);
        if (!channeltest::writeAll(fd, mySwapped ? inOtherOrder(m) : m)) return;
      }
      if (a.hangUp) return;
    }
  }

  std::string myFile;
  bool mySwapped;
  unsigned int myInstances;
  int mySamples;
  std::atomic<bool> myStop{false};
  std::atomic<int> myConnections{0};
  mutable std::mutex myMutex;
  std::function<Answer(Request const&)> myAnswer;
  std::vector<std::string> myRequests;
  std::thread myThread;
};

}  // namespace rawserver

#endif

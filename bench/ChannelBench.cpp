// A 256 MiB Float32 array sent through the message buffer over a real
// channel to another process, against a plain write/read loop of the same
// bytes between the same two processes, over the same connection.
//
// The parent listens (the channel maker, Unix-domain or loopback TCP) and
// forks a child that connects and serves requests. One iteration sends a
// command word, then either one message (an address-of entry of the array:
// the sender does not copy it) that the child receives, or the raw bytes
// that the child reads straight into its array; the child answers with one
// word when it has everything. Two forms of the message path: "Received"
// ends when the whole message is in the child's (reused) message buffer,
// "Unpacked" when the child has also unpacked the values into its array (one
// more copy of 256 MiB, which the raw loop does not make). The time reported
// is that of the message path; the counter "vs_raw" is the throughput of the
// message path divided by that of the raw loop, measured in alternation:
// the medians over several iterations, after an untimed round that warms
// the buffers of both processes (steady state). That first round's times
// are the counters "cold_ms" and "cold_raw_ms": in it the child's message
// buffer is new, and filling its pages (tens of thousands of page faults)
// takes most of the time; its ratio is the first round's. After it and
// after the last, the child checks that the values it read, unpacked and
// receives once more are those sent.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/CommChanMaker.h"
#include "client/Socket.h"
#include "model/Packer.h"
#include "utility/MessageHandling.h"

namespace {

constexpr std::size_t kFloats = std::size_t(64) << 20;  // 256 MiB of Float32
constexpr std::size_t kBytes = kFloats * sizeof(float);

enum Command : int { quit = 0, message = 1, raw = 2, unpacked = 3, check = 4 };

using namespace benchsupport;

// The values sent, as both processes make them.
void fillValues(std::vector<float>& f) {
  f.resize(kFloats);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = float(i % 1000) * 0.5f + float(i / 1000 % 7);
}

std::vector<float>& values() {
  static std::vector<float> v = [] {
    std::vector<float> f;
    fillValues(f);
    return f;
  }();
  return v;
}

bool rawWrite(int fd, void const* data, std::size_t n) {
  char const* p = static_cast<char const*>(data);
  while (n > 0) {
    ssize_t sent = ::write(fd, p, n);
    if (sent <= 0) return false;
    p += sent;
    n -= std::size_t(sent);
  }
  return true;
}

bool rawRead(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= std::size_t(got);
  }
  return true;
}

// The child: serves commands until told to stop or the parent goes away.
// The raw bytes and the unpacked values go into arrays of their own; the
// check command receives one more message and answers whether its values,
// those of the last raw read and those last unpacked are the values sent.
[[noreturn]] void serve(CommChan& channel) {
  std::vector<float> rawArray(kFloats, 0.0f), unpackedArray(kFloats, 0.0f), expected;
  bool anyUnpacked = false;
  Packer received(0);
  for (;;) {
    int command = quit;
    if (channel.receiveInt32(&command, 1) != CommChan::OK || command == quit) break;
    bool ok;
    if (command == message || command == unpacked) {
      ok = received.receive(channel) == CommChan::OK && received.getNElements() == int(kFloats);
      if (ok && command == unpacked) {
        ok = received.unpack(unpackedArray.data()) == int(kFloats);
        anyUnpacked = true;
      } else {
        received.discard();
      }
    } else if (command == check) {
      if (expected.empty()) fillValues(expected);
      ok = rawArray == expected && (!anyUnpacked || unpackedArray == expected);
      ok = received.receive(channel) == CommChan::OK && received.getNElements() == int(kFloats) &&
           received.unpack(unpackedArray.data()) == int(kFloats) && unpackedArray == expected && ok;
    } else {
      ok = rawRead(channel.getChannel(), rawArray.data(), kBytes);
    }
    int answer = ok ? 1 : 0;
    if (!ok || channel.sendInt32(&answer, 1) != CommChan::OK) break;
  }
  ::_exit(0);
}

// The parent's end of a connection to a serving child.
struct Peer {
  hHandle<CommChan> channel;
  pid_t child = -1;
};

std::map<std::string, Peer>& peers() {
  static std::map<std::string, Peer> p;
  return p;
}

Peer& peer(std::string const& kind) {
  Peer& p = peers()[kind];
  if (p.child > 0) return p;
  int port = 0;
  p.channel = kind == "unix" ? CommChanMaker::local(nullptr) : CommChanMaker::remote(port);
  std::string name = p.channel->getName();
  p.child = ::fork();
  if (p.child == 0) {
    Socket client;
    CommChan::StatusType status =
        kind == "unix" ? client.connectLocal(name.c_str()) : client.connectRemote("127.0.0.1", port, 10.0f);
    if (status != CommChan::OK) ::_exit(1);
    serve(client);
  }
  if (p.channel->accept() != CommChan::OK) {
    std::fprintf(stderr, "the %s peer did not connect\n", kind.c_str());
    std::exit(1);
  }
  return p;
}

void stopPeers() {
  for (auto& [kind, p] : peers()) {
    int command = quit;
    p.channel->sendInt32(&command, 1);
    int status = 0;
    ::waitpid(p.child, &status, 0);
    p.channel->close();
  }
}

bool sendMessage(CommChan& channel, int command) {
  if (channel.sendInt32(&command, 1) != CommChan::OK) return false;
  Packer p(0);
  p.packAddressOf(values().data(), unsigned(kFloats));
  if (p.send(&channel, 0) != CommChan::OK) return false;
  int answer = 0;
  return channel.receiveInt32(&answer, 1) == CommChan::OK && answer == 1;
}

bool sendRaw(CommChan& channel) {
  int command = raw;
  if (channel.sendInt32(&command, 1) != CommChan::OK) return false;
  if (!rawWrite(channel.getChannel(), values().data(), kBytes)) return false;
  int answer = 0;
  return channel.receiveInt32(&answer, 1) == CommChan::OK && answer == 1;
}

// Iterations of each case after the untimed warm-up round.
constexpr int kIterations = 9;

void BM_Float32Array(benchmark::State& state, std::string const& kind, bool unpack) {
  CommChan& channel = *peer(kind).channel;
  std::string name = kind + (unpack ? ", unpacked" : ", received");
  // One round: the message path, then the raw loop; false when either failed.
  auto round = [&](double& messageSeconds, double& rawSeconds) {
    auto const t0 = Clock::now();
    bool ok = sendMessage(channel, unpack ? unpacked : message);
    auto const t1 = Clock::now();
    ok = ok && sendRaw(channel);
    auto const t2 = Clock::now();
    messageSeconds = secondsBetween(t0, t1);
    rawSeconds = secondsBetween(t1, t2);
    return ok;
  };
  // Steady state: one round first, untimed, so that the buffers of both
  // processes exist and their pages are mapped.
  double coldSeconds = 0;
  double coldRawSeconds = 0;
  if (!round(coldSeconds, coldRawSeconds)) {
    state.SkipWithError("the transfer failed");
    return;
  }
  // The values the child received, read and unpacked must be those sent.
  auto compare = [&] {
    return agree(state, name, sendMessage(channel, check) ? "" : "the child's values are not those sent");
  };
  if (!compare()) return;
  std::vector<double> messageSeconds;
  std::vector<double> rawSeconds;
  for (auto _ : state) {
    double s = 0;
    double r = 0;
    if (!round(s, r)) {
      state.SkipWithError("the transfer failed");
      break;
    }
    messageSeconds.push_back(s);
    rawSeconds.push_back(r);
    state.SetIterationTime(s);
  }
  if (state.error_occurred() || !compare()) return;
  // Throughput: the raw loop's median time divided by the message's.
  reportRatio(state, "vs_raw", name, ratioOf(median(rawSeconds), median(messageSeconds)));
  reportFirstRatio(state, "vs_raw", ratioOf(coldRawSeconds, coldSeconds));
  state.counters["cold_ms"] = coldSeconds * 1000;
  state.counters["cold_raw_ms"] = coldRawSeconds * 1000;
  state.counters["median_ms"] = median(messageSeconds) * 1000;
  state.counters["raw_median_ms"] = median(rawSeconds) * 1000;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

// A release with an empty system-property table, so that the channel's
// settings are their defaults; gives its directory.
std::string useEmptyRelease() {
  char pattern[] = "/tmp/kelvo-bench-XXXXXX";
  char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) std::exit(1);
  std::string rel = std::string(dir) + "/rel";
  std::string files = rel + "/SystemFiles";
  ::mkdir(rel.c_str(), 0700);
  ::mkdir(files.c_str(), 0700);
  std::FILE* table = std::fopen((files + "/SystemPropertyTable2.txt").c_str(), "w");
  if (table) std::fclose(table);
  ::setenv("HREL", rel.c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (std::string(dir) + "/none.ini").c_str(), 1);
  ::unsetenv("SP_COMMCHAN_VERBOSE");
  ::unsetenv("SP_COMMCHAN_USE_PORT_RANGE");
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  std::string release = useEmptyRelease();
  values();
  {
    // Loading the (empty) property table reports the missing database
    // configuration; nothing else is said here.
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    peer("unix");
    peer("tcp");
  }
  for (char const* kind : {"unix", "tcp"}) {
    for (bool unpack : {false, true}) {
      std::string name = std::string("Float32Array256MiB/") +
                         (kind == std::string("unix") ? "UnixDomain" : "LoopbackTcp") +
                         (unpack ? "/Unpacked" : "/Received");
      benchmark::RegisterBenchmark(name.c_str(), BM_Float32Array, std::string(kind), unpack)
          ->UseManualTime()
          ->Iterations(kIterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  stopPeers();
  std::error_code ignored;
  std::filesystem::remove_all(release, ignored);
  printRatios("Throughput relative to a write/read loop of the same 256 MiB between the same processes", 20);
  return 0;
}

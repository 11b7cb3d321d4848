// PC messages between two processes, over a Unix-domain socket and over TCP
// loopback, against a raw writev/read loop of the same frames between the
// same two processes in the same run.
//
// The parent holds a PC socket (a local listening socket, or a TCP one)
// with one forked child connected to it. The child echoes frames with plain
// reads and one writev each. One iteration is a pair of rounds of N frames
// over that same connection (so that both paths meet the same socket
// buffers): the parent sends each frame (of bytes that tell their places
// apart) and reads its echo, first with
// PC_send and PC_receive (into a reused workspace array), then with writev
// and a read loop on the connection's descriptor into a reused buffer. Bodies of 0 B, 1 KiB,
// 64 KiB and 1 MiB; N gives a round about 16 MiB (at most 256 frames). The
// counter "vs_raw" is the raw loop's median round time divided by PC's:
// PC's throughput relative to the raw loop (goal: at least 0.8 from 64 KiB).
// An untimed first round warms both processes' buffers (steady state); its
// ratio is the first round's. After it and after the last, the body
// received through the library and the raw echo must be the body sent.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "bench/BenchSupport.h"
#include "bench/EchoPeer.h"

namespace {

using namespace benchsupport;
using namespace echopeer;

constexpr int32_t kMagic = 1313131313;

struct Peer {
  int32_t id = 0;  // the PC socket
  int raw = -1;    // its connection's descriptor
  pid_t child = -1;
};

int framesFor(size_t bytes) {
  size_t n = (size_t(16) << 20) / (bytes + 16);
  return int(n < 1 ? 1 : n > 256 ? 256 : n);
}

Peer makePeer(bool tcp) {
  Peer p;
  int32_t status = 0;
  if (tcp) {
    int32_t port = 0;
    PC_rsocket(&port, &p.id, &status);
    p.child = ::fork();
    if (p.child == 0) {
      int fd = connectTcp(port);
      if (fd < 0) ::_exit(1);
      serve(fd);
    }
  } else {
    char name[128] = "";
    PC_lsocket(name, &p.id, &status);
    p.child = ::fork();
    if (p.child == 0) {
      int fd = connectLocal(name);
      if (fd < 0) ::_exit(1);
      serve(fd);
    }
  }
  PC_accept(p.id, &status);
  p.raw = PcState::word(p.id, PcState::channel);
  return p;
}

void endPeer(Peer& p) {
  PC_end(p.id);
  ::waitpid(p.child, nullptr, 0);
}

constexpr int kIterations = 31;

void BM_Messages(benchmark::State& state, bool tcp, size_t bytes) {
  Peer peer = makePeer(tcp);
  int frames = framesFor(bytes);
  std::vector<char> body = patternedBody(bytes), back(bytes);
  int32_t target = 0;
  {
    int32_t root = ss_init_(), length = 5;
    int32_t codes[1] = {0x00009000};  // element 4: int(*)
    target = ss_define_(&root, &length, codes);
  }
  auto pcRound = [&]() {
    for (int k = 0; k < frames; ++k) {
      int32_t status = 0, code = 0, n = 0;
      PC_send(peer.id, 5, body.data(), int32_t(bytes), &status);
      PC_receive(peer.id, &code, target, 4, &n);
      if (status != -1 || code != 5 || n != int32_t(bytes)) return false;
    }
    return true;
  };
  auto rawRound = [&]() {
    int32_t header[4] = {kMagic, int32_t(bytes), 5, 1};
    for (int k = 0; k < frames; ++k) {
      int32_t echoed[4];
      if (!writeFrame(peer.raw, header, body.data()) || !readFrame(peer.raw, echoed, back)) return false;
      if (echoed[1] != int32_t(bytes)) return false;
    }
    return true;
  };
  auto round = [&](double& pcSeconds, double& rawSeconds) {
    auto const t0 = Clock::now();
    bool ok = pcRound();
    auto const t1 = Clock::now();
    ok = ok && rawRound();
    auto const t2 = Clock::now();
    pcSeconds = secondsBetween(t0, t1);
    rawSeconds = secondsBetween(t1, t2);
    return ok;
  };
  double coldPc = 0, coldRaw = 0;
  std::string name = std::string(tcp ? "LoopbackTcp/" : "UnixDomain/") + std::to_string(bytes) + " B";
  if (!round(coldPc, coldRaw) || !agree(state, name, differenceOfEchoes(target, body, back))) {
    if (!state.error_occurred()) state.SkipWithError("the transfer failed");
    endPeer(peer);
    return;
  }
  std::vector<double> pcSeconds, rawSeconds;
  for (auto _ : state) {
    double s = 0, r = 0;
    if (!round(s, r)) {
      state.SkipWithError("the transfer failed");
      break;
    }
    pcSeconds.push_back(s);
    rawSeconds.push_back(r);
    state.SetIterationTime(s);
  }
  if (!agree(state, name, differenceOfEchoes(target, body, back))) {
    endPeer(peer);
    return;
  }
  reportRatio(state, "vs_raw", name, ratioOf(median(rawSeconds), median(pcSeconds)));
  reportFirstRatio(state, "vs_raw", ratioOf(coldRaw, coldPc));
  state.counters["frames"] = frames;
  state.counters["median_us"] = median(pcSeconds) * 1e6;
  state.counters["raw_median_us"] = median(rawSeconds) * 1e6;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * frames * std::int64_t(bytes + 16));
  endPeer(peer);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed peer must not end the benchmark with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  for (bool tcp : {false, true}) {
    for (size_t bytes : {size_t(0), size_t(1) << 10, size_t(64) << 10, size_t(1) << 20}) {
      std::string name = std::string("PcMessages/") + (tcp ? "LoopbackTcp/" : "UnixDomain/") + std::to_string(bytes);
      benchmark::RegisterBenchmark(name.c_str(), BM_Messages, tcp, bytes)
          ->UseManualTime()
          ->Iterations(kIterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  printRatios("PC throughput relative to a writev/read loop of the same frames between the same processes", 24);
  return 0;
}

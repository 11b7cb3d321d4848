// CC messages between two processes, over a Unix-domain socket and over TCP
// loopback, with each send method (writev, single, split), against a raw
// writev/read loop of the same frames between the same two processes in
// the same run.
//
// The parent holds a CC socket (a local listening socket, or a TCP one)
// with one forked child connected to it. The child echoes frames with plain
// reads and one writev each. One iteration is a pair of rounds of N frames
// over that same connection (so that both paths meet the same socket
// buffers): the parent sends each frame (of bytes that tell their places
// apart) and reads its echo, first with
// cc_send_ and cc_receive_ (into a reused workspace array), then with writev
// and a read loop on the connection's descriptor into a reused buffer.
// Bodies of 0 B, 1 KiB, 64 KiB and 1 MiB; N gives a round about 16 MiB (at
// most 256 frames). The counter "vs_raw" is the raw loop's median round
// time divided by CC's: CC's throughput relative to the raw loop (goal: at
// least 0.8 from 64 KiB). An untimed first round warms both processes'
// buffers (steady state); its ratio is the first round's. After it and
// after the last, the body received through the library and the raw echo
// must be the body sent.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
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

#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "bench/BenchSupport.h"
#include "bench/EchoPeer.h"

namespace {

using namespace benchsupport;
using namespace echopeer;

struct Peer {
  int32_t id = 0;  // the CC socket
  int raw = -1;    // its connection's descriptor
  pid_t child = -1;
  std::string path;
};

int framesFor(size_t bytes) {
  size_t n = (size_t(16) << 20) / (bytes + 16);
  return int(n < 1 ? 1 : n > 256 ? 256 : n);
}

Peer makePeer(bool tcp) {
  Peer p;
  int32_t status = 0, port = 0;
  int32_t scope = tcp ? CcScope::remote | CcScope::noTwin : CcScope::local;
  char name[128];
  std::memset(name, ' ', sizeof name);
  cc_socket_(&scope, name, &port, &p.id, &status, sizeof name);
  if (!tcp) p.path = FixedText::trimmed(name, sizeof name);
  p.child = ::fork();
  if (p.child == 0) {
    int fd = tcp ? connectTcp(port) : connectLocal(p.path);
    if (fd < 0) ::_exit(1);
    serve(fd);
  }
  int32_t none = 0;
  cc_accept_(&p.id, &none, &status);
  p.raw = CcState::word(p.id, 11);
  return p;
}

void endPeer(Peer& p) {
  CC_doclose(&CcState::word(p.id, 11));
  ::waitpid(p.child, nullptr, 0);
  if (!p.path.empty()) ::unlink(p.path.c_str());
}

constexpr int kIterations = 15;

void BM_Messages(benchmark::State& state, bool tcp, size_t bytes, int32_t method) {
  CcState::word(cc_common_.base, CcState::method) = method;
  Peer peer = makePeer(tcp);
  int frames = framesFor(bytes);
  std::vector<char> body = patternedBody(bytes), back(bytes);
  int32_t target = 0;
  {
    int32_t parent = cc_common_.base, length = 5;
    SsCodeTable<2> codes({{4, 9}});
    target = ss_define_(&parent, &length, codes.words);
  }
  auto ccRound = [&]() {
    for (int k = 0; k < frames; ++k) {
      int32_t scope = 0, code = 5, n = int32_t(bytes), status = 0, element = 4, got = 0, received = 0;
      cc_send_(&peer.id, &scope, &code, body.data(), &n, &status);
      if (status != CcStatus::success) return false;
      cc_receive_(&peer.id, &scope, &got, &target, &element, &received, &status);
      if (status != CcStatus::success || got != 5 || received != int32_t(bytes)) return false;
    }
    return true;
  };
  auto rawRound = [&]() {
    int32_t header[4] = {CcRecord::magic, int32_t(bytes), 5, CcRecord::withType(0, CcRecord::simple)};
    for (int k = 0; k < frames; ++k) {
      int32_t echoed[4];
      if (!writeFrame(peer.raw, header, body.data()) || !readFrame(peer.raw, echoed, back)) return false;
      if (echoed[1] != int32_t(bytes)) return false;
    }
    return true;
  };
  auto round = [&](double& ccSeconds, double& rawSeconds) {
    auto const t0 = Clock::now();
    bool ok = ccRound();
    auto const t1 = Clock::now();
    ok = ok && rawRound();
    auto const t2 = Clock::now();
    ccSeconds = secondsBetween(t0, t1);
    rawSeconds = secondsBetween(t1, t2);
    return ok;
  };
  char const* methodName = method == CcRecord::single ? "single" : method == CcRecord::split ? "split" : "writev";
  std::string name = std::string(tcp ? "LoopbackTcp/" : "UnixDomain/") + methodName + "/" + std::to_string(bytes) + " B";
  double coldCc = 0, coldRaw = 0;
  if (!round(coldCc, coldRaw) || !agree(state, name, differenceOfEchoes(target, body, back))) {
    if (!state.error_occurred()) state.SkipWithError("the transfer failed");
    endPeer(peer);
    return;
  }
  std::vector<double> ccSeconds, rawSeconds;
  for (auto _ : state) {
    double s = 0, r = 0;
    if (!round(s, r)) {
      state.SkipWithError("the transfer failed");
      break;
    }
    ccSeconds.push_back(s);
    rawSeconds.push_back(r);
    state.SetIterationTime(s);
  }
  if (!agree(state, name, differenceOfEchoes(target, body, back))) {
    endPeer(peer);
    return;
  }
  reportRatio(state, "vs_raw", name, ratioOf(median(rawSeconds), median(ccSeconds)));
  reportFirstRatio(state, "vs_raw", ratioOf(coldRaw, coldCc));
  state.counters["frames"] = frames;
  state.counters["median_us"] = median(ccSeconds) * 1e6;
  state.counters["raw_median_us"] = median(rawSeconds) * 1e6;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * frames * std::int64_t(bytes + 16));
  endPeer(peer);
}

}  // namespace

int main(int argc, char** argv) {
  // Twins stay off: both processes are on this host.
  ::setenv("SG_CC_TWINNING", "no", 1);
  CC_init(CcRoutine::socket, 0);
  for (bool tcp : {false, true}) {
    for (int32_t method : {CcRecord::writev, CcRecord::single, CcRecord::split}) {
      for (size_t bytes : {size_t(0), size_t(1) << 10, size_t(64) << 10, size_t(1) << 20}) {
        char const* m = method == CcRecord::single ? "single" : method == CcRecord::split ? "split" : "writev";
        std::string name = std::string("CcMessages/") + (tcp ? "LoopbackTcp/" : "UnixDomain/") + m + "/" +
                           std::to_string(bytes);
        benchmark::RegisterBenchmark(name.c_str(), BM_Messages, tcp, bytes, method)
            ->UseManualTime()
            ->Iterations(kIterations)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  printRatios("CC throughput relative to a writev/read loop of the same frames between the same processes", 32);
  return 0;
}

// A range read of a 256 MiB TRACE attribute through the data-server client
// and the data-server stand-in over a Unix-domain channel, against a raw
// socket read loop of the same bytes between two processes.
//
// Setup (untimed): a project root with one project, the stand-in as the
// catalog's data server, and a store "big" of 65536 instances of a TRACE of
// 1024 Float32 samples written through the client in slices. Each iteration
// reads instances 1 to 65536 with one range read (the client's request 224:
// the server reads its store, packs the attribute and sends it; the client
// receives and unpacks it into the caller's attribute), then, as the
// baseline, has a child process write the same number of bytes into a
// Unix-domain socket pair that this process reads into a reused array. The
// counter "vs_raw" is the client's throughput divided by the raw loop's
// (goal: at least 0.7).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"

#ifndef KELVO_DATASERVER_STANDIN
#error "KELVO_DATASERVER_STANDIN must name the data-server stand-in program"
#endif

namespace {

using namespace benchsupport;

constexpr unsigned int kSamples = 1024;
constexpr unsigned int kInstances = 65536;
constexpr std::size_t kBytes = std::size_t(kSamples) * kInstances * sizeof(float);

bool writeAll(int fd, char const* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

bool readAll(int fd, char* p, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= std::size_t(r);
  }
  return true;
}

// The raw peer: a child that writes kBytes for every command byte it reads.
struct RawPeer {
  int fd = -1;
  pid_t child = -1;
  RawPeer() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      std::vector<char> bytes(kBytes, 1);
      char command = 0;
      while (::read(fds[1], &command, 1) == 1 && command == 1)
        if (!writeAll(fds[1], bytes.data(), bytes.size())) break;
      ::_exit(0);
    }
    ::close(fds[1]);
    fd = fds[0];
  }
  ~RawPeer() {
    char quit = 0;
    if (fd >= 0) {
      ssize_t w = ::write(fd, &quit, 1);
      (void)w;
      ::close(fd);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
  }
  bool read(std::vector<char>& into) {
    char command = 1;
    return ::write(fd, &command, 1) == 1 && readAll(fd, into.data(), kBytes);
  }
};

std::string scratchDirectory() {
  char pattern[] = "/tmp/kelvo-clientbench-XXXXXX";
  char* made = ::mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void BM_ClientRangeRead(benchmark::State& state) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string const dir = scratchDirectory();
  ::mkdir((dir + "/rel").c_str(), 0700);
  ::mkdir((dir + "/rel/SystemFiles").c_str(), 0700);
  std::FILE* table = std::fopen((dir + "/rel/SystemFiles/SystemPropertyTable2.txt").c_str(), "w");
  if (table != nullptr) std::fclose(table);
  ::mkdir((dir + "/projects").c_str(), 0700);
  ::mkdir((dir + "/projects/bench").c_str(), 0700);
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (dir + "/missing.ini").c_str(), 1);
  ::setenv("KELVO_STANDIN_PROJECTS", (dir + "/projects").c_str(), 1);
  ::setenv("KELVO_STANDIN_IDLE", "600", 1);
  ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
  ::unsetenv("KELVO_STANDIN_LOG");
  ::unsetenv("KELVO_STANDIN_SCRIPT");

  RawPeer raw;
  std::vector<char> rawBytes(kBytes);
  {
    hHandle<ClientProjectCatalog> catalog(new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
    hHandle<ClientProject> project(new ClientProject(catalog));
    project->open(hLCString("bench"));
    {
      ClientAttributeSet set(project);
      set.create(hLCString("big"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
      set.addInstances(kInstances);
      set.addAttribute(Attribute("TRACE", "", hFLOAT32, int(kSamples), 0.0, 0.0));
      unsigned int const slice = 4096;
      Attribute values("TRACE", "", hFLOAT32, int(kSamples), 0.0, 0.0);
      values.resize(slice, nullptr, nullptr, nullptr);
      for (unsigned int i = 1; i <= slice; ++i)
        for (unsigned int k = 0; k < kSamples; ++k) values.getFloat32Pointer(i)[k] = float(i + k);
      for (unsigned int first = 1; first <= kInstances; first += slice) set.write(values, first, first + slice - 1);
      set.close();
    }
    ClientAttributeSet set(project);
    set.open(hLCString("big"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
    Attribute trace("TRACE", "", hFLOAT32, int(kSamples), 0.0, 0.0);
    bool ok = true;
    auto clientRead = [&] { set.read(trace, 1, kInstances); };
    auto rawRead = [&] { ok = raw.read(rawBytes) && ok; };
    clientRead();  // warm: both processes' buffers filled once
    rawRead();
    std::vector<double> clientSeconds;
    std::vector<double> rawSeconds;
    for (auto _ : state) {
      auto t0 = Clock::now();
      clientRead();
      auto t1 = Clock::now();
      rawRead();
      auto t2 = Clock::now();
      clientSeconds.push_back(secondsBetween(t0, t1));
      rawSeconds.push_back(secondsBetween(t1, t2));
      state.SetIterationTime(secondsBetween(t0, t1));
    }
    if (!ok || trace.getNInstances() != kInstances) state.SkipWithError("a read failed");
    reportRatio(state, "vs_raw", "ClientRangeRead", ratioOf(median(rawSeconds), median(clientSeconds)));
    state.counters["client_median_ms"] = median(clientSeconds) * 1000;
    state.counters["raw_median_ms"] = median(rawSeconds) * 1000;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
    set.close();
    project->deleteStore(hLCString("big"), -1, hLCString(), hLCString());
  }
  std::string const remove = "rm -rf '" + dir + "'";
  int removed = std::system(remove.c_str());
  (void)removed;
}

BENCHMARK(BM_ClientRangeRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("Client range read against the raw socket loop (goal >= 0.70x)", 20);
  return 0;
}

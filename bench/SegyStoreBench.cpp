// Reading the traces of a SEG-Y file through the SEG-Y disk store, in
// sample formats 1 (IBM, converted) and 5 (IEEE), against segyio
// (python3-segyio, run by the system's Python) reading the same file, and
// against plain reads of the file. Against segyio, both readers take the
// samples three ways: every trace in runs of 1000, the whole file in one
// range (trace.raw[:], into a new array, as a viewer's first look), and
// 10,000 single traces in a scattered order; segyio reads them both as it
// opens a file (plain file reads) and after its mmap() call, each a ratio
// of its own ("segyio/store" and "segyio_mmap/store": segyio's time divided
// by the store's, above 1 the store is faster).
//
// Each reader is a process of its own that serves reads on commands from
// this program: the store in this program run again (--serve-store-reads),
// segyio in /usr/bin/python3. Each times its reads alone (opening the file
// is not counted, as neither a reader's start-up) and sums the samples it
// read (sums of their bit patterns, weighted by trace and by sample), which
// must agree between the readers before a ratio is reported. Three kinds
// of rounds:
// - steady (the ratio's median): each reader in one long-lived process
//   with its file open, after an untimed first round; the readers take
//   turns first;
// - first round (the "_first" counters): each reader in a fresh process,
//   the file in the page cache;
// - cold (the counters ending "_cold"): each reader in a fresh process,
//   the file dropped from the page cache before it (posix_fadvise; the
//   counter "cold_resident_percent" tells how much of it was still there).
// Against the plain reads (runs of 1000 traces, in this process, the file
// in the page cache): at most 1.5 times their time, the values read equal
// to those the file's bytes encode.
//
// The file is 1 GiB (KELVO_SEGY_BENCH_MB sets another size) and lies in the
// scratch directory (TMPDIR, else /tmp); goal: at least segyio's throughput
// (segyio/store ratios 1.0 or more).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegyDiskStore.h"
#include "utility/MessageHandling.h"

namespace {

using namespace benchsupport;

const int samplesPerTrace = 1000;
const long long traceBytes = 240 + 4LL * samplesPerTrace;
const unsigned int tracesPerRead = 1000;
constexpr unsigned int singleReads = 10000;

std::string scratch() {
  char const* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/kelvo-segy-bench-" + std::to_string(::getpid());
}

long long fileMegabytes() {
  char const* mb = std::getenv("KELVO_SEGY_BENCH_MB");
  long long const v = mb ? std::atoll(mb) : 1024;
  return v > 0 ? v : 1024;
}

void putBig32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

std::uint32_t big32(unsigned char const* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Writes the file's bytes to the disk, so that they can be dropped from
// the page cache.
void flushToDisk(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A big-endian file of whole traces of about the size asked, samples of
// the format (1 IBM, 5 IEEE).
std::string writeFile(std::string const& dir, int format) {
  std::string const path = dir + "/bench" + std::to_string(format) + ".sgy";
  long long const traces = fileMegabytes() * 1024 * 1024 / traceBytes;
  std::vector<unsigned char> header(3600, 0);
  std::memset(header.data(), 0x40, 3200);
  header[3200 + 16] = 0x03, header[3200 + 17] = 0xE8;  // 1000 microseconds
  header[3200 + 20] = samplesPerTrace >> 8, header[3200 + 21] = samplesPerTrace & 0xFF;
  header[3200 + 25] = static_cast<unsigned char>(format);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(header.data()), 3600);
    std::vector<unsigned char> block(traceBytes * 256, 0);
    for (long long t = 0; t < traces;) {
      long long const n = std::min<long long>(256, traces - t);
      for (long long k = 0; k < n; ++k) {
        unsigned char* record = block.data() + k * traceBytes;
        putBig32(record + 20, static_cast<std::uint32_t>(t + k + 1));
        for (int s = 0; s < samplesPerTrace; ++s) {
          float const v = static_cast<float>((s * 37 + t + k) % 2001 - 1000) / 8.0f;
          std::uint32_t bits;
          std::memcpy(&bits, &v, 4);
          putBig32(record + 240 + 4 * s, format == 1 ? ibmWord(v) : bits);
        }
      }
      out.write(reinterpret_cast<char const*>(block.data()), static_cast<std::streamsize>(n * traceBytes));
      t += n;
    }
  }
  flushToDisk(path);
  return path;
}

// The attribute definitions the shot layout names, in a release of the
// scratch directory.
void makeRelease(std::string const& dir) {
  std::filesystem::create_directories(dir + "/rel/SystemFiles");
  std::ofstream(dir + "/rel/SystemFiles/AttributeDefTable4.txt")
      << "TRACE HFLOAT32 vector\nCMP HINT32 1\nFFID HINT32 1\nCHANNEL HINT32 1\nSHOT.UNIQUE.ID HINT32 1\n"
         "SHOT.RW.X HFLOAT64 1\nSHOT.RW.Y HFLOAT64 1\nRCVR.RW.X HFLOAT64 1\nRCVR.RW.Y HFLOAT64 1\n"
         "RCVR.LINE HINT32 1\nRCVR.BIN HINT32 1\nRCVR.UNIQUE.ID HINT32 1\nSEGY.REEL.COUNT HINT32 1\n"
         "CMP_NUMBER HINT32 1\n";
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
}

// How a reader takes the samples: every trace in runs of 1000, the whole
// file in one read, or single traces in a scattered order.
enum class Access { runs, whole, single };

char const* nameOf(Access access) {
  return access == Access::runs ? "runs" : access == Access::whole ? "whole" : "single";
}

// The k-th trace (0-based) of the scattered single-trace reads over n traces.
unsigned int scattered(unsigned int k, unsigned int n) {
  return static_cast<unsigned int>((static_cast<unsigned long long>(k) * 7919u) % n);
}

// The sums of the samples a reader read, in the order read: of their bit
// patterns (unsigned 32-bit), of each trace's sum times the trace's place
// in the order (from 1), of each sample place's sum times the place (from
// 1), all modulo 2^64, and the number of traces. The segyio side computes
// the same with numpy.
class SampleSum {
 public:
  void add(float const* values, unsigned int nTraces) {
    for (unsigned int t = 0; t < nTraces; ++t, values += samplesPerTrace) {
      std::uint64_t row = 0;
      for (int j = 0; j < samplesPerTrace; ++j) {
        std::uint32_t bits;
        std::memcpy(&bits, values + j, 4);
        row += bits;
        myBySample[static_cast<std::size_t>(j)] += bits;
      }
      myAll += row;
      ++myTraces;
      myByTrace += row * myTraces;
    }
  }
  std::string text() const {
    std::uint64_t weighted = 0;
    for (std::size_t j = 0; j < myBySample.size(); ++j) weighted += myBySample[j] * (j + 1);
    return std::to_string(myAll) + " " + std::to_string(myByTrace) + " " + std::to_string(weighted) + " " +
           std::to_string(myTraces);
  }

 private:
  std::uint64_t myAll = 0, myByTrace = 0, myTraces = 0;
  std::vector<std::uint64_t> myBySample = std::vector<std::uint64_t>(samplesPerTrace, 0);
};

// --- the readers' side: one command a line, "path access mmap check", and
// one answer a line, "seconds sums" (the sums "-" unless check is 1) --------

// The store's reads of one command; their seconds. The attribute of the
// runs and single traces is kept from command to command, as a caller
// reading piece by piece keeps it; the whole file goes into a new one.
double storeReads(SegyDiskStore const& store, Attribute& trace, Access access, SampleSum* sum) {
  unsigned int const n = store.getNInstances();
  double seconds = 0;
  float consumed = 0;
  auto timedRead = [&](Attribute& into, unsigned int first, unsigned int last) {
    auto const t0 = Clock::now();
    store.read(into, first, last);
    seconds += secondsBetween(t0, Clock::now());
    consumed += into.getFloat32Pointer(1)[0];
    if (sum) sum->add(into.getFloat32Pointer(1), into.getNInstances());
  };
  if (access == Access::runs) {
    for (unsigned int first = 1; first <= n; first += tracesPerRead) timedRead(trace, first, std::min(n, first + tracesPerRead - 1));
  } else if (access == Access::whole) {
    Attribute whole = store.getAttribute("TRACE");
    timedRead(whole, 1, n);
  } else {
    for (unsigned int k = 0; k < singleReads; ++k) {
      unsigned int const i = scattered(k, n) + 1;
      timedRead(trace, i, i);
    }
  }
  benchmark::DoNotOptimize(consumed);
  return seconds;
}

// The store's reader: serves commands on stdin until it ends.
int serveStoreReads() {
  MessageHandling handling(MessageHandling::optionException, nullptr);
  struct Open {
    std::unique_ptr<SegyDiskStore> store;
    std::unique_ptr<Attribute> trace;
  };
  std::map<std::string, Open> open;
  char line[4096];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char path[4000], access[16];
    int mapped = 0, check = 0;
    if (std::sscanf(line, "%3999s %15s %d %d", path, access, &mapped, &check) != 4) return 1;
    Open& o = open[path];
    if (!o.store) {
      o.store.reset(new SegyDiskStore{hHandle<Project>()});
      o.store->open(StoreDescription(hFilename(hString(path))));
      o.trace.reset(new Attribute(o.store->getAttribute("TRACE")));
    }
    Access const how = std::strcmp(access, "runs") == 0 ? Access::runs
                       : std::strcmp(access, "whole") == 0 ? Access::whole
                                                           : Access::single;
    SampleSum sum;
    double const seconds = storeReads(*o.store, *o.trace, how, check ? &sum : nullptr);
    std::printf("%.9f %s\n", seconds, check ? sum.text().c_str() : "-");
    std::fflush(stdout);
  }
  return 0;
}

// segyio's reader, the same commands and answers. A file is opened (and
// mapped, for mmap 1) at its first command and kept open.
char const* const segyioReader = R"(import sys, time
import numpy as np
import segyio
M = 1 << 64
class Sums:
    def __init__(self, ns):
        self.all = self.by_trace = self.traces = 0
        self.by_sample = np.zeros(ns, dtype=np.uint64)
    def add(self, a):
        u = np.ascontiguousarray(a, dtype=np.float32).reshape(-1, self.by_sample.shape[0]).view(np.uint32)
        rows = u.sum(axis=1, dtype=np.uint64)
        w = np.arange(self.traces + 1, self.traces + 1 + rows.shape[0], dtype=np.uint64)
        self.all = (self.all + int(rows.sum(dtype=np.uint64))) % M
        self.by_trace = (self.by_trace + int((rows * w).sum(dtype=np.uint64))) % M
        self.by_sample += u.sum(axis=0, dtype=np.uint64)
        self.traces += rows.shape[0]
    def text(self):
        places = np.arange(1, self.by_sample.shape[0] + 1, dtype=np.uint64)
        return '%d %d %d %d' % (self.all, self.by_trace, int((self.by_sample * places).sum(dtype=np.uint64)), self.traces)
files = {}
for line in sys.stdin:
    path, access, mapped, check = line.split()
    f = files.get((path, mapped))
    if f is None:
        f = segyio.open(path, ignore_geometry=True)
        if mapped == '1' and not f.mmap():
            sys.exit('segyio could not map ' + path)
        files[(path, mapped)] = f
    n = f.tracecount
    sums = Sums(len(f.samples)) if check == '1' else None
    seconds = 0.0
    def timed(read):
        global seconds
        t0 = time.perf_counter()
        a = read()
        seconds += time.perf_counter() - t0
        if sums is not None:
            sums.add(a)
    if access == 'runs':
        for i in range(0, n, 1000):
            timed(lambda: f.trace.raw[i:min(i + 1000, n)])
    elif access == 'whole':
        timed(lambda: f.trace.raw[:])
    else:
        for k in range(10000):
            timed(lambda: f.trace.raw[k * 7919 % n])
    print('%.9f %s' % (seconds, sums.text() if sums is not None else '-'), flush=True)
)";

// --- this program's side ---------------------------------------------------------------------------------

// A reader process: commands go to its stdin, answers come from its stdout.
class Reader {
 public:
  explicit Reader(std::vector<std::string> const& argv) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    myChild = ::fork();
    if (myChild == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::vector<char*> args;
      for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    myCommands = in[1];
    myAnswers = ::fdopen(out[0], "r");
  }
  ~Reader() {
    if (myCommands >= 0) ::close(myCommands);
    if (myAnswers != nullptr) std::fclose(myAnswers);
    if (myChild > 0) ::waitpid(myChild, nullptr, 0);
  }
  Reader(Reader const&) = delete;
  Reader& operator=(Reader const&) = delete;

  // The reader's seconds and sums for the command; seconds below 0 when it
  // gave no answer.
  std::pair<double, std::string> read(std::string const& path, Access access, bool mapped, bool check) {
    std::string const command =
        path + " " + nameOf(access) + " " + (mapped ? "1" : "0") + " " + (check ? "1" : "0") + "\n";
    char answer[512];
    if (myAnswers == nullptr || ::write(myCommands, command.data(), command.size()) != ssize_t(command.size()) ||
        std::fgets(answer, sizeof answer, myAnswers) == nullptr)
      return {-1.0, "no answer"};
    std::istringstream fields(answer);
    double seconds = -1;
    fields >> seconds;
    std::string sums;
    std::getline(fields >> std::ws, sums);
    return {seconds, sums};
  }

 private:
  pid_t myChild = -1;
  int myCommands = -1;
  FILE* myAnswers = nullptr;
};

// The readers: the store, segyio, segyio after mmap().
enum Side { store = 0, segyio = 1, segyioMapped = 2 };
constexpr int sides = 3;
char const* const sideNames[sides] = {"store", "segyio", "segyio with mmap()"};

std::unique_ptr<Reader> startReader(Side side) {
  if (side == store) return std::make_unique<Reader>(std::vector<std::string>{"/proc/self/exe", "--serve-store-reads"});
  return std::make_unique<Reader>(std::vector<std::string>{"/usr/bin/python3", "-c", segyioReader});
}

// The share of the file's pages in the page cache, in percent.
double residentPercent(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  struct stat status;
  ::fstat(fd, &status);
  std::size_t const bytes = static_cast<std::size_t>(status.st_size);
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return -1;
  long const page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> in((bytes + page - 1) / page);
  double percent = -1;
  if (::mincore(map, bytes, in.data()) == 0) {
    std::size_t resident = 0;
    for (unsigned char c : in) resident += c & 1;
    percent = 100.0 * double(resident) / double(in.size());
  }
  ::munmap(map, bytes);
  return percent;
}

// Drops the file's pages from the page cache; the share still there after.
double dropFromPageCache(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  return residentPercent(path);
}

void plainRead(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(tracesPerRead * traceBytes);
  long long total = 0;
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
  ::close(fd);
  benchmark::DoNotOptimize(total);
}

struct Files {
  std::string dir = scratch();
  std::string ibm, ieee;
  Files() {
    std::filesystem::create_directories(dir);
    makeRelease(dir);
    ibm = writeFile(dir, 1);
    ieee = writeFile(dir, 5);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files* files = nullptr;

// One round of every reader; each answer's sums must be those of the
// store. fresh: each reader a new process (and, with cold, the file
// dropped from the page cache before it); else the long-lived ones, in
// turn from the side first.
bool round(benchmark::State& state, std::string const& name, std::string const& path, Access access,
           std::unique_ptr<Reader>* longLived, bool fresh, bool cold, bool check, double seconds[sides],
           double* resident = nullptr) {
  std::string sums[sides];
  static int first = 0;
  for (int k = 0; k < sides; ++k) {
    Side const side = Side((first + k) % sides);
    std::unique_ptr<Reader> own;
    Reader* reader = longLived ? longLived[side].get() : nullptr;
    if (fresh) {
      if (cold) {
        double const left = dropFromPageCache(path);
        if (resident) *resident = std::max(*resident, left);
      }
      own = startReader(side);
      reader = own.get();
    }
    auto const [s, sum] = reader->read(path, access, side == segyioMapped, check);
    if (s < 0) return agree(state, name, std::string(sideNames[side]) + " gave no answer");
    seconds[side] = s;
    sums[side] = sum;
  }
  first = (first + 1) % sides;
  if (!check) return true;
  for (int side : {segyio, segyioMapped})
    if (!agree(state, name, differenceOf(std::string("sums of the samples of the store and ") + sideNames[side],
                                         sums[store], sums[side])))
      return false;
  return true;
}

void ReadAgainstSegyio(benchmark::State& state, int format, Access access) {
  std::string const& path = format == 1 ? files->ibm : files->ieee;
  char const* const how = access == Access::runs ? "runs of 1000, " : access == Access::whole ? "whole file, " : "single traces, ";
  std::string const name = std::string(how) + "format " + std::to_string(format);
  double first[sides] = {}, cold[sides] = {}, resident = 0;
  // The first round: fresh processes, the file in the page cache.
  plainRead(path);
  if (!round(state, name, path, access, nullptr, true, false, true, first)) return;
  // Cold: fresh processes, the file dropped before each.
  if (!round(state, name, path, access, nullptr, true, true, true, cold, &resident)) return;
  // Steady: long-lived processes, after an untimed round of each.
  plainRead(path);
  std::unique_ptr<Reader> readers[sides] = {startReader(store), startReader(segyio), startReader(segyioMapped)};
  double seconds[sides] = {}, total[sides] = {};
  if (!round(state, name, path, access, readers, false, false, true, seconds)) return;
  for (auto _ : state) {
    if (!round(state, name, path, access, readers, false, false, false, seconds)) return;
    for (int side = 0; side < sides; ++side) total[side] += seconds[side];
    state.SetIterationTime(seconds[store]);
  }
  if (!round(state, name, path, access, readers, false, false, true, seconds)) return;
  struct {
    char const* counter;
    Side side;
  } const ratios[] = {{"segyio/store", segyio}, {"segyio_mmap/store", segyioMapped}};
  for (auto const& r : ratios) {
    reportRatio(state, r.counter, std::string(r.counter) + ", " + name, ratioOf(total[r.side], total[store]));
    reportFirstRatio(state, r.counter, ratioOf(first[r.side], first[store]));
    state.counters[std::string(r.counter) + "_cold"] = ratioOf(cold[r.side], cold[store]);
  }
  state.counters["cold_resident_percent"] = resident;
  state.counters["store_first_ms"] = first[store] * 1000;
  state.counters["store_cold_ms"] = cold[store] * 1000;
  long long const traces = access == Access::single ? singleReads : (std::filesystem::file_size(path) - 3600) / traceBytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * traces * samplesPerTrace * 4);
}

// The samples of every trace as the file's bytes encode them, in order.
std::string sumsOfTheFile(std::string const& path, int format) {
  std::vector<std::uint8_t> const bytes = readWholeFile(path);
  SampleSum sum;
  std::vector<float> trace(samplesPerTrace);
  for (std::size_t at = 3600; at + traceBytes <= bytes.size(); at += traceBytes) {
    for (int s = 0; s < samplesPerTrace; ++s) {
      std::uint32_t const word = big32(bytes.data() + at + 240 + 4 * s);
      if (format == 1) {
        trace[s] = ibmValue(word);
      } else {
        std::memcpy(&trace[s], &word, 4);
      }
    }
    sum.add(trace.data(), 1);
  }
  return sum.text();
}

void ReadAgainstPlainRead(benchmark::State& state, int format) {
  std::string const& path = format == 1 ? files->ibm : files->ieee;
  SegyDiskStore store{hHandle<Project>()};
  store.open(StoreDescription(hFilename(hString(path.c_str()))));
  Attribute trace = store.getAttribute("TRACE");
  long long const bytes = static_cast<long long>(store.getNInstances()) * traceBytes;
  plainRead(path);  // into the page cache
  Steps steps;
  steps.op = [&] { storeReads(store, trace, Access::runs, nullptr); };
  steps.baseline = [&] { plainRead(path); };
  steps.compare = [&] {
    SampleSum read;
    storeReads(store, trace, Access::runs, &read);
    return differenceOf("sums of the samples read and of those the file holds", read.text(), sumsOfTheFile(path, format));
  };
  runAgainst(state, std::string("store/read, format ") + std::to_string(format), "store/read", bytes, steps);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--serve-store-reads") == 0) return serveStoreReads();
  // A reader that ends early must not end this program.
  ::signal(SIGPIPE, SIG_IGN);
  MessageHandling handling(MessageHandling::optionException, nullptr);
  Files made;
  files = &made;
  for (int format : {1, 5}) {
    for (auto const& [label, access] : {std::make_pair("", Access::runs), std::make_pair("Whole", Access::whole),
                                         std::make_pair("Single", Access::single)})
      benchmark::RegisterBenchmark(("SegyStoreVsSegyio" + std::string(label) + "/format" + std::to_string(format)).c_str(),
                                   ReadAgainstSegyio, format, access)
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SegyStoreVsRead/format" + std::to_string(format)).c_str(), ReadAgainstPlainRead,
                                 format)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("SEG-Y store reading every trace (segyio/store above 1.0: the store is faster)", 40);
  return 0;
}

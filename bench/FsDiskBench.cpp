// Sequential write and read of a 2 GiB multi-volume disk file (records of
// 64 KiB, 1 MiB a transfer, the default volume size of 10^9 bytes: three
// volumes) against a dd-style loop of ::write / ::read of the same bytes, in
// the same 1 MiB pieces, on a plain file in the same directory.
//
// The write case creates the file, writes it and closes it (header and
// volume files included); the plain loop creates, writes and closes its
// file. Both files are removed before each iteration and the page cache is
// written back before each timed step, outside the timing, so that neither
// writer waits for the other's dirty pages: writes end in the page cache.
// The read case opens the file read-only and reads it to the end from the
// page cache; the plain loop does the same on its file. A volume's records
// start 64 KiB into its file, so their pages do not lie in the page cache as
// those of a file written from offset 0 do: the last case reads a plain file
// whose bytes start at that offset, to tell that cost from the file
// system's own.
//
// The time reported is that of the file system; the counter "vs_dd" is its
// time divided by the plain loop's, measured in alternation, each first in
// every other iteration (whichever runs first is favoured or held back by
// the page cache). 1.0 is parity; the goal is at most 1.11, i.e. at least
// 0.9x the throughput. Both read files are written piece by piece in turn,
// since a file written entirely before the other reads slower. Every piece
// holds its number; both files must hold every piece in order.
//
// The directory is $KELVO_BENCH_DIR, else a new one under $TMPDIR or /tmp;
// KELVO_BENCH_MIB gives another file size in MiB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "bench/BenchSupport.h"

namespace {

using namespace benchsupport;
using namespace Fs;

constexpr int32_t kRecord = 65536;
constexpr int32_t kPiece = 1 << 20;  // bytes a transfer
constexpr int32_t kRecordsAPiece = kPiece / kRecord;
constexpr off_t kVolumeDataOffset = 65536;  // a volume's records follow its 64 KiB header

std::int64_t fileBytes() {
  static std::int64_t const bytes = [] {
    char const* mib = std::getenv("KELVO_BENCH_MIB");
    long long n = mib != nullptr ? std::atoll(mib) : 2048;
    return std::int64_t(n > 0 ? n : 2048) << 20;
  }();
  return bytes;
}

std::int64_t pieces() { return fileBytes() / kPiece; }

// The directory of the files; the file system's volumes go there too.
std::string const& directory() {
  static std::string const path = [] {
    char const* given = std::getenv("KELVO_BENCH_DIR");
    std::string dir;
    if (given != nullptr && *given != '\0') {
      dir = given;
    } else {
      char const* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fsbench-XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      if (::mkdtemp(name.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
      }
      dir = name.data();
    }
    ::setenv("SG_FS_DATADIR", dir.c_str(), 1);
    return dir;
  }();
  return path;
}

std::string headerFile() { return directory() + "/bench.mv"; }
std::string plainFile() { return directory() + "/plain.dat"; }

std::vector<char> const& piece() {
  static std::vector<char> const bytes = [] {
    std::vector<char> b(kPiece);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7 + 3);
    return b;
  }();
  return bytes;
}

// Piece p of the files: piece() with p in its first 8 bytes, so that every
// piece differs from the others. bytes holds piece() to begin with.
char const* stamped(std::vector<char>& bytes, std::int64_t p) {
  std::memcpy(bytes.data(), &p, sizeof p);
  return bytes.data();
}

// "" when bytes hold piece p; else what differs.
std::string differenceOfPiece(std::string const& what, std::vector<char> const& bytes, std::int64_t p) {
  std::vector<char> expected = piece();
  stamped(expected, p);
  return benchsupport::firstDifference(what + ", piece " + std::to_string(p), bytes.data(), expected.data(), kPiece);
}

void fail(char const* what) {
  std::fprintf(stderr, "%s failed\n", what);
  std::exit(1);
}

// Removes the multi-volume file with its volumes.
void removeFsFile() {
  std::string name = headerFile();
  if (::access(name.c_str(), F_OK) != 0) return;
  int32_t scope = 2, status = 0;
  fs_rm_(&scope, name.c_str(), &status, static_cast<int32_t>(name.size()));
  if (status != FS_SUCCESS) fail("removing the multi-volume file");
}

int32_t openFs(int32_t option, int32_t recordLength) {
  std::vector<char> name(4096, '\0');
  std::string header = headerFile();
  std::memcpy(name.data(), header.data(), header.size());
  int32_t ident = 0, status = 0;
  FS_open(option | FS_DISK | FS_STATUS, name.data(), recordLength, 0, &ident, &status);
  return status == FS_SUCCESS ? ident : 0;
}

bool writeFsPiece(int32_t ident, std::int64_t p, std::vector<char>& bytes) {
  int32_t done = 0, status = 0;
  FS_write(ident, static_cast<int32_t>(1 + p * kRecordsAPiece), stamped(bytes, p), kPiece, &done, FS_SYNC, &status);
  return status == FS_SUCCESS && done == kPiece;
}

bool closeFs(int32_t ident) {
  int32_t status = 0;
  FS_close(ident, 0, &status);
  return status == FS_SUCCESS;
}

bool writeFs() {
  int32_t ident = openFs(FS_CREATE, kRecord);
  if (ident == 0) return false;
  std::vector<char> bytes = piece();
  bool ok = true;
  for (std::int64_t p = 0; p < pieces() && ok; ++p) ok = writeFsPiece(ident, p, bytes);
  return closeFs(ident) && ok;
}

// Reads the file piece by piece into into; each piece goes to check when
// given, and the first difference it finds is kept in difference.
bool readFs(std::vector<char>& into, std::string* difference = nullptr) {
  int32_t ident = openFs(FS_READONLY, 0);
  if (ident == 0) return false;
  bool ok = true;
  for (std::int64_t p = 0; p < pieces() && ok; ++p) {
    int32_t done = 0, status = 0;
    FS_read(ident, static_cast<int32_t>(1 + p * kRecordsAPiece), into.data(), kPiece, &done, FS_SYNC, &status);
    ok = status == FS_SUCCESS && done == kPiece;
    if (ok && difference && difference->empty()) *difference = differenceOfPiece("the file system's file", into, p);
  }
  return closeFs(ident) && ok;
}

// The plain file's bytes start at offset: 0 as dd writes them, or a
// volume's data offset to compare like with like.
bool writePlain(off_t offset = 0) {
  int fd = ::open(plainFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> bytes = piece();
  bool ok = ::lseek(fd, offset, SEEK_SET) == offset;
  for (std::int64_t p = 0; p < pieces() && ok; ++p) ok = ::write(fd, stamped(bytes, p), kPiece) == kPiece;
  return ::close(fd) == 0 && ok;
}

// As readFs, of the plain file's bytes from offset on.
bool readPlain(std::vector<char>& into, off_t offset = 0, std::string* difference = nullptr) {
  int fd = ::open(plainFile().c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::lseek(fd, offset, SEEK_SET) == offset;
  for (std::int64_t p = 0; p < pieces() && ok; ++p) {
    ok = ::read(fd, into.data(), kPiece) == kPiece;
    if (ok && difference && difference->empty()) *difference = differenceOfPiece("the plain file", into, p);
  }
  return ::close(fd) == 0 && ok;
}

// "" when both files hold every piece in order; else what differs.
std::string differenceOfFiles(off_t offset) {
  std::vector<char> into(kPiece);
  std::string difference;
  if (!readFs(into, &difference)) return "the file system's file could not be read";
  if (!difference.empty()) return difference;
  if (!readPlain(into, offset, &difference)) return "the plain file could not be read";
  return difference;
}

void sequentialWrite(benchmark::State& state) {
  Steps steps;
  steps.beforeOp = [] {
    removeFsFile();
    ::sync();
  };
  steps.op = [] {
    if (!writeFs()) fail("file-system write");
  };
  steps.beforeBaseline = [] {
    ::unlink(plainFile().c_str());
    ::sync();
  };
  steps.baseline = [] {
    if (!writePlain()) fail("plain write");
  };
  steps.compare = [] { return differenceOfFiles(0); };
  runAlternating(state, "sequential write", "vs_dd", fileBytes(), steps);
}

// Writes both files piece by piece in turn, so that neither file's pages are
// all taken before the other's (the file written first reads slower).
void writeBoth(off_t offset) {
  int32_t ident = openFs(FS_CREATE, kRecord);
  int fd = ::open(plainFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ident == 0 || fd < 0) fail("creating the files to read");
  bool ok = ::lseek(fd, offset, SEEK_SET) == offset;
  std::vector<char> bytes = piece();
  for (std::int64_t p = 0; p < pieces() && ok; ++p)
    ok = writeFsPiece(ident, p, bytes) && ::write(fd, stamped(bytes, p), kPiece) == kPiece;
  if (!(closeFs(ident) && ::close(fd) == 0 && ok)) fail("writing the files to read");
}

void sequentialRead(benchmark::State& state, std::string const& name, off_t offset) {
  removeFsFile();
  ::unlink(plainFile().c_str());
  writeBoth(offset);
  std::vector<char> into(kPiece);
  std::vector<char> plain(kPiece);
  Steps steps;
  steps.op = [&] {
    if (!readFs(into)) fail("file-system read");
  };
  steps.baseline = [&] {
    if (!readPlain(plain, offset)) fail("plain read");
  };
  // The last piece each read, then every piece of both files again.
  steps.compare = [&] {
    std::string const d = differenceOfPiece("the file system's read", into, pieces() - 1);
    if (!d.empty()) return d;
    std::string const e = differenceOfPiece("the plain read", plain, pieces() - 1);
    return e.empty() ? differenceOfFiles(offset) : e;
  };
  runAlternating(state, name, "vs_dd", fileBytes(), steps);
}

}  // namespace

int main(int argc, char** argv) {
  directory();
  benchmark::RegisterBenchmark("sequential write, 2 GiB multi-volume", &sequentialWrite)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(6);
  benchmark::RegisterBenchmark("sequential read, 2 GiB multi-volume", &sequentialRead, "sequential read", 0)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
  benchmark::RegisterBenchmark("sequential read, against dd at the volume data offset", &sequentialRead,
                               "sequential read, dd at 64 KiB", kVolumeDataOffset)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(20);
  bool const ok = runBenchmarks(argc, argv);
  removeFsFile();
  ::unlink(plainFile().c_str());
  if (std::getenv("KELVO_BENCH_DIR") == nullptr) ::rmdir(directory().c_str());
  if (!ok) return 1;
  printRatios("File system time / dd-style time (goal at most 1.11)", 32);
  return 0;
}

// Writing and reading a 1 GiB stream file on "another host" through the
// remote-file slave (the slave stand-in started through the remote-shell
// stand-in for "localhost", over its TCP loopback channel), against a raw
// socket copy of the same bytes between two processes in the same run.
//
// The remote case opens "localhost:<path>" with the file system and writes
// the file in transfers of one block, closes it, then opens it read-only
// and reads it back in the same blocks. The baseline is a child process
// connected to this one over TCP loopback that, told so, receives the bytes
// and writes them to a file in the same blocks (and acknowledges), or reads
// its file and sends the bytes: the same bytes cross one socket and one
// file, with no protocol in between. Blocks of 1 MiB and 8 MiB; each
// iteration times both, in alternation (whichever runs first meets the
// page cache differently).
//
// The counter "vs_raw" is the raw copy's time divided by the remote path's:
// the remote throughput relative to the raw copy (goal: at least 0.7). The
// files written must hold the same bytes, the blocks read the files'.
//
// The directory is $KELVO_BENCH_DIR, else a new one under $TMPDIR or /tmp;
// KELVO_BENCH_MIB gives another file size in MiB (a small one for a quick run).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "bench/BenchSupport.h"
#include "bench/EchoPeer.h"

namespace {

using namespace benchsupport;
using namespace Fs;

std::int64_t fileBytes() {
  static std::int64_t const bytes = [] {
    char const* mib = std::getenv("KELVO_BENCH_MIB");
    long long n = mib != nullptr ? std::atoll(mib) : 1024;
    return std::int64_t(n > 0 ? n : 1024) << 20;
  }();
  return bytes;
}

std::string const& directory() {
  static std::string const path = [] {
    char const* given = std::getenv("KELVO_BENCH_DIR");
    if (given != nullptr && *given != '\0') return std::string(given);
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/rfbench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return std::string(name.data());
  }();
  return path;
}

// --- the raw copy: a child process behind a TCP loopback connection --------------------------

bool writeAll(int fd, char const* p, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, p, n);
    if (done <= 0) return false;
    p += done;
    n -= size_t(done);
  }
  return true;
}

// A command to the child: 'W' receive and write, 'R' read and send; the
// byte count, the block size and the file's path follow.
struct Command {
  char op;
  std::int64_t bytes;
  std::int32_t block;
  char path[256];
};

[[noreturn]] void rawChild(int socket) {
  Command c;
  std::vector<char> block;
  while (echopeer::readAll(socket, &c, sizeof c)) {
    block.resize(size_t(c.block));
    bool ok = true;
    if (c.op == 'W') {
      int fd = ::open(c.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (std::int64_t at = 0; ok && at < c.bytes; at += c.block) {
        size_t n = size_t(std::min<std::int64_t>(c.block, c.bytes - at));
        ok = echopeer::readAll(socket, block.data(), n) && writeAll(fd, block.data(), n);
      }
      ::close(fd);
      char ack = ok ? 'k' : 'x';
      ok = writeAll(socket, &ack, 1);
    } else {
      int fd = ::open(c.path, O_RDONLY);
      for (std::int64_t at = 0; ok && at < c.bytes; at += c.block) {
        size_t n = size_t(std::min<std::int64_t>(c.block, c.bytes - at));
        ok = ::read(fd, block.data(), n) == ssize_t(n) && writeAll(socket, block.data(), n);
      }
      ::close(fd);
    }
    if (!ok) ::_exit(1);
  }
  ::_exit(0);
}

struct RawPeer {
  int socket = -1;
  pid_t child = -1;

  RawPeer() {
    // Close-on-exec: the slave, started later, must not hold the raw copy's socket.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    child = ::fork();
    if (child == 0) {
      ::close(listener);
      int fd = echopeer::connectTcp(ntohs(address.sin_port));
      if (fd < 0) ::_exit(1);
      rawChild(fd);
    }
    socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~RawPeer() {
    ::close(socket);
    ::waitpid(child, nullptr, 0);
  }
  bool send(char op, std::string const& path, std::int32_t block) {
    Command c{};
    c.op = op;
    c.bytes = fileBytes();
    c.block = block;
    std::snprintf(c.path, sizeof c.path, "%s", path.c_str());
    return writeAll(socket, reinterpret_cast<char const*>(&c), sizeof c);
  }
  bool write(std::string const& path, std::vector<char> const& data, std::int32_t block) {
    if (!send('W', path, block)) return false;
    for (std::int64_t at = 0; at < fileBytes(); at += block)
      if (!writeAll(socket, data.data(), size_t(std::min<std::int64_t>(block, fileBytes() - at)))) return false;
    char ack = 0;
    return echopeer::readAll(socket, &ack, 1) && ack == 'k';
  }
  bool read(std::string const& path, std::vector<char>& data, std::int32_t block) {
    if (!send('R', path, block)) return false;
    for (std::int64_t at = 0; at < fileBytes(); at += block)
      if (!echopeer::readAll(socket, data.data(), size_t(std::min<std::int64_t>(block, fileBytes() - at))))
        return false;
    return true;
  }
};

// --- the remote path -------------------------------------------------------------------------------------

// Writes the file (creating it) or reads it, in transfers of one block.
bool remoteTransfer(std::string const& path, std::vector<char>& data, std::int32_t block, bool writing) {
  std::string name = "localhost:" + path;
  name.resize(256, ' ');
  int32_t option = FS_C | FS_STATUS | (writing ? FS_CREATE : FS_READONLY);
  int32_t length = 0, size = 0, ident = 0, status = 0;
  fs_open_(&option, &name[0], &length, &size, &ident, &status, 256);
  if (status != FS_SUCCESS) return false;
  bool ok = true;
  for (std::int64_t at = 0; ok && at < fileBytes(); at += block) {
    int32_t record = 0, count = int32_t(std::min<std::int64_t>(block, fileBytes() - at)), done = 0, none = 0;
    if (writing)
      fs_write_(&ident, &record, data.data(), &count, &done, &none, &status);
    else
      fs_read_(&ident, &record, data.data(), &count, &done, &none, &status);
    ok = status == FS_SUCCESS && done == count;
  }
  int32_t none = 0;
  fs_close_(&ident, &none, &status);
  return ok && status == FS_SUCCESS;
}

constexpr int kIterations = 3;

// "" when the two files hold the same bytes, fileBytes() of them; else what differs.
std::string differenceOfFiles(std::string const& a, std::string const& b) {
  std::vector<std::uint8_t> const x = readWholeFile(a), y = readWholeFile(b);
  if (x.size() != std::size_t(fileBytes())) return differenceOf("bytes of " + a, x.size(), std::size_t(fileBytes()));
  return firstDifference("the bytes of the two files", x, y);
}

void BM_Remote(benchmark::State& state, bool writing, std::int32_t block) {
  static RawPeer raw;
  std::vector<char> data(size_t(block) + 8);
  for (size_t k = 0; k < data.size(); ++k) data[k] = char((k * 131 + k / 4093) & 0xff);
  // What each side reads into.
  std::vector<char> remoteIn(data.size()), rawIn(data.size());
  std::string remoteFile = directory() + "/remote.dat", rawFile = directory() + "/raw.dat";
  std::string name = std::string(writing ? "Write/" : "Read/") + std::to_string(block >> 20) + " MiB blocks";
  // Untimed: the files exist for the reads, and both sides are warm.
  if (!remoteTransfer(remoteFile, data, block, true) || !raw.write(rawFile, data, block)) {
    state.SkipWithError("the remote file could not be written (is the remote-file client there?)");
    return;
  }
  bool ok = true;
  Steps steps;
  steps.op = [&] { ok = remoteTransfer(remoteFile, writing ? data : remoteIn, block, writing) && ok; };
  steps.baseline = [&] { ok = (writing ? raw.write(rawFile, data, block) : raw.read(rawFile, rawIn, block)) && ok; };
  // Writing: both files the same bytes. Reading: both the same last block,
  // that of the files.
  steps.compare = [&] {
    if (!ok) return std::string("a transfer failed");
    if (writing) return differenceOfFiles(remoteFile, rawFile);
    std::size_t const last = std::size_t((fileBytes() - 1) % block) + 1;
    std::string const d = firstDifference("the last block read", remoteIn.data(), rawIn.data(), last);
    return d.empty() ? firstDifference("the last block read and written", remoteIn.data(), data.data(), last) : d;
  };
  steps.throughput = true;
  runAlternating(state, name, "vs_raw", fileBytes(), steps);
}

}  // namespace

int main(int argc, char** argv) {
  // The slave of "localhost" runs through the remote-shell stand-in, named
  // "rsh" and found first along the path.
  std::string path = std::string(KELVO_RSH_STANDIN_DIR) + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);
  ::setenv("SG_REMOTE_SHELL", "rsh", 1);
  ::setenv("SG_FS_ALLOWRF", "yes", 1);
  ::setenv("SG_FS_RFSLAVE", (std::string("exec ") + KELVO_RFSLAVE_STANDIN).c_str(), 1);
  ::setenv("SG_CC_TWINNING", "no", 1);
  ::signal(SIGPIPE, SIG_IGN);
  for (bool writing : {true, false})
    for (std::int32_t block : {1 << 20, 8 << 20}) {
      std::string name = std::string("RemoteFile/") + (writing ? "Write/" : "Read/") + std::to_string(block >> 20) + "MiB";
      benchmark::RegisterBenchmark(name.c_str(), BM_Remote, writing, block)
          ->UseManualTime()
          ->Iterations(kIterations)
          ->Unit(benchmark::kMillisecond);
    }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  printRatios("Remote-file throughput relative to a raw socket copy of the same bytes between two processes", 24);
  return 0;
}

// The tape-set reader over a 1 GiB variable-length-record tape image of
// 256 KiB blocks (written once with the file system's writer), read in
// 4,000-byte pieces, against a plain read() loop over the same file in
// 256 KiB pieces. The file is in the page cache for both after the first
// pass. Goal: the reader at least 0.7 times as fast (vs_read at most 1.43).
// The pieces the reader delivers must be the blocks written, in order, and
// the plain loop must read the whole file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "bench/BenchSupport.h"
#include "stores/trace/TapeSetReader.h"

namespace {

constexpr int32_t blockBytes = 256 * 1024;
constexpr int32_t blocks = 4096;  // 1 GiB of data
constexpr int64_t dataBytes = int64_t(blockBytes) * blocks;

// Data block b (from 0) of the image.
void fillBlock(std::vector<unsigned char>& block, int32_t b) {
  for (int32_t k = 0; k < blockBytes; k += 4096) block[static_cast<size_t>(k)] = static_cast<unsigned char>(b + k);
}

// The image in a scratch directory removed at exit.
class Image {
 public:
  Image() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-tapebench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myDirectory = pattern;
    myPath = myDirectory + "/set.vlr";
    std::vector<char> name(myPath.begin(), myPath.end());
    name.resize(name.size() + 129, '\0');
    int32_t ident = 0, status = 0;
    FS_open(Fs::FS_VLR | Fs::FS_CREATE | Fs::FS_STATUS, name.data(), 0, 0, &ident, &status);
    if (status != Fs::FS_SUCCESS) std::abort();
    std::vector<unsigned char> block(blockBytes);
    for (int32_t b = 0; b < blocks; ++b) {
      fillBlock(block, b);
      int32_t done = 0;
      FS_write(ident, 0, block.data(), blockBytes, &done, Fs::FS_SYNC, &status);
      if (status != Fs::FS_SUCCESS) std::abort();
    }
    FS_close(ident, 0, &status);
  }
  ~Image() {
    std::error_code ignored;
    std::filesystem::remove_all(myDirectory, ignored);
  }
  std::string const& path() const { return myPath; }

 private:
  std::string myDirectory;
  std::string myPath;
};

Image const& image() {
  static Image i;
  return i;
}

// The bytes delivered; check, when given, gets each piece and its offset.
int64_t throughReader(std::function<void(int64_t, std::vector<unsigned char> const&)> const& check = nullptr) {
  std::list<hString> names = {hString(image().path().c_str())};
  TapeSetReader reader(names);
  std::vector<unsigned char> piece(4000);
  int64_t total = 0;
  while (reader.read(piece.data(), 4000)) {
    if (check) check(total, piece);
    total += 4000;
  }
  benchmark::DoNotOptimize(piece.data());
  return total;
}

// "" when the reader delivers the blocks written, in order, in whole
// pieces; else the first piece that differs.
std::string differenceOfPieces() {
  std::vector<unsigned char> block(blockBytes), expected(4000);
  int32_t filled = -1;
  std::string difference;
  int64_t const delivered = throughReader([&](int64_t at, std::vector<unsigned char> const& piece) {
    for (int64_t k = 0; k < 4000; ++k) {
      int32_t const b = int32_t((at + k) / blockBytes);
      if (b != filled) {
        std::fill(block.begin(), block.end(), 0);
        fillBlock(block, b);
        filled = b;
      }
      expected[size_t(k)] = block[size_t((at + k) % blockBytes)];
    }
    if (difference.empty())
      difference = benchsupport::firstDifference("the piece at " + std::to_string(at), piece.data(), expected.data(), 4000);
  });
  return difference.empty() ? benchsupport::differenceOf("bytes delivered", delivered, dataBytes / 4000 * 4000) : difference;
}

int64_t throughRead() {
  int fd = ::open(image().path().c_str(), O_RDONLY);
  std::vector<unsigned char> buffer(blockBytes);
  int64_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return total;
}

void readerAgainstRead(benchmark::State& state) {
  image();
  throughRead();  // into the page cache
  int64_t delivered = 0, read = 0;
  benchsupport::Steps steps;
  steps.op = [&] { delivered = throughReader(); };
  steps.baseline = [&] { read = throughRead(); };
  steps.compare = [&] {
    std::string d = benchsupport::differenceOf("bytes delivered", delivered, dataBytes / 4000 * 4000);
    if (d.empty()) d = benchsupport::differenceOf("bytes read", read, int64_t(std::filesystem::file_size(image().path())));
    return d.empty() ? differenceOfPieces() : d;
  };
  benchsupport::runAgainst(state, "TapeSetReader 4000-byte pieces vs read()", "vs_read", dataBytes, steps);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("TapeSetReader 1 GiB VLR image", &readerAgainstRead)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to a plain read() of the image (goal: at most 1.43)", 45);
  return 0;
}

// The tape-set reader over a 1 GiB variable-length-record tape image of
// 256 KiB blocks (written once with the file system's writer), read in
// 4,000-byte pieces, against a plain read() loop over the same file in
// 256 KiB pieces. The file is in the page cache for both after the first
// pass. Goal: the reader at least 0.7 times as fast (vs_read at most 1.43).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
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
      for (int32_t k = 0; k < blockBytes; k += 4096) block[static_cast<size_t>(k)] = static_cast<unsigned char>(b + k);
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

int64_t throughReader() {
  std::list<hString> names = {hString(image().path().c_str())};
  TapeSetReader reader(names);
  std::vector<unsigned char> piece(4000);
  int64_t total = 0;
  while (reader.read(piece.data(), 4000)) total += 4000;
  benchmark::DoNotOptimize(piece.data());
  return total;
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
  int64_t delivered = 0;
  benchsupport::runAgainst(state, "TapeSetReader 4000-byte pieces vs read()", "vs_read", dataBytes,
                           {[&] { delivered = throughReader(); }, [] { throughRead(); }, {}, {}});
  if (delivered != dataBytes / 4000 * 4000) state.SkipWithError("the reader did not deliver the whole image");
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

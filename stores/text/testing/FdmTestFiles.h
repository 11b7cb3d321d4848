#ifndef STORES_TEXT_TESTING_FDMTESTFILES_H
#define STORES_TEXT_TESTING_FDMTESTFILES_H

// Test support (included by tests, benchmarks and fuzz targets only): FDM
// velocity files made from a grid description, in either byte order, with
// or without the extension marker, whole or sparse (only the header and
// chosen traces written; the rest is a hole of the file system).

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fdmtest {

// The value of the generated grid at node (x, y), sample z.
inline float defaultValue(int x, int y, int z) { return 1000.0f * y + 100.0f * x + static_cast<float>(z); }

struct Grid {
  int nx = 3;
  int ny = 2;
  int nz = 4;
  float xOrigin = 10.0f;
  float xIncrement = 25.0f;
  float yOrigin = 20.0f;
  float yIncrement = 50.0f;
  float zOrigin = 0.0f;
  float zIncrement = 4.0f;
  float firstCrossline = 100.0f;
  float crosslineIncrement = 1.0f;
  float firstInline = 1.0f;
  float inlineIncrement = 1.0f;
  // Bytes 72 to 75 as written (before any reversal): "", "VFDM" or "MDFV".
  std::string marker;
  int32_t version = 2;
  int32_t distanceUnits = 3;
  int32_t angleUnits = 4;
  float northAngle = 1.5f;
  float rotation = 2.5f;
  // Every 4-byte word reversed against the host order.
  bool reversed = false;
  // Word 1 as written, when set (it overrides nx in the header only).
  bool rawCount = false;
  float countWord = 0.0f;
  std::function<float(int, int, int)> value = defaultValue;
};

inline void putFloat(std::vector<unsigned char>& bytes, std::size_t at, float v) { std::memcpy(&bytes[at], &v, 4); }
inline void putInt(std::vector<unsigned char>& bytes, std::size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }

inline void reverseWords(unsigned char* p, std::size_t bytes) {
  for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

// The 512 header bytes of the grid.
inline std::vector<unsigned char> header(Grid const& g) {
  std::vector<unsigned char> h(512, 0);
  float const words[] = {g.xOrigin, g.rawCount ? g.countWord : static_cast<float>(g.nx), g.xIncrement,
                         g.yOrigin, static_cast<float>(g.ny), g.yIncrement,
                         g.zOrigin, static_cast<float>(g.nz), g.zIncrement};
  for (int i = 0; i < 9; ++i) putFloat(h, 4 * i, words[i]);
  putFloat(h, 56, g.firstCrossline);
  putFloat(h, 60, g.firstInline);
  putFloat(h, 64, g.crosslineIncrement);
  putFloat(h, 68, g.inlineIncrement);
  putInt(h, 76, g.version);
  putInt(h, 80, g.distanceUnits);
  putInt(h, 84, g.angleUnits);
  putFloat(h, 88, g.northAngle);
  putFloat(h, 92, g.rotation);
  if (g.reversed) reverseWords(h.data(), h.size());
  if (g.marker.size() == 4) std::memcpy(&h[72], g.marker.data(), 4);
  return h;
}

// The samples of trace (x, y) in the file's byte order.
inline std::vector<unsigned char> trace(Grid const& g, int x, int y) {
  std::vector<unsigned char> t(4 * static_cast<std::size_t>(g.nz));
  for (int z = 0; z < g.nz; ++z) putFloat(t, 4 * static_cast<std::size_t>(z), g.value(x, y, z));
  if (g.reversed) reverseWords(t.data(), t.size());
  return t;
}

// The whole file.
inline std::vector<unsigned char> bytes(Grid const& g) {
  std::vector<unsigned char> b = header(g);
  for (int y = 0; y < g.ny; ++y)
    for (int x = 0; x < g.nx; ++x) {
      std::vector<unsigned char> const t = trace(g, x, y);
      b.insert(b.end(), t.begin(), t.end());
    }
  return b;
}

inline void writeBytes(std::string const& path, std::vector<unsigned char> const& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<char const*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string write(std::string const& path, Grid const& g) {
  writeBytes(path, bytes(g));
  return path;
}

// Byte offset of trace (x, y).
inline long long traceOffset(Grid const& g, int x, int y) {
  return 512 + 4LL * g.nz * (x + static_cast<long long>(g.nx) * y);
}

// A sparse file of the grid's full length holding the header and the listed
// traces (x, y) only; false when the file system refused.
inline bool writeSparse(std::string const& path, Grid const& g, std::vector<std::pair<int, int>> const& traces) {
  int const fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, traceOffset(g, 0, g.ny)) == 0;
  std::vector<unsigned char> const h = header(g);
  ok = ok && ::pwrite(fd, h.data(), h.size(), 0) == static_cast<ssize_t>(h.size());
  for (auto const& xy : traces) {
    std::vector<unsigned char> const t = trace(g, xy.first, xy.second);
    ok = ok && ::pwrite(fd, t.data(), t.size(), traceOffset(g, xy.first, xy.second)) == static_cast<ssize_t>(t.size());
  }
  return ::close(fd) == 0 && ok;
}

// The grid of 11 crossline nodes numbered 100 to 200 and 5 inline nodes
// numbered 1 to 9, 2 samples a trace.
inline Grid numberingGrid() {
  Grid g;
  g.nx = 11;
  g.ny = 5;
  g.nz = 2;
  g.xOrigin = 0.0f;
  g.xIncrement = 100.0f;
  g.yOrigin = 0.0f;
  g.yIncrement = 200.0f;
  g.firstCrossline = 100.0f;
  g.crosslineIncrement = 10.0f;
  g.firstInline = 1.0f;
  g.inlineIncrement = 2.0f;
  return g;
}

}  // namespace fdmtest

#endif

#ifndef STORES_TRACE_TESTING_ZOVSTOREFIXTURE_H
#define STORES_TRACE_TESTING_ZOVSTOREFIXTURE_H

// Test support for the Zov store (included by tests only): a fixture with a
// scratch directory and the attribute definitions, which puts back the
// process-wide state the store and the cases change (the store's settings
// read once, the "SP_ZOVDISKSTORE_" variables, the definitions and the
// system properties, the trace-file units), and which writes tape images,
// tape sets (as variable-length-record images), trace files through the
// trace-file layer and index files, and reads attributes back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "naming/AttributeDefinitionTable.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/TapeTestSupport.h"
#include "stores/trace/testing/TraceFileImage.h"
#include "stores/trace/testing/ZovDiskStoreProbe.h"
#include "stores/trace/testing/ZovTestSupport.h"
#include "utility/SystemPropertyTable.h"
#include "utility/testing/TestSupport.h"

class ZovStoreFixture : public QuietTest {
 protected:
  void SetUp() override {
    myResetProcessState();
    useTestRelease(directory, "DatabaseConfig.ini");
    directory.write("DatabaseConfig.ini", "[Example.org]\nProductionDatabase=proddb\n");
    directory.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    zovtest::defineAttributes();
  }
  void TearDown() override {
    tracetest::closeEveryUnit();
    myResetProcessState();
  }

  // Writes the bytes as the file name of the directory; its path.
  std::string file(std::string const& name, std::string const& bytes) {
    std::string const path = directory.file(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // A trace file of n traces of the data format through the trace-file
  // layer: 4 ms samples, WORD01 the trace number, WORD19 and WORD04 a line
  // and cross line, sample j of trace t = (t + 1) * 10 + j (exact in every format).
  std::string traceFile(std::string const& name, int df, int n, int samples) {
    std::string const path = directory.file(name);
    int32_t status = 0, unit = -1;
    EXPECT_GE(Ycrefil_ff(&status, &unit, path.c_str(), 0, 2, df, 0), 0);
    for (int t = 0; t < n; ++t) {
      std::vector<int32_t> record(64 + static_cast<size_t>(samples), 0);
      record[0] = t + 1;
      record[3] = 100 + t;
      record[8] = 4;
      record[9] = 4 * samples;
      record[18] = 1 + t / 5;
      for (int j = 0; j < samples; ++j) {
        float const f = static_cast<float>((t + 1) * 10 + j);
        std::memcpy(&record[64 + static_cast<size_t>(j)], &f, 4);
      }
      EXPECT_EQ(Ywritetr(&status, unit, record.data(), 0, t + 1), -4);
    }
    EXPECT_EQ(Yclosefil(&status, unit, "KEEP"), -4);
    return path;
  }

  // A tape set of the layout over the given number of images: the stream
  // cut at block boundaries, each image starting with its own 30 dropped
  // bytes and an "HDR1" label block; the name "TAPE=a,b,...".
  std::string tapeSet(std::string const& name, zovtest::Layout const& layout, int images = 1) {
    std::string const stream = zovtest::tapeStream(layout);
    size_t const head = 30 + 2256 * static_cast<size_t>(layout.historyTraces);
    size_t const blockBytes = 40 + static_cast<size_t>(layout.tracesPerBlock) * zovtest::bytesPerTrace(layout);
    size_t const nBlocks = (stream.size() - head + blockBytes - 1) / blockBytes;
    std::string names = "TAPE=";
    size_t from = 30;
    for (int k = 0; k < images; ++k) {
      size_t const lastBlock = nBlocks * static_cast<size_t>(k + 1) / static_cast<size_t>(images);
      size_t const to = k + 1 == images ? stream.size() : head + lastBlock * blockBytes;
      std::string const bytes = std::string(30, 'x') + stream.substr(from, to - from);
      from = to;
      std::vector<tapetest::TapeBlock> blocks{tapetest::block(tapetest::label("HDR1"))};
      for (size_t at = 0; at < bytes.size(); at += 7000) blocks.push_back(tapetest::block(bytes.substr(at, 7000)));
      std::string const path = directory.file(name + std::to_string(k) + ".vlr");
      EXPECT_TRUE(tapetest::writeTapeImage(path, blocks));
      names += (k ? "," : "") + path;
    }
    return names;
  }

  // An index of the headers: record 1 the version (as stored) and the
  // byte-order word 1 in the records' order, then one header a record.
  std::string indexFile(std::string const& dataPath, std::vector<std::vector<int32_t>> const& headers,
                        int32_t version = 1, bool otherOrder = false) {
    zovtest::Writer w(otherOrder);
    w.word(otherOrder ? __builtin_bswap32(static_cast<uint32_t>(version)) : static_cast<uint32_t>(version));
    w.word(1);
    w.zeros(248);
    for (auto const& h : headers)
      for (int32_t word : h) w.word(static_cast<uint32_t>(word));
    std::string const path = dataPath + ".idx";
    std::ofstream(path, std::ios::binary).write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
    return path;
  }

  // The values of a 32-bit integer attribute over first..last.
  static std::vector<int> ints(ZovDiskStore const& store, char const* name, unsigned first, unsigned last) {
    Attribute a = store.getAttribute(name);
    store.read(a, first, last);
    std::vector<int> values;
    for (unsigned k = 1; k <= a.getNInstances(); ++k) values.push_back(a.getInt32Pointer(1)[k - 1]);
    return values;
  }
  // The samples of the instances read.
  static std::vector<float> samples(Attribute const& trace) {
    float const* p = trace.getNInstances() ? trace.getFloat32Pointer(1) : nullptr;
    return std::vector<float>(p, p + static_cast<size_t>(trace.getNInstances()) * trace.getLength());
  }

  TestDirectory directory;

 private:
  // What a fresh process has: the store's settings unread, none of its
  // variables set, no attribute definition and no system property loaded.
  static void myResetProcessState() {
    for (char const* name : {"DEBUG", "SUBCLASS", "AUTOGENERATEINDEX", "BLOCKINGFACTOR"})
      ::unsetenv((std::string("SP_ZOVDISKSTORE_") + name).c_str());
    ZovDiskStoreProbe::resetProcessSettings();
    AttributeDefinitionTable::instance().dropTable();
    SystemPropertyTable::clear();
  }
};

#endif

/*
 * Exercises OffloadAttributeFile's reading and writing of trace records on small files built over
 * a test grid. It covers range, list, extract and scattered reads, cached writes, restored mutes,
 * INT16 compression, foreign byte orders, block-form files and generated CMP numbering. The
 * fixture's make creates an empty file from a Layout, and populated reopens it to store folds,
 * CDP, OFFSET and recognisable trace samples, so each test can tell live values from zeroed dead
 * traces. Probe counts record reads and exposes the header and CMP window, and tests reopen the
 * same path in other objects or a child process to see what reached the file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "model/AttributeSetBuffer.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "stores/offload/testing/OffloadFileTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using Probe = OffloadAttributeFileProbe;

// Builds a one-value 32-bit integer attribute description, with every other constructor argument
// left empty or zero.
Attribute int32Attribute(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

// A file of 4 crosslines x 3 inlines (12 traces) with ILINE, CDP, OFFSET,
// INLINE, CROSSLINE, CMP and a TRACE of that many samples (the first
// muteSamples of them cut).
struct Layout {
  // Stored sample count of TRACE; with muteSamples it gives the restored length, e.g. 8 + 12 = 20
  // in the mute test.
  int samples = 8;
  // Handed to the TRACE attribute scaled by the 4.0 sample interval, so 12 muted samples become
  // 48.0.
  int muteSamples = 0;
  // Picks INT16 storage in make instead of NONE.
  bool compressed = false;
  // Together with inlines, passed to offloadTestGrid; the default 4 x 3 gives the 12 instances the
  // populated tests index.
  int crosslines = 4;
  int inlines = 3;
};

class OffloadTracesTest : public QuietTest {
 protected:
  // Clears both switches so each test starts with generated attributes and generated CMP at their
  // defaults; tests that set one unset it at their end.
  OffloadTracesTest() {
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS");
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP");
  }

  // Attributes, grid and compression are all set on the object before create(); the object is
  // destroyed before the path is returned, so later opens see a finished file.
  hFilename make(std::string const& name, Layout const& layout = Layout()) {
    hFilename const path = OffloadFileSystemFiles::at(name);
    OffloadAttributeFile file(path, AttributeFile::CREATE);
    for (char const* a : {"ILINE", "CDP", "INLINE", "CROSSLINE", "CMP"}) file.addAttribute(int32Attribute(a));
    file.addAttribute(Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
    // The third argument carries the muted part as a time, samples x 4.0; restoring the mute later
    // lengthens each trace by muteSamples zeros in front.
    file.addAttribute(Attribute("TRACE", "", hFLOAT32, layout.samples, 4.0, 4.0 * layout.muteSamples));
    file.setGrid(offloadTestGrid(layout.crosslines, layout.inlines));
    file.setCompression(layout.compressed ? OffloadAttributeFile::INT16 : OffloadAttributeFile::NONE);
    file.create();
    return path;
  }

  // Also used for names make never adds, such as CMP.FOLD and OFFSET.BIN, which the file provides
  // itself.
  static Attribute attribute(OffloadAttributeFile& file, char const* name) {
    Attribute a = file.getAttribute(hUCString(name));
    return a;
  }
  // Resizes the descriptor to values.size() and fills instances 1..n, so the result serves as a
  // write source or a preset read target.
  static Attribute int32Values(OffloadAttributeFile& file, char const* name, std::vector<int> const& values) {
    Attribute a = attribute(file, name);
    a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
    for (std::size_t k = 0; k < values.size(); ++k) a.setInt32(static_cast<unsigned int>(k + 1), values[k]);
    return a;
  }
  // Instances are 1-based, so the loop runs from 1 to getNInstances inclusive.
  static std::vector<int> int32Of(Attribute const& a) {
    std::vector<int> v;
    for (unsigned int k = 1; k <= a.getNInstances(); ++k) v.push_back(a.getInt32(k));
    return v;
  }
  // Traces whose sample s of trace t is t * 10 + s (s from 0).
  static Attribute traces(OffloadAttributeFile& file, unsigned int first, unsigned int n) {
    // first is the trace number of instance 1, so traces(file, 40, 2) gives instance 1 the samples
    // 400, 401, ... and instance 2 410, 411, ....
    Attribute a = attribute(file, "TRACE");
    a.resize(n, nullptr, nullptr, nullptr);
    for (unsigned int k = 1; k <= n; ++k)
      for (int s = 0; s < a.getLength(); ++s) a.getFloat32Pointer(k)[s] = static_cast<float>((first + k - 1) * 10 + s);
    return a;
  }
  static std::vector<float> trace(Attribute const& a, unsigned int k) {
    float const* p = a.getFloat32Pointer(k);
    return std::vector<float>(p, p + a.getLength());
  }
  // The zeros go in front, matching a restored mute: expected(3, 8, 12) is twelve zeros then
  // 30..37.
  static std::vector<float> expected(unsigned int t, int samples, int zeros = 0) {
    std::vector<float> v(static_cast<std::size_t>(zeros), 0.0f);
    for (int s = 0; s < samples; ++s) v.push_back(static_cast<float>(t * 10 + s));
    return v;
  }
  // Both ends are included, so iota(-8, -1) gives eight values.
  static std::vector<int> iota(int from, int to) {
    std::vector<int> v;
    for (int k = from; k <= to; ++k) v.push_back(k);
    return v;
  }

  // Folds: 1, 2, 6, 11, 12 dead. CDP 100 + i and traces written for all 12.
  hFilename populated(std::string const& name, Layout const& layout = Layout()) {
    hFilename const path = make(name, layout);
    OffloadAttributeFile file(path, AttributeFile::UPDATE);
    // These writes go through the file's cache; the flush at the end pushes them out before the
    // path is handed back.
    file.writeRange(int32Values(file, "CMP.FOLD", {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0}), 1, 12);
    std::vector<int> cdp;
    for (int i = 1; i <= 12; ++i) cdp.push_back(100 + i);
    file.writeRange(int32Values(file, "CDP", cdp), 1, 12);
    Attribute offset = attribute(file, "OFFSET");
    offset.resize(12, nullptr, nullptr, nullptr);
    // OFFSET of instance i is 25 x i, so instances 4 and 5 read 100 and 125 in the range test.
    for (unsigned int i = 1; i <= 12; ++i) offset.setFloat32(i, 25.0f * static_cast<float>(i));
    file.writeRange(offset, 1, 12);
    // Traces are numbered from 1, so instance i holds i * 10 + s.
    file.writeRange(traces(file, 1, 12), 1, 12);
    file.flush();
    return path;
  }

  OffloadFileSystemFiles files;
};

}  // namespace

// With folds 0 at 1, 2, 6, 11 and 12, a full range read zeros only the dead ends while inner dead
// 6 keeps its value 106, all from one record read covering 3..10.
TEST_F(OffloadTracesTest, RangeReadsZeroTheDeadEndsAndKeepAnInnerDeadRecord) {
  hFilename const name = populated("range.dat");
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute cdp = attribute(file, "CDP");
  file.readRange(cdp, 1, 12);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 0, 103, 104, 105, 106, 107, 108, 109, 110, 0, 0}));
  // The single record read filled the buffer, which the TRACE read below reuses.
  EXPECT_EQ(Probe::recordReads(file), 1);
  unsigned int first = 0, last = 0;
  file.getBufferRange(first, last);
  EXPECT_EQ(first, 3u);  // only the live range is loaded
  EXPECT_EQ(last, 10u);

  Attribute t = attribute(file, "TRACE");
  file.readRange(t, 1, 12);
  EXPECT_EQ(Probe::recordReads(file), 1);  // the second attribute costs no read
  ASSERT_EQ(t.getNInstances(), 12u);
  EXPECT_EQ(trace(t, 1), std::vector<float>(8, 0.0f));
  EXPECT_EQ(trace(t, 3), expected(3, 8));
  EXPECT_EQ(trace(t, 6), expected(6, 8));
  EXPECT_EQ(trace(t, 12), std::vector<float>(8, 0.0f));

  // A second read into an attribute of the same count takes the values in place.
  Attribute again = attribute(file, "TRACE");
  // The first read sizes the attribute to 3 instances; the second reuses that storage, and
  // instance 3 (trace 11, dead) comes back as zeros.
  file.readRange(again, 3, 5);
  file.readRange(again, 9, 11);
  EXPECT_EQ(trace(again, 1), expected(9, 8));
  EXPECT_EQ(trace(again, 2), expected(10, 8));
  EXPECT_EQ(trace(again, 3), std::vector<float>(8, 0.0f));

  // All dead: zeros, no read.
  Attribute dead = attribute(file, "CDP");
  file.readRange(dead, 11, 12);
  EXPECT_EQ(int32Of(dead), (std::vector<int>{0, 0}));
  EXPECT_EQ(Probe::recordReads(file), 1);

  // A retyped attribute: stored as a 32-bit integer, read as float32.
  Attribute offset = attribute(file, "OFFSET");
  file.readRange(offset, 4, 5);
  EXPECT_EQ(offset.getDataType(), hFLOAT32);
  EXPECT_EQ(offset.getFloat32(1), 100.0f);
  EXPECT_EQ(offset.getFloat32(2), 125.0f);

  Attribute fold = attribute(file, "CMP.FOLD");
  // Reads folds 1, 0, 1 exactly as populated stored them, dead 6 included.
  file.readRange(fold, 5, 7);
  EXPECT_EQ(int32Of(fold), (std::vector<int>{1, 0, 1}));
}

TEST_F(OffloadTracesTest, ListReadsInListOrder) {
  hFilename const name = populated("list.dat");
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute cdp = attribute(file, "CDP");
  // Entries come back in list order and a repeated entry repeats its value.
  file.readList(cdp, {10, 3, 7, 3});
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{110, 103, 107, 103}));
  // Dead entries read as zeros, entry 0 names no trace.
  file.readList(cdp, {6, 0, 4});
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 0, 104}));
  Attribute t = attribute(file, "TRACE");
  file.readList(t, {9, 4});
  EXPECT_EQ(trace(t, 1), expected(9, 8));
  EXPECT_EQ(trace(t, 2), expected(4, 8));

  // A consecutive list is a range read.
  file.readList(cdp, {4, 5, 6});
  unsigned int first = 0, last = 0;
  file.getBufferRange(first, last);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(last, 5u);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{104, 105, 0}));

  // A list entry past the 12 instances fails through the same first/last check as a range.
  EXPECT_EQ(failure([&] { file.readList(cdp, {3, 13}); }),
            "OffloadAttributeFile::myCheckFirstLast(): Last instance 13 must be <= number of instances 12.");
}

TEST_F(OffloadTracesTest, ExtractRangeReadsTheFieldOrTheCachedChanges) {
  hFilename const name = populated("extract.dat");
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  Attribute cdp = attribute(file, "CDP");
  // Zeros the dead ends like readRange, but the record-read count stays 0 because no cache is
  // filled.
  file.extractRange(cdp, 1, 12);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 0, 103, 104, 105, 106, 107, 108, 109, 110, 0, 0}));
  EXPECT_EQ(Probe::recordReads(file), 0);  // a partial read, no cache
  Attribute t = attribute(file, "TRACE");
  // Instance 1 is trace 2 (dead, zeros) and instance 3 is trace 4.
  file.extractRange(t, 2, 4);
  EXPECT_EQ(trace(t, 1), std::vector<float>(8, 0.0f));
  EXPECT_EQ(trace(t, 3), expected(4, 8));

  // The written span is held in the cache, and extracting that same span returns the cached
  // values.
  file.writeRange(int32Values(file, "CDP", {-5, -6}), 4, 5);
  file.extractRange(cdp, 4, 5);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{-5, -6}));
  // Partly outside the cache: the changes reach the file first.
  file.extractRange(cdp, 3, 7);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{103, -5, -6, 106, 107}));
}

// With setRestoreMute(true) TRACE grows to 8 stored + 12 muted = 20 samples, and each read form
// must put the twelve zeros in front.
TEST_F(OffloadTracesTest, RestoredMuteInAllThreeForms) {
  Layout layout;
  layout.muteSamples = 12;
  hFilename const name = populated("mute.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  file.setRestoreMute(true);
  std::vector<float> const zeros(20, 0.0f);
  Attribute t = attribute(file, "TRACE");
  ASSERT_EQ(t.getLength(), 20);
  // Instance 1 is dead trace 2, so all 20 of its samples are zero.
  file.readRange(t, 2, 4);
  ASSERT_EQ(t.getNInstances(), 3u);
  EXPECT_EQ(trace(t, 1), zeros);
  EXPECT_EQ(trace(t, 2), expected(3, 8, 12));
  EXPECT_EQ(trace(t, 3), expected(4, 8, 12));
  file.readRange(t, 9, 11);  // in place
  EXPECT_EQ(trace(t, 1), expected(9, 8, 12));
  EXPECT_EQ(trace(t, 2), expected(10, 8, 12));
  EXPECT_EQ(trace(t, 3), zeros);
  file.readList(t, {9, 3});
  EXPECT_EQ(trace(t, 1), expected(9, 8, 12));
  EXPECT_EQ(trace(t, 2), expected(3, 8, 12));

  // A second object, so extractRange starts from nothing cached.
  OffloadAttributeFile other(name, AttributeFile::READONLY);
  other.setRestoreMute(true);
  Attribute u = attribute(other, "TRACE");
  other.extractRange(u, 2, 4);
  EXPECT_EQ(trace(u, 1), zeros);
  EXPECT_EQ(trace(u, 3), expected(4, 8, 12));
}

TEST_F(OffloadTracesTest, WritesStayInTheCacheUntilAnotherSpanOrFlush) {
  hFilename const name = populated("write.dat");
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  file.writeRange(int32Values(file, "CDP", {55, 56}), 4, 5);
  Attribute cdp = attribute(file, "CDP");
  file.readRange(cdp, 4, 5);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{55, 56}));
  {
    // A separate reader still sees 104 and 105 because the writer's span is only cached.
    OffloadAttributeFile reader(name, AttributeFile::READONLY);
    Attribute seen = attribute(reader, "CDP");
    reader.readRange(seen, 4, 5);
    EXPECT_EQ(int32Of(seen), (std::vector<int>{104, 105}));  // not written yet
  }
  // A read elsewhere writes the span back first.
  file.readRange(cdp, 9, 10);
  {
    OffloadAttributeFile reader(name, AttributeFile::READONLY);
    Attribute seen = attribute(reader, "CDP");
    reader.readRange(seen, 3, 5);
    EXPECT_EQ(int32Of(seen), (std::vector<int>{103, 55, 56}));
  }

  // A list write loads the span as a range and changes only its entries.
  file.writeList(int32Values(file, "CDP", {-10, -3, -7}), {10, 3, 7});
  unsigned int first = 0, last = 0;
  file.getBufferRange(first, last);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 10u);
  file.flush();
  OffloadAttributeFile reader(name, AttributeFile::READONLY);
  Attribute seen = attribute(reader, "CDP");
  reader.readRange(seen, 3, 10);
  EXPECT_EQ(int32Of(seen), (std::vector<int>{-3, 55, 56, 106, -7, 108, 109, -10}));
  Attribute t = attribute(reader, "TRACE");
  reader.readRange(t, 5, 5);
  EXPECT_EQ(trace(t, 1), expected(5, 8));  // the other fields are untouched
}

// Writing CMP.FOLD changes which traces count as live: folds 0, 3, 0, 1 make traces 1 and 3 dead.
TEST_F(OffloadTracesTest, FoldWritesChangeLivenessAndOffsetBinWritesAreDropped) {
  hFilename const name = populated("fold.dat");
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  file.writeRange(int32Values(file, "CMP.FOLD", {0, 3, 0, 1}), 1, 4);
  Attribute cdp = attribute(file, "CDP");
  file.readRange(cdp, 1, 4);
  // Trace 1 is a dead end and reads 0, while dead trace 3 lies inside the live range 2..4 and
  // still yields 103.
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 102, 103, 104}));  // an inner dead trace keeps its record
  file.readList(cdp, {4, 1, 3, 2});
  // In list form every dead entry reads 0, so traces 1 and 3 both give 0 here, unlike the range
  // read.
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{104, 0, 0, 102}));
  Attribute offset = attribute(file, "OFFSET.BIN");
  offset.resize(2, nullptr, nullptr, nullptr);
  offset.setFloat64(1, 99.0);
  offset.setFloat64(2, 99.0);
  // OFFSET.BIN values written as 99 read back as 0, so the write did not reach anything.
  file.writeRange(offset, 1, 2);
  file.readRange(offset, 1, 2);
  EXPECT_EQ(offset.getFloat64(1), 0.0);
  // The list form, entry 0 skipped.
  file.writeList(int32Values(file, "CMP.FOLD", {4, 9}), {12, 0});
  // getFold is zero-based, so index 11 is trace 12, set to 4 by the first list entry.
  EXPECT_EQ(file.getFold()[11], 4);
}

TEST_F(OffloadTracesTest, WriteRefusals) {
  Layout layout;
  layout.muteSamples = 20;
  hFilename const name = make("refused.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  Attribute cdp = int32Values(file, "CDP", {1});
  // With restore mute on, both write forms are refused even for in-range instances.
  file.setRestoreMute(true);
  EXPECT_EQ(failure([&] { file.writeRange(cdp, 1, 1); }),
            "OffloadAttributeFile::writeRange: Writing muted data when restoring is enabled is not supported yet!");
  EXPECT_EQ(failure([&] { file.writeList(cdp, {2, 1}); }),
            "OffloadAttributeFile::writeList: Writing muted data when restoring is enabled is not supported yet!");
  file.setRestoreMute(false);
  // The range checks: first must be above 0, first at most last, and last at most the 12
  // instances.
  EXPECT_EQ(failure([&] { file.writeRange(cdp, 0, 1); }),
            "OffloadAttributeFile::myCheckFirstLast(): First instance must be >0, yours was 0");
  EXPECT_EQ(failure([&] { file.writeRange(cdp, 3, 2); }),
            "OffloadAttributeFile::myCheckFirstLast(): First instance 3 must be <= last instance 2.");
  EXPECT_EQ(failure([&] { file.writeRange(cdp, 3, 13); }),
            "OffloadAttributeFile::myCheckFirstLast(): Last instance 13 must be <= number of instances 12.");
  EXPECT_EQ(failure([&] { file.writeList(cdp, {5, 13}); }),
            "OffloadAttributeFile::myCheckFirstLast(): Last instance 13 must be <= number of instances 12.");
  Attribute missing = int32Values(file, "CDP", {1});
  // Renaming the attribute makes the write fail for a name the file lacks, with the file name in
  // the message.
  missing.setName("NOSUCH");
  EXPECT_EQ(failure([&] { file.writeRange(missing, 1, 1); }),
            "OffloadAttributeFile::writeRange: Attribute NOSUCH is not in the OffloadAttributeFile " +
                testText(name.getFilename()) + ".");
  // A TRACE of 5 samples cannot be written into records of 8 stored samples.
  Attribute shortTrace("TRACE", "", hFLOAT32, 5, 4.0, 0.0);
  shortTrace.resize(1, nullptr, nullptr, nullptr);
  EXPECT_NE(failure([&] { file.writeRange(shortTrace, 1, 1); }).find("must hold 8 float32 samples"),
            std::string::npos);

  OffloadAttributeFile reader(name, AttributeFile::READONLY);
  EXPECT_EQ(failure([&] { reader.writeRange(int32Values(reader, "CDP", {1}), 1, 1); }),
            "OffloadAttributeFile::writeRange: File " + testText(name.getFilename()) +
                " is opened read only and cannot be written.");
  // Buffer-set reading is not offered: prepareBuffer answers false and readBufferRange raises.
  AttributeSetBuffer set;
  EXPECT_FALSE(reader.prepareBuffer(set));
  EXPECT_EQ(failure([&] { reader.readBufferRange(set, 1, 1); }),
            "OffloadAttributeFile::readBufferRange: OffloadAttributeFile needs to implement this method.");
}

// The record buffer holding more than the range must not let extra
// instances reach the records after it.
TEST_F(OffloadTracesTest, MoreInstancesThanTheRangeAreRefusedWhateverTheCacheHolds) {
  hFilename const name = populated("overlong.dat");
  {
    OffloadAttributeFile file(name, AttributeFile::UPDATE);
    Attribute cdp = attribute(file, "CDP");
    file.readRange(cdp, 3, 10);  // the buffer holds 3..10 (6, dead, inside it)
    // Eight values for the four-instance span 3..6 are refused even though the buffer already
    // covers 3..10, where they would fit.
    EXPECT_EQ(failure([&] { file.writeRange(int32Values(file, "CDP", iota(-8, -1)), 3, 6); }),
              "OffloadAttributeFile::writeRange: 8 instances of CDP do not fit the 4 instances from 3.");
    // Rereading shows the refused write left every value untouched.
    file.readRange(cdp, 3, 10);
    EXPECT_EQ(int32Of(cdp), (std::vector<int>{103, 104, 105, 106, 107, 108, 109, 110}));
    // The range given in full is taken.
    file.writeRange(int32Values(file, "CDP", iota(-8, -1)), 3, 10);
  }
  OffloadAttributeFile reader(name, AttributeFile::READONLY);
  Attribute cdp = attribute(reader, "CDP");
  // The full-range write landed on 3..10, dead 6 included, and the dead ends still read as zeros.
  reader.readRange(cdp, 1, 12);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 0, -8, -7, -6, -5, -4, -3, -2, -1, 0, 0}));
}

TEST_F(OffloadTracesTest, CompressedTracesRoundTripWithinOneQuantum) {
  Layout layout;
  layout.compressed = true;
  layout.samples = 7;
  hFilename const name = populated("packed.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute t = attribute(file, "TRACE");
  file.readRange(t, 2, 5);
  ASSERT_EQ(t.getNInstances(), 4u);
  EXPECT_EQ(trace(t, 1), std::vector<float>(7, 0.0f));
  for (unsigned int k = 2; k <= 4; ++k) {
    std::vector<float> const want = expected(k + 1, 7);
    // The tolerance is the largest sample over 32766; e.g. trace 3 of 7 samples has largest 36, so
    // about 0.0011.
    float const quantum = want.back() / 32766.0f;
    std::vector<float> const got = trace(t, k);
    for (int s = 0; s < 7; ++s) EXPECT_NEAR(got[s], want[s], quantum) << k << " " << s;
  }
  Attribute listed = attribute(file, "TRACE");
  file.readList(listed, {9, 6, 3});
  // Trace 9 sample 6 is 96, allowed the same one-quantum error.
  EXPECT_NEAR(trace(listed, 1)[6], 96.0f, 96.0f / 32766.0f);
  // Trace 6 is dead, so the list read gives exact zeros.
  EXPECT_EQ(trace(listed, 2), std::vector<float>(7, 0.0f));
  OffloadAttributeFile other(name, AttributeFile::READONLY);
  Attribute extracted = attribute(other, "TRACE");
  other.extractRange(extracted, 3, 4);
  // Instance 2 of the extract is trace 4, whose sample 3 is 43.
  EXPECT_NEAR(trace(extracted, 2)[3], 43.0f, 43.0f / 32766.0f);
}

// Compressed muted traces must also restore to full length: 6 stored + 10 muted = 16 samples.
TEST_F(OffloadTracesTest, CompressedMutedTracesStartAWholeTraceApart) {
  Layout layout;
  layout.compressed = true;
  layout.muteSamples = 10;
  layout.samples = 6;
  hFilename const name = populated("packedmute.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  file.setRestoreMute(true);
  Attribute t = attribute(file, "TRACE");
  file.readRange(t, 5, 7);  // 6 is dead
  ASSERT_EQ(t.getLength(), 16);
  EXPECT_EQ(trace(t, 2), std::vector<float>(16, 0.0f));
  for (unsigned int k : {1u, 3u}) {
    std::vector<float> const got = trace(t, k);
    // Instances 1 and 3 are traces 5 and 7: ten zeros, then the six stored samples.
    std::vector<float> const want = expected(k + 4, 6, 10);
    for (int s = 0; s < 16; ++s) EXPECT_NEAR(got[s], want[s], 0.01f) << k << " " << s;
  }
}

TEST_F(OffloadTracesTest, CompressedWriteRefusals) {
  Layout layout;
  layout.compressed = true;
  hFilename const name = make("packedbad.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  Attribute t = traces(file, 1, 2);
  // Sample 3 of trace 2 becomes NaN, which compressed storage refuses.
  t.getFloat32Pointer(2)[3] = std::nanf("");
  EXPECT_EQ(failure([&] { file.writeRange(t, 1, 2); }),
            "OffloadAttributeFile::writeRange: Trace 2 written to " + testText(name.getFilename()) +
                " holds a sample that is not a finite number.");
  // A finite but huge sample is refused as too large to store compressed.
  t.getFloat32Pointer(2)[3] = 1.0e25f;
  EXPECT_EQ(failure([&] { file.writeRange(t, 1, 2); }),
            "OffloadAttributeFile::writeRange: Trace 2 written to " + testText(name.getFilename()) +
                " is too large to be stored compressed.");
}

TEST_F(OffloadTracesTest, ScatteredReads) {
  hFilename const name = populated("scatter.dat");
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute cdp = int32Values(file, "CDP", {-1, -1, -1, -1, -1, -1});
  // Entry j of the list names the instance that receives trace first + j - 1: trace 9 goes to
  // instance 5 (109), trace 10 to instance 2 (110), and the other instances keep -1.
  file.readRangeScattered(cdp, 9, {5, 2});
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{-1, 110, -1, -1, 109, -1}));
  Attribute empty = attribute(file, "CDP");
  // The target ends with three instances: trace 3 to instance 3 (103), 4 to 1 (104), 5 to 2 (105).
  file.readRangeScattered(empty, 3, {3, 1, 2});
  EXPECT_EQ(int32Of(empty), (std::vector<int>{104, 105, 103}));
  Attribute small = int32Values(file, "CDP", {7});
  // A one-instance target cannot take two scattered traces and is not resized.
  EXPECT_EQ(failure([&] { file.readRangeScattered(small, 3, {1, 2}); }),
            "OffloadAttributeFile::readRangeScattered(attr): Attribute too small, contains 1 instances but we need 2 "
            "and it's not safe to resize!");
  Attribute target = int32Values(file, "CDP", {7, 7, 7});
  // Position 4 is outside the three instances, and the target is left as it was.
  EXPECT_EQ(failure([&] { file.readRangeScattered(target, 3, {1, 4}); }),
            "OffloadAttributeFile::readRangeScattered(attr): Scattered write to instance 4 is outsize of the range 1:3!");
  EXPECT_EQ(int32Of(target), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(failure([&] { file.readRangeScattered(target, 3, {}); }),
            "OffloadAttributeFile::readRangeScattered(attr): No entries in list!");
  // Traces 11 and 12 are dead, so instances 3 and 1 are zeroed and instance 2 keeps 7.
  file.readRangeScattered(target, 11, {3, 1});  // dead traces
  EXPECT_EQ(int32Of(target), (std::vector<int>{0, 7, 0}));

  std::list<Attribute> several{int32Values(file, "CDP", {0, 0}), attribute(file, "CMP.FOLD")};
  // The same positions apply to every attribute in the list: trace 5 goes to instance 2, dead
  // trace 6 to instance 1.
  file.readRangeScattered(several, 5, {2, 1});
  EXPECT_EQ(int32Of(several.front()), (std::vector<int>{0, 105}));  // 6 is dead
  EXPECT_EQ(int32Of(several.back()), (std::vector<int>{0, 1}));
  // Each list member holds two instances, so position 3 is refused.
  EXPECT_EQ(failure([&] { file.readRangeScattered(several, 5, {2, 3}); }),
            "OffloadAttributeFile::readRangeScattered(alist): Scattered write to position 3 is outsize of the range "
            "1:2!");
}

TEST_F(OffloadTracesTest, GroupLocatorAndCmpWindow) {
  Layout layout;
  layout.crosslines = 5;
  layout.inlines = 4;
  hFilename const name = make("groups.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  unsigned int const n = file.getNInstances();
  Attribute inlines = int32Values(file, "INLINE", {2, 4});
  // found starts with 99 to show that located instances are appended, not replacing what is there.
  std::vector<unsigned int> found{99};
  EXPECT_TRUE(file.locateByGroups(inlines, 1, 2, found));
  // Instances run inline by inline with 5 crosslines each, so inline 2 is 6..10 and inline 4 is
  // 16..20.
  EXPECT_EQ(found, (std::vector<unsigned int>{99, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20}));
  Attribute crosslines = int32Values(file, "CROSSLINE", {3});
  found.clear();
  EXPECT_TRUE(file.locateByGroups(crosslines, 1, 1, found));
  // Crossline 3 is every fifth instance from 3: 3, 8, 13, 18.
  EXPECT_EQ(found, (std::vector<unsigned int>{3, 8, 13, 18}));
  Attribute offset("OFFSET", "", hFLOAT32, 1, 0.0, 0.0);
  found.clear();
  // OFFSET is no group attribute: false, and nothing is added.
  EXPECT_FALSE(file.locateByGroups(offset, 1, 1, found));
  EXPECT_TRUE(found.empty());

  std::vector<int> folds(n, 1), cmps;
  for (unsigned int i = 1; i <= n; ++i) cmps.push_back(static_cast<int>(1000 + i));
  file.writeRange(int32Values(file, "CMP.FOLD", folds), 1, n);
  file.writeRange(int32Values(file, "CMP", cmps), 1, n);
  file.flush();
  // Reading CMP at n - 10 (10) loads the window 10..20.
  EXPECT_EQ(Probe::readCachedCmp(file, n - 10), static_cast<int>(1000 + n - 10));
  EXPECT_EQ(Probe::cmpWindow(file), std::make_pair(n - 10, n));
  long long const reads = Probe::recordReads(file);
  EXPECT_EQ(Probe::readCachedCmp(file, n), static_cast<int>(1000 + n));
  // Instance n lies in that window, so its CMP costs no record read.
  EXPECT_EQ(Probe::recordReads(file), reads);
  EXPECT_EQ(Probe::readCachedCmp(file, 1), 1001);
  // Reading instance 1 leaves the window at 1..n.
  EXPECT_EQ(Probe::cmpWindow(file), std::make_pair(1u, n));
}

TEST_F(OffloadTracesTest, TwoWritersKeepBothSetsOfFoldsAndOfRecords) {
  hFilename const name = populated("writers.dat");
  {
    OffloadAttributeFile first(name, AttributeFile::UPDATE);
    OffloadAttributeFile second(name, AttributeFile::UPDATE);
    Attribute cdp = attribute(second, "CDP");
    // second now holds records 3..10 in its buffer, including the ones first is about to change.
    second.readRange(cdp, 3, 10);  // second holds records 3..10 from here on
    first.writeRange(int32Values(first, "CMP.FOLD", {2}), 1, 1);
    first.writeRange(int32Values(first, "CDP", {33, 44}), 3, 4);
    first.flush();
    second.writeRange(int32Values(second, "CMP.FOLD", {3}), 12, 12);
    second.writeRange(int32Values(second, "CDP", {1010}), 10, 10);
    second.flush();  // only the record it changed goes back
  }
  // A child process writes fold 6 = 5 through its own object; any exception gives exit code 1, and
  // _exit leaves without running the parent's cleanup in the child.
  pid_t const child = fork();
  if (child == 0) {
    int code = 0;
    try {
      OffloadAttributeFile other(name, AttributeFile::UPDATE);
      Attribute fold = other.getAttribute(hUCString("CMP.FOLD"));
      fold.resize(1, nullptr, nullptr, nullptr);
      fold.setInt32(1, 5);
      other.writeRange(fold, 6, 6);
      other.flush();
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  OffloadAttributeFile reader(name, AttributeFile::READONLY);
  std::vector<int32_t> const folds(reader.getFold(), reader.getFold() + 12);
  // All three writers' folds survive: 2 at 1 from first, 5 at 6 from the child, 3 at 12 from
  // second.
  EXPECT_EQ(folds, (std::vector<int32_t>{2, 0, 1, 1, 1, 5, 1, 1, 1, 1, 0, 3}));
  Attribute cdp = attribute(reader, "CDP");
  reader.readList(cdp, {3, 4, 10, 5});
  // 33 and 44 from first survive second's flush although second held 3..10, because second only
  // wrote back record 10.
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{33, 44, 1010, 105}));
}

TEST_F(OffloadTracesTest, ATruncatedDataVolumeFailsTheReads) {
  hFilename const name = populated("cut.dat");
  long long firstRecord = 0, length = 0;
  {
    OffloadAttributeFile file(name, AttributeFile::READONLY);
    (void)file.getNInstances();
    // Header word 34 is kept as firstRecord; the record of trace i is firstRecord + i - 1 in the
    // offsets below.
    firstRecord = Probe::header(file)[34];
    length = file.getRecordLength();
  }
  std::vector<std::filesystem::path> volumes;
  // The populated file is expected to have exactly one data volume under data.
  for (auto const& entry : std::filesystem::recursive_directory_iterator("data"))
    if (entry.is_regular_file()) volumes.push_back(entry.path());
  ASSERT_EQ(volumes.size(), 1u);
  // The volume keeps its header and the records up to trace 4.
  int32_t recordsStart = 0;
  {
    std::ifstream volume(volumes[0], std::ios::binary);
    volume.seekg(8);
    // The 32-bit word at byte 8 of the volume is taken as recordsStart, the byte offset the cut is
    // measured from.
    volume.read(reinterpret_cast<char*>(&recordsStart), 4);
  }
  ASSERT_GT(recordsStart, 0);
  std::filesystem::resize_file(volumes[0], recordsStart + (firstRecord + 3) * length);

  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute cdp = attribute(file, "CDP");
  // Extracting 3..10 needs records firstRecord + 2 to firstRecord + 9 and fails on the cut;
  // rfind(..., 0) == 0 checks that the message starts with the given text.
  std::string const partial = failure([&] { file.extractRange(cdp, 3, 10); });
  EXPECT_EQ(partial.rfind("OffloadAttributeFile::myPartialRead: Failed to do a partial read against the datafile "
                          "(fileOffset=" + std::to_string(8 * 4 + 4) + ", nbytes=4, frecord=" +
                              std::to_string(firstRecord + 2) + ", lrecord=" + std::to_string(firstRecord + 9) +
                              ", status=",
                          0),
            0u)
      << partial;
  // The whole-record read fails too, and nothing stale is handed out.
  EXPECT_NE(failure([&] { file.readRange(cdp, 3, 10); }), "<nothing raised>");
  // first and last are preset to 9 so the check proves getBufferRange set them to 0 after the
  // failed read.
  unsigned int first = 9, last = 9;
  file.getBufferRange(first, last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 0u);
  // Traces 3 and 4 lie in the part of the volume that was kept, so they still read.
  file.readRange(cdp, 3, 4);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{103, 104}));
}

TEST_F(OffloadTracesTest, SwappedAndFscpCompressedCopiesReadAsTheNativeFile) {
  Layout layout;
  layout.compressed = true;
  layout.samples = 7;
  hFilename const name = populated("packednative.dat", layout);
  std::vector<std::vector<float>> want;
  int32_t firstRecord = 0;
  {
    OffloadAttributeFile native(name, AttributeFile::READONLY);
    (void)native.getNInstances();
    firstRecord = Probe::header(native)[34];
    Attribute t = attribute(native, "TRACE");
    native.readRange(t, 2, 6);
    for (unsigned int k = 1; k <= 5; ++k) want.push_back(trace(t, k));
  }
  // Copies the raw file under a new name and rewrites it as a foreign machine would, before the
  // loop below fixes the 16-bit samples.
  RawOffloadFile swapped(name);
  swapped.myName = OffloadFileSystemFiles::at("packedswapped.dat");
  swapped.swapLikeAForeignMachine();
  // A foreign machine stores each 16-bit sample in its own order, in place.
  for (long long r = firstRecord; r <= swapped.records(); ++r)
    for (long long w = 1; w <= 4; ++w) {
      // at(r, w) gives a word index; times 4 is the byte offset of that 32-bit word.
      std::size_t const at = static_cast<std::size_t>(swapped.at(r, w)) * 4;
      // Swapping bytes 0 with 2 and 1 with 3 exchanges the two 16-bit halves of the word, each
      // sample keeping its own bytes.
      std::swap(swapped.bytes[at], swapped.bytes[at + 2]);
      std::swap(swapped.bytes[at + 1], swapped.bytes[at + 3]);
    }
  swapped.create();
  RawOffloadFile fscp(name);
  fscp.myName = OffloadFileSystemFiles::at("packedfscp.dat");
  fscp.reverseAll();
  fscp.create();

  // Each copy must give exactly the native samples, through readRange and through extractRange in
  // fresh objects.
  for (RawOffloadFile const* copy : {&swapped, &fscp}) {
    OffloadAttributeFile file(copy->myName, AttributeFile::READONLY);
    Attribute t = attribute(file, "TRACE");
    file.readRange(t, 2, 6);
    for (unsigned int k = 1; k <= 5; ++k) EXPECT_EQ(trace(t, k), want[k - 1]) << testText(copy->myName.getFilename());
    OffloadAttributeFile again(copy->myName, AttributeFile::READONLY);
    Attribute e = attribute(again, "TRACE");
    again.extractRange(e, 2, 6);
    for (unsigned int k = 1; k <= 5; ++k) EXPECT_EQ(trace(e, k), want[k - 1]) << testText(copy->myName.getFilename());
  }
}

TEST_F(OffloadTracesTest, BlockFormFilesOfBothShapes) {
  Layout layout;
  layout.compressed = true;
  layout.samples = 7;
  hFilename const name = populated("blocknative.dat", layout);
  RawOffloadFile raw(name);
  int32_t const firstRecord = raw.word(34);
  // Three samples per trace: one scale factor (trace 3) or blocks of 2.
  raw.setWord(2, 3);
  // A value of 991 in word 89 gives a file that the UPDATE check below refuses as rectangular; 995
  // later gives the polygon form.
  raw.setWord(89, 991);
  auto blockCopy = [&](char const* copyName, bool exchanged) {
    RawOffloadFile copy = raw;
    copy.myName = OffloadFileSystemFiles::at(copyName);
    for (int t = 1; t <= 12; ++t) {
      // Trace t holds 10t, 10t + 1 and -(10t + 2), e.g. trace 3 holds 30, 31, -32.
      float values[3] = {t * 10.0f, t * 10.0f + 1.0f, -(t * 10.0f + 2.0f)};
      int16_t area[10] = {};
      compression_moffld_int16(3, values, exchanged ? 1 : 0, area, t == 3 ? 0 : 2, 1);
      // The 20 bytes (ten 16-bit words) of packed area overwrite the start of each trace's record.
      std::memcpy(&copy.bytes[static_cast<std::size_t>(copy.at(firstRecord + t - 1, 0)) * 4], area, 20);
    }
    return copy;
  };
  auto check = [&](hFilename const& file) {
    OffloadAttributeFile f(file, AttributeFile::READONLY);
    Attribute t = attribute(f, "TRACE");
    ASSERT_EQ(t.getLength(), 3);
    f.readRange(t, 2, 7);
    EXPECT_EQ(trace(t, 1), std::vector<float>(3, 0.0f));
    EXPECT_EQ(trace(t, 5), std::vector<float>(3, 0.0f));  // 6 is dead
    // Instances 2, 3, 4 and 6 are traces 3, 4, 5 and 7, so base is (k + 1) * 10.
    for (unsigned int k : {2u, 3u, 4u, 6u}) {
      float const base = static_cast<float>((k + 1) * 10);
      std::vector<float> const got = trace(t, k);
      EXPECT_NEAR(got[0], base, 0.01f) << k;
      EXPECT_NEAR(got[1], base + 1.0f, 0.01f) << k;
      EXPECT_NEAR(got[2], -(base + 2.0f), 0.01f) << k;
    }
    Attribute listed = attribute(f, "TRACE");
    f.readList(listed, {4, 3});
    // Instance 2 of the list is trace 3, whose third sample is -32.
    EXPECT_NEAR(trace(listed, 2)[2], -32.0f, 0.01f);
    Attribute extracted = attribute(f, "TRACE");
    f.extractRange(extracted, 3, 3);
    EXPECT_NEAR(trace(extracted, 1)[1], 31.0f, 0.01f);
  };

  RawOffloadFile rectangular = blockCopy("rectangular.dat", false);
  rectangular.create();
  check(rectangular.myName);
  {
    OffloadAttributeFile f(rectangular.myName, AttributeFile::UPDATE);
    Attribute t = traces(f, 1, 1);
    EXPECT_EQ(failure([&] { f.writeRange(t, 1, 1); }),
              "OffloadAttributeFile::writeRange: Writing to a rectangular moffload file is not supported yet!");
  }

  // The polygonal shape: every bin inside, its record at its own position.
  RawOffloadFile polygonal = blockCopy("polygonal.dat", false);
  polygonal.setWord(89, 995);
  // The mask gets a record of its own after the last one, which word 41 points to.
  long long const maskRecord = polygonal.records() + 1;
  polygonal.bytes.append(static_cast<std::size_t>(polygonal.recordLength) * 4, '\0');
  polygonal.setWord(41, static_cast<int32_t>(maskRecord));
  // Mask entry k holds k, so every bin is inside and keeps its record at its own position.
  for (int k = 0; k < 12; ++k) polygonal.setWord(polygonal.at(maskRecord, k), k);
  polygonal.create();
  check(polygonal.myName);
  {
    OffloadAttributeFile f(polygonal.myName, AttributeFile::UPDATE);
    Attribute t = traces(f, 1, 1);
    EXPECT_EQ(failure([&] { f.writeList(t, {1}); }),
              "OffloadAttributeFile::writeList: Writing to a polygon moffload file is not supported yet!");
  }

  // A foreign machine's block form: its 32-bit words reversed.
  RawOffloadFile foreign = blockCopy("foreignblock.dat", true);
  foreign.swapLikeAForeignMachine();
  foreign.create();
  check(foreign.myName);
}

TEST_F(OffloadTracesTest, CmpNumberingFromTheStoredSamples) {
  // One inline holding CMP 1001, 1003, ...: first 1001, step 2.
  Layout line;
  line.crosslines = 5;
  line.inlines = 1;
  hFilename const name = make("oneline.dat", line);
  {
    OffloadAttributeFile file(name, AttributeFile::UPDATE);
    // No flush here; the next block relies on these values reaching the file when this object goes
    // away.
    file.writeRange(int32Values(file, "CMP.FOLD", {1, 1, 1, 1, 1}), 1, 5);
    file.writeRange(int32Values(file, "CMP", {1001, 1003, 1005, 1007, 1009}), 1, 5);
  }
  {
    OffloadAttributeFile file(name, AttributeFile::READONLY);
    bool generated = false;
    // getGrid reports through generated that the numbering came from the stored CMPs: first 1001,
    // step 2.
    hHandle<CMPBasicGrid> grid = file.getGrid(generated);
    EXPECT_TRUE(generated);
    EXPECT_EQ(grid->getFirstCMP(), 1001);
    EXPECT_EQ(grid->getCMPInc(), 2);
    EXPECT_TRUE(file.isCalculatable(attribute(file, "CMP")));
    long long const reads = Probe::recordReads(file);
    Attribute cmp = attribute(file, "CMP");
    file.readRange(cmp, 4, 5);  // generated: no read
    EXPECT_EQ(int32Of(cmp), (std::vector<int>{1007, 1009}));
    EXPECT_EQ(Probe::recordReads(file), reads);
  }

  // Several inlines (on a grid whose scan finds three independent samples):
  // the numbering reproduces every stored CMP.
  Layout lines;
  lines.crosslines = 5;
  hFilename const grid = make("grid.dat", lines);
  {
    OffloadAttributeFile file(grid, AttributeFile::UPDATE);
    std::vector<int> folds(15, 1), cmps;
    // CMP is 2000 plus 100 per inline plus 4 per crossline, e.g. i = 7 (inline 2, crossline 3)
    // gives 2108.
    for (int i = 0; i < 15; ++i) cmps.push_back(2000 + (i / 5) * 100 + (i % 5) * 4);
    file.writeRange(int32Values(file, "CMP.FOLD", folds), 1, 15);
    file.writeRange(int32Values(file, "CMP", cmps), 1, 15);
    file.flush();
    bool generated = false;
    hHandle<CMPBasicGrid> numbering = file.getGrid(generated);
    ASSERT_TRUE(generated);
    // convertUVToCMP takes the 1-based instance, and each stored CMP must come back.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(numbering->convertUVToCMP(i + 1), cmps[i]) << i;
  }

  // Stored CMPs that no numbering reproduces: read as stored, no dummy grid.
  hFilename const odd = make("odd.dat");
  {
    OffloadAttributeFile file(odd, AttributeFile::UPDATE);
    file.writeRange(int32Values(file, "CMP.FOLD", std::vector<int>(12, 1)), 1, 12);
    file.writeRange(int32Values(file, "CMP", {5, 90, 7, 1, 33, 2, 71, 8, 15, 4, 60, 9}), 1, 12);
    file.flush();
    bool generated = true;
    file.getGrid(generated);
    // No numbering fits these values, so generated is false and CMP is read as stored.
    EXPECT_FALSE(generated);
    Attribute cmp = attribute(file, "CMP");
    file.readRange(cmp, 1, 3);
    EXPECT_EQ(int32Of(cmp), (std::vector<int>{5, 90, 7}));
  }

  // Generated CMPs switched off: the stored values are read.
  setenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP", "no", 1);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  EXPECT_FALSE(file.isCalculatable(attribute(file, "CMP")));
  Attribute cmp = attribute(file, "CMP");
  // With generation off, the stored values come back, in list order.
  file.readList(cmp, {5, 1});
  EXPECT_EQ(int32Of(cmp), (std::vector<int>{1009, 1001}));
  unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP");
}

TEST_F(OffloadTracesTest, WithoutGeneratedAttributesTheFoldIsNotARecordField) {
  hFilename const name = populated("nogenerated.dat");
  // Set after populated, so the file was written with generated attributes on.
  setenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS", "no", 1);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  Attribute inlines = attribute(file, "INLINE");
  file.readRange(inlines, 3, 4);  // the stored (never written) values
  EXPECT_EQ(int32Of(inlines), (std::vector<int>{0, 0}));
  Attribute fold = attribute(file, "CMP.FOLD");
  // With generation off, CMP.FOLD is no record field, and a range read of it raises.
  EXPECT_NE(failure([&] { file.readRange(fold, 3, 4); }), "<nothing raised>");
  // The list form generates them all the same.
  file.readList(fold, {4, 1});
  // Trace 4 is live (1) and trace 1 dead (0).
  EXPECT_EQ(int32Of(fold), (std::vector<int>{1, 0}));
  unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS");
}

TEST_F(OffloadTracesTest, LongRangesAreReadInPiecesAfterChangedRecordsGoOut) {
  // Traces of 200,000 bytes: five records a piece, the live range 3..10 two pieces.
  Layout layout;
  // 50000 float32 samples make the 200,000-byte traces.
  layout.samples = 50000;
  hFilename const name = populated("long.dat", layout);
  OffloadAttributeFile file(name, AttributeFile::UPDATE);
  // Records 4 and 5 changed in the cache, not yet written out.
  Attribute changed = traces(file, 40, 2);
  // Traces 40 and 41 go to instances 4 and 5 and stay in the cache.
  file.writeRange(changed, 4, 5);
  long long const reads = Probe::recordReads(file);
  Attribute t = attribute(file, "TRACE");
  file.readRange(t, 1, 12);
  // The live range 3..10 is read in two pieces, two record reads, after the changed records went
  // out.
  EXPECT_EQ(Probe::recordReads(file), reads + 2);
  ASSERT_EQ(t.getNInstances(), 12u);
  for (unsigned int i : {1u, 2u, 11u, 12u}) EXPECT_EQ(trace(t, i), std::vector<float>(50000, 0.0f)) << i;
  for (unsigned int i : {3u, 6u, 7u, 10u}) EXPECT_EQ(trace(t, i), expected(i, 50000)) << i;
  // The changed records come back with their new samples, not the ones populated stored.
  EXPECT_EQ(trace(t, 4), expected(40, 50000));
  EXPECT_EQ(trace(t, 5), expected(41, 50000));
  // The cache holds the live range: another attribute costs no read.
  Attribute cdp = attribute(file, "CDP");
  file.readRange(cdp, 1, 12);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{0, 0, 103, 104, 105, 106, 107, 108, 109, 110, 0, 0}));
  EXPECT_EQ(Probe::recordReads(file), reads + 2);
  // A list read from the file gives the same traces.
  Attribute listed = attribute(file, "TRACE");
  file.readList(listed, std::vector<unsigned int>{10, 4, 3});
  EXPECT_EQ(trace(listed, 1), trace(t, 10));
  // Trace 4 matches the changed samples, so they reached the file before this list read.
  EXPECT_EQ(trace(listed, 2), trace(t, 4));
  EXPECT_EQ(trace(listed, 3), trace(t, 3));
}

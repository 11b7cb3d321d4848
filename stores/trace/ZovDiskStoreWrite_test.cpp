// Writing Zov trace files: the create, addAttribute, addInstances, write,
// close cycle read back through the store and the trace-file layer, the
// header words each attribute fills, ignored attributes, range refusals,
// re-reading a range, the pending file, TRACE refusals and closing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/fs/testing/FsTestSupport.h"
#include "framework/StoreFactory.h"
#include "model/KeyList.h"
#include "naming/StoreDescription.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovStoreFixture.h"
#include "utility/hUtl.h"

namespace {

class ZovDiskStoreWriteTest : public ZovStoreFixture {
 protected:
  // A TRACE attribute of the samples at the sample rate.
  static Attribute traceOf(int samples, double rate, DataType type = hFLOAT32, double firstTime = 0.0) {
    return Attribute("TRACE", "TRACE", type, samples, rate, firstTime);
  }
  // The store's attribute of that name holding the values.
  template <class T>
  static Attribute valued(ZovDiskStore const& store, char const* name, std::vector<T> const& values) {
    Attribute a = store.getAttribute(name);
    a.resize(static_cast<unsigned>(values.size()), nullptr, nullptr, nullptr);
    std::memcpy(a.getPointer(1), values.data(), values.size() * sizeof(T));
    return a;
  }
  // n instances of TRACE, sample j of instance i = i * 1000 + j.
  static Attribute samplesOf(int n, int samples, double rate, unsigned firstInstance = 1) {
    Attribute t = traceOf(samples, rate);
    t.resize(static_cast<unsigned>(n), nullptr, nullptr, nullptr);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < samples; ++j)
        t.getFloat32Pointer(static_cast<unsigned>(i) + 1)[j] = static_cast<float>((firstInstance + i) * 1000 + j);
    return t;
  }
  // A store creating path with TRACE of samples at rate 4 and n instances.
  static void start(ZovDiskStore& store, std::string const& path, int n, int samples = 8) {
    store.create(hFilename(path.c_str()));
    store.addAttribute(traceOf(samples, 4.0));
    store.addInstances(static_cast<unsigned>(n));
  }
  static std::vector<float> floats(ZovDiskStore const& store, char const* name, unsigned first, unsigned last) {
    Attribute a = store.getAttribute(name);
    store.read(a, first, last);
    float const* p = a.getFloat32Pointer(1);
    return std::vector<float>(p, p + static_cast<size_t>(a.getNInstances()) * a.getLength());
  }
};

TEST_F(ZovDiskStoreWriteTest, TheWholeCycleReadsBackThroughTheStoreAndTheTraceFileLayer) {
  std::string const path = directory.file("cycle.cst");
  ZovDiskStore store;
  store.create(hFilename(path.c_str()));
  // Right after create the store counts as both creating and open, yet holds no attributes until
  // TRACE is added.
  EXPECT_TRUE(store.isCreating());
  EXPECT_TRUE(store.isOpen());
  EXPECT_FALSE(store.hasAttribute("TRACE"));
  store.addAttribute(traceOf(1000, 4.0));
  EXPECT_TRUE(store.hasAttribute("TRACE"));
  store.addInstances(10);
  EXPECT_EQ(store.getNInstances(), 10u);
  // Sample j of instance k is k * 1000 + j, so instance 10's last sample is 10999, which a float
  // holds exactly.
  store.write(samplesOf(10, 1000, 4.0), 1, 10);
  // Close is what completes the file: afterwards the store is neither open nor creating.
  store.close();
  EXPECT_FALSE(store.isOpen());
  EXPECT_FALSE(store.isCreating());

  // Through the trace-file layer.
  int32_t status = 0, unit = -1, words = 0;
  // A record is 64 header words followed by the samples as 32-bit words, so 1000 samples make a
  // record of 1064 words.
  std::vector<int32_t> record(64 + 1000);
  // The test expects -4 from each successful call of this layer, and Ygetfil reports the record
  // size in words.
  ASSERT_EQ(Ygetfil(&status, &unit, path.c_str(), record.data(), &words), -4);
  EXPECT_EQ(words, 64 + 1000);
  for (int k = 1; k <= 10; ++k) {
    // Records are numbered from 1, and each one carries the same fixed header words because every
    // trace was written with the same TRACE definition.
    ASSERT_EQ(Yreadtr(&status, unit, record.data(), 0, k), -4);
    EXPECT_EQ(record[0], 3996);
    EXPECT_EQ(record[8], 4000);  // the layer keeps the interval in microseconds
    EXPECT_EQ(record[9], 4000);
    EXPECT_EQ(record[10], 7);
    EXPECT_EQ(record[15], 7);
    float sample;
    // The last sample sits at word 64 + 999; its bits are copied rather than cast so the float
    // comes back unchanged.
    std::memcpy(&sample, &record[64 + 999], 4);
    EXPECT_EQ(sample, static_cast<float>(k * 1000 + 999));
  }
  // Asking for record 11 of a 10-record file gives -5 instead of -4.
  EXPECT_EQ(Yreadtr(&status, unit, record.data(), 0, 11), -5);
  Yclosefil(&status, unit, "KEEP");

  // Through the store.
  ZovDiskStore back;
  back.open(hFilename(path.c_str()));
  EXPECT_EQ(back.getNInstances(), 10u);
  EXPECT_EQ(back.getLength(), 1000);
  // The 4000 microseconds in WORD09 come back as the sample rate 4.0 that was written.
  EXPECT_EQ(back.getAttribute("TRACE").getSampleRate(), 4.0);
  EXPECT_EQ(ints(back, "WORD09", 1, 10), std::vector<int>(10, 4000));
  EXPECT_EQ(ints(back, "WORD01", 1, 10), std::vector<int>(10, 3996));
  EXPECT_EQ(ints(back, "WORD16", 1, 10), std::vector<int>(10, 7));
  // Reading instances 9 and 10 only must match samplesOf started at instance 9, which proves the
  // store addresses records by their instance number.
  std::vector<float> const read = floats(back, "TRACE", 9, 10);
  Attribute const expected = samplesOf(2, 1000, 4.0, 9);
  EXPECT_EQ(read, std::vector<float>(expected.getFloat32Pointer(1), expected.getFloat32Pointer(1) + 2000));
  back.close();
}

TEST_F(ZovDiskStoreWriteTest, HeaderWordsOfTheAttributes) {
  struct Case {
    char const* name;
    std::function<Attribute(ZovDiskStore const&)> values;
    char const* word;
    int32_t stored;
  };
  // Each case writes one instance into its own file and reads the value back through the header
  // word that the attribute fills.
  std::vector<Case> const cases = {
      {"CMP", [](ZovDiskStore const& s) { return valued<int32_t>(s, "CMP", {70001}); }, "WORD04", 70001},
      {"CROSSLINE", [](ZovDiskStore const& s) { return valued<int32_t>(s, "CROSSLINE", {-5}); }, "WORD04", -5},
      {"INLINE", [](ZovDiskStore const& s) { return valued<int32_t>(s, "INLINE", {33}); }, "WORD19", 33},
      {"SHOT.UNIQUE.ID", [](ZovDiskStore const& s) { return valued<int64_t>(s, "SHOT.UNIQUE.ID", {4294967297LL}); },
       "WORD02", 1},
      {"CHANNEL", [](ZovDiskStore const& s) { return valued<int32_t>(s, "CHANNEL", {96}); }, "WORD17", 96},
      {"OFFSET", [](ZovDiskStore const& s) { return valued<double>(s, "OFFSET", {1250.99}); }, "WORD20", 1250},
      {"CMP.X", [](ZovDiskStore const& s) { return valued<double>(s, "CMP.X", {-12.9}); }, "WORD43", -12},
      {"CMP.Y", [](ZovDiskStore const& s) { return valued<double>(s, "CMP.Y", {9.99}); }, "WORD44", 9},
      {"WORD05", [](ZovDiskStore const& s) { return valued<int32_t>(s, "WORD05", {-77}); }, "WORD05", -77},
      {"WORD64", [](ZovDiskStore const& s) { return valued<int32_t>(s, "WORD64", {64}); }, "WORD64", 64},
      // The fixed words win over what was written to them.
      {"WORD11", [](ZovDiskStore const& s) { return valued<int32_t>(s, "WORD11", {99}); }, "WORD11", 7},
  };
  // Every case builds its own store and file name, so one case's header values cannot leak into
  // the next.
  for (Case const& c : cases) {
    std::string const path = directory.file(std::string(c.name) + ".cst");
    ZovDiskStore store;
    start(store, path, 1);
    store.write(c.values(store), 1, 1);
    store.close();
    ZovDiskStore back;
    back.open(hFilename(path.c_str()));
    EXPECT_EQ(ints(back, c.word, 1, 1), std::vector<int>{c.stored}) << c.name;
    back.close();
  }
}

TEST_F(ZovDiskStoreWriteTest, TheFloatWordAndTheLastOfTwoAttributesOfOneWord) {
  std::string const path = directory.file("w.cst");
  ZovDiskStore store;
  start(store, path, 2);
  // WORD14 is the only float header word, so its values must be written as float rather than
  // int32.
  store.write(valued<float>(store, "WORD14", {2.5f, -0.25f}), 1, 2);
  // CMP and CROSSLINE both land in WORD04, so the later CROSSLINE write is the one read back.
  store.write(valued<int32_t>(store, "CMP", {1, 2}), 1, 2);
  store.write(valued<int32_t>(store, "CROSSLINE", {11, 12}), 1, 2);
  store.close();
  ZovDiskStore back;
  back.open(hFilename(path.c_str()));
  EXPECT_EQ(floats(back, "WORD14", 1, 2), (std::vector<float>{2.5f, -0.25f}));
  EXPECT_EQ(ints(back, "CROSSLINE", 1, 2), (std::vector<int>{11, 12}));
  back.close();
}

TEST_F(ZovDiskStoreWriteTest, IgnoredAttributesAreListedOnceAndTheirWritesDropped) {
  std::vector<std::string> log;
  // Messages are recorded into log for the lifetime of this object, which lets the test compare
  // the exact INFO lines.
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  std::string const path = directory.file("ignored.cst");
  ZovDiskStore store;
  store.create(hFilename(path.c_str()));
  store.addAttribute(Attribute("FOLD", "FOLD", hINT32, 1, 0.0, 0.0));
  store.addAttribute(Attribute("AZIMUTH", "AZIMUTH", hFLOAT32, 1, 0.0, 0.0));
  store.addAttribute(traceOf(8, 2.0));
  store.addInstances(3);
  // Nothing is reported while attributes and instances are only being added; the notice about
  // ignored attributes comes when the disk file is made.
  EXPECT_EQ(log, std::vector<std::string>{});
  Attribute fold("FOLD", "FOLD", hINT32, 1, 0.0, 0.0);
  fold.resize(3, nullptr, nullptr, nullptr);
  // FOLD was ignored, so both writes to it are dropped without a message, even the second one over
  // a part of the range.
  store.write(fold, 1, 3);
  store.write(fold, 2, 3);
  Attribute other("ELEVATION", "ELEVATION", hINT32, 1, 0.0, 0.0);
  other.resize(3, nullptr, nullptr, nullptr);
  // An attribute that was never added draws one INFO line on write instead of an exception.
  store.write(other, 1, 3);
  store.write(samplesOf(3, 8, 2.0), 1, 3);
  store.close();
  // FOLD and AZIMUTH appear together in one message, in the order they were added.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "INFO:ZovDiskStore::myCreateDiskFile:The following attributes are not applicable for a ZOV disk "
                     "store and have been ignored: FOLD, AZIMUTH",
                     "INFO:ZovDiskStore::write:Attribute ELEVATION is not in the store."}));
}

TEST_F(ZovDiskStoreWriteTest, RangesOutsideTheInstancesAreRefused) {
  struct Case {
    unsigned first, last, instances;
    std::string message;
  };
  // Zero as first, last past the instance count, last before first, and any range when there are
  // no instances are all refused with the same message.
  std::vector<Case> const cases = {
      {0, 1, 10, "Invalid instance range (0:1) for the write of TRACE ... we only support 1:10!"},
      {1, 11, 10, "Invalid instance range (1:11) for the write of TRACE ... we only support 1:10!"},
      {5, 4, 10, "Invalid instance range (5:4) for the write of TRACE ... we only support 1:10!"},
      {1, 1, 0, "Invalid instance range (1:1) for the write of TRACE ... we only support 1:0!"},
  };
  for (Case const& c : cases) {
    ZovDiskStore store;
    std::string const path = directory.file("range.cst");
    store.create(hFilename(path.c_str()));
    store.addAttribute(traceOf(8, 4.0));
    store.addInstances(c.instances);
    // The range is checked before the values are: samplesOf(2, ...) is too short for 1:11, yet the
    // range message is what comes out.
    expectUtlExcept([&] { store.write(samplesOf(2, 8, 4.0), c.first, c.last); }, c.message, "ZovDiskStore::write");
  }
}

TEST_F(ZovDiskStoreWriteTest, AnOverlappingRangeRereadsWrittenRecordsAndStartsNewOnesBlank) {
  std::string const path = directory.file("overlap.cst");
  ZovDiskStore store;
  start(store, path, 8);
  // Records 1 to 5 are written first, so the later range 3:8 overlaps them and also reaches past
  // them.
  store.write(samplesOf(5, 8, 4.0), 1, 5);
  // The words of records 3 to 5 are re-read before WORD05 is set, so their traces survive; records
  // 6 to 8 start out blank.
  store.write(valued<int32_t>(store, "WORD05", {3, 4, 5, 6, 7, 8}), 3, 8);
  store.close();
  ZovDiskStore back;
  back.open(hFilename(path.c_str()));
  ASSERT_EQ(back.getNInstances(), 8u);
  // Records 1 and 2 were never touched by the second write, so their WORD05 stays 0.
  EXPECT_EQ(ints(back, "WORD05", 1, 8), (std::vector<int>{0, 0, 3, 4, 5, 6, 7, 8}));
  // Every record reads WORD14 as -1.0, written and blank alike, because no write ever set that
  // word.
  EXPECT_EQ(floats(back, "WORD14", 1, 8), std::vector<float>(8, -1.0f));
  Attribute const first = samplesOf(5, 8, 4.0);
  std::vector<float> expected(first.getFloat32Pointer(1), first.getFloat32Pointer(1) + 40);
  // 40 floats come from the five written traces of 8 samples; the three blank records add 24
  // zeros, for 64 in all.
  expected.resize(64, 0.0f);
  EXPECT_EQ(floats(back, "TRACE", 1, 8), expected);
  back.close();
}

TEST_F(ZovDiskStoreWriteTest, APendingFileIsMadeOnlyWithInstances) {
  std::string const bare = directory.file("bare.cst");
  ZovDiskStore store;
  store.create(hFilename(bare.c_str()));
  // Without instances, closing a created store makes no file at all.
  store.close();
  EXPECT_NE(::access(bare.c_str(), F_OK), 0);
  // A second close on a store that is no longer open does nothing and raises nothing.
  store.close();  // unopened: nothing

  // Instances but no write: the file is made, its records never written.
  std::string const unwritten = directory.file("unwritten.cst");
  // With instances the file exists after close even though no write ever happened.
  start(store, unwritten, 4);
  store.close();
  EXPECT_EQ(::access(unwritten.c_str(), F_OK), 0);

  // Instances without TRACE.
  store.create(hFilename(directory.file("notrace.cst").c_str()));
  store.addInstances(2);
  Attribute inl = valued<int32_t>(store, "INLINE", {1, 2});
  // Without TRACE neither the record size nor the file can be worked out, so both a write and the
  // close are refused.
  expectUtlExcept([&] { store.write(inl, 1, 2); },
                  "No TRACE attribute has been added, therefore we don't know how big to make the file!",
                  "ZovDiskStore::write");
  expectUtlExcept([&] { store.close(); }, "Trying to create a Zov disk file without specifying TRACE!",
                  "ZovDiskStore::myCreateDiskFile");
}

TEST_F(ZovDiskStoreWriteTest, ASecondTraceIsJudgedByComparison) {
  ZovDiskStore store;
  store.create(hFilename(directory.file("second.cst").c_str()));
  store.addAttribute(traceOf(100, 4.0));
  // A second TRACE identical to the first is accepted and leaves the length at 100.
  store.addAttribute(traceOf(100, 4.0));
  EXPECT_EQ(store.getLength(), 100);
  expectUtlExcept([&] { store.addAttribute(traceOf(101, 4.0)); },
                  "The format of attribute TRACE is incorrect for this type of disk store!",
                  "ZovDiskStore::addAttribute");
  // INLINE is refused here as hINT64, while the store's own INLINE definition is accepted just
  // below, so the check compares the attribute against the store's definition.
  expectUtlExcept([&] { store.addAttribute(Attribute("INLINE", "INLINE", hINT64, 1, 0.0, 0.0)); },
                  "The format of attribute INLINE is incorrect for this type of disk store!",
                  "ZovDiskStore::addAttribute");
  store.addAttribute(store.getAttribute("INLINE"));
}

TEST_F(ZovDiskStoreWriteTest, TracesTheFileCannotHoldAreRefused) {
  struct Case {
    Attribute trace;
    char const* what;
  };
  // The refused cases are a rate below 1 or above 64, a rate of 1000, sample types other than
  // 32-bit float, and a first time of 3e9.
  std::vector<Case> const cases = {
      {traceOf(10, 0.5), "below 1"},
      {traceOf(10, 65.0), "above 64"},
      {traceOf(10, 1000.0), "microseconds"},
      {traceOf(10, 4.0, hFLOAT64), "doubles"},
      {traceOf(10, 4.0, hINT16), "16-bit"},
      {traceOf(10, 4.0, hFLOAT32, 3.0e9), "first time beyond 32 bits"},
  };
  for (Case const& c : cases) {
    ZovDiskStore store;
    store.create(hFilename(directory.file("refused.cst").c_str()));
    expectUtlExcept([&] { store.addAttribute(c.trace); },
                    "The format of attribute TRACE is incorrect for this type of disk store!",
                    "ZovDiskStore::addAttribute")
        ;
    // A refused TRACE leaves nothing behind, so the store still has no TRACE.
    EXPECT_FALSE(store.hasAttribute("TRACE")) << c.what;
  }
  ZovDiskStore store;
  store.create(hFilename(directory.file("edge.cst").c_str()));
  // 64.9 is accepted and comes back as 64, as the read at the end shows.
  store.addAttribute(traceOf(10, 64.9));  // truncated to 64
  store.addInstances(1);
  store.write(samplesOf(1, 10, 64.9), 1, 1);
  store.close();
  ZovDiskStore back;
  back.open(hFilename(directory.file("edge.cst").c_str()));
  EXPECT_EQ(back.getLength(), 10);
  EXPECT_EQ(back.getAttribute("TRACE").getSampleRate(), 64.0);
  back.close();
}

TEST_F(ZovDiskStoreWriteTest, ValuesThatDoNotCoverTheRangeAreRefused) {
  ZovDiskStore store;
  start(store, directory.file("short.cst"), 4);
  // There are two instances of values for a range of three, so the write is refused rather than
  // reading past the values.
  expectUtlExcept([&] { store.write(samplesOf(2, 8, 4.0), 1, 3); },
                  "Attribute TRACE holds 2 instances, fewer than the 3 of the range 1:3!", "ZovDiskStore::write");
  // Nine samples per instance against a file made with eight is refused, and the message names the
  // file.
  expectUtlExcept([&] { store.write(samplesOf(4, 9, 4.0), 1, 4); },
                  "Attribute TRACE has 9 values per instance, the traces of '" + directory.file("short.cst") +
                      "' have 8!",
                  "ZovDiskStore::write");
  // 3e9 cannot fit a 32-bit header word, so the write is refused instead of being truncated.
  expectUtlExcept([&] { store.write(valued<double>(store, "CMP.X", {3.0e9}), 1, 1); },
                  "The value 3e+09 of attribute CMP.X for instance 1 does not fit its header word!",
                  "ZovDiskStore::write");
  Attribute wrongType("INLINE", "INLINE", hFLOAT64, 1, 0.0, 0.0);
  wrongType.resize(1, nullptr, nullptr, nullptr);
  // An INLINE of hFLOAT64 is refused as well, and only the fact that it raised is checked, not its
  // text.
  EXPECT_TRUE(quietlyRaisedBy([&] { store.write(wrongType, 1, 1); }).raised);
  store.close();
}

TEST_F(ZovDiskStoreWriteTest, WritingNeedsACreatedStoreOnThisHost) {
  // The file already exists on disk, so opening it only reads it; every change to it is then
  // refused below.
  std::string const path = traceFile("read.cst", 7, 2, 8);
  ZovDiskStore reading;
  reading.open(hFilename(path.c_str()));
  for (std::function<void()> const& f : std::vector<std::function<void()>>{
           [&] { reading.addAttribute(traceOf(8, 4.0)); }, [&] { reading.addInstances(1); },
           [&] { reading.write(samplesOf(1, 8, 4.0), 1, 1); }})
    EXPECT_EQ(quietlyRaisedBy(f).reason, "A Zov fisk file has not created yet!");
  // create on a store that is already open is refused, and the message names the open file.
  expectUtlExcept([&] { reading.create(hFilename(directory.file("x.cst").c_str())); },
                  "A Zov disk file is already open '" + path + "'!", "ZovDiskStore::create");
  reading.close();

  ZovDiskStore store;
  // A host prefix other than this host is refused by create.
  expectUtlExcept([&] { store.create(hFilename("elsewhere.example.org:/tmp/line.cst")); },
                  "Cannot open 'elsewhere.example.org:/tmp/line.cst' as only local files are supported!",
                  "ZovDiskStore::create");
  std::string const local = directory.file("local.cst");
  // With this host's own name as prefix the file is written at the local path.
  std::string const named = std::string(hUtl::gethostname().c_str()) + ":" + local;
  store.create(hFilename(named.c_str()));
  store.addAttribute(traceOf(8, 4.0));
  store.addInstances(1);
  store.write(samplesOf(1, 8, 4.0), 1, 1);
  store.close();
  EXPECT_EQ(::access(local.c_str(), F_OK), 0);
}

TEST_F(ZovDiskStoreWriteTest, AFileTheLayerCannotCreateIsFatalAtTheFirstWrite) {
  std::string const path = directory.file("no/such/dir/line.cst");
  ZovDiskStore store;
  // Neither create nor start touches the disk, so the bad directory shows up only at the first
  // write, which is where the file is made.
  start(store, path, 2);
  Raised const r = quietlyRaisedBy([&] { store.write(samplesOf(2, 8, 4.0), 1, 2); });
  EXPECT_EQ(r.method, "ZovDiskStore::myCreateDiskFile");
  // The record length in the message is the 8 samples of the trace.
  EXPECT_EQ(r.reason.rfind("Failed to create the file '" + path + "' with record length 8 ... status ", 0), 0u)
      << r.reason;
}

TEST_F(ZovDiskStoreWriteTest, AStoreClosedAndReopenedAnswersForItsNewFile) {
  // a.cst holds 10 traces of 8 samples and b.cst holds 3 traces of 16, so every answer below tells
  // which file the store is reading.
  std::string const a = traceFile("a.cst", 7, 10, 8);  // INLINE 1, 1, 1, 1, 1, 2, 2, 2, 2, 2
  std::string const b = traceFile("b.cst", 7, 3, 16);  // INLINE 1, 1, 1
  ZovDiskStore store;
  store.open(hFilename(a.c_str()));
  Attribute unique = store.getAttribute("INLINE");
  store.getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(unique.getNInstances(), 2u);
  store.close();
  // After close and open, the length, the TRACE length, the unique values and the number of
  // samples read all come from b, not from a.
  store.open(hFilename(b.c_str()));
  EXPECT_EQ(store.getLength(), 16);
  EXPECT_EQ(store.getAttribute("TRACE").getLength(), 16);
  unique = store.getAttribute("INLINE");
  store.getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(unique.getNInstances(), 1u);
  EXPECT_EQ(floats(store, "TRACE", 3, 3).size(), 16u);
  store.close();
  // No index file remains once the store is closed.
  EXPECT_FALSE(store.hasIndexFile());
}

}  // namespace

// A file whose write-out fails (here a file-size limit below the file's
// size) fails the close, which still leaves the store closed.
TEST_F(ZovDiskStoreWriteTest, AWriteOutThatFailsFailsTheClose) {
  std::string const path = directory.file("full.cst");
  // The file-size limit applies only inside the child process; the child returns 0 on success or a
  // number saying which check failed.
  int const result = FsTest::inChild([&] {
    FsTest::limitFileSize(600000);
    ZovDiskStore store;
    start(store, path, 200, 1000);
    Raised const r = quietlyRaisedBy([&] {
      store.write(samplesOf(200, 1000, 4.0), 1, 200);
      store.close();
    });
    // The failure may come at the write or at the close; either way the message must name the
    // file, and the store must end up neither open nor creating.
    if (!r.raised) return 10;
    if (r.reason.find("full.cst") == std::string::npos) return 11;
    if (store.isOpen() || store.isCreating()) return 12;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// A store created through the factory, written and dropped without close
// leaves a complete file.
TEST_F(ZovDiskStoreWriteTest, AStoreDroppedWithoutCloseCompletesItsFile) {
  std::string const path = directory.file("dropped.cst");
  {
    // The factory decides the store type from the description's format "zov"; the cast checks that
    // it produced a ZovDiskStore.
    StoreDescription d{hFilename(path.c_str())};
    d.setFileFormat("zov");
    hHandle<Store> store = StoreFactory::createStore(d, hLCString(), KeyList(), nullptr);
    ASSERT_NE(dynamic_cast<ZovDiskStore*>(store.get()), nullptr);
    store->addAttribute(traceOf(8, 4.0));
    store->addInstances(3);
    store->write(samplesOf(3, 8, 4.0), 1, 3);
  }
  ZovDiskStore back;
  back.open(hFilename(path.c_str()));
  EXPECT_EQ(back.getNInstances(), 3u);
  // Instance 3 holds 3000 to 3007 because samplesOf starts at instance 1.
  EXPECT_EQ(floats(back, "TRACE", 3, 3), (std::vector<float>{3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007}));
  back.close();
}

// A drop that cannot complete the file reports it; nothing is raised.
TEST_F(ZovDiskStoreWriteTest, ADropThatCannotCompleteTheFileIsReported) {
  std::string const path = directory.file("dropfull.cst");
  int const result = FsTest::inChild([&] {
    FsTest::limitFileSize(600000);
    std::vector<std::string> log;
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    {
      ZovDiskStore store;
      start(store, path, 200, 1000);
      try {
        // The write itself must not raise (10); the failure may only show up when the store is
        // dropped at the end of this block.
        store.write(samplesOf(200, 1000, 4.0), 1, 200);
      } catch (UtlExcept const&) {
        return 10;
      }
    }
    // The destructor raises nothing; it leaves exactly one ERROR line that names the file.
    if (log.size() != 1) return 11;
    if (log[0].rfind("ERROR:ZovDiskStore::~ZovDiskStore:The file '" + path +
                         "' dropped without closing could not be completed: ",
                     0) != 0)
      return 12;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

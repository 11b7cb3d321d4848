// The Java entry points of kelvoaccess through a real JVM with -Xcheck:jni,
// over projects that the data-server stand-in serves: connections and
// projects with their caches, store lists, descriptions through the
// information object, the three loads with their conversions, and the
// failures, each of which answers false and leaves the JVM running.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/testing/RawDataServer.h"
#include "framework/testing/KelvoJniTestSupport.h"
#include "java/testing/LibrarySymbol.h"

namespace {

using kelvojni::capturedStdout;
using kelvojni::KelvoJniTest;

#define TESTING "com/zov/pylo/testing/"

// The connect time-out of the JVM's copy of the library for the scope; a
// channel takes the value when it is made.
class LibraryConnectTimeout {
 public:
  explicit LibraryConnectTimeout(float seconds)
      : mySet(reinterpret_cast<void (*)(float)>(
            jnitest::librarySymbol("libkelvoaccess.so", "_ZN9COBPortal17setConnectTimeoutEf"))) {
    auto get = reinterpret_cast<float (*)()>(
        jnitest::librarySymbol("libkelvoaccess.so", "_ZN9COBPortal17getConnectTimeoutEv"));
    if (mySet == nullptr || get == nullptr) {
      mySet = nullptr;
      return;
    }
    mySaved = get();
    mySet(seconds);
  }
  ~LibraryConnectTimeout() {
    if (mySet != nullptr) mySet(mySaved);
  }
  LibraryConnectTimeout(LibraryConnectTimeout const&) = delete;
  LibraryConnectTimeout& operator=(LibraryConnectTimeout const&) = delete;
  bool ok() const { return mySet != nullptr; }

 private:
  void (*mySet)(float);
  float mySaved = 0;
};

// The lines of a file.
size_t linesOf(std::string const& path) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// A store "lines" of four instances: keys CDP (Int32) and OFFSET (Float32);
// attributes INLINE, TRACE (three samples at 4 ms from 0) and AMP (Float64,
// without a Kelvo translation).
InMemoryStoreBuilder lines() {
  return InMemoryStoreBuilder("lines", "seismic", "3d")
      .key("CDP", hINT32, {5, 6, 7, 8})
      .key("OFFSET", hFLOAT32, {100, 200, 300, 400})
      .attribute("INLINE", hINT32, {1, 1, 2, 2})
      .samples("TRACE", hFLOAT32, 3, 4.0, 0.0, {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32})
      .attribute("AMP", hFLOAT64, {0.5, 1.5, 2.5, 3.5});
}

TEST_F(KelvoJniTest, OpenConnectionStartsTheDataServerOnceAndCachesByTheTextAsPassed) {
  start();
  EXPECT_TRUE(openConnection(host));
  EXPECT_TRUE(openConnection(host));
  EXPECT_EQ(logLines("start").size(), 1u);
  EXPECT_EQ(logLines("create").size(), 1u);  // one catalog
  // Another spelling of the host is a second cache entry for the same catalog.
  std::string upper = host;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, host) << "the host name has no letter";
  EXPECT_TRUE(openConnection(upper));
  EXPECT_EQ(logLines("create").size(), 1u);
  // Both entries exist: a project opens under each, two project objects.
  EXPECT_TRUE(openProject(host, "alpha"));
  EXPECT_TRUE(openProject(upper, "alpha"));
  EXPECT_TRUE(openProject(upper, "alpha"));
  EXPECT_EQ(logLines("create").size(), 3u);
  EXPECT_EQ(logLines("start").size(), 1u);
}

TEST_F(KelvoJniTest, FailedConnectionsAndProjectsAnswerFalseAndAreTriedAgain) {
  start();
  std::string out = capturedStdout([&] { EXPECT_FALSE(openConnection("no-such-host.invalid")); });
  EXPECT_NE(out.find("Unable to Open Connection!!!!!!!!!!!\n"), std::string::npos) << out;
  // A project on a host without a connection, and a null name.
  out = capturedStdout([&] { EXPECT_FALSE(openProject("no-such-host.invalid", "alpha")); });
  EXPECT_NE(out.find("Unable to Open Project!!!!!!!!!!!\n"), std::string::npos) << out;
  EXPECT_FALSE(call("KelvoOpenConnection", "(Ljava/lang/String;)Z", nullptr));

  ASSERT_TRUE(openConnection(host));
  out = capturedStdout([&] { EXPECT_FALSE(openProject(host, "nosuch")); });
  EXPECT_NE(out.find("Project nosuch does not exist."), std::string::npos) << out;
  EXPECT_NE(out.find("Unable to Open Project!!!!!!!!!!!\n"), std::string::npos) << out;
  // The unopened project stays cached and is opened again: one object, two tries.
  ::mkdir((root + "/nosuch").c_str(), 0700);
  EXPECT_TRUE(openProject(host, "nosuch"));
  EXPECT_EQ(logLines("create 2 Project").size(), 1u);
  EXPECT_EQ(logLines("request 2 98").size(), 2u);
}

TEST_F(KelvoJniTest, GetContentsListsTheStoresOfAClassCutAtTheirFirstPoint) {
  serve("alpha", lines());
  serve("alpha", InMemoryStoreBuilder("wells", "well", "log").attribute("DEPTH", hFLOAT32, {1}));
  serveSegy("alpha", "section", kelvojni::segyTraces(6, 4), kelvojni::segyLayout());
  start();
  open();
  struct Case {
    char const* type;
    char const* names;
  } const cases[] = {{"seismic", "lines,section"}, {"SEISMIC", "lines,section"}, {"well", "wells"},
                     {"", "lines,section,wells"}, {"horizon", ""}};
  for (Case const& c : cases) {
    jobject list = newObject(KELVO_PACKAGE "KelvoDataList");
    EXPECT_TRUE(getContents(host, "alpha", c.type, list)) << c.type;
    EXPECT_EQ(names(list), c.names) << c.type;
  }
  // The stand-in lists "name.version".
  EXPECT_EQ(logLines("request 2 103").size(), 5u);

  // A list whose append raises stops the listing with the exception pending.
  jobject throwing = newObject(TESTING "ThrowingDataList");
  EXPECT_FALSE(getContents(host, "alpha", "seismic", throwing));
  EXPECT_EQ(takeException(env), "java.lang.IllegalStateException: no more names");
  EXPECT_EQ(names(throwing), "lines");
  // No list, no type: false.
  EXPECT_FALSE(getContents(host, "alpha", "seismic", nullptr));
  EXPECT_FALSE(getContents(host, "alpha", nullptr, newObject(KELVO_PACKAGE "KelvoDataList")));
  // A project never opened: reported, false.
  std::string const out = capturedStdout(
      [&] { EXPECT_FALSE(getContents(host, "beta", "seismic", newObject(KELVO_PACKAGE "KelvoDataList"))); });
  EXPECT_NE(out.find("Trying to get a NULL pointer"), std::string::npos) << out;
}

TEST_F(KelvoJniTest, AListWithoutAppendAnswersFalseWithTheLookUpsException) {
  start("variant_list_without_append");
  open();
  EXPECT_FALSE(getContents(host, "alpha", "seismic", newObject(KELVO_PACKAGE "KelvoDataList")));
  EXPECT_EQ(takeException(env), "java.lang.NoSuchMethodError: L" KELVO_PACKAGE "KelvoDataList;.append(Ljava/lang/String;)V");
}

TEST_F(KelvoJniTest, GetDataInfoDescribesAGeneralStoreInOrder) {
  serve("alpha", lines());
  start();
  open();
  jobject info = newObject(KELVO_PACKAGE "KelvoDatasetInfo");
  std::string const out = capturedStdout([&] { EXPECT_TRUE(getDataInfo(descriptor("lines"), info)); });
  EXPECT_EQ(calls(info),
            "setNbElements 4\n"
            "addStatisticOnAttribute CDP 0.0 0.0\naddKeyAttributeName CDP 1\n"
            "addStatisticOnAttribute OFFSET 0.0 0.0\naddKeyAttributeName OFFSET 2\n"
            "setProperty Primary Key=CDP\nsetProperty Secondary Key=OFFSET\n"
            "addStatisticOnAttribute CDP 0.0 0.0\naddAttributeName CDP 1\n"
            "addStatisticOnAttribute OFFSET 0.0 0.0\naddAttributeName OFFSET 2\n"
            "setProperty Length=3\nsetProperty SampleRate=4.000000\nsetProperty FirstTime=0.000000\n"
            "addStatisticOnAttribute KELVO.AMP 0.0 0.0\naddAttributeName KELVO.AMP 2");
  EXPECT_EQ(out,
            "+++++KEY Attribute is: CDP\n+++++Stats on Attribute is :0,0\n"
            "+++++KEY Attribute is: OFFSET\n+++++Stats on Attribute is :0,0\n"
            "+++++PRIMARY KEY is: CDP\n+++++SECONDARY KEY is: OFFSET\n"
            "++++Attribute is: CDP\n+++++Stats on Attribute is :0,0\n"
            "++++Attribute is: OFFSET\n+++++Stats on Attribute is :0,0\n"
            "================== Length: 3\n"
            "++++Attribute is: KELVO.AMP\n+++++Stats on Attribute is :0,0\n");
  // Opened as version 0, and kept so for the loads of version 1.
  EXPECT_EQ(logLines("open "), (std::vector<std::string>{"open lines 0"}));
  jfloatArray traces = floats(3);
  EXPECT_TRUE(loadF(descriptor("lines"), "TRACE", traces, 2, 1));
  EXPECT_EQ(logLines("open "), (std::vector<std::string>{"open lines 0"}));
}

TEST_F(KelvoJniTest, GetDataInfoReportsOnlyTheKeysThatExistAndZeroElementsOfAnEmptyStore) {
  serve("alpha", InMemoryStoreBuilder("single", "seismic", "2d").key("CDP", hINT32, {1, 2}));
  serve("alpha", InMemoryStoreBuilder("empty", "seismic", "2d").instances(0));
  serve("alpha", InMemoryStoreBuilder("nokeys", "seismic", "2d").attribute("CDP", hINT32, {1}));
  start();
  open();
  struct Case {
    char const* store;
    char const* calls;
    char const* lines;
  } const cases[] = {
      {"single",
       "setNbElements 2\naddStatisticOnAttribute CDP 0.0 0.0\naddKeyAttributeName CDP 1\n"
       "setProperty Primary Key=CDP\naddStatisticOnAttribute CDP 0.0 0.0\naddAttributeName CDP 1",
       "+++++KEY Attribute is: CDP\n+++++Stats on Attribute is :0,0\n+++++PRIMARY KEY is: CDP\n"
       "++++Attribute is: CDP\n+++++Stats on Attribute is :0,0\n"},
      {"empty", "setNbElements 0", ""},
      {"nokeys", "setNbElements 1\naddStatisticOnAttribute CDP 0.0 0.0\naddAttributeName CDP 1",
       "++++Attribute is: CDP\n+++++Stats on Attribute is :0,0\n"},
  };
  for (Case const& c : cases) {
    jobject info = newObject(KELVO_PACKAGE "KelvoDatasetInfo");
    std::string const out = capturedStdout([&] { EXPECT_TRUE(getDataInfo(descriptor(c.store), info)) << c.store; });
    EXPECT_EQ(calls(info), c.calls) << c.store;
    EXPECT_EQ(out, c.lines) << c.store;
  }
}

TEST_F(KelvoJniTest, GetDataInfoOfMapDataMakesFourCallsAndWritesNothing) {
  ::setenv("SP_CAPI_TRANSLATIONS", "No", 1);
  serve("alpha", InMemoryStoreBuilder("grid", "mapdata", "gridded")
                     .attribute("X", hFLOAT64, {1, 2, 3})
                     .attribute("Y", hFLOAT64, {4, 5, 6})
                     .attribute("Z", hFLOAT32, {7, 8, 9}));
  start();
  open();
  jobject info = newObject(KELVO_PACKAGE "KelvoDatasetInfo");
  std::string const out = capturedStdout([&] { EXPECT_TRUE(getDataInfo(descriptor("grid"), info)); });
  EXPECT_EQ(calls(info), "setNbElements 3\naddKeyAttributeName X 1\naddKeyAttributeName Y 1\naddAttributeName Z 2");
  EXPECT_EQ(out, "");
}

TEST_F(KelvoJniTest, GetDataInfoOfASegyStoreReportsItsKeysAndTrace) {
  serveSegy("alpha", "section", kelvojni::segyTraces(6, 4), kelvojni::segyLayout());
  start();
  open();
  jobject info = newObject(KELVO_PACKAGE "KelvoDatasetInfo");
  std::string const out = capturedStdout([&] { EXPECT_TRUE(getDataInfo(descriptor("section"), info)); });
  EXPECT_EQ(calls(info),
            "setNbElements 6\n"
            "addStatisticOnAttribute INLINE 0.0 0.0\naddKeyAttributeName INLINE 1\n"
            "addStatisticOnAttribute CROSSLINE 0.0 0.0\naddKeyAttributeName CROSSLINE 1\n"
            "setProperty Primary Key=INLINE\nsetProperty Secondary Key=CROSSLINE\n"
            "setProperty Length=4\nsetProperty SampleRate=2.000000\nsetProperty FirstTime=0.000000\n"
            "addStatisticOnAttribute CMP 0.0 0.0\naddAttributeName CMP 1");
  EXPECT_NE(out.find("================== Length: 4\n"), std::string::npos) << out;
}

TEST_F(KelvoJniTest, AnInformationObjectWithoutAMethodIsRefusedBeforeAnyCall) {
  serve("alpha", lines());
  start("variant_info_without_set_property");
  open();
  jobject info = newObject(KELVO_PACKAGE "KelvoDatasetInfo");
  EXPECT_FALSE(getDataInfo(descriptor("lines"), info));
  EXPECT_EQ(takeException(env), "java.lang.NoSuchMethodError: L" KELVO_PACKAGE
                                "KelvoDatasetInfo;.setProperty(Ljava/lang/String;Ljava/lang/String;)V");
  EXPECT_EQ(calls(info), "");
  EXPECT_FALSE(getDataInfo(descriptor("lines"), nullptr));
}

TEST_F(KelvoJniTest, ACallBackThatRaisesStopsTheDescription) {
  serve("alpha", lines());
  start();
  open();
  jobject info = newObject(TESTING "ThrowingDatasetInfo");
  EXPECT_FALSE(getDataInfo(descriptor("lines"), info));
  EXPECT_EQ(takeException(env), "java.lang.IllegalStateException: no properties");
  EXPECT_EQ(calls(info),
            "setNbElements 4\n"
            "addStatisticOnAttribute CDP 0.0 0.0\naddKeyAttributeName CDP 1\n"
            "addStatisticOnAttribute OFFSET 0.0 0.0\naddKeyAttributeName OFFSET 2");
}

TEST_F(KelvoJniTest, ADescriptorWithoutItsTypeMethodCreatesNothing) {
  serve("alpha", lines());
  start("variant_descriptor_without_type");
  open();
  EXPECT_FALSE(loadF(descriptor("lines"), "TRACE", floats(12), -1, -1));
  EXPECT_EQ(takeException(env), "java.lang.NoSuchMethodError: getKELVOType");
  EXPECT_TRUE(logLines("create 3").empty());
  EXPECT_FALSE(loadF(nullptr, "TRACE", floats(12), -1, -1));
}

TEST_F(KelvoJniTest, AStoreThatCannotBeOpenedIsReportedAndTheProcessGoesOn) {
  serve("alpha", lines());
  start();
  open();
  std::string out = capturedStdout([&] { EXPECT_FALSE(loadF(descriptor("missing"), "TRACE", floats(3), 0, 1)); });
  EXPECT_EQ(out.rfind("Can't open project\nReason: '", 0), 0u) << out;
  EXPECT_NE(out.find("does not exist."), std::string::npos) << out;
  EXPECT_NE(out.find(" in method '"), std::string::npos) << out;
  // A project that was never opened has no project to make the store on.
  out = capturedStdout([&] { EXPECT_FALSE(loadF(descriptor("lines", "beta"), "TRACE", floats(3), 0, 1)); });
  EXPECT_NE(out.find("Trying to get a NULL pointer"), std::string::npos) << out;
  // The process is alive and the next store opens.
  jfloatArray traces = floats(3);
  EXPECT_TRUE(loadF(descriptor("lines"), "TRACE", traces, 1, 1));
  EXPECT_EQ(values(traces), (std::vector<float>{10, 11, 12}));
}

TEST_F(KelvoJniTest, LoadAttributeIConvertsEveryIntegerAndFloatType) {
  ::setenv("SP_CAPI_TRANSLATIONS", "No", 1);
  Attribute wide("I64", "", hINT64, 1, 0.0, 0.0);
  wide.resize(2, nullptr, nullptr, nullptr);
  wide.getInt64Pointer(1)[0] = 4294967297LL;
  wide.getInt64Pointer(2)[0] = -1;
  serve("alpha", InMemoryStoreBuilder("typed", "seismic", "2d")
                     .attribute("I16", hINT16, {-3, 7})
                     .attribute("I32", hINT32, {-5, 2147483647})
                     .attribute(wide)
                     .attribute("F32", hFLOAT32, {1.9, -1.9})
                     .attribute("F64", hFLOAT64, {2.7, -2.7})
                     .attribute("BIG", hFLOAT64, {1e12, -1e12})
                     .texts("TXT", {"a", "b"}));
  start();
  open();
  struct Case {
    char const* name;
    bool ok;
    std::vector<int> ints;
    std::vector<float> floats;
  } const cases[] = {
      {"I16", true, {-3, 7}, {-3, 7}},
      {"I32", true, {-5, 2147483647}, {-5, 2147483648.0f}},
      {"I64", true, {1, -1}, {4294967297.0f, -1}},
      {"F32", true, {1, -1}, {1.9f, -1.9f}},
      {"F64", true, {2, -2}, {2.7f, -2.7f}},
      {"BIG", true, {2147483647, -2147483647 - 1}, {1e12f, -1e12f}},
      {"TXT", false, {-9, -9}, {-99, -99}},
  };
  for (Case const& c : cases) {
    jintArray i = ints({-9, -9});
    EXPECT_EQ(loadI(descriptor("typed"), c.name, i), c.ok) << c.name;
    EXPECT_EQ(values(i), c.ints) << c.name;
    jfloatArray f = floats(2);
    EXPECT_EQ(loadF(descriptor("typed"), c.name, f, -1, 7), c.ok) << c.name;
    EXPECT_EQ(values(f), c.floats) << c.name;
  }
  // Names are upper-cased for the look-up; a name the store lacks is reported.
  jintArray lower = ints({0, 0});
  EXPECT_TRUE(loadI(descriptor("typed"), "i32", lower));
  EXPECT_EQ(values(lower), (std::vector<int>{-5, 2147483647}));
  std::string const out = capturedStdout([&] { EXPECT_FALSE(loadI(descriptor("typed"), "NONE", ints({0, 0}))); });
  EXPECT_NE(out.find("Unable to load the attribute."), std::string::npos) << out;
  // Opened as version 0 by the first load.
  EXPECT_EQ(logLines("open "), (std::vector<std::string>{"open typed 0"}));
}

TEST_F(KelvoJniTest, LoadAttributeFReadsTheWholeAttributeOrTraceRangesRowByRow) {
  serveSegy("alpha", "section", kelvojni::segyTraces(6, 4), kelvojni::segyLayout());
  start();
  open();
  jobject section = descriptor("section");
  // Traces 2 and 3 (instances 3 and 4), four samples each.
  jfloatArray range = floats(9);
  EXPECT_TRUE(loadF(section, "TRACE", range, 2, 2));
  EXPECT_EQ(values(range), (std::vector<float>{200, 201, 202, 203, 300, 301, 302, 303, -99}));
  // Index -1 or nb -1: the whole attribute, one value an instance, nb ignored.
  jfloatArray whole = floats(6);
  EXPECT_TRUE(loadF(section, "CROSSLINE", whole, -1, 7));
  EXPECT_EQ(values(whole), (std::vector<float>{10, 11, 12, 10, 11, 12}));
  jfloatArray first = floats(6);
  EXPECT_TRUE(loadF(section, "TRACE", first, 4, -1));
  EXPECT_EQ(values(first), (std::vector<float>{0, 1, 2, 3, 100, 101}));
  // Opened as version 1 by the first load.
  EXPECT_EQ(logLines("open "), (std::vector<std::string>{"open section 1"}));

  // A range of another name than TRACE, exactly, is not served.
  for (char const* name : {"trace", "CMP"}) {
    std::string const out = capturedStdout([&] { EXPECT_FALSE(loadF(section, name, floats(4), 0, 1)) << name; });
    EXPECT_EQ(out, "KelvoLoadAttributeF---------- Trace index != TRACE not yet implemented!!!!!!!!!!!!!!!!!!!!!!! \n");
  }
  // Ranges the store or the array cannot hold answer false and write nothing.
  struct Case {
    int index;
    int nb;
    int arrayLength;
  } const refused[] = {{0, 0, 8}, {0, -2, 8}, {-2, 1, 8}, {5, 2, 8}, {6, 1, 8}, {0, 2, 7}, {2147483647, 1, 8}};
  for (Case const& c : refused) {
    jfloatArray a = floats(c.arrayLength);
    EXPECT_FALSE(loadF(section, "TRACE", a, c.index, c.nb)) << c.index << " " << c.nb;
    EXPECT_EQ(values(a), std::vector<float>(size_t(c.arrayLength), -99)) << c.index << " " << c.nb;
  }
  jfloatArray shortWhole = floats(5);
  EXPECT_FALSE(loadF(section, "CMP", shortWhole, -1, -1));
  EXPECT_EQ(values(shortWhole), std::vector<float>(5, -99));
  EXPECT_FALSE(loadF(section, "TRACE", nullptr, 0, 1));
}

TEST_F(KelvoJniTest, LoadFromIndexesReadsTracesInListOrderWithRepeats) {
  serveSegy("alpha", "section", kelvojni::segyTraces(6, 4), kelvojni::segyLayout());
  start();
  open();
  jobject section = descriptor("section");
  jfloatArray traces = floats(13);
  EXPECT_TRUE(loadByIndex(section, "TRACE", ints({5, 2, 5, 0}), 3, traces));
  EXPECT_EQ(values(traces),
            (std::vector<float>{500, 501, 502, 503, 200, 201, 202, 203, 500, 501, 502, 503, -99}));

  std::string const out = capturedStdout([&] { EXPECT_FALSE(loadByIndex(section, "CMP", ints({0}), 1, floats(4))); });
  EXPECT_EQ(out, "KelvoLoadAttributeF---------- Trace index != TRACE not yet implemented!!!!!!!!!!!!!!!!!!!!!!! \n");
  struct Case {
    std::vector<int> indexes;
    int nbIndex;
    int arrayLength;
  } const refused[] = {{{1}, 0, 8}, {{1}, -1, 8}, {{1, 2}, 3, 12}, {{1, 2}, 2, 7}, {{1, 6}, 2, 8}, {{-1}, 1, 4}};
  for (Case const& c : refused) {
    jfloatArray a = floats(c.arrayLength);
    EXPECT_FALSE(loadByIndex(section, "TRACE", ints(c.indexes), c.nbIndex, a)) << c.nbIndex;
    EXPECT_EQ(values(a), std::vector<float>(size_t(c.arrayLength), -99)) << c.nbIndex;
  }
  EXPECT_FALSE(loadByIndex(section, "TRACE", nullptr, 1, floats(4)));
  EXPECT_FALSE(loadByIndex(section, "TRACE", ints({1}), 1, nullptr));
}

// A data server of the test's own whose read replies are short: the loads
// answer false and leave the arrays as they were; the next honest reply is
// loaded.
TEST_F(KelvoJniTest, ALoadWhoseReplyIsShortAnswersFalseAndWritesNothing) {
  rawserver::RawDataServer server(release.dir().file("addresses"), true, 4, 3);
  ::setenv("SP_CAPI_DATASERVER", server.propertyValue().c_str(), 1);
  server.answer([&server](rawserver::Request const& r) {
    if (r.code != 224) return server.honest(r);
    unsigned int first = 0, last = 0;
    rawserver::RawDataServer::rangeOf(r, first, last);
    rawserver::Answer a;
    a.messages.push_back(rawserver::RawDataServer::readReply(r.tag, rawserver::traces(3, first, last - 1)));
    return a;
  });
  start();
  capturedStdout([&] { open(); });
  jfloatArray range = floats(7);
  std::string out = capturedStdout([&] { EXPECT_FALSE(loadF(descriptor("big"), "TRACE", range, 1, 2)); });
  EXPECT_NE(out.find("The data server sent 1 instances of attribute TRACE where 2 were asked for."),
            std::string::npos)
      << out;
  EXPECT_EQ(values(range), std::vector<float>(7, -99));
  jfloatArray whole = floats(4);
  capturedStdout([&] { EXPECT_FALSE(loadF(descriptor("big"), "TRACE", whole, -1, -1)); });
  EXPECT_EQ(values(whole), std::vector<float>(4, -99));
  jintArray ints4 = ints({-9, -9, -9, -9});
  capturedStdout([&] { EXPECT_FALSE(loadI(descriptor("big"), "TRACE", ints4)); });
  EXPECT_EQ(values(ints4), (std::vector<int>{-9, -9, -9, -9}));

  server.answer([&server](rawserver::Request const& r) { return server.honest(r); });
  EXPECT_TRUE(loadF(descriptor("big"), "TRACE", range, 1, 2));
  EXPECT_EQ(values(range), (std::vector<float>{200, 201, 202, 300, 301, 302, -99}));
}

// A load of more than one piece (a load reads 16 MiB at a time) from a data
// server of the test's own: every value lands in its place. A piece whose
// reply is short ends the load (false): the pieces before it are written,
// the rest of the array is as it was.
TEST_F(KelvoJniTest, ALoadOfSeveralPiecesWritesEachPieceAndAShortPieceEndsIt) {
  constexpr int kSamples = 1024;
  constexpr unsigned int kTraces = 8300;  // about 32.4 MiB: three pieces
  constexpr unsigned int kPiece = 4096;   // traces in 16 MiB
  rawserver::RawDataServer server(release.dir().file("addresses"), false, kTraces, kSamples);
  ::setenv("SP_CAPI_DATASERVER", server.propertyValue().c_str(), 1);
  start();
  capturedStdout([&] { open(); });
  // Value k of trace t (instance t + 1) is 100 (t + 1) + k.
  auto mismatches = [](std::vector<float> const& got, unsigned int traces) {
    size_t wrong = 0;
    for (unsigned int t = 0; t < traces; ++t)
      for (int k = 0; k < kSamples; ++k)
        if (got[size_t(t) * kSamples + size_t(k)] != float(100 * (t + 1) + unsigned(k))) ++wrong;
    return wrong;
  };
  size_t const n = size_t(kTraces) * kSamples;
  jfloatArray all = floats(int(n + 1));
  EXPECT_TRUE(loadF(descriptor("big"), "TRACE", all, 0, int(kTraces)));
  std::vector<float> got = values(all);
  EXPECT_EQ(mismatches(got, kTraces), 0u);
  EXPECT_EQ(got[n], -99);

  server.answer([&server](rawserver::Request const& r) {
    if (r.code != 224) return server.honest(r);
    unsigned int first = 0, last = 0;
    rawserver::RawDataServer::rangeOf(r, first, last);
    if (first == 1) return server.honest(r);
    rawserver::Answer a;
    a.messages.push_back(rawserver::RawDataServer::readReply(r.tag, rawserver::traces(kSamples, first, last - 1)));
    return a;
  });
  jfloatArray part = floats(int(n + 1));
  std::string const out = capturedStdout([&] { EXPECT_FALSE(loadF(descriptor("big"), "TRACE", part, 0, int(kTraces))); });
  EXPECT_NE(out.find("The data server sent 4095 instances of attribute TRACE where 4096 were asked for."),
            std::string::npos)
      << out;
  got = values(part);
  EXPECT_EQ(mismatches(got, kPiece), 0u);
  EXPECT_EQ(std::count(got.begin() + kPiece * kSamples, got.end(), -99.0f), std::ptrdiff_t(n + 1 - kPiece * kSamples));
}

// Eight Java threads call every entry point at once over a store in memory,
// a SEG-Y store, a file that is no store and a store that does not exist:
// each answer is that of the same call made alone, and the JVM lives on.
TEST_F(KelvoJniTest, EightJavaThreadsGetTheAnswersOfTheirCallsAlone) {
  std::vector<double> samples;
  for (int i = 0; i < 24; ++i) samples.push_back(1000 + i);
  serve("alpha", InMemoryStoreBuilder("grid", "seismic", "3d")
                     .attribute("INLINE", hINT32, {1, 1, 1, 2, 2, 2})
                     .samples("TRACE", hFLOAT32, 4, 4.0, 0.0, samples));
  serveSegy("alpha", "section", kelvojni::segyTraces(6, 4), kelvojni::segyLayout());
  std::fclose(std::fopen((root + "/alpha/broken.sgy").c_str(), "w"));
  start();
  open();
  jclass threads = javaClass(env, TESTING "KelvoCallThreads");
  ASSERT_NE(threads, nullptr);
  jmethodID run = env->GetStaticMethodID(threads, "run",
                                         "(L" KELVO_PACKAGE "KelvoNativeCodeLoader;Ljava/lang/String;Ljava/lang/String;"
                                         "[Ljava/lang/String;IIII)[Ljava/lang/String;");
  ASSERT_NE(run, nullptr) << takeException(env);
  jobjectArray stores = env->NewObjectArray(3, javaClass(env, "java/lang/String"), nullptr);
  char const* const names[] = {"grid", "section", "broken"};
  for (jsize i = 0; i < 3; ++i) env->SetObjectArrayElement(stores, i, javaString(env, names[i]));
  int const nThreads = 8;
  int const rounds = 2000;
  jobjectArray lines = nullptr;
  capturedStdout([&] {
    lines = static_cast<jobjectArray>(env->CallStaticObjectMethod(threads, run, loader, javaString(env, host),
                                                                  javaString(env, "alpha"), stores, 6, 4, nThreads,
                                                                  rounds));
  });
  ASSERT_EQ(takeException(env), "");
  ASSERT_EQ(env->GetArrayLength(lines), nThreads + 1);
  std::string const alone = javaText(env, static_cast<jstring>(env->GetObjectArrayElement(lines, 0)));
  // The calls alone: the two stores load, the others do not.
  EXPECT_NE(alone.find("true [1000.0, 1001.0, 1002.0, 1003.0, -99.0"), std::string::npos) << alone;
  EXPECT_NE(alone.find("true [300.0, 301.0, 302.0, 303.0, -99.0"), std::string::npos) << alone;
  EXPECT_NE(alone.find("true grid,section |"), std::string::npos) << alone;
  for (int t = 1; t <= nThreads; ++t)
    EXPECT_EQ(javaText(env, static_cast<jstring>(env->GetObjectArrayElement(lines, t))),
              "ok " + std::to_string(rounds))
        << "thread " << t;
}

// A call-back that hands an entry-point call (a listing) to another Java
// thread and waits for it, from each of the three kinds of call-back: the
// list's append, the information object's setters, the descriptor's
// getters. The handed call completes, and so does the call that made the
// call-back.
TEST_F(KelvoJniTest, ACallBackThatWaitsForAnEntryPointCallOnAnotherThreadCompletes) {
  serve("alpha", lines());
  start();
  open();
  jclass handOverClass = javaClass(env, TESTING "HandOver");
  ASSERT_NE(handOverClass, nullptr);
  jmethodID make = env->GetMethodID(handOverClass, "<init>",
                                    "(L" KELVO_PACKAGE "KelvoNativeCodeLoader;Ljava/lang/String;Ljava/lang/String;J)V");
  ASSERT_NE(make, nullptr) << takeException(env);
  auto made = [&](jobject handOver, char const* method, char const* signature, char const* store = nullptr) {
    jmethodID id = env->GetMethodID(handOverClass, method, signature);
    jobject object = store == nullptr ? env->CallObjectMethod(handOver, id)
                                      : env->CallObjectMethod(handOver, id, javaString(env, store));
    EXPECT_EQ(takeException(env), "");
    return object;
  };
  for (char const* kind : {"list", "info", "descriptor"}) {
    // Tens of seconds for the handed call: a call that never comes back
    // lets the wait run out.
    jobject handOver =
        env->NewObject(handOverClass, make, loader, javaString(env, host), javaString(env, "alpha"), jlong(30000));
    ASSERT_EQ(takeException(env), "");
    bool answer = false;
    capturedStdout([&] {
      if (std::string(kind) == "list") {
        jobject list = made(handOver, "list", "()L" KELVO_PACKAGE "KelvoDataList;");
        answer = getContents(host, "alpha", "seismic", list);
      } else if (std::string(kind) == "info") {
        jobject info = made(handOver, "info", "()L" KELVO_PACKAGE "KelvoDatasetInfo;");
        answer = getDataInfo(descriptor("lines"), info);
      } else {
        jobject data = made(handOver, "descriptor", "(Ljava/lang/String;)L" KELVO_PACKAGE "KelvoUriConfig;", "lines");
        answer = loadF(data, "TRACE", floats(3), 1, 1);
      }
    });
    EXPECT_TRUE(answer) << kind;
    EXPECT_EQ(text(handOver, "outcome"), "done true") << kind;
  }
}

// A data server that ends and cannot be started again while sixteen Java
// threads load at once: the call that restarts it fails when the server
// does not connect within the time-out, and the calls that were waiting
// behind it fail at once with the same reason, none starting the server
// again. A call that begins afterwards starts afresh, and a server that
// can be started serves it.
TEST_F(KelvoJniTest, CallsWaitingBehindADataServerThatCannotBeStartedFailAtOnce) {
  // The data server's command: it writes its arguments (the channel's
  // address among them) for the raw server and, while the FIFO "hold"
  // exists, waits for a line from it.
  std::string const addresses = release.dir().file("addresses");
  std::string const hold = release.dir().file("hold");
  std::string const script = release.dir().file("dataserver.sh");
  std::ofstream(script) << "echo \"$@\" >> '" << addresses << "'\nif [ -p '" << hold << "' ]; then read line < '"
                        << hold << "'; fi\n";
  ::setenv("SP_CAPI_DATASERVER", ("sh '" + script + "'").c_str(), 1);
  std::unique_ptr<rawserver::RawDataServer> server(new rawserver::RawDataServer(addresses, false, 4, 3));
  start();
  capturedStdout([&] { open(); });
  ASSERT_TRUE(loadF(descriptor("big"), "TRACE", floats(3), 0, 1));

  LibraryConnectTimeout timeout(2.0f);
  ASSERT_TRUE(timeout.ok()) << "the library's connect time-out was not found";
  server.reset();
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  size_t const starts = linesOf(addresses);
  jclass callsClass = javaClass(env, TESTING "CallsAtOnce");
  ASSERT_NE(callsClass, nullptr);
  constexpr int kThreads = 16;
  jobject calls = env->NewObject(
      callsClass,
      env->GetMethodID(callsClass, "<init>",
                       "(L" KELVO_PACKAGE "KelvoNativeCodeLoader;L" KELVO_PACKAGE "KelvoUriConfig;II)V"),
      loader, descriptor("big"), jint(3), jint(kThreads));
  ASSERT_EQ(takeException(env), "");
  // The first call to take the lock restarts the server, whose command
  // waits on hold while the other calls come in behind it.
  jmethodID allInside = env->GetMethodID(callsClass, "allInside", "()Z");
  auto inside = [&] {
    bool const all = env->CallBooleanMethod(calls, allInside) == JNI_TRUE;
    return takeException(env).empty() && all;
  };
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!inside() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(inside()) << "the calls did not all come in";
  std::string answers;
  std::string const out = capturedStdout([&] {
    int const fifo = ::open(hold.c_str(), O_RDWR);
    ::unlink(hold.c_str());
    EXPECT_EQ(::write(fifo, "\n", 1), 1);
    ::close(fifo);
    jmethodID wait = env->GetMethodID(callsClass, "answers", "(J)Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallObjectMethod(calls, wait, jlong(60000)));
    EXPECT_EQ(takeException(env), "");
    answers = javaText(env, text);
  });
  std::string expected = "false";
  for (int i = 1; i < kThreads; ++i) expected += " false";
  EXPECT_EQ(answers, expected);
  // One start of the server: that of the first call.
  EXPECT_EQ(linesOf(addresses), starts + 1);
  size_t timeouts = 0;
  for (size_t at = out.find("Status was CommChan::TIMEOUT."); at != std::string::npos;
       at = out.find("Status was CommChan::TIMEOUT.", at + 1))
    ++timeouts;
  EXPECT_EQ(timeouts, size_t(kThreads)) << out;

  server.reset(new rawserver::RawDataServer(addresses, false, 4, 3));
  jfloatArray trace = floats(3);
  capturedStdout([&] { EXPECT_TRUE(loadF(descriptor("big"), "TRACE", trace, 1, 1)); });
  EXPECT_EQ(values(trace), (std::vector<float>{200, 201, 202}));
}

TEST_F(KelvoJniTest, TheLoadsAnswerFalseOnAnEmptyStore) {
  serve("alpha", InMemoryStoreBuilder("empty", "seismic", "2d")
                     .instances(0)
                     .samples("TRACE", hFLOAT32, 3, 4.0, 0.0, {}));
  start();
  open();
  EXPECT_FALSE(loadI(descriptor("empty"), "TRACE", ints({0})));
  EXPECT_FALSE(loadF(descriptor("empty"), "TRACE", floats(3), -1, -1));
  EXPECT_FALSE(loadF(descriptor("empty"), "TRACE", floats(3), 0, 1));
  EXPECT_FALSE(loadByIndex(descriptor("empty"), "TRACE", ints({0}), 1, floats(3)));
}

}  // namespace

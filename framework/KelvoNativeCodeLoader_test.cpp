// The Java entry points called from several threads at once, without a Java
// virtual machine (through fakejni::FakeJni), over stores the data-server
// stand-in serves: every answer of every thread is the answer the same call
// gives alone, and nothing ends the process. Run under ThreadSanitizer this
// is the check that the entry points share no state unguarded.
#include "framework/KelvoNativeCodeLoader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/testing/PortalTestSupport.h"
#include "framework/InMemoryStore.h"
#include "framework/testing/FakeJni.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/ServedStores.h"
#include "standins/dataserver/ProjectServer.h"
#include "utility/MessageHandling.h"
#include "utility/testing/ScopedEnvironment.h"

namespace {

using fakejni::FakeJni;

// Standard output of the process, sent to a file for the scope (the entry
// points describe stores there).
class QuietStdout {
 public:
  // Flush first so text already buffered goes to the real standard output and not to the sink
  // opened next.
  QuietStdout() {
    std::fflush(stdout);
    // Keep a duplicate of descriptor 1 so the destructor can put the original standard output
    // back.
    mySaved = ::dup(1);
    int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    ::close(sink);
  }
  // Flushing before restoring sends whatever was buffered while quiet into /dev/null instead of
  // onto the restored output.
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(mySaved, 1);
    ::close(mySaved);
  }

 private:
  // Descriptor duplicated from 1 in the constructor; the destructor restores it and closes it.
  int mySaved;
};

// Puts the separator only between elements, so {"a","b"} with "," gives "a,b" and an empty vector
// gives "".
std::string joined(std::vector<std::string> const& lines, char const* separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? separator : "") + lines[i];
  return out;
}

// Writes a comma after every value, the last included: {1,2} gives "1,2," and an empty vector
// gives "".
template <class T>
std::string text(std::vector<T> const& values) {
  std::ostringstream out;
  for (T const& v : values) out << v << ",";
  return out.str();
}

class KelvoEntryPointThreads : public ::testing::Test {
 protected:
  KelvoEntryPointThreads() {
    myRelease.dir().write("rel/SystemFiles/AttributeDefTable4.txt", kelvojni::definitions());
    myRelease.dir().write("rel/SystemFiles/KelvoAttributeTranslations3.txt", kelvojni::kelvoTranslations());
    myRelease.dir().write("rel/SystemFiles/RulmAttributeTranslations3.txt", kelvojni::rulmTranslations());
    std::string const root = myRelease.dir().file("projects");
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/alpha").c_str(), 0700);
    // Four instances with three TRACE samples each, so instance i holds i*10, i*10+1 and i*10+2;
    // loads of TRACE from "lines" read these values.
    hHandle<Store> lines = InMemoryStoreBuilder("lines", "seismic", "3d")
                               .key("CDP", hINT32, {5, 6, 7, 8})
                               .key("OFFSET", hFLOAT32, {100, 200, 300, 400})
                               .attribute("INLINE", hINT32, {1, 1, 2, 2})
                               .samples("TRACE", hFLOAT32, 3, 4.0, 0.0, {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32})
                               .build();
    ProjectServer::save(dynamic_cast<InMemoryStore const&>(*lines), root + "/alpha/lines.ims");
    // The SEG-Y traces and their layout file together make the store "section".
    kelvojni::segyTraces(6, 4).write(root + "/alpha/section.sgy");
    std::FILE* layout = std::fopen((root + "/alpha/section.syf").c_str(), "w");
    std::fputs(kelvojni::segyLayout().c_str(), layout);
    std::fclose(layout);
    // A file that is no store at all.
    std::fclose(std::fopen((root + "/alpha/broken.sgy").c_str(), "w"));
    ::setenv("KELVO_STANDIN_PROJECTS", root.c_str(), 1);
    ::setenv("KELVO_STANDIN_IDLE", "120", 1);
    ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
    // Unset so that values from the environment running the test cannot change any answer.
    for (char const* name : {"HSERVER", "KELVO_STANDIN_SCRIPT", "KELVO_STANDIN_LOG", "COBPORTAL", "HUSER",
                             "SP_CAPI_TRANSLATIONS", "SP_CAPI_ATTRIBUTESETDECORATORS"})
      ::unsetenv(name);
    // Every descriptor and connection in the calls names this host.
    myHost = hUtl::gethostname().c_str();
  }

  // One call of the mix through jni, written as text: its answer and then
  // what it wrote into its Java objects (read after the call returned).
  std::string call(FakeJni& jni, size_t which) {
    JNIEnv* env = jni.env();
    jobject self = nullptr;
    // Each helper makes a new Java object on every use, so no call shares an argument object with
    // another.
    auto host = [&] { return jni.string(myHost); };
    auto alpha = [&] { return jni.string("alpha"); };
    auto name = [&](char const* n) { return jni.string(n); };
    auto d = [&](char const* store) { return jni.descriptor(myHost, "alpha", store); };
    auto answer = [&](jboolean b) { return std::string(b ? "true" : "false"); };
    auto floats = [&](jfloatArray a) { return text(FakeJni::of(a).floats); };
    std::string out;
    switch (which) {
      case 0:
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenConnection(
            env, self, host()));
        break;
      case 1:
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenProject(
            env, self, host(), alpha()));
        break;
      case 2: {
        jobject list = jni.list();
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetContents(
                  env, self, host(), alpha(), name("seismic"), list));
        out += " " + joined(FakeJni::of(list).fields, ",");
        break;
      }
      case 3:
      case 4:
      case 5: {
        // Case 5 asks for a store that does not exist in "alpha".
        char const* store = which == 3 ? "lines" : which == 4 ? "section" : "missing";
        jobject info = jni.info();
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoGetDataInfo(
                  env, self, d(store), info));
        out += " " + joined(FakeJni::of(info).calls, "|");
        break;
      }
      case 6:
      case 7:
      case 8:
      case 9:
      case 10: {
        struct Load {
          char const* store;
          char const* attribute;
          int index;
          int nb;
          size_t length;
        } const loads[] = {{"lines", "TRACE", 1, 2, 7},      {"section", "TRACE", 2, 3, 13},
                           {"section", "CROSSLINE", -1, -1, 6}, {"lines", "TRACE", 3, 2, 6},
                           {"broken", "TRACE", 0, 1, 4}};
        // Cases 6 to 10 pick loads[0] to loads[4]; each array length is the expected value count
        // plus any spare slots. Case 6, for example, reads 2 instances of 3 samples from index 1
        // into 7 slots: 10,11,12,20,21,22 and the seventh slot keeps its fill of -99. Case 9 asks
        // for instances 3 and 4 of a four-instance store.
        Load const& l = loads[which - 6];
        jfloatArray a = jni.floats(l.length);
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeF(
                  env, self, d(l.store), name(l.attribute), a, l.index, l.nb));
        out += " " + floats(a);
        break;
      }
      case 11: {
        // Five slots prefilled with -9 for a store of four instances, so the text also shows
        // whether anything is written past the last instance.
        jintArray a = jni.ints({-9, -9, -9, -9, -9});
        out = answer(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeI(
                  env, self, d("lines"), name("INLINE"), a));
        out += " " + text(FakeJni::of(a).ints);
        break;
      }
      // Only which == 12 reaches here: a load through the index table {5, 2, 5} of three entries.
      default: {
        jfloatArray a = jni.floats(13);
        out = answer(
                  Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeFromTabindexF(
                      env, self, d("section"), name("TRACE"), jni.ints({5, 2, 5}), 3, a));
        out += " " + floats(a);
        break;
      }
    }
    // A pending Java exception becomes part of the answer, so threads must match the lone calls in
    // this too.
    if (jni.takeException()) out += " (exception)";
    return out;
  }
  // Cases 0 to 11 plus the default, taken as 12, make thirteen distinct calls.
  static constexpr size_t kCalls = 13;

  ScopedEnvironment myEnvironment;
  channeltest::Release myRelease;
  portaltest::StandinReaper myReaper;
  MessageHandling myQuiet{MessageHandling::optionException, nullptr};
  std::string myHost;
};

TEST_F(KelvoEntryPointThreads, EveryThreadGetsTheAnswersOfTheCallsAlone) {
  // The answers of the calls made one after another on one thread.
  std::vector<std::string> alone;
  {
    // The baseline runs sequentially on one FakeJni with standard output silenced.
    QuietStdout quiet;
    FakeJni jni;
    for (size_t i = 0; i < kCalls; ++i) alone.push_back(call(jni, i));
  }
  // These checks make sure the baseline itself is right, so a thread matching it means something.
  ASSERT_EQ(alone[2], "true lines,section") << joined(alone, "\n");
  ASSERT_EQ(alone[6], "true 10,11,12,20,21,22,-99,");
  ASSERT_EQ(alone[9].substr(0, 5), "false");

  // Eight threads, each its own pseudo-random order of the calls.
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  // Each thread writes only its own slot and only its first mismatch; the slots are read after
  // join.
  std::vector<std::string> wrong(kThreads);
  {
    QuietStdout quiet;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        FakeJni jni;
        // Seeds differ per thread by multiples of 7919. For thread 0 the first step gives state
        // 3554416254, whose bits above 16 are 54236, and 54236 % 13 = 0, so its first call is
        // KelvoOpenConnection.
        unsigned int state = 12345u + unsigned(t) * 7919u;
        // A thread stops at its first wrong answer.
        for (int round = 0; round < kRounds && wrong[size_t(t)].empty(); ++round) {
          // Linear congruential step; unsigned arithmetic wraps modulo 2^32.
          state = state * 1103515245u + 12345u;
          size_t const which = (state >> 16) % kCalls;
          std::string const got = call(jni, which);
          if (got != alone[which])
            wrong[size_t(t)] =
                "call " + std::to_string(which) + " gave '" + got + "' instead of '" + alone[which] + "'";
        }
      });
    }
    // All threads must finish before wrong is read.
    for (std::thread& thread : threads) thread.join();
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[size_t(t)], "") << "thread " << t;
}

// Loads of more than one piece (a load reads 16 MiB at a time): every value
// lands in its place, whichever instance the range begins at and wherever
// it ends against the pieces.
TEST_F(KelvoEntryPointThreads, LoadsOfSeveralPiecesWriteEveryValueInOrder) {
  constexpr int kSamples = 1024;
  // 8300 traces of 1024 four-byte floats are 33,996,800 bytes. 16 MiB holds 4096 such traces, so
  // ranges of 8192 and 4097 traces span exactly two pieces and one trace more than a piece.
  constexpr unsigned int kTraces = 8300;  // about 32.4 MiB: three pieces
  Attribute trace("TRACE", "", hFLOAT32, kSamples, 4.0, 0.0);
  trace.resize(kTraces, nullptr, nullptr, nullptr);
  // Trace t, passed as t + 1 to the pointer accessor, holds t*1024+k. A load starting at index
  // must therefore give index*1024+i as its i-th value.
  for (unsigned int t = 0; t < kTraces; ++t)
    for (int k = 0; k < kSamples; ++k) trace.getFloat32Pointer(t + 1)[k] = float(t * kSamples + unsigned(k));
  hHandle<Store> wide = InMemoryStoreBuilder("wide", "seismic", "3d").attribute(trace).build();
  ProjectServer::save(dynamic_cast<InMemoryStore const&>(*wide), myRelease.dir().file("projects") + "/alpha/wide.ims");
  QuietStdout quiet;
  FakeJni jni;
  JNIEnv* env = jni.env();
  ASSERT_TRUE(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenConnection(
      env, nullptr, jni.string(myHost)));
  ASSERT_TRUE(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoOpenProject(
      env, nullptr, jni.string(myHost), jni.string("alpha")));
  struct Range {
    int index;
    int nb;
  } const ranges[] = {{0, int(kTraces)}, {1, 8192}, {4095, 2}, {100, 4097}, {8299, 1}};
  for (Range const& r : ranges) {
    size_t const n = size_t(r.nb) * kSamples;
    // One extra slot past the n values to be loaded.
    jfloatArray a = jni.floats(n + 1);
    EXPECT_TRUE(Java_com_zov_pylo_business_io_protocols_kelvo_KelvoNativeCodeLoader_KelvoLoadAttributeF(
        env, nullptr, jni.descriptor(myHost, "alpha", "wide"), jni.string("TRACE"), a, r.index, r.nb))
        << r.index << " " << r.nb;
    std::vector<float> const& got = FakeJni::of(a).floats;
    size_t wrong = 0;
    for (size_t i = 0; i < n; ++i)
      if (got[i] != float(size_t(r.index) * kSamples + i)) ++wrong;
    EXPECT_EQ(wrong, 0u) << r.index << " " << r.nb;
    // The extra slot must still hold -99, so no load writes past its n values.
    EXPECT_EQ(got[n], -99) << r.index << " " << r.nb;
  }
}

}  // namespace

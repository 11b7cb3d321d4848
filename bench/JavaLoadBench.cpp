// KelvoLoadAttributeF of a 256 MiB TRACE range into a Java float array and
// the same range read through the C++ client's attribute set, both against a
// raw socket read loop of the same bytes between two processes, in one run.
//
// Setup (untimed): a release with the system tables; a project "bench" whose
// store "big" (65536 instances of a TRACE of 1024 Float32 samples, 256 MiB)
// is written through the client and then served by the data-server
// stand-in; a JVM (the release build's libkelvoaccess.so, no -Xcheck:jni)
// with the connection and project opened and one float array of the whole
// range. A round loads traces 0 to 65535 through the entry point (the JVM's
// library: its own catalog, stand-in and store; one range read, converted
// into the array), reads instances 1 to 65536 through the attribute set that
// the attribute-set factory makes for the served project (the static library
// in this program, with a stand-in of its own), and has a child process
// write the same number of bytes into a Unix-domain socket pair that this
// process reads into an array, in an order that changes from round to
// round.
//
// The first round of each meets new memory (the entry point's and the
// client's buffers, a new array for the raw loop), as a first real call
// does; the timed rounds after it are the steady state. The ratios are the
// throughput of the path divided by the raw loop's: "client_vs_raw" (goal:
// at least 0.7), "java_vs_raw" (goal: at least 0.6), and "vs_client", the
// entry point's relative to the client's.

#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigTraceStore.h"
#include "bench/RawSocketLoop.h"
#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
#include "model/AttributeSet.h"
#include "naming/AttributeSetFactory.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"

#ifndef KELVO_DATASERVER_STANDIN
#error "KELVO_DATASERVER_STANDIN must name the data-server stand-in program"
#endif
#ifndef KELVO_JAVA_JAR_DIR
#error "KELVO_JAVA_JAR_DIR must name the directory of the Java classes' jars"
#endif
#ifndef KELVO_LIBRARY_DIR
#error "KELVO_LIBRARY_DIR must name the directory of libkelvoaccess.so"
#endif

namespace {

using namespace benchsupport;

constexpr unsigned int kSamples = 1024;
constexpr unsigned int kTraces = 65536;
constexpr std::size_t kBytes = std::size_t(kSamples) * kTraces * sizeof(float);

void writeText(std::string const& path, char const* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fclose(f);
}

std::string scratchDirectory() {
  char pattern[] = "/tmp/kelvo-javabench-XXXXXX";
  char* made = ::mkdtemp(pattern);
  return made != nullptr ? made : "";
}

// The JVM and the native methods it calls.
struct Jvm {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jobject loader = nullptr;
  jmethodID loadF = nullptr;

  bool start() {
    std::string const classPath =
        std::string("-Djava.class.path=") + KELVO_JAVA_JAR_DIR + "/kelvo_java_classes.jar";
    std::string const libraryPath = std::string("-Djava.library.path=") + KELVO_LIBRARY_DIR;
    std::vector<std::string> texts = {classPath, libraryPath, "-Xmx1g", "-XX:+UseSerialGC"};
    std::vector<JavaVMOption> options;
    for (std::string& text : texts) options.push_back({&text[0], nullptr});
    JavaVMInitArgs args;
    args.version = JNI_VERSION_10;
    args.nOptions = jint(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return false;
    jclass type = env->FindClass("com/zov/pylo/business/io/protocols/kelvo/KelvoNativeCodeLoader");
    if (type == nullptr) return false;
    loader = env->NewGlobalRef(env->NewObject(type, env->GetMethodID(type, "<init>", "()V")));
    loadF = env->GetMethodID(type, "KelvoLoadAttributeF",
                             "(Lcom/zov/pylo/business/io/protocols/kelvo/KelvoUriConfig;Ljava/lang/String;[FII)Z");
    return loader != nullptr && loadF != nullptr && !env->ExceptionCheck();
  }
  bool call(char const* method, char const* signature, jstring a, jstring b = nullptr) {
    jclass type = env->GetObjectClass(loader);
    jmethodID id = env->GetMethodID(type, method, signature);
    return id != nullptr && env->CallBooleanMethod(loader, id, a, b) == JNI_TRUE;
  }
  jobject descriptor(std::string const& host, char const* project, char const* store) {
    jclass type = env->FindClass("com/zov/pylo/business/io/protocols/kelvo/KelvoUriConfig");
    jmethodID make = env->GetMethodID(
        type, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    return env->NewGlobalRef(env->NewObject(type, make, env->NewStringUTF(host.c_str()), env->NewStringUTF(project),
                                            env->NewStringUTF(store), env->NewStringUTF("seismic")));
  }
};

// Writes the store "big" of the project through a client of its own.
void writeStore() {
  hHandle<ClientProjectCatalog> catalog(new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
  hHandle<ClientProject> project(new ClientProject(catalog));
  project->open(hLCString("bench"));
  writeBigTraceStore(project, kTraces, kSamples);
}

void BM_JavaLoadAttributeF(benchmark::State& state) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string const dir = scratchDirectory();
  for (char const* sub : {"/rel", "/rel/SystemFiles", "/projects", "/projects/bench"})
    ::mkdir((dir + sub).c_str(), 0700);
  writeText(dir + "/rel/SystemFiles/SystemPropertyTable2.txt", "");
  writeText(dir + "/rel/SystemFiles/AttributeDefTable4.txt",
            "ATTRIBUTESET.SEQUENCE HINT32 1\nTRACE HFLOAT32 vector\nCMP HINT32 1\n");
  writeText(dir + "/rel/SystemFiles/KelvoAttributeTranslations3.txt",
            "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n"
            "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n");
  writeText(dir + "/rel/SystemFiles/RulmAttributeTranslations3.txt", "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n");
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (dir + "/missing.ini").c_str(), 1);
  ::setenv("KELVO_STANDIN_PROJECTS", (dir + "/projects").c_str(), 1);
  ::setenv("KELVO_STANDIN_IDLE", "600", 1);
  ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
  for (char const* name : {"KELVO_STANDIN_LOG", "KELVO_STANDIN_SCRIPT", "HSERVER", "SP_CAPI_TRANSLATIONS"})
    ::unsetenv(name);
  std::string const host = hUtl::gethostname().c_str();
  writeStore();
  // The raw loop's child is forked before the JVM starts its threads.
  RawSocketLoop raw(kBytes);

  Jvm jvm;
  if (!jvm.start() || !jvm.call("KelvoOpenConnection", "(Ljava/lang/String;)Z", jvm.env->NewStringUTF(host.c_str())) ||
      !jvm.call("KelvoOpenProject", "(Ljava/lang/String;Ljava/lang/String;)Z", jvm.env->NewStringUTF(host.c_str()),
                jvm.env->NewStringUTF("bench"))) {
    state.SkipWithError("the JVM or the connection did not start");
    return;
  }
  jobject descriptor = jvm.descriptor(host, "bench", "big");
  auto samples = static_cast<jfloatArray>(jvm.env->NewGlobalRef(jvm.env->NewFloatArray(kSamples * kTraces)));
  jstring trace = static_cast<jstring>(jvm.env->NewGlobalRef(jvm.env->NewStringUTF("TRACE")));
  {
    hHandle<ClientProjectCatalog> catalog(new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
    hHandle<ClientProject> client(new ClientProject(catalog));
    client->open(hLCString("bench"));
    hHandle<Project> project;
    project.assign(client);
    hHandle<AttributeSet> set = AttributeSetFactory::create(project);
    set->open(hLCString("big"), 1, hLCString(), hLCString(), nullptr);
    Attribute values = set->getAttribute(hUCString("TRACE"));
    std::unique_ptr<char[]> rawBytes(new char[kBytes]);

    bool ok = true;
    auto clientRead = [&] { set->read(values, 1, kTraces); };
    auto javaLoad = [&] {
      ok = jvm.env->CallBooleanMethod(jvm.loader, jvm.loadF, descriptor, trace, samples, jint(0), jint(kTraces)) ==
               JNI_TRUE &&
           ok;
    };
    auto rawRead = [&] { ok = raw.read(rawBytes.get()) && ok; };
    auto timed = [](auto&& step) {
      auto const t0 = Clock::now();
      step();
      return secondsBetween(t0, Clock::now());
    };
    // The entry point's store is opened by a load of one trace (not timed).
    ok = jvm.env->CallBooleanMethod(jvm.loader, jvm.loadF, descriptor, trace, samples, jint(0), jint(1)) == JNI_TRUE;
    // The first round: each path's buffers are new.
    double const firstJava = timed(javaLoad);
    double const firstClient = timed(clientRead);
    double const firstRaw = timed(rawRead);
    std::vector<double> javaSeconds, clientSeconds, rawSeconds;
    int round = 0;
    for (auto _ : state) {
      // Each path goes first, second and last in turn.
      double j = 0, c = 0, r = 0;
      for (int step = 0; step < 3; ++step) {
        switch ((round + step) % 3) {
          case 0: j = timed(javaLoad); break;
          case 1: c = timed(clientRead); break;
          default: r = timed(rawRead); break;
        }
      }
      ++round;
      javaSeconds.push_back(j);
      clientSeconds.push_back(c);
      rawSeconds.push_back(r);
      state.SetIterationTime(j);
    }
    float last = 0;
    jvm.env->GetFloatArrayRegion(samples, kSamples * kTraces - 1, 1, &last);
    if (!ok || values.getNInstances() != unsigned(kTraces) || last != bigTraceSample(kTraces - 1, kSamples - 1, kSamples))
      state.SkipWithError("a load failed or gave other values");
    double const java = median(javaSeconds), clientMedian = median(clientSeconds), rawMedian = median(rawSeconds);
    reportRatio(state, "java_vs_raw", "KelvoLoadAttributeF / raw, steady state", ratioOf(rawMedian, java));
    reportRatio(state, "client_vs_raw", "client read / raw, steady state", ratioOf(rawMedian, clientMedian));
    reportRatio(state, "vs_client", "KelvoLoadAttributeF / client, steady state", ratioOf(clientMedian, java));
    reportRatio(state, "java_first_vs_raw", "KelvoLoadAttributeF / raw, first round", ratioOf(firstRaw, firstJava));
    reportRatio(state, "client_first_vs_raw", "client read / raw, first round", ratioOf(firstRaw, firstClient));
    state.counters["java_median_ms"] = java * 1000;
    state.counters["client_median_ms"] = clientMedian * 1000;
    state.counters["raw_median_ms"] = rawMedian * 1000;
    state.counters["java_first_ms"] = firstJava * 1000;
    state.counters["client_first_ms"] = firstClient * 1000;
    state.counters["raw_first_ms"] = firstRaw * 1000;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
    set->close();
  }
  std::string const remove = "rm -rf '" + dir + "'";
  int removed = std::system(remove.c_str());
  (void)removed;
}

BENCHMARK(BM_JavaLoadAttributeF)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("Throughput ratios (goals: KelvoLoadAttributeF / raw >= 0.60x, client read / raw >= 0.70x)", 44);
  return 0;
}

// KelvoLoadAttributeF of a 256 MiB TRACE range into a Java float array and
// the same range read through the C++ client's attribute set, both against a
// raw socket read loop of the same bytes between two processes, in one run,
// for the two stores of bench/BigTraceStore.h: "big", kept in the data-server
// stand-in's memory and sent by reference, and "section", a SEG-Y file that
// the stand-in reads and converts at each read.
//
// Setup (untimed, once for both): a release with the system tables; a
// project "bench" with both stores (65536 instances of a TRACE of 1024
// Float32 samples), served by the stand-in; a JVM (the release build's
// libkelvoaccess.so, no -Xcheck:jni) with the connection and project opened
// and one float array of the whole range. A round loads traces 0 to 65535
// through the entry point (the JVM's library: its own catalog, stand-in and
// store; the range read in pieces, each written into the array), reads
// instances 1 to 65536 through the attribute set that the attribute-set
// factory makes for the served project (the static library in this
// program, with a stand-in of its own), and has a child process write the
// same values into a Unix-domain socket pair (both ends with the client's
// socket buffers) that this process reads into an array, in an order that
// changes from round to round.
//
// The first round of each meets what a first real call meets: the entry
// point's and the client's buffers are new (the client allocates the
// values it reads), while the Java array and the raw loop's array are the
// caller's, allocated and touched beforehand. The timed rounds after it are
// the steady state. After the rounds every value of the Java array and of
// the client's attribute is compared with the values the raw loop moved,
// and those with the values written. The ratios are median times: "vs_raw"
// the raw loop's over the entry point's (goal: at least 0.6), "vs_client"
// the client's over the entry point's (goal: at least 0.8), "raw/client"
// the raw loop's over the client's (goal: at least 0.7); with "_first" after
// the name, the same of the first round.

#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdint>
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

// What both benchmarks share: the scratch projects with both stores, the
// values they hold, the raw loop (forked before the JVM starts its
// threads), the JVM with its connection and project and the array of the
// whole range, and the project of the C++ client.
struct Setup {
  Setup()
      : quiet(MessageHandling::optionException, nullptr),
        dir(scratchDirectory("kelvo-javabench")),
        host(hUtl::gethostname().c_str()),
        expected(bigTraceBytes(kTraces, kSamples)),
        raw(expected) {
    prepareServedProjects(dir, KELVO_DATASERVER_STANDIN);
    {
      // Written through a client of its own.
      hHandle<ClientProjectCatalog> writer(
          new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
      hHandle<ClientProject> project(new ClientProject(writer));
      project->open(hLCString("bench"));
      writeBigTraceStore(project, kTraces, kSamples);
    }
    if (!writeBigSegyStore(dir + "/projects/bench", kTraces, kSamples)) return;
    if (!jvm.start() || !jvm.call("KelvoOpenConnection", "(Ljava/lang/String;)Z", jvm.env->NewStringUTF(host.c_str())) ||
        !jvm.call("KelvoOpenProject", "(Ljava/lang/String;Ljava/lang/String;)Z", jvm.env->NewStringUTF(host.c_str()),
                  jvm.env->NewStringUTF("bench")))
      return;
    // The caller's array, its pages touched as the JVM zeroes it.
    samples = static_cast<jfloatArray>(jvm.env->NewGlobalRef(jvm.env->NewFloatArray(jsize(kSamples * kTraces))));
    trace = static_cast<jstring>(jvm.env->NewGlobalRef(jvm.env->NewStringUTF("TRACE")));
    catalog = hHandle<ClientProjectCatalog>(
        new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
    hHandle<ClientProject> client(new ClientProject(catalog));
    client->open(hLCString("bench"));
    project.assign(client);
    ok = samples != nullptr && trace != nullptr;
  }
  ~Setup() {
    project = hHandle<Project>();
    catalog = hHandle<ClientProjectCatalog>();
    std::string const remove = "rm -rf '" + dir + "'";
    int removed = std::system(remove.c_str());
    (void)removed;
  }

  MessageHandling quiet;
  std::string dir;
  std::string host;
  std::vector<char> expected;
  RawSocketLoop raw;
  Jvm jvm;
  jfloatArray samples = nullptr;
  jstring trace = nullptr;
  hHandle<ClientProjectCatalog> catalog;
  hHandle<Project> project;
  bool ok = false;
};

std::unique_ptr<Setup>& setup() {
  static std::unique_ptr<Setup> made;
  return made;
}

void BM_JavaLoadAttributeF(benchmark::State& state, char const* store) {
  if (!setup()) setup().reset(new Setup);
  Setup& s = *setup();
  if (!s.ok) {
    state.SkipWithError("the stores, the JVM or the connection did not start");
    return;
  }
  JNIEnv* env = s.jvm.env;
  jobject descriptor = s.jvm.descriptor(s.host, "bench", store);
  hHandle<AttributeSet> set = AttributeSetFactory::create(s.project);
  set->open(hLCString(store), 1, hLCString(), hLCString(), nullptr);
  Attribute values = set->getAttribute(hUCString("TRACE"));
  // The raw loop's array, the caller's: allocated and touched beforehand.
  std::vector<char> rawBytes(kBytes, 0);

  bool ok = true;
  auto clientRead = [&] { set->read(values, 1, kTraces); };
  auto javaLoad = [&] {
    ok = env->CallBooleanMethod(s.jvm.loader, s.jvm.loadF, descriptor, s.trace, s.samples, jint(0), jint(kTraces)) ==
             JNI_TRUE &&
         ok;
  };
  auto rawRead = [&] { ok = s.raw.read(rawBytes.data()) && ok; };
  auto timed = [](auto&& step) {
    auto const t0 = Clock::now();
    step();
    return secondsBetween(t0, Clock::now());
  };
  // The entry point's store is opened by a load of one trace (not timed).
  ok = env->CallBooleanMethod(s.jvm.loader, s.jvm.loadF, descriptor, s.trace, s.samples, jint(0), jint(1)) == JNI_TRUE;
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
  // Every value of the three sides, against each other and against the
  // values written.
  bool same = ok && values.getNInstances() == kTraces && values.getNBytes() == int(kSamples * sizeof(float)) &&
              std::memcmp(rawBytes.data(), s.expected.data(), kBytes) == 0 &&
              std::memcmp(values.getFloat32Pointer(1), rawBytes.data(), kBytes) == 0;
  if (same) {
    void* java = env->GetPrimitiveArrayCritical(s.samples, nullptr);
    same = java != nullptr && std::memcmp(java, rawBytes.data(), kBytes) == 0;
    if (java != nullptr) env->ReleasePrimitiveArrayCritical(s.samples, java, JNI_ABORT);
  }
  set->close();
  env->DeleteGlobalRef(descriptor);
  if (!same) {
    state.SkipWithError("a load failed or gave other values");
    return;
  }
  double const java = median(javaSeconds), client = median(clientSeconds), rawMedian = median(rawSeconds);
  std::string const name = std::string("KelvoLoadAttributeF ") + store;
  reportRatio(state, "vs_raw", name + " / raw, steady state", ratioOf(rawMedian, java));
  reportRatio(state, "vs_client", name + " / client, steady state", ratioOf(client, java));
  reportRatio(state, "raw/client", std::string("client ") + store + " / raw, steady state", ratioOf(rawMedian, client));
  reportRatio(state, "vs_raw_first", name + " / raw, first round", ratioOf(firstRaw, firstJava));
  reportRatio(state, "vs_client_first", name + " / client, first round", ratioOf(firstClient, firstJava));
  reportRatio(state, "raw/client_first", std::string("client ") + store + " / raw, first round",
              ratioOf(firstRaw, firstClient));
  state.counters["java_median_ms"] = java * 1000;
  state.counters["client_median_ms"] = client * 1000;
  state.counters["raw_median_ms"] = rawMedian * 1000;
  state.counters["java_first_ms"] = firstJava * 1000;
  state.counters["client_first_ms"] = firstClient * 1000;
  state.counters["raw_first_ms"] = firstRaw * 1000;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

BENCHMARK_CAPTURE(BM_JavaLoadAttributeF, memory, "big")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_JavaLoadAttributeF, segy, "section")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  bool const ran = runBenchmarks(argc, argv);
  setup().reset();
  if (!ran) return 1;
  printRatios("Throughput ratios (goals: KelvoLoadAttributeF / client >= 0.80x, / raw >= 0.60x; client / raw >= 0.70x)",
              52);
  return 0;
}

// KelvoLoadAttributeF of a 256 MiB TRACE range from a served SEG-Y store
// into a Java float array, against the same range read through the C++
// client's attribute set in the same run.
//
// Setup (untimed): a release with the system tables, a project "bench" whose
// SEG-Y file holds 65536 traces of 1024 IEEE samples (256 MiB of samples)
// with a format file beside it, served by the data-server stand-in; a JVM
// (the release build's libkelvoaccess.so, no -Xcheck:jni) with the
// connection and project opened and one float array of the whole range.
// Each iteration loads traces 0 to 65535 through the entry point (the JVM's
// library: its own catalog, stand-in and store; one range read, converted
// into the array) and reads instances 1 to 65536 through the attribute set
// that the attribute-set factory makes for the served project (the static
// library in this program, with a stand-in of its own), in alternating
// order. The reported time is the client's; the counter "vs_client" is the
// client's time divided by the entry point's, the entry point's throughput
// relative to the client's (goal: at least 0.8).

#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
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

constexpr int kSamples = 1024;
constexpr int kTraces = 65536;
constexpr std::size_t kBytes = std::size_t(kSamples) * kTraces * sizeof(float);

void writeText(std::string const& path, char const* text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fclose(f);
}

void putBig(unsigned char* p, int width, std::uint32_t value) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
}

// The SEG-Y file: big-endian IEEE samples, sample k of trace t = t + k / 1024.
bool writeSegy(std::string const& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<unsigned char> head(3600, 0);
  std::memset(head.data(), 0x40, 3200);
  putBig(&head[3200 + 16], 2, 4000);
  putBig(&head[3200 + 20], 2, kSamples);
  putBig(&head[3200 + 24], 2, 5);
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  std::vector<unsigned char> record(240 + 4 * kSamples);
  for (int t = 0; t < kTraces && ok; ++t) {
    std::memset(record.data(), 0, 240);
    putBig(&record[20], 4, std::uint32_t(t + 1));
    for (int k = 0; k < kSamples; ++k) {
      float const v = float(t) + float(k) / kSamples;
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      putBig(&record[240 + 4 * k], 4, bits);
    }
    ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  }
  return std::fclose(f) == 0 && ok;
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
  writeText(dir + "/projects/bench/big.syf", "FORMAT RULM\n");
  if (!writeSegy(dir + "/projects/bench/big.sgy")) {
    state.SkipWithError("cannot write the SEG-Y file");
    return;
  }
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (dir + "/missing.ini").c_str(), 1);
  ::setenv("KELVO_STANDIN_PROJECTS", (dir + "/projects").c_str(), 1);
  ::setenv("KELVO_STANDIN_IDLE", "600", 1);
  ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
  for (char const* name : {"KELVO_STANDIN_LOG", "KELVO_STANDIN_SCRIPT", "HSERVER", "SP_CAPI_TRANSLATIONS"})
    ::unsetenv(name);
  std::string const host = hUtl::gethostname().c_str();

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

    bool ok = true;
    Steps steps;
    // The counter is the client's time over the entry point's: the entry
    // point's throughput relative to the client's.
    steps.op = [&] { set->read(values, 1, kTraces); };
    steps.baseline = [&] {
      ok = jvm.env->CallBooleanMethod(jvm.loader, jvm.loadF, descriptor, trace, samples, jint(0), jint(kTraces)) ==
               JNI_TRUE &&
           ok;
    };
    steps.baseline();  // warm: the store opened, both processes' buffers filled once
    steps.op();
    runAlternating(state, "JavaLoadAttributeF", "vs_client", std::int64_t(kBytes), steps);
    float last = 0;
    jvm.env->GetFloatArrayRegion(samples, kSamples * kTraces - 1, 1, &last);
    if (!ok || values.getNInstances() != unsigned(kTraces) || last != float(kTraces - 1) + float(kSamples - 1) / kSamples)
      state.SkipWithError("a load failed or gave other values");
    set->close();
  }
  std::string const remove = "rm -rf '" + dir + "'";
  int removed = std::system(remove.c_str());
  (void)removed;
}

BENCHMARK(BM_JavaLoadAttributeF)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("KelvoLoadAttributeF against the C++ client's read (goal >= 0.80x)", 20);
  return 0;
}

#ifndef FRAMEWORK_TESTING_KELVOJNITESTSUPPORT_H
#define FRAMEWORK_TESTING_KELVOJNITESTSUPPORT_H

// Test support for the Java entry points (included by the JNI tests only):
// a JVM whose KelvoNativeCodeLoader loads the non-sanitized library, the
// data-server stand-in serving the projects of a test release, stores
// written for it (in memory, and SEG-Y files with their layouts), calls of
// the seven native methods through JNI, and the standard output the native
// side writes, captured around a call.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "client/testing/PortalTestSupport.h"
#include "framework/InMemoryStore.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/ServedStores.h"
#include "java/testing/JniTestSupport.h"
#include "standins/dataserver/ProjectServer.h"

namespace kelvojni {

#define KELVO_PACKAGE "com/zov/pylo/business/io/protocols/kelvo/"

// What a native method wrote to standard output while f ran.
template <class F>
std::string capturedStdout(F f) {
  std::cout.flush();
  std::fflush(stdout);
  char path[] = "/tmp/kelvo-stdout-XXXXXX";
  int file = ::mkstemp(path);
  int saved = ::dup(1);
  ::dup2(file, 1);
  f();
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  return text;
}

// The fixture: a release with those tables, the projects "alpha" and "beta"
// under projects/ served by the stand-in, which the catalog starts through
// the data-server property; the JVM with the application's classes (a
// variant jar first when asked) and one KelvoNativeCodeLoader.
class KelvoJniTest : public JvmTest {
 protected:
  KelvoJniTest() {
    release.dir().write("rel/SystemFiles/AttributeDefTable4.txt", definitions());
    release.dir().write("rel/SystemFiles/KelvoAttributeTranslations3.txt", kelvoTranslations());
    release.dir().write("rel/SystemFiles/RulmAttributeTranslations3.txt", rulmTranslations());
    root = release.dir().file("projects");
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/alpha").c_str(), 0700);
    ::mkdir((root + "/beta").c_str(), 0700);
    standinLog = release.dir().file("standin.log");
    ::setenv("KELVO_STANDIN_PROJECTS", root.c_str(), 1);
    ::setenv("KELVO_STANDIN_LOG", standinLog.c_str(), 1);
    ::setenv("KELVO_STANDIN_IDLE", "120", 1);
    ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
    for (char const* name : {"HSERVER", "KELVO_STANDIN_SCRIPT", "COBPORTAL", "HUSER", "SP_CAPI_TRANSLATIONS",
                             "SP_CAPI_ATTRIBUTESETDECORATORS"})
      ::unsetenv(name);
    host = hostName();
  }

  // Starts the JVM (the variant's jar first when one is named) and makes the loader.
  void start(char const* variant = nullptr) {
    std::vector<std::string> path;
    if (variant != nullptr) path.push_back(EmbeddedJvm::jar(variant));
    path.push_back(EmbeddedJvm::jar("kelvo_java_classes"));
    path.push_back(EmbeddedJvm::jar("kelvo_java_testing"));
    startJvm(path);
    if (env == nullptr) return;
    loaderClass = javaClass(env, KELVO_PACKAGE "KelvoNativeCodeLoader");
    ASSERT_NE(loaderClass, nullptr);
    loader = env->NewObject(loaderClass, env->GetMethodID(loaderClass, "<init>", "()V"));
    ASSERT_EQ(takeException(env), "");
    ASSERT_NE(loader, nullptr);
  }

  static std::string hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
  }

  // Writes an in-memory store into a project's directory.
  void serve(char const* project, InMemoryStoreBuilder const& builder) const {
    hHandle<Store> store = builder.build();
    std::string const name = store->getName().c_str();
    ProjectServer::save(dynamic_cast<InMemoryStore const&>(*store), root + "/" + project + "/" + name + ".ims");
  }
  // Writes a SEG-Y file NAME.sgy and its layout NAME.syf into a project's directory.
  void serveSegy(char const* project, char const* name, segytest::SegyFileBytes const& file,
                 std::string const& layout) const {
    std::string const base = root + "/" + project + "/" + name;
    file.write(base + ".sgy");
    std::ofstream(base + ".syf") << layout;
  }

  // The lines of the stand-in's log that begin with the text.
  std::vector<std::string> logLines(std::string const& prefix) const {
    std::vector<std::string> lines;
    std::ifstream in(standinLog);
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
  }

  // --- the native methods -------------------------------------------------------------
  bool call(char const* method, char const* signature, ...) {
    jmethodID id = env->GetMethodID(loaderClass, method, signature);
    EXPECT_NE(id, nullptr) << method << ": " << takeException(env);
    if (id == nullptr) return false;
    va_list arguments;
    va_start(arguments, signature);
    jboolean result = env->CallBooleanMethodV(loader, id, arguments);
    va_end(arguments);
    env->ExceptionCheck();  // checked; an exception stays pending for the test
    return result == JNI_TRUE;
  }
  bool openConnection(std::string const& h) {
    return call("KelvoOpenConnection", "(Ljava/lang/String;)Z", javaString(env, h));
  }
  bool openProject(std::string const& h, std::string const& project) {
    return call("KelvoOpenProject", "(Ljava/lang/String;Ljava/lang/String;)Z", javaString(env, h),
                javaString(env, project));
  }
  // Connection and project on this host.
  void open(char const* project = "alpha") {
    ASSERT_TRUE(openConnection(host));
    ASSERT_TRUE(openProject(host, project));
  }
  bool getContents(std::string const& h, std::string const& project, char const* type, jobject list) {
    return call("KelvoGetContents", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;L" KELVO_PACKAGE
                                    "KelvoDataList;)Z",
                javaString(env, h), javaString(env, project), type ? javaString(env, type) : nullptr, list);
  }
  bool getDataInfo(jobject descriptor, jobject info) {
    return call("KelvoGetDataInfo", "(L" KELVO_PACKAGE "KelvoUriConfig;L" KELVO_PACKAGE "KelvoDatasetInfo;)Z",
                descriptor, info);
  }
  bool loadI(jobject descriptor, char const* name, jintArray values) {
    return call("KelvoLoadAttributeI", "(L" KELVO_PACKAGE "KelvoUriConfig;Ljava/lang/String;[I)Z", descriptor,
                javaString(env, name), values);
  }
  bool loadF(jobject descriptor, char const* name, jfloatArray values, int index, int nb) {
    return call("KelvoLoadAttributeF", "(L" KELVO_PACKAGE "KelvoUriConfig;Ljava/lang/String;[FII)Z", descriptor,
                javaString(env, name), values, jint(index), jint(nb));
  }
  bool loadByIndex(jobject descriptor, char const* name, jintArray indexes, int nbIndex, jfloatArray values) {
    return call("KelvoLoadAttributeFromTabindexF",
                "(L" KELVO_PACKAGE "KelvoUriConfig;Ljava/lang/String;[II[F)Z", descriptor, javaString(env, name),
                indexes, jint(nbIndex), values);
  }

  // --- Java objects -------------------------------------------------------------------
  jobject newObject(char const* className) {
    jclass type = javaClass(env, className);
    if (type == nullptr) return nullptr;
    jobject made = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
    EXPECT_EQ(takeException(env), "");
    return made;
  }
  // A descriptor of a store of a project on this host.
  jobject descriptor(char const* store, char const* project = "alpha") { return descriptorOn(host, project, store); }
  jobject descriptorOn(std::string const& h, char const* project, char const* store) {
    jclass type = javaClass(env, KELVO_PACKAGE "KelvoUriConfig");
    jmethodID make = env->GetMethodID(
        type, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    jobject made = env->NewObject(type, make, javaString(env, h), javaString(env, project), javaString(env, store),
                                  javaString(env, "seismic"));
    EXPECT_EQ(takeException(env), "");
    return made;
  }
  // The text a no-argument String method of object answers.
  std::string text(jobject object, char const* method, char const* separator = nullptr) {
    jclass type = env->GetObjectClass(object);
    jstring result;
    if (separator == nullptr) {
      result = static_cast<jstring>(env->CallObjectMethod(object, env->GetMethodID(type, method, "()Ljava/lang/String;")));
    } else {
      result = static_cast<jstring>(env->CallObjectMethod(
          object, env->GetMethodID(type, method, "(Ljava/lang/String;)Ljava/lang/String;"), javaString(env, separator)));
    }
    std::string const exception = takeException(env);
    EXPECT_EQ(exception, "");
    return javaText(env, result);
  }
  // The recorded calls of an information object.
  std::string calls(jobject info) { return text(info, "calls"); }
  // The names a list received, joined by ",".
  std::string names(jobject list) { return text(list, "joined", ","); }

  jfloatArray floats(int n, float fill = -99) {
    jfloatArray a = env->NewFloatArray(n);
    std::vector<float> values(static_cast<size_t>(n), fill);
    env->SetFloatArrayRegion(a, 0, n, values.data());
    EXPECT_EQ(takeException(env), "");
    return a;
  }
  jintArray ints(std::vector<int> const& values) {
    jintArray a = env->NewIntArray(jsize(values.size()));
    env->SetIntArrayRegion(a, 0, jsize(values.size()), reinterpret_cast<jint const*>(values.data()));
    EXPECT_EQ(takeException(env), "");
    return a;
  }
  std::vector<float> values(jfloatArray a) {
    std::vector<float> out(static_cast<size_t>(env->GetArrayLength(a)));
    env->GetFloatArrayRegion(a, 0, jsize(out.size()), out.data());
    EXPECT_EQ(takeException(env), "");
    return out;
  }
  std::vector<int> values(jintArray a) {
    std::vector<int> out(static_cast<size_t>(env->GetArrayLength(a)));
    env->GetIntArrayRegion(a, 0, jsize(out.size()), reinterpret_cast<jint*>(out.data()));
    EXPECT_EQ(takeException(env), "");
    return out;
  }

  channeltest::Release release;
  portaltest::StandinReaper reaper;
  std::string root;
  std::string standinLog;
  std::string host;
  jclass loaderClass = nullptr;
  jobject loader = nullptr;
};

}  // namespace kelvojni

#endif

/*
 * Keeps the one JVM of the process and its joined class path in file statics: start creates it
 * once and later calls reuse it, and env hands each thread its environment. The JVM's vfprintf and
 * abort hooks write its printing into a buffer under a mutex, which output and clearOutput read
 * and empty. destroy ends the JVM and prints what the buffer still holds.
 */
#include "java/testing/EmbeddedJvm.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

JavaVM* theJvm = nullptr;
std::string theClassPath;

std::mutex outputMutex;
std::string captured;

// The JVM's printing goes through here (-Xcheck:jni warnings, fatal errors).
jint JNICALL capture(FILE*, char const* format, va_list args) {
  // vsnprintf uses up a va_list, so a copy measures the length first. The buffer gets one byte
  // more than n for the terminator, which is trimmed afterwards.
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  // A negative result (a format error) or an empty text adds nothing and goes back to the JVM
  // unchanged.
  if (n <= 0) return n;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  std::lock_guard<std::mutex> lock(outputMutex);
  captured += text;
  return n;
}

// The JVM is about to abort (a fatal error of the checked JNI, say): show why.
void JNICALL onAbort() {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::fputs(captured.c_str(), stderr);
  std::fflush(stderr);
}

std::string joined(std::vector<std::string> const& parts) {
  std::string out;
  for (std::string const& part : parts) out += (out.empty() ? "" : ":") + part;
  return out;
}

}  // namespace

JNIEnv* EmbeddedJvm::start(std::vector<std::string> const& classPath) {
  std::string const path = joined(classPath);
  // The class paths are compared joined: {"a.jar", "b.jar"} becomes "a.jar:b.jar" and must match
  // exactly.
  if (theJvm != nullptr) {
    if (path != theClassPath) {
      ADD_FAILURE() << "a JVM with another class path runs in this process (" << theClassPath
                    << "): run one test per process, --gtest_filter=Suite.Name (ctest does)";
      return nullptr;
    }
    return env();
  }
  std::vector<std::string> texts = {
      "-Xcheck:jni",
      "-Djava.class.path=" + path,
      "-Djava.library.path=" KELVO_JNI_LIBRARY_PATH,
      "-Xmx256m",
      "-XX:+UseSerialGC",
      "-XX:TieredStopAtLevel=1",
      "-XX:-UsePerfData",
  };
  std::vector<JavaVMOption> options;
  // The option strings point into texts, which stays alive and unresized until JNI_CreateJavaVM
  // has returned.
  for (std::string& text : texts) options.push_back({&text[0], nullptr});
  options.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&capture)});
  options.push_back({const_cast<char*>("abort"), reinterpret_cast<void*>(&onAbort)});
  JavaVMInitArgs args;
  args.version = JNI_VERSION_10;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  // With this false, an unknown option makes creation fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JNIEnv* env = nullptr;
  jint rc = JNI_CreateJavaVM(&theJvm, reinterpret_cast<void**>(&env), &args);
  if (rc != JNI_OK) {
    // Resetting it keeps env returning null and lets a later start try again.
    theJvm = nullptr;
    ADD_FAILURE() << "JNI_CreateJavaVM failed: " << rc << "\n" << output();
    return nullptr;
  }
  theClassPath = path;
  return env;
}

JNIEnv* EmbeddedJvm::env() {
  if (theJvm == nullptr) return nullptr;
  JNIEnv* env = nullptr;
  // A thread new to the JVM is attached here, so env works from any thread.
  if (theJvm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_EDETACHED)
    theJvm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  return env;
}

std::string EmbeddedJvm::jar(char const* name) { return std::string(KELVO_JAVA_JAR_DIR "/") + name + ".jar"; }

std::string EmbeddedJvm::output() {
  std::lock_guard<std::mutex> lock(outputMutex);
  return captured;
}

void EmbeddedJvm::clearOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  captured.clear();
}

void EmbeddedJvm::destroy() {
  if (theJvm != nullptr) {
    theJvm->DestroyJavaVM();
    theJvm = nullptr;
  }
  std::string const rest = output();
  if (!rest.empty()) std::fprintf(stderr, "The JVM printed:\n%s", rest.c_str());
}

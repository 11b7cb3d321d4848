#ifndef JAVA_TESTING_EMBEDDEDJVM_H
#define JAVA_TESTING_EMBEDDEDJVM_H

#include <jni.h>

#include <string>
#include <vector>

// A Java virtual machine created inside a GoogleTest program through the
// invocation API, so that the JNI libraries are tested where they live: in a
// real JVM that loads them with System.loadLibrary and calls their native
// methods. It runs with -Xcheck:jni; what the JVM itself prints (the checked
// JNI's warnings among it) is kept instead of printed, so that a test can
// assert that it stayed quiet. The libraries come from the non-sanitized
// build (the JVM does not run under AddressSanitizer).
//
// A process can create one JVM only, so each test case runs in a process of
// its own (CTest runs them so; see JniTestMain.cpp).
//
//   JNIEnv* env = EmbeddedJvm::start({EmbeddedJvm::jar("kelvo_java_classes")});
//   jclass provider = env->FindClass("com/zov/pylo/business/io/protocols/file/attr/PosixFileInfoProvider");
//   EXPECT_EQ(EmbeddedJvm::output(), "");
class EmbeddedJvm {
 public:
  // Creates the JVM with this class path and the directories of the libraries
  // under test as java.library.path; returns the calling thread's
  // environment. A second call with the same class path returns it again; a
  // call with another one fails the test (the JVM cannot be made again).
  static JNIEnv* start(std::vector<std::string> const& classPath);
  // The environment of the calling thread (attached when it is new); null
  // before start.
  static JNIEnv* env();
  // The path of a jar made by the build (the name of its CMake target).
  static std::string jar(char const* name);
  // Everything the JVM printed through its output hook since start or the
  // last clearOutput.
  static std::string output();
  static void clearOutput();
  // Ends the JVM at the end of the program (waits for its non-daemon threads);
  // what it printed that no test took is copied to standard error.
  static void destroy();
};

#endif

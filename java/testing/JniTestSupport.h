#ifndef JAVA_TESTING_JNITESTSUPPORT_H
#define JAVA_TESTING_JNITESTSUPPORT_H

// Test support for the JNI tests (included by tests only): a fixture that
// starts the JVM and checks at its end that the checked JNI stayed quiet, and
// small helpers that call the JVM the careful way (every exception checked
// before the next call, every local reference inside a frame).

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

#include "java/testing/EmbeddedJvm.h"

// The pending Java exception as "<its toString()>", cleared; "" when none.
inline std::string takeException(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (thrown == nullptr) return "";
  env->ExceptionClear();
  std::string text = "<exception>";
  jclass throwable = env->FindClass("java/lang/Throwable");
  jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
  auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
  } else if (description != nullptr) {
    char const* chars = env->GetStringUTFChars(description, nullptr);
    if (chars != nullptr) {
      text = chars;
      env->ReleaseStringUTFChars(description, chars);
    } else {
      env->ExceptionClear();
    }
  }
  env->DeleteLocalRef(description);
  env->DeleteLocalRef(throwable);
  env->DeleteLocalRef(thrown);
  return text;
}

// The characters of a Java string (modified UTF-8); nullText for null.
inline std::string javaText(JNIEnv* env, jstring s, char const* nullText = "<null>") {
  if (s == nullptr) return nullText;
  char const* chars = env->GetStringUTFChars(s, nullptr);
  if (chars == nullptr) return "<" + takeException(env) + ">";
  std::string text = chars;
  env->ReleaseStringUTFChars(s, chars);
  return text;
}

// A new Java string of the text (modified UTF-8); the test fails when it cannot be made.
inline jstring javaString(JNIEnv* env, std::string const& text) {
  jstring s = env->NewStringUTF(text.c_str());
  if (s == nullptr) ADD_FAILURE() << "NewStringUTF: " << takeException(env);
  return s;
}

// The class (slashes between the package names); the test fails without it.
inline jclass javaClass(JNIEnv* env, char const* name) {
  jclass c = env->FindClass(name);
  if (c == nullptr) ADD_FAILURE() << "no class " << name << ": " << takeException(env);
  return c;
}

// A fixture whose test runs with a JVM of the class path given to startJvm,
// inside one local frame, and ends by checking that the JVM printed nothing
// (the checked JNI warns about every misuse it sees).
class JvmTest : public ::testing::Test {
 protected:
  // Starts the JVM (once per process) and opens the test's local frame.
  void startJvm(std::vector<std::string> const& classPath) {
    env = EmbeddedJvm::start(classPath);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->PushLocalFrame(256), 0) << takeException(env);
    framePushed = true;
  }

  void TearDown() override {
    if (env == nullptr) return;
    EXPECT_EQ(takeException(env), "") << "an exception was left pending";
    if (framePushed) env->PopLocalFrame(nullptr);
    EXPECT_EQ(EmbeddedJvm::output(), "") << "the JVM printed";
    EmbeddedJvm::clearOutput();
  }

  JNIEnv* env = nullptr;

 private:
  bool framePushed = false;
};

#endif

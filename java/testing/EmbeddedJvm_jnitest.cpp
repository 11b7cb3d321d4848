#include "java/testing/EmbeddedJvm.h"

#include <gtest/gtest.h>

#include "java/testing/JniTestSupport.h"

namespace {

class EmbeddedJvmTest : public JvmTest {
 protected:
  void SetUp() override { startJvm({EmbeddedJvm::jar("kelvo_java_classes")}); }
};

// The quiet checks of every JNI test mean something only if the checked JNI's
// warnings reach the output that they read.
TEST_F(EmbeddedJvmTest, CheckedJniWarningsReachTheOutput) {
  jclass error = javaClass(env, "java/lang/IllegalStateException");
  ASSERT_EQ(env->ThrowNew(error, "left pending"), 0);
  jclass object = env->FindClass("java/lang/Object");  // a call with an exception pending
  EXPECT_NE(EmbeddedJvm::output().find("JNI call made with exception pending"), std::string::npos)
      << EmbeddedJvm::output();
  EXPECT_EQ(takeException(env), "java.lang.IllegalStateException: left pending");
  env->DeleteLocalRef(object);
  EmbeddedJvm::clearOutput();
}

TEST_F(EmbeddedJvmTest, RunsTheClassesOfTheBuild) {
  jclass type = javaClass(env, "com/zov/pylo/business/io/protocols/file/attr/FileType");
  ASSERT_NE(type, nullptr);
  jmethodID values = env->GetStaticMethodID(type, "values", "()[Lcom/zov/pylo/business/io/protocols/file/attr/FileType;");
  ASSERT_NE(values, nullptr) << takeException(env);
  auto constants = static_cast<jobjectArray>(env->CallStaticObjectMethod(type, values));
  ASSERT_EQ(takeException(env), "");
  EXPECT_EQ(env->GetArrayLength(constants), 8);
}

}  // namespace

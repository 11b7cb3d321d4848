#ifndef UTILITY_TESTING_VECTOREXTENSIONS_H
#define UTILITY_TESTING_VECTOREXTENSIONS_H

// Test support for loops that have copies for wider vector extensions,
// chosen at run time (utility/CpuFeatures.h): a case of a suite derived from
// WithVectorExtension runs once per extension, the loops capped at it, so
// that every copy the processor can run meets the same expected values as
// the plain one. On a processor without the extension the case is skipped,
// saying so.
//   class FcConvertCopies : public WithVectorExtension<> {};
//   TEST_P(FcConvertCopies, Rules) { ... }
//   KELVO_FOR_EACH_VECTOR_EXTENSION(FcConvertCopies);

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "utility/CpuFeatures.h"

// Caps the loops at an extension for its life; the cap before comes back at
// its end.
class VectorExtensionCap {
 public:
  explicit VectorExtensionCap(hUtl::VectorExtension widest) : myPrevious(hUtl::capVectorExtensions(widest)) {}
  ~VectorExtensionCap() { hUtl::capVectorExtensions(myPrevious); }
  VectorExtensionCap(VectorExtensionCap const&) = delete;
  VectorExtensionCap& operator=(VectorExtensionCap const&) = delete;

 private:
  hUtl::VectorExtension const myPrevious;
};

inline char const* vectorExtensionName(hUtl::VectorExtension extension) {
  switch (extension) {
    case hUtl::VectorExtension::Avx2:
      return "AVX2";
    case hUtl::VectorExtension::Avx512bw:
      return "AVX512BW";
    default:
      return "Baseline";
  }
}

// A fixture (over Base) of cases parameterised by the extension.
template <class Base = ::testing::Test>
class WithVectorExtension : public Base, public ::testing::WithParamInterface<hUtl::VectorExtension> {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (!hUtl::processorHas(GetParam()))
      GTEST_SKIP() << "this processor has no " << vectorExtensionName(GetParam())
                   << ": its copies of the loops are not run";
    myCap.emplace(GetParam());
  }
  void TearDown() override {
    myCap.reset();
    Base::TearDown();
  }
  // What f gives with the loops capped at the baseline: the plain copies'
  // values.
  template <class F>
  auto plainly(F&& f) {
    VectorExtensionCap plain(hUtl::VectorExtension::Baseline);
    return f();
  }

 private:
  std::optional<VectorExtensionCap> myCap;
};

// Runs the parameterised cases of Suite once per extension, named after it.
#define KELVO_FOR_EACH_VECTOR_EXTENSION(Suite)                                                                  \
  INSTANTIATE_TEST_SUITE_P(Copies, Suite,                                                                       \
                           ::testing::Values(hUtl::VectorExtension::Baseline, hUtl::VectorExtension::Avx2,      \
                                             hUtl::VectorExtension::Avx512bw),                                  \
                           [](::testing::TestParamInfo<hUtl::VectorExtension> const& info) {                    \
                             return std::string(vectorExtensionName(info.param));                               \
                           })

#endif

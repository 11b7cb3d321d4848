#include "stores/text/AsciiNumbers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// What the readers gave before: strtod()/strtof() on a NUL-terminated copy.
struct Expected {
  bool converted;
  double value;
};
Expected byStrtod(std::string const& item) {
  char* stop = nullptr;
  double const v = std::strtod(item.c_str(), &stop);
  return {stop != item.c_str(), v};
}
struct ExpectedFloat {
  bool converted;
  float value;
};
ExpectedFloat byStrtof(std::string const& item) {
  char* stop = nullptr;
  float const v = std::strtof(item.c_str(), &stop);
  return {stop != item.c_str(), v};
}

std::uint64_t bitsOf(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
std::uint32_t bitsOf(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Converts the item, placed before digits that are not part of it, both
// ways and compares bit for bit with strtod()/strtof(); an item that does
// not convert leaves the value as it was.
void expectAsStrtod(std::string const& item) {
  SCOPED_TRACE("item \"" + item + "\"");
  std::string const text = item + "987";
  char const* const begin = text.data();
  char const* const end = begin + item.size();
  Expected const d = byStrtod(item);
  ExpectedFloat const f = byStrtof(item);
  for (bool fast : {true, false}) {
    double v = -7.0;
    ASSERT_EQ(AsciiNumbers::toDouble(begin, end, v, fast), d.converted) << "fast " << fast;
    EXPECT_EQ(bitsOf(v), bitsOf(d.converted ? d.value : -7.0)) << "fast " << fast << ": " << v << " for " << d.value;
    float w = -7.0f;
    ASSERT_EQ(AsciiNumbers::toFloat(begin, end, w, fast), f.converted) << "fast " << fast;
    EXPECT_EQ(bitsOf(w), bitsOf(f.converted ? f.value : -7.0f)) << "fast " << fast << ": " << w << " for " << f.value;
  }
}

// Every form an item can take: signs (one '+' included), fractions without
// digits on one side, exponents complete and cut short, 'D' exponents
// (read up to the D), leading blanks, hexadecimal, infinities and NaNs,
// overflow, underflow to zero and to subnormals, more digits than a double
// holds, and items that are no numbers at all.
TEST(AsciiNumbers, EveryFormReadsAsStrtodReadsIt) {
  std::vector<std::string> const forms = {
      "0", "-0", "+0", "1", "-1", "+1", "+-1", "-+1", "++1", "--1", "1.5", "-1.5", "+1.5", ".5", "-.5", "+.5", "5.",
      "-5.", ".", "-.", "+.", "-", "+", "", " 1", "\t-2.5", " ", "1 2", "1e5", "1E5", "1e+05", "1E-05", "-1.25e-3",
      "1e", "1e+", "1e-", "1E", "1.e3", ".1e3", "1d5", "1D5", "-2.5D-3", "0x10", "0X1A", "-0x1p3", "+0x1.8p1", "0x",
      "00x1", "0.x1", "1x", "inf", "-inf", "+inf", "INF", "infinity", "-Infinity", "nan", "-nan", "+nan", "NaN",
      "nan(123)", "1e400", "-1e400", "1e-400", "-1e-400", "2.4e-324", "2.5e-324", "4.9e-324", "1e-310", "1e-45",
      "1e-46", "3.4028235e38", "3.4028236e38", "3.5e38", "1.7976931348623157e308", "1.7976931348623158e308",
      "1.7976931348623159e308", "9007199254740993", "123456789012345678901234567890",
      "0.000000000000000000000000000001e30", "0e400", "0e-400", "1,5", "1_0", "e5", "x", "abc", "12abc", "400123.5",
      "6000999", "1.25", "-0.000", std::string(255, '9'), "1" + std::string(254, '0'), "0." + std::string(253, '1'),
      // Around the digits that one exact division takes: 7 for a float, 15 for a double, fractions to 10^22.
      "1234567", "12345678", "1234567.", "0.1234567", "16777216", "16777217", "9999999.5", "0.3", "-0.7",
      "123456789012345", "1234567890123456", "9007199254740992", "0.123456789012345", ".000000000000000000001",
      "0.0000000000000000000001", "0.00000000000000000000001", "000000000000001", "0000000000000001.5",
      "899999999999999.9", "1.5.3", "1..5", "-.", "2.5-3", "7.0e", "1.5E+", "3.x",
      // Exponents that leave up to 22 powers of ten (10 for a float), and more.
      "6e+06", "6.001e+06", "-4.5E-3", "1e22", "1e23", "1e-22", "1e-23", "123456789012345e7", "1.5e-21",
      "0.000001e22", "1e10", "1e11", "3e-10", "3e-11", "1.e2", ".5e1", "1e0022", "1e00022", "1e+-2", "1ee2",
      "1e2.5", "1e2e3", "0e5", "-0e-5", "1e2x", "0ex", "1e+0x1"};
  for (std::string const& form : forms) expectAsStrtod(form);
}

// Random items over the characters of numbers, with a blank or two, and
// random plain decimals of up to 20 digits.
TEST(AsciiNumbers, RandomItemsReadAsStrtodReadsThem) {
  std::mt19937 random(20261215u);
  for (std::string const alphabet :
       {"0123456789.eE+-x ", "0123456789012345678901234567890123456789.-", "01234567890123456789.-e-+"}) {
    for (int n = 0; n < 100000; ++n) {
      std::string item(1 + random() % 21, ' ');
      for (char& c : item) c = alphabet[random() % alphabet.size()];
      expectAsStrtod(item);
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }
}

// Another rounding mode sends every item through strtod(), which keeps to it.
class AsciiNumbersRounding : public ::testing::Test {
 protected:
  void TearDown() override { std::fesetround(myMode); }
  int myMode = std::fegetround();
};

TEST_F(AsciiNumbersRounding, OnlyRoundingToNearestTakesTheFastPath) {
  EXPECT_TRUE(AsciiNumbers::decimalPointHolds());
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  EXPECT_FALSE(AsciiNumbers::decimalPointHolds());
  std::string const item = "0.1";
  double v = 0.0;
  ASSERT_TRUE(AsciiNumbers::toDouble(item.data(), item.data() + item.size(), v, AsciiNumbers::decimalPointHolds()));
  EXPECT_EQ(bitsOf(v), bitsOf(byStrtod(item).value));
}

}  // namespace

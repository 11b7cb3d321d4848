/*
 * Tests Binner through its public calls: how runs of bins are made and recorded, which bin a value
 * takes, the options for values outside every bin across element types, clamping of replacements,
 * refused runs, copies, and writing and reading the text block. A randomised test checks each
 * binning against a plain walk over the bins in order. Bins are compared through a local Bin value
 * type. The binned helpers bin a copy of the values in place and hand it back, together with the
 * count binValues returned.
 */
#include "decorators/Binner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "utility/NoValue.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;

// A plain copy of a bin's three fields, so that lists of bins compare with == and print in failure
// messages.
struct Bin {
  double value, min, max;
  bool operator==(Bin const& o) const { return value == o.value && min == o.min && max == o.max; }
};
std::ostream& operator<<(std::ostream& out, Bin const& b) {
  return out << "{" << b.value << " " << b.min << ".." << b.max << "}";
}

// Lists the bins in the order the Binner keeps them, which is the order they were made.
std::vector<Bin> binsOf(Binner const& binner) {
  std::vector<Bin> bins;
  for (hHandle<BinnerSingleBin> const& b : binner.getBinList()) bins.push_back({b->myValue, b->myMin, b->myMax});
  return bins;
}

// The values are taken by value, so the caller's vector is never changed; count, when given,
// receives the number binValues reports.
template <class T>
std::vector<T> binned(Binner const& binner, DataType type, std::vector<T> values, unsigned int* count = nullptr) {
  unsigned int n = binner.binValues(values.data(), type, static_cast<unsigned int>(values.size()));
  if (count != nullptr) *count = n;
  return values;
}

Values binnedDoubles(Binner const& binner, Values const& values, unsigned int* count = nullptr) {
  return binned(binner, hFLOAT64, values, count);
}

// Seventeen significant digits make every double read back as the same number, which the
// round-trip tests rely on.
std::string textOf(Binner const& binner) {
  std::ostringstream out;
  out.precision(17);
  out << binner;
  return out.str();
}

Values listed(std::list<double> const& list) { return Values(list.begin(), list.end()); }

class BinnerTest : public QuietTest {};

TEST_F(BinnerTest, RunsOfBinsAreCentredOnTheSteps) {
  Binner binner;
  // With an increment, bins run from min to max by that step, each as wide as the step and centred
  // on it: 1..5 by 1 gives 0.5..1.5 up to 4.5..5.5.
  binner.addBins(1, 5, 1, 0);
  EXPECT_EQ(binsOf(binner), (std::vector<Bin>{{1, 0.5, 1.5}, {2, 1.5, 2.5}, {3, 2.5, 3.5}, {4, 3.5, 4.5},
                                              {5, 4.5, 5.5}}));
  // With a zero increment there is one bin: the first argument is its value, the second its centre
  // and the fourth its width, so 7, 10, 0, 4 gives value 7 over 8..12.
  binner.addBins(7, 10, 0, 4);
  EXPECT_EQ(binsOf(binner).back(), (Bin{7, 8, 12}));
  EXPECT_EQ(binner.numberOfBins(), 6u);
  binner.addBins(5, 4, 1, 0);  // max below min: no bins, the run recorded
  EXPECT_EQ(binner.numberOfBins(), 6u);
  // Each addBins call is recorded as given and in call order, the run that made no bins included.
  EXPECT_EQ(listed(binner.getOriginalMinValues()), (Values{1, 7, 5}));
  EXPECT_EQ(listed(binner.getOriginalMaxValues()), (Values{5, 10, 4}));
  EXPECT_EQ(listed(binner.getOriginalIncrements()), (Values{1, 0, 1}));
  EXPECT_EQ(listed(binner.getOriginalWidths()), (Values{0, 4, 0}));
}

TEST_F(BinnerTest, ValuesTakeTheFirstBinThatHoldsThem) {
  Binner binner;
  binner.addBins(1, 3, 1, 0);     // 0.5..1.5, 1.5..2.5, 2.5..3.5
  binner.addBins(10, 10, 0, 2);   // 9..11, value 10
  binner.addBins(100, 2, 0, 3);   // 0.5..3.5 again, value 100: never reached
  unsigned int count = 0;
  // Bounds belong to their bin, a shared bound to the lower bin; 5 lies
  // between bins and is kept, uncounted.
  EXPECT_EQ(binnedDoubles(binner, {0.5, 1.5, 1.7, 2.5, 3.5, 5, 9, 11}, &count), (Values{1, 1, 2, 2, 3, 5, 10, 10}));
  EXPECT_EQ(count, 7u);
  // A NaN is kept; so is anything outside with the default options.
  Values odd = binnedDoubles(binner, {std::nan(""), -1, 12}, &count);
  EXPECT_TRUE(std::isnan(odd[0]));
  EXPECT_EQ(odd[1], -1);
  EXPECT_EQ(odd[2], 12);
  EXPECT_EQ(count, 0u);
}

// The bin that a walk over the bins in the order made gives a value: the
// first whose closed interval holds it; none (-1) otherwise.
int walkedBin(Binner const& binner, double v) {
  int position = 0;
  for (hHandle<BinnerSingleBin> const& b : binner.getBinList()) {
    if (b->myMin <= v && v <= b->myMax) return position;
    ++position;
  }
  return -1;
}

// The search over the ordered bounds answers as the walk does, whatever the
// bins: overlapping runs, shared bounds, single bins of reversed bounds
// (a negative width), a NaN bound, infinite ones; values on every bound,
// beside them, between and outside all bins.
TEST_F(BinnerTest, TheSearchAnswersAsAWalkOverTheBins) {
  double const inf = std::numeric_limits<double>::infinity();
  // A fixed seed makes every round the same on each run, so a failure can be repeated.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> kind(0, 4);
  std::uniform_real_distribution<double> place(-50, 50);
  std::uniform_int_distribution<int> steps(1, 8);
  for (int round = 0; round < 40; ++round) {
    Binner binner;
    binner.setLowerOption(Binner::KeepValue);
    binner.setUpperOption(Binner::KeepValue);
    for (int run = 0; run < 6; ++run) {
      // Starts fall on quarters, so runs of different kinds often share bounds exactly.
      double const at = std::round(place(random) * 4) / 4;
      switch (kind(random)) {
        case 0:
          binner.addBins(at, at + steps(random), 1, 0);
          break;
        case 1:
          binner.addBins(at, at + steps(random) * 0.5, 0.5, 0);
          break;
        case 2:
          binner.addBins(at, at, 0, steps(random));
          break;
        case 3:
          binner.addBins(at, at, 0, -steps(random));  // reversed bounds: holds nothing
          break;
        default:
          // The width is NaN in even rounds and infinite in odd ones, so the bin's bounds come
          // from a NaN or an infinite width.
          binner.addBins(at, at, 0, round % 2 == 0 ? std::nan("") : inf);
          break;
      }
    }
    // Signed zeros and infinities are probed, as is each bound and its nearest neighbour on either
    // side; there, a mix-up between a gap piece and a bound piece would show.
    Values probes = {std::nan(""), -inf, inf, -0.0, 0.0};
    for (hHandle<BinnerSingleBin> const& b : binner.getBinList()) {
      for (double bound : {b->myMin, b->myMax}) {
        probes.push_back(bound);
        probes.push_back(std::nextafter(bound, -inf));
        probes.push_back(std::nextafter(bound, inf));
      }
    }
    for (int k = 0; k < 50; ++k) probes.push_back(place(random));
    Values const out = binnedDoubles(binner, probes);
    for (std::size_t k = 0; k < probes.size(); ++k) {
      int const b = walkedBin(binner, probes[k]);
      // Both sides keep unbinned values, so the expected output is either the probe itself or the
      // value of the walk's bin.
      double const expected = b < 0 ? probes[k] : binsOf(binner)[static_cast<std::size_t>(b)].value;
      // NaN never equals itself, so a NaN result is checked by kind.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(out[k])) << "round " << round << " value " << probes[k];
      } else {
        EXPECT_EQ(out[k], expected) << "round " << round << " value " << probes[k];
      }
    }
  }
}

// Bins added after a binning take part in the next one; a copy keeps the
// bins it was made with.
TEST_F(BinnerTest, BinsAddedLaterAreFoundByTheNextBinning) {
  Binner binner;
  binner.addBins(1, 3, 1, 0);
  EXPECT_EQ(binnedDoubles(binner, {2, 7}), (Values{2, 7}));  // 7 above every bin: kept
  Binner const copy(binner);
  // The copy was made before this bin and never sees it.
  binner.addBins(70, 7, 0, 1);  // 6.5..7.5, value 70
  EXPECT_EQ(binnedDoubles(binner, {2, 7}), (Values{2, 70}));
  binner.addBins(80, 7, 0, 1);  // holds 7 as well: the earlier bin stays first
  EXPECT_EQ(binnedDoubles(binner, {7}), (Values{70}));
  // Clearing drops the bins, so the run that follows yields only 4..6 and 6..8.
  binner.clearCurrentDefinitions();
  binner.addBins(5, 7, 2, 0);  // 4..6 value 5, 6..8 value 7
  EXPECT_EQ(binnedDoubles(binner, {7.5, 4.5}), (Values{7, 5}));
  EXPECT_EQ(binnedDoubles(copy, {2, 7}), (Values{2, 7}));
  // A block read replaces the bins: 6..8 is gone, so 7 is kept, and 10.5 falls in the new 9..11
  // bin.
  std::istringstream block("BinnerStart minvalue 10 maxvalue 10 increment 0 width 2 BinnerEnd");
  block >> binner;
  EXPECT_EQ(binnedDoubles(binner, {10.5, 7}), (Values{10, 7}));
}

template <class T>
class BinnerOptionsTest : public QuietTest {};
typedef ::testing::Types<short, int, long long, float, double> ElementTypes;
TYPED_TEST_SUITE(BinnerOptionsTest, ElementTypes);

template <class T>
DataType typeOf();
template <>
DataType typeOf<short>() { return hINT16; }
template <>
DataType typeOf<int>() { return hINT32; }
template <>
DataType typeOf<long long>() { return hINT64; }
template <>
DataType typeOf<float>() { return hFLOAT32; }
template <>
DataType typeOf<double>() { return hFLOAT64; }

// The three options on each side, over each element type.
TYPED_TEST(BinnerOptionsTest, OptionsDecideValuesOutsideAllBins) {
  typedef TypeParam T;
  // marker is the element type's no-value, set by hUtl::setNoValue.
  T marker;
  hUtl::setNoValue(marker);
  Binner binner;
  // Centres run from 10 to 50 by 10, each bin 10 wide: 4 is below all of them, 19 falls in 15..25
  // (value 20) and 77 is above all of them.
  binner.addBins(10, 50, 10, 0);  // 5..55 in five bins
  struct Case {
    Binner::UnbinnedValueOptions lower, upper;
    std::vector<T> out;
  };
  // The last case passes an unlisted option number; the lower side then keeps 4, as KeepValue
  // would.
  std::vector<Case> const cases = {
      {Binner::SetNoValue, Binner::SetNoValue, {marker, 20, marker}},
      {Binner::UseOuterBinValue, Binner::UseOuterBinValue, {10, 20, 50}},
      {Binner::KeepValue, Binner::KeepValue, {4, 20, 77}},
      {Binner::UseOuterBinValue, Binner::SetNoValue, {10, 20, marker}},
      {static_cast<Binner::UnbinnedValueOptions>(7), Binner::UseOuterBinValue, {4, 20, 50}},
  };
  for (Case const& c : cases) {
    binner.setLowerOption(c.lower);
    binner.setUpperOption(c.upper);
    EXPECT_EQ(binner.getLowerOption(), c.lower);
    unsigned int count = 0;
    EXPECT_EQ(binned(binner, typeOf<T>(), std::vector<T>{4, 19, 77}, &count), c.out);
    // Only 19 is counted under every option, so values placed by an option are not counted.
    EXPECT_EQ(count, 1u);
  }
}

TEST_F(BinnerTest, ReplacementsAreHeldToTheElementTypesRange) {
  Binner binner;
  // A replacement beyond a type's range comes out at that type's limit. 1e6 becomes 32767 as a
  // short. -1e300 becomes the lowest short or int, and an infinity as a float.
  binner.addBins(1e6, 1e6, 0, 2e6);  // 0..2e6, value 1e6
  binner.addBins(-1e300, -1, 0, 2);  // -2..0, value -1e300
  EXPECT_EQ(binned(binner, hINT16, std::vector<short>{5, -1}), (std::vector<short>{32767, -32768}));
  EXPECT_EQ(binned(binner, hINT32, std::vector<int>{5, -1}), (std::vector<int>{1000000, -2147483647 - 1}));
  std::vector<float> f = binned(binner, hFLOAT32, std::vector<float>{5, -1});
  EXPECT_EQ(f[0], 1e6f);
  EXPECT_TRUE(std::isinf(f[1]));
  // Other element types are not binned.
  std::vector<unsigned char> bytes = {5};
  // For a type it does not bin, binValues returns 0 and leaves the values untouched.
  EXPECT_EQ(binner.binValues(bytes.data(), hUINT8, 1), 0u);
  EXPECT_EQ(bytes[0], 5);
}

TEST_F(BinnerTest, WithoutBinsEveryFiniteValueIsBelowTheLowestBin) {
  Binner binner;
  // With no bins, the lower option decides every value, however large.
  binner.setLowerOption(Binner::SetNoValue);
  Values out = binnedDoubles(binner, {-1e300, 0, 99999999.0, 1e300});
  for (double v : out) EXPECT_EQ(v, hUtl::noValue::float64);
  Binner keeps;
  unsigned int count = 1;
  EXPECT_EQ(binnedDoubles(keeps, {-3, 0, 1e9}, &count), (Values{-3, 0, 1e9}));
  EXPECT_EQ(count, 0u);
}

// The outermost bounds start empty: bins that all end below 0 still have an
// upper side at their own highest bound.
TEST_F(BinnerTest, TheOutermostBoundsAreThoseOfTheBins) {
  Binner binner;
  binner.addBins(-5, -1, 1, 0);  // -5.5..-0.5
  binner.setUpperOption(Binner::UseOuterBinValue);
  binner.setLowerOption(Binner::UseOuterBinValue);
  // -0.2 and 3 lie above the top bin and take its value -1. -9 takes the bottom bin's -5. -0.5 is
  // the top bin's own bound.
  EXPECT_EQ(binnedDoubles(binner, {-0.2, 3, -9, -0.5}), (Values{-1, -1, -5, -1}));
  // Clearing drops the bins and the recorded runs but leaves both options as they were.
  binner.clearCurrentDefinitions();
  EXPECT_EQ(binner.numberOfBins(), 0u);
  EXPECT_TRUE(binner.getOriginalMinValues().empty());
  EXPECT_EQ(binner.getUpperOption(), Binner::UseOuterBinValue);
  binner.addBins(2, 2, 0, 2);  // 1..3
  // The outer bounds now come from the new bin alone, 1..3, so -0.2 counts as below it.
  EXPECT_EQ(binnedDoubles(binner, {-0.2, 4}), (Values{2, 2}));
}

TEST_F(BinnerTest, RunsThatCannotEndAreRefusedAndRecordNothing) {
  Binner binner;
  binner.addBins(1, 2, 1, 0);
  struct Case {
    double min, max, increment;
    std::string reason;
  };
  std::vector<Case> const cases = {
      {1, 5, -1, "The increment -1 is negative: bins are made upward from the minimum 1."},
      {1e16, 1e16, 1, "The increment 1 is too small to step from 1e+16 to 1e+16."},
      {-std::numeric_limits<double>::infinity(), 0, 1, "Bins from -inf to 0 by 1 would make more than the 1000000 bins a Binner holds."},
      {0, 1e7, 1, "Bins from 0 to 1e+07 by 1 would make more than the 1000000 bins a Binner holds."},
  };
  for (Case const& c : cases) {
    // expectUtlExcept checks each refusal's reason and origin. The counts checked afterwards show
    // that the refused runs left the bins and the records as they were.
    expectUtlExcept([&] { binner.addBins(c.min, c.max, c.increment, 0); }, c.reason, "Binner::addBins");
  }
  EXPECT_EQ(binner.numberOfBins(), 2u);
  EXPECT_EQ(listed(binner.getOriginalMinValues()), (Values{1}));
  // A NaN step makes no bin; an infinite one neither.
  binner.addBins(1, 5, std::nan(""), 0);
  binner.addBins(1, 5, std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(binner.numberOfBins(), 2u);
}

TEST_F(BinnerTest, CopiesShareTheBins) {
  Binner binner;
  binner.putAttributeName(hUCString("offset"));
  binner.addBins(1, 3, 1, 0);
  Binner copy(binner);
  EXPECT_EQ(copy.getBinList().front().get(), binner.getBinList().front().get());
  // The name is held upper case, and the copy carries it.
  EXPECT_EQ(testText(copy.getAttributeName()), "OFFSET");
  copy.addBins(9, 9, 0, 1);
  EXPECT_EQ(binner.numberOfBins(), 3u);
  EXPECT_EQ(binnedDoubles(copy, {9}), (Values{9}));
  // The original still bins 2.2 in 1.5..2.5 and holds only its own three bins.
  EXPECT_EQ(binnedDoubles(binner, {2.2}), (Values{2}));
}

// --- text form ----------------------------------------------------------------

TEST_F(BinnerTest, TheTextBlockRoundTrips) {
  Binner binner;
  binner.putAttributeName(hUCString("Offset"));
  binner.addBins(0.1, 0.7, 0.2, 0);
  binner.addBins(7, 10, 0, 4);
  binner.setLowerOption(Binner::SetNoValue);
  binner.setUpperOption(Binner::UseOuterBinValue);
  // Each run's fields are written one entry per line, field by field, with the options as numbers.
  std::string const text = textOf(binner);
  EXPECT_EQ(text,
            "BinnerStart\nattributename OFFSET\nminvalue 0.10000000000000001\nminvalue 7\nmaxvalue "
            "0.69999999999999996\nmaxvalue 10\nincrement 0.20000000000000001\nincrement 0\nwidth 0\nwidth 4\n"
            "loweroption 0\nupperoption 1\nBinnerEnd\n");

  // A word after the block checks that reading stops at BinnerEnd and leaves the stream good.
  std::istringstream in(text + "after");
  Binner read;
  in >> read;
  EXPECT_TRUE(in.good());
  EXPECT_EQ(textOf(read), text);
  EXPECT_EQ(binsOf(read), binsOf(binner));
  std::string next;
  in >> next;
  EXPECT_EQ(next, "after");

  // Default formatting keeps six digits.
  std::ostringstream plain;
  Binner wide;
  wide.addBins(99999999.0, 99999999.0, 0, 2);
  plain << wide;
  EXPECT_NE(plain.str().find("minvalue 1e+08\n"), std::string::npos);
}

TEST_F(BinnerTest, AnEmptyNameRoundTrips) {
  Binner binner;
  binner.addBins(1, 2, 1, 0);
  std::istringstream in(textOf(binner));
  Binner read;
  // Reading a block written from an unnamed Binner replaces the name OLD with an empty one.
  read.putAttributeName(hUCString("OLD"));
  in >> read;
  EXPECT_EQ(testText(read.getAttributeName()), "");
  EXPECT_EQ(textOf(read), textOf(binner));
}

// What a block read replaces: name KEEP, one bin 4.5..5.5 of value 5.
Binner kept() {
  Binner binner;
  binner.putAttributeName(hUCString("keep"));
  binner.addBins(5, 5, 1, 0);
  return binner;
}

TEST_F(BinnerTest, BlocksAreReadAsFarAsTheyGo) {
  struct Case {
    std::string text;
    std::vector<Bin> bins;
    std::string name;
    std::string rest;  // the next word after the block
  };
  std::vector<Case> const cases = {
      // Not a block: the word is consumed, nothing changes.
      {"Binner minvalue 1", {{5, 4.5, 5.5}}, "KEEP", "minvalue"},
      // An empty block clears the bins; the word after it is not read.
      {"BinnerStart BinnerEnd minvalue", {}, "KEEP", "minvalue"},
      // Ends without BinnerEnd; unknown words skipped; long words read whole.
      {"BinnerStart\n  attributename " + std::string(300, 'a') +
           " note minvalue 1 maxvalue 2\tincrement 1 width 0 loweroption 1",
       {{1, 0.5, 1.5}, {2, 1.5, 2.5}}, std::string(300, 'A'), ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from the same kept Binner, so whatever the read changed shows against it.
    Binner binner = kept();
    std::istringstream in(c.text);
    in >> binner;
    EXPECT_EQ(binsOf(binner), c.bins);
    EXPECT_EQ(testText(binner.getAttributeName()), c.name);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, c.rest);
  }
}

TEST_F(BinnerTest, BlocksThatCannotBeUsedAreRefusedAndChangeNothing) {
  struct Case {
    std::string text;
    std::string reason;
    std::string origin;
  };
  std::vector<Case> const cases = {
      {"BinnerStart minvalue 1 minvalue 2 maxvalue 3 maxvalue 4 increment 1 width 0 width 0 BinnerEnd",
       "The Binner block has 2 minvalue entries but 2 maxvalue, 1 increment and 2 width entries.",
       "Binner::operator>>"},
      {"BinnerStart minvalue 1 maxvalue BinnerEnd", "The Binner block has no number after 'maxvalue'.",
       "Binner::operator>>"},
      {"BinnerStart loweroption x BinnerEnd", "The Binner block has no option number after 'loweroption'.",
       "Binner::operator>>"},
      {"BinnerStart minvalue 9 maxvalue 9 increment 0 width 1 minvalue 1 maxvalue 5 increment -1 width 0 BinnerEnd",
       "The increment -1 is negative: bins are made upward from the minimum 1.", "Binner::addBins"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    Binner binner = kept();
    std::istringstream in(c.text);
    // A refused block leaves the text and bins as kept() made them. This holds even when addBins
    // refuses a later run after an earlier run of the same block was valid.
    expectUtlExcept([&] { in >> binner; }, c.reason, c.origin);
    EXPECT_EQ(textOf(binner), textOf(kept()));
    EXPECT_EQ(binsOf(binner), binsOf(kept()));
  }
}

}  // namespace

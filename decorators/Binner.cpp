/*
 * Turns numeric arrays into binned values. addBins walks runs of equal steps into bins, and each
 * bin is kept twice: as handles in a list for callers, and by value in a vector for searching. It
 * also keeps the run's four arguments and the outermost bounds with their bins' values. binValues
 * dispatches on the element type to binAValue, which sends values beyond the outermost bounds to
 * the lower or upper option and looks up the rest in a BinnerIndex; that index is built lazily and
 * dropped whenever bins change. The stream operators write and read the recorded arguments and
 * options; reading checks every run with myWalkRun before clearing and rebuilding through addBins.
 */
#include "decorators/Binner.h"

#include <cmath>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

#include "utility/Message.h"
#include "utility/NoValue.h"

// Checked against the total over all runs, both in addBins and when a block is read.
const unsigned int Binner::MaxBins = 1000000;

namespace {

// Starting value of the outermost bounds, so that the first finite bin bounds replace them.
double const infinity = std::numeric_limits<double>::infinity();

// A replacement value in the element type: floats rounded, integers
// truncated toward zero and held to the type's range (a NaN becomes the
// no-value marker).
template <class T>
T toElement(double value) {
  if (std::is_floating_point<T>::value) return static_cast<T>(value);
  if (std::isnan(value)) {
    T marker;
    hUtl::setNoValue(marker);
    return marker;
  }
  // Both bounds are powers of two, exact as doubles: the lowest value itself
  // and the value one above the highest.
  double const lowest = static_cast<double>(std::numeric_limits<T>::lowest());
  // For short, lowest is -32768 and aboveHighest 32768, so 40000.0 gives 32767, -40000.0 gives
  // -32768 and -1.7 truncates to -1.
  double const aboveHighest = -lowest;
  if (value <= lowest) return std::numeric_limits<T>::lowest();
  if (value >= aboveHighest) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Lets the reader tell an empty attribute name, written as nothing, from the keyword that follows
// it; "BinnerStart" is not listed.
bool isKeyword(std::string const& word) {
  static char const* const keywords[] = {"attributename", "minvalue",    "maxvalue",    "increment",
                                         "width",         "loweroption", "upperoption", "BinnerEnd"};
  for (char const* keyword : keywords) {
    if (word == keyword) return true;
  }
  return false;
}

}  // namespace

Binner::Binner()
    : myLowerOption(KeepValue),
      myUpperOption(KeepValue),
      myLowestMin(infinity),
      myLowestMinValue(0.0),
      myHighestMax(-infinity),
      myHighestMaxValue(0.0) {}

Binner::~Binner() {}

template <class Make>
unsigned int Binner::myWalkRun(double min, double max, double increment, double width, unsigned int room,
                               Make const& make) {
  char const* origin = "Binner::addBins";
  if (increment < 0) {
    Message::fatal(origin, 0, "The increment %g is negative: bins are made upward from the minimum %g.", increment,
                   min);
  }
  if (increment == 0) {
    if (room == 0) Message::fatal(origin, 0, "A Binner holds at most %u bins.", MaxBins);
    // The bin's value is min, not its centre: with min 5, max 10 and width 2, the one bin spans 9
    // to 11 and bins to 5.
    make(min, max - width * 0.5, max + width * 0.5);
    return 1;
  }
  // With min 100, max 200 and increment 50: lower 75, upper 125, limit 225, giving bins valued
  // 100, 150 and 200; the next upper, 275, passes the limit.
  double lower = min - increment * 0.5;
  double upper = lower + increment;
  double const limit = max + increment * 0.5;
  // A run plainly too long is refused before it is walked.
  if ((limit - lower) / increment > static_cast<double>(room) + 2.0) {
    Message::fatal(origin, 0, "Bins from %g to %g by %g would make more than the %u bins a Binner holds.", min, max,
                   increment, MaxBins);
  }
  unsigned int made = 0;
  while (upper <= limit) {
    if (made == room) {
      Message::fatal(origin, 0, "Bins from %g to %g by %g would make more than the %u bins a Binner holds.", min, max,
                     increment, MaxBins);
    }
    // Catches a step that no longer changes a bound, as with min 1e17 and increment 1, where the
    // walk would otherwise never reach the limit.
    if (!(lower + increment > lower) || !(upper + increment > upper)) {
      Message::fatal(origin, 0, "The increment %g is too small to step from %g to %g.", increment, min, max);
    }
    // Each bin here spans exactly one increment, centred between its bounds; width is used only
    // when increment is 0.
    make((lower + upper) * 0.5, lower, upper);
    ++made;
    lower += increment;
    upper += increment;
  }
  return made;
}

void Binner::addBins(double min, double max, double increment, double width) {
  // Bins are gathered in a local vector first, so the arguments and bins are recorded only after
  // the walk has run.
  std::vector<BinnerSingleBin> run;
  unsigned int room = MaxBins - static_cast<unsigned int>(myBinsInOrder.size());
  myWalkRun(min, max, increment, width, room,
            [&run](double value, double lower, double upper) { run.emplace_back(value, lower, upper); });
  // Recorded even when the run makes no bins (max below min), so writing and reading repeat the
  // same call.
  myMinValues.push_back(min);
  myMaxValues.push_back(max);
  myIncrements.push_back(increment);
  myWidths.push_back(width);
  for (BinnerSingleBin const& bin : run) {
    checkBinableValues(bin.myMin, bin.myMax, bin.myValue);
    myBins.push_back(hHandle<BinnerSingleBin>(new BinnerSingleBin(bin)));
    myBinsInOrder.push_back(bin);
  }
  // The index is dropped only when bins were added; an empty run keeps the current one.
  if (!run.empty()) myIndex.drop();
}

std::shared_ptr<BinnerIndex const> Binner::IndexCache::get(std::vector<BinnerSingleBin> const& bins) const {
  // Two threads that find no index may each build one; each returns its own complete index, and
  // the later store wins.
  std::shared_ptr<BinnerIndex const> index = std::atomic_load(&myIndex);
  if (!index) {
    index = std::make_shared<BinnerIndex const>(bins);
    std::atomic_store(&myIndex, index);
  }
  return index;
}

void Binner::setLowerOption(UnbinnedValueOptions option) { myLowerOption = option; }

void Binner::setUpperOption(UnbinnedValueOptions option) { myUpperOption = option; }

Binner::UnbinnedValueOptions Binner::getLowerOption() { return myLowerOption; }

Binner::UnbinnedValueOptions Binner::getUpperOption() { return myUpperOption; }

unsigned int Binner::numberOfBins() const { return static_cast<unsigned int>(myBins.size()); }

std::list<hHandle<BinnerSingleBin> > const& Binner::getBinList() const { return myBins; }

void Binner::putAttributeName(hUCString const& name) { myAttributeName = name; }

hUCString const& Binner::getAttributeName() const { return myAttributeName; }

std::list<double> const& Binner::getOriginalMinValues() const { return myMinValues; }

std::list<double> const& Binner::getOriginalMaxValues() const { return myMaxValues; }

std::list<double> const& Binner::getOriginalIncrements() const { return myIncrements; }

std::list<double> const& Binner::getOriginalWidths() const { return myWidths; }

void Binner::checkBinableValues(double min, double max, double value) {
  // Strict comparisons: for bins with equal outer bounds, the first one made supplies the
  // replacement value.
  if (min < myLowestMin) {
    myLowestMin = min;
    myLowestMinValue = value;
  }
  if (max > myHighestMax) {
    myHighestMax = max;
    myHighestMaxValue = value;
  }
}

void Binner::clearCurrentDefinitions() {
  // Back to plus and minus infinity: with no bins, every finite value is below myLowestMin and
  // goes to the lower option.
  myLowestMin = infinity;
  myLowestMinValue = 0.0;
  myHighestMax = -infinity;
  myHighestMaxValue = 0.0;
  myBins.clear();
  myBinsInOrder.clear();
  myIndex.drop();
  myMinValues.clear();
  myMaxValues.clear();
  myIncrements.clear();
  myWidths.clear();
}

template <class T>
unsigned int Binner::binAValue(T* values, unsigned int n) const {
  T noValue;
  hUtl::setNoValue(noValue);
  // Converted once per call; for integer arrays an outer value such as 2.5 becomes 2.
  T const lowest = toElement<T>(myLowestMinValue);
  T const highest = toElement<T>(myHighestMaxValue);
  BinnerSingleBin const* const bins = myBinsInOrder.data();
  std::shared_ptr<BinnerIndex const> index;
  unsigned int binned = 0;
  for (unsigned int i = 0; i < n; ++i) {
    double const v = static_cast<double>(values[i]);
    // When the lower option is KeepValue, or any number other than 0 and 1, the value is left as
    // it is; the upper branch does likewise.
    if (v < myLowestMin) {
      if (myLowerOption == SetNoValue)
        values[i] = noValue;
      else if (myLowerOption == UseOuterBinValue)
        values[i] = lowest;
    } else if (v > myHighestMax) {
      if (myUpperOption == SetNoValue)
        values[i] = noValue;
      else if (myUpperOption == UseOuterBinValue)
        values[i] = highest;
    } else {
      // The index is fetched at most once per call, and only when some value falls within the
      // outermost bounds.
      if (!index) index = myIndex.get(myBinsInOrder);
      std::int32_t const b = index->find(v);
      // A negative result means no bin holds v, such as a gap between runs; the value is kept and
      // not counted.
      if (b >= 0) {
        values[i] = toElement<T>(bins[b].myValue);
        ++binned;
      }
    }
  }
  return binned;
}

unsigned int Binner::binValues(void* values, DataType type, unsigned int n) const {
  switch (type) {
    case hINT16:
      return binAValue(static_cast<short*>(values), n);
    case hINT32:
      return binAValue(static_cast<int*>(values), n);
    case hINT64:
      return binAValue(static_cast<long long*>(values), n);
    case hFLOAT32:
      return binAValue(static_cast<float*>(values), n);
    case hFLOAT64:
      return binAValue(static_cast<double*>(values), n);
    // Unlisted types are left untouched and report 0 binned.
    default:
      return 0;
  }
}

std::ostream& operator<<(std::ostream& out, Binner const& binner) {
  out << "BinnerStart" << std::endl;
  // An empty name leaves the line as the keyword alone, which is why the reader checks the next
  // word with isKeyword.
  out << "attributename " << binner.myAttributeName.c_str() << std::endl;
  // Each list is written in full before the next; the reader pairs entries by position, so the
  // i-th minvalue goes with the i-th maxvalue.
  for (double v : binner.myMinValues) out << "minvalue " << v << std::endl;
  for (double v : binner.myMaxValues) out << "maxvalue " << v << std::endl;
  for (double v : binner.myIncrements) out << "increment " << v << std::endl;
  for (double v : binner.myWidths) out << "width " << v << std::endl;
  out << "loweroption " << static_cast<int>(binner.myLowerOption) << std::endl;
  out << "upperoption " << static_cast<int>(binner.myUpperOption) << std::endl;
  out << "BinnerEnd" << std::endl;
  return out;
}

std::istream& operator>>(std::istream& in, Binner& binner) {
  char const* origin = "Binner::operator>>";
  std::string word;
  if (!(in >> word) || word != "BinnerStart") return in;

  // The whole block is read before the Binner changes.
  bool hasName = false;
  hUCString name;
  bool hasLower = false;
  bool hasUpper = false;
  int lower = 0;
  int upper = 0;
  std::vector<double> mins, maxs, increments, widths;
  auto number = [&](std::vector<double>& into) {
    double v;
    if (!(in >> v)) Message::fatal(origin, 0, "The Binner block has no number after '%s'.", word.c_str());
    into.push_back(v);
  };
  auto option = [&](int& into, bool& given) {
    if (!(in >> into)) Message::fatal(origin, 0, "The Binner block has no option number after '%s'.", word.c_str());
    given = true;
  };
  bool pending = false;
  // pending marks a word already read that must be handled again without reading a new one.
  while (pending || in >> word) {
    pending = false;
    if (word == "BinnerEnd") break;
    if (word == "attributename") {
      // An empty name is written as nothing: a keyword in its place is the
      // next item, not the name.
      hasName = true;
      name = hUCString();
      if (!(in >> word)) break;
      if (isKeyword(word))
        pending = true;
      else
        name = hUCString(word.c_str());
    } else if (word == "minvalue") {
      number(mins);
    } else if (word == "maxvalue") {
      number(maxs);
    } else if (word == "increment") {
      number(increments);
    } else if (word == "width") {
      number(widths);
    } else if (word == "loweroption") {
      option(lower, hasLower);
    } else if (word == "upperoption") {
      option(upper, hasUpper);
    }
  }
  // The end of the stream ends a block without "BinnerEnd"; the stream is
  // left good for the caller as far as the block went.
  if (in.eof()) in.clear(std::ios::eofbit);

  std::size_t const n = mins.size();
  // Extra maxvalue, increment or width entries beyond the minvalue count are ignored.
  if (maxs.size() < n || increments.size() < n || widths.size() < n) {
    Message::fatal(origin, 0,
                   "The Binner block has %d minvalue entries but %d maxvalue, %d increment and %d width entries.",
                   static_cast<int>(n), static_cast<int>(maxs.size()), static_cast<int>(increments.size()),
                   static_cast<int>(widths.size()));
  }
  // Every run is checked before anything changes.
  unsigned int total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A dry run with a no-op make: room shrinks by each run's bins, so the MaxBins limit holds
    // over the whole block, as it will when addBins runs on the cleared Binner.
    total += Binner::myWalkRun(mins[i], maxs[i], increments[i], widths[i], Binner::MaxBins - total,
                               [](double, double, double) {});
  }

  // Clearing resets myBinsInOrder, so the room addBins computes matches the dry run's.
  binner.clearCurrentDefinitions();
  if (hasName) binner.myAttributeName = name;
  // Any int is stored; binAValue treats values other than 0 and 1 as KeepValue.
  if (hasLower) binner.myLowerOption = static_cast<Binner::UnbinnedValueOptions>(lower);
  if (hasUpper) binner.myUpperOption = static_cast<Binner::UnbinnedValueOptions>(upper);
  for (std::size_t i = 0; i < n; ++i) binner.addBins(mins[i], maxs[i], increments[i], widths[i]);
  return in;
}

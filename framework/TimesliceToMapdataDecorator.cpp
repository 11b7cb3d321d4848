/*
 * Presents a store of time slices as a gridded map by turning map reads into reads of the
 * decorated store. The constructor reads the layout once. It builds the map attributes (line axis,
 * sample axis, one amplitude per rounded slice time) and the plot property that names the first
 * three. It also keeps the sorted distinct line values and the trace sample geometry. A range read
 * dispatches on the first character of the attribute name. Axis values are computed from the
 * stored layout, while an amplitude read first loads that slice's block of traces into the mutable
 * trace attribute and then picks one sample per map instance.
 */
#include "framework/TimesliceToMapdataDecorator.h"

#include <cstdint>
#include <type_traits>

#include "model/Property.h"
#include "naming/AttributeDefinition.h"
#include "utility/Message.h"
#include "utility/NoValue.h"
#include "utility/hString.h"
#include "utility/hUtl.h"

namespace {

char const* const crosslineName = "CROSSLINE";
char const* const inlineName = "INLINE";
char const* const sliceTimeName = "SLICE.TIME";
char const* const traceName = "TRACE";
char const* const plotPropertyName = "XYZ_PLOT_ATTRIBUTES";
char const* const notImplemented = "Programming problem--a non implemented method was used.";

// The name of the amplitude map of the slice at the rounded time v: six
// digits after the point for times from 0 to 99999.
hUCString amplitudeName(int v) {
  char const* format = "AMPLITUDE.%d";
  // Each branch pads so that the digits and zeros make six characters for 0 to 99999: 1004 takes
  // the 00%d branch and gives AMPLITUDE.001004. A negative time falls into the first branch and
  // keeps five zeros before its sign, so -20 gives AMPLITUDE.00000-20. A time of 100000 or more
  // uses the bare %d.
  if (v <= 9)
    format = "AMPLITUDE.00000%d";
  else if (v <= 99)
    format = "AMPLITUDE.0000%d";
  else if (v <= 999)
    format = "AMPLITUDE.000%d";
  else if (v <= 9999)
    format = "AMPLITUDE.00%d";
  else if (v <= 99999)
    format = "AMPLITUDE.0%d";
  hString name;
  name.printf(format, v);
  return hUCString(name);
}

}  // namespace

TimesliceToMapdataDecorator::TimesliceToMapdataDecorator(hHandle<Store> const& store)
    : StoreDecorator(store), myFirstTime(0), mySampleRate(0), myNSamples(0), myLastTime(0) {
  char const* origin = "TimesliceToMapdataDecorator::TimesliceToMapdataDecorator";
  // The attribute list must exist before the property, which takes its three names from it; its
  // slice-time checks run before the line and trace checks below.
  myConstructAttributeList();
  myConstructPropertyList();

  // The calls below are qualified: the decorated store answers, not this
  // decorator's view of it.
  hUCString line(StoreDecorator::hasAttribute(crosslineName) ? crosslineName : inlineName);
  myCrosslineValues = StoreDecorator::getAttribute(line);
  // Reduced to distinct values in ascending order; the position of a value in this list is the
  // line index that map instance k maps to, (k-1) mod L.
  StoreDecorator::getUnique(myCrosslineValues, hUtlSort::SortOrder::ASCENDING);
  if (myCrosslineValues.getNInstances() == 0) {
    Message::fatal(origin, 0, "The store '%s' has no %s values: it holds no time slice.",
                   StoreDecorator::getName().c_str(), line.c_str());
  }

  myTraceAttribute = StoreDecorator::getAttribute(traceName);
  int nSamples = myTraceAttribute.getLength();
  // A sample count below 1 is refused, as for a variable-length trace attribute.
  if (nSamples < 1) {
    Message::fatal(origin, 0, "The %s attribute of the store '%s' must have a fixed number of samples, not %d.",
                   traceName, StoreDecorator::getName().c_str(), nSamples);
  }
  unsigned int nLines = myCrosslineValues.getNInstances();
  // Multiplied in 64 bits so the product cannot wrap: 65536 samples by 65536 lines gives 2^32 and
  // is refused, which lets getNInstances multiply in unsigned int.
  if (static_cast<std::uint64_t>(nSamples) * nLines > UINT32_MAX) {
    Message::fatal(origin, 0,
                   "The map of the store '%s' would have more than 4294967295 instances (%d samples by %u lines).",
                   StoreDecorator::getName().c_str(), nSamples, nLines);
  }
  // First time and rate are rounded to whole numbers; every axis value is built from these
  // integers.
  myFirstTime = hUtl::nint(myTraceAttribute.getFirstTime());
  mySampleRate = hUtl::nint(myTraceAttribute.getSampleRate());
  myNSamples = nSamples;
  // 32-bit arithmetic, computed wide so that an overflow wraps instead of
  // being undefined.
  myLastTime = static_cast<int>(static_cast<std::int64_t>(myFirstTime) +
                                static_cast<std::int64_t>(myNSamples - 1) * mySampleRate);
}

TimesliceToMapdataDecorator::~TimesliceToMapdataDecorator() {}

void TimesliceToMapdataDecorator::myConstructAttributeList() {
  if (StoreDecorator::hasAttribute(crosslineName)) {
    myAttributeList.push_back(AttributeDefinition::getDefinition(crosslineName, 0, 0.0, 0.0));
    myAttributeList.push_back(AttributeDefinition::getDefinition(inlineName, 0, 0.0, 0.0));
  } else {
    myAttributeList.push_back(AttributeDefinition::getDefinition(inlineName, 0, 0.0, 0.0));
    myAttributeList.push_back(AttributeDefinition::getDefinition(crosslineName, 0, 0.0, 0.0));
  }
  // Distinct slice times in ascending order: the index of a time here is the slice index
  // myReadSliceToTraces computes, and the amplitude names follow in the same order.
  mySliceTimes = StoreDecorator::getAttribute(sliceTimeName);
  StoreDecorator::getUnique(mySliceTimes, hUtlSort::SortOrder::ASCENDING);
  // The property needs three map attributes and slice selection a first
  // slice time.
  if (mySliceTimes.getNInstances() == 0) {
    Message::fatal("TimesliceToMapdataDecorator::TimesliceToMapdataDecorator", 0,
                   "The store '%s' has no slice times: it holds no time slice.", StoreDecorator::getName().c_str());
  }
  // An amplitude map is named by its rounded slice time: two slice times
  // that round alike would give two maps of one name, the second unreadable.
  // Rounding keeps the ascending order, so such times are neighbours.
  hUCString previous;
  for (unsigned int i = 1; i <= mySliceTimes.getNInstances(); ++i) {
    int v = hUtl::nint(mySliceTimes.getFloat32(i));
    hUCString name = amplitudeName(v);
    // Times 1001.6 and 1002 both round to 1002, and the second is refused; 1000.4 and 1000.6 give
    // 1000 and 1001 and are both kept.
    if (i > 1 && name == previous) {
      Message::fatal("TimesliceToMapdataDecorator::TimesliceToMapdataDecorator", 0,
                     "The slice times %g and %g of the store '%s' both give the amplitude attribute %s: "
                     "slice times must differ after rounding to whole numbers.",
                     static_cast<double>(mySliceTimes.getFloat32(i - 1)),
                     static_cast<double>(mySliceTimes.getFloat32(i)), StoreDecorator::getName().c_str(), name.c_str());
    }
    // Each amplitude is Float32, one value per instance, with an empty class.
    myAttributeList.push_back(Attribute(name, "", hFLOAT32, 1, 0.0, 0.0));
    previous = name;
  }
}

void TimesliceToMapdataDecorator::myConstructPropertyList() {
  // Taken in order from the start of the attribute list: the line attribute, the other axis and
  // the amplitude of the lowest slice time. The slice-time check guarantees at least three
  // entries.
  hString names[3];
  std::list<Attribute>::const_iterator a = myAttributeList.begin();
  for (hString& name : names) name = (a++)->getName();
  myPropertyList.addProperty(Property(plotPropertyName, 3, names));
}

TimesliceToMapdataDecorator::iterator TimesliceToMapdataDecorator::findProperty(Property const& property) {
  return myPropertyList.findProperty(property);
}

TimesliceToMapdataDecorator::const_iterator TimesliceToMapdataDecorator::findProperty(
    Property const& property) const {
  return myPropertyList.findProperty(property);
}

TimesliceToMapdataDecorator::iterator TimesliceToMapdataDecorator::findProperty(hUCString const& name) {
  return myPropertyList.findProperty(name);
}

TimesliceToMapdataDecorator::const_iterator TimesliceToMapdataDecorator::findProperty(
    hUCString const& name) const {
  return myPropertyList.findProperty(name);
}

bool TimesliceToMapdataDecorator::hasProperty(Property const& property) const {
  return myPropertyList.hasProperty(property);
}

bool TimesliceToMapdataDecorator::hasProperty(hUCString const& name) const { return myPropertyList.hasProperty(name); }

bool TimesliceToMapdataDecorator::hasProperty(hUCString const& name) {
  // Bound to a const reference so that the const overload of PropertyList is called.
  PropertyList const& list = myPropertyList;
  return list.hasProperty(name);
}

bool TimesliceToMapdataDecorator::hasProperty(Property const& property) {
  // Same const binding as above.
  PropertyList const& list = myPropertyList;
  return list.hasProperty(property);
}

unsigned int TimesliceToMapdataDecorator::getNInstances() const {
  // Checked at construction to fit.
  return static_cast<unsigned int>(myNSamples) * myCrosslineValues.getNInstances();
}

hLCString TimesliceToMapdataDecorator::getClass() const { return hLCString("mapdata"); }

hLCString TimesliceToMapdataDecorator::getSubClass() const { return hLCString("gridded"); }

// Returns a copy of the list built at construction.
std::list<Attribute> TimesliceToMapdataDecorator::getAttributeList() const { return myAttributeList; }

void TimesliceToMapdataDecorator::getAttributeList(std::list<Attribute>&) const {
  Message::error("TimesliceToMapdataDecorator", 0, notImplemented);
}

std::list<Attribute> TimesliceToMapdataDecorator::getAttributeList(hUCString const&,
                                                                   AttributeMatch::AttributeMatchType) const {
  Message::error("TimesliceToMapdataDecorator", 0, notImplemented);
  return std::list<Attribute>();
}

std::list<Attribute>::const_iterator TimesliceToMapdataDecorator::myFindAttribute(hUCString const& name) const {
  // Matched by name ID, not by text; a name with no map attribute yields the end iterator.
  hUCStringTable::ID id = Attribute::getNameID(name);
  std::list<Attribute>::const_iterator a = myAttributeList.begin();
  while (a != myAttributeList.end() && a->getNameID() != id) ++a;
  return a;
}

Attribute TimesliceToMapdataDecorator::getAttribute(hUCString const& name) const {
  std::list<Attribute>::const_iterator a = myFindAttribute(name);
  if (a != myAttributeList.end()) return *a;
  return StoreDecorator::getAttribute(name);
}

bool TimesliceToMapdataDecorator::hasAttribute(hUCString const& name) const {
  return myFindAttribute(name) != myAttributeList.end();
}

void TimesliceToMapdataDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  // Only the first character is examined, so CDP reads line values and ANY.1004 an amplitude. For
  // any other name the range is not checked either.
  char which = values.getName().c_str()[0];
  if (which != 'C' && which != 'I' && which != 'A') return;
  // Instances 1 to N, or the empty range just after any of them.
  unsigned int n = getNInstances();
  // Widened so that last + 1 cannot wrap. With 12 instances, 13..12 and 1..0 pass as empty ranges,
  // while 0..0, 13..13, 6..4 and 1..4294967295 are refused.
  if (first < 1 || last > n || static_cast<std::uint64_t>(first) > static_cast<std::uint64_t>(last) + 1) {
    Message::fatal("TimesliceToMapdataDecorator::read(range)", 0,
                   "Cannot read instances %u to %u of %s: the map has instances 1 to %u.", first, last,
                   values.getName().c_str(), n);
  }
  // The store is asked again here. 'C' with a crossline store and 'I' without one both select the
  // line values; the other letter gets the sample axis.
  bool hasCrossline = StoreDecorator::hasAttribute(crosslineName);
  if (which == 'A')
    myReadAmplitude(values, first, last);
  else if ((which == 'C') == hasCrossline)
    myReadCrossline(values, first, last);
  else
    myReadInline(values, first, last);
}

namespace {

// Resizes values to the instances first to last (newly allocated) and sets
// value k - first (from 0) to valueOf(k - 1) for each instance k. The first
// value goes through the checked setter, which refuses a target of the wrong
// type or of more than one value per instance before the rest is written
// straight into the buffer.
template <class T, class F>
void fillRange(Attribute& values, unsigned int first, unsigned int last, F valueOf) {
  // Unsigned: first = last + 1 gives 0, an empty result.
  unsigned int n = last + 1 - first;
  values.resize(n, nullptr, nullptr, nullptr);
  if (n == 0) return;
  // valueOf takes the 0-based instance index k - 1, in 64 bits.
  T first0 = valueOf(static_cast<std::int64_t>(first) - 1);
  T* out;
  if constexpr (std::is_same<T, int>::value) {
    values.setInt32(1, first0);
    out = values.getInt32Pointer(1);
  } else {
    values.setFloat32(1, first0);
    out = values.getFloat32Pointer(1);
  }
  // The remaining n - 1 values are written through the pointer obtained after the resize and the
  // checked first write.
  for (unsigned int i = 1; i < n; ++i) out[i] = valueOf(static_cast<std::int64_t>(first) - 1 + i);
}

}  // namespace

void TimesliceToMapdataDecorator::myReadCrossline(Attribute& values, unsigned int first, unsigned int last) const {
  std::int64_t nLines = myCrosslineValues.getNInstances();
  // The pointer is taken only when there is a value to fill; on an empty range the lambda is never
  // called.
  int const* lines = first <= last ? myCrosslineValues.getInt32Pointer(1) : nullptr;
  // Instance 5 of the example (k = 4, three lines) gives 4 mod 3 = 1, the second line value, 20.
  fillRange<int>(values, first, last, [&](std::int64_t k) { return lines[k % nLines]; });
}

void TimesliceToMapdataDecorator::myReadInline(Attribute& values, unsigned int first, unsigned int last) const {
  std::int64_t nLines = myCrosslineValues.getNInstances();
  // The sample-axis values in ascending order: with a negative (or zero)
  // rate the last sample's value comes first. 32-bit results, computed wide.
  std::vector<int> axis(static_cast<std::size_t>(myNSamples));
  // With first time 106, rate -2 and four samples, myLastTime is 100 and the axis is 100, 102,
  // 104, 106. With a zero rate every entry equals the first time.
  for (int i = 0; i < myNSamples; ++i) {
    std::int64_t v = mySampleRate > 0 ? static_cast<std::int64_t>(myFirstTime) + std::int64_t{mySampleRate} * i
                                      : static_cast<std::int64_t>(myLastTime) - std::int64_t{mySampleRate} * i;
    axis[static_cast<std::size_t>(i)] = static_cast<int>(v);
  }
  // Each run of nLines instances shares one axis value: k = 4 with three lines reads axis[1].
  fillRange<int>(values, first, last, [&](std::int64_t k) { return axis[static_cast<std::size_t>(k / nLines)]; });
}

void TimesliceToMapdataDecorator::myReadAmplitude(Attribute& values, unsigned int first, unsigned int last) const {
  hString left;
  hString right;
  // Split at the first '.', so AMPLITUDE.000998.5 leaves 000998.5 to parse.
  values.getName().splitAtToken(left, right, '.');
  // A slice time of 9 or less is padded with zeros before its sign
  // ("AMPLITUDE.00000-20"); read such a time from its sign on.
  int sign = right.find_first_not_of("0", 0);
  // Leading zeros before a digit are left for readf; only a sign needs them removed, so 00000-20
  // becomes -20.
  if (sign > 0 && right[sign] == '-') right = right.substr(static_cast<unsigned int>(sign), right.length() - sign);
  // Loads the slice's traces before the sample pointer below is taken.
  myReadSliceToTraces(right.readf());

  std::int64_t nLines = myCrosslineValues.getNInstances();
  std::int64_t nSamples = myNSamples;
  bool ascending = mySampleRate > 0;
  float const* samples = first <= last ? myTraceAttribute.getFloat32Pointer(1) : nullptr;
  fillRange<float>(values, first, last, [&](std::int64_t k) {
    std::int64_t q = k / nLines;
    std::int64_t r = k % nLines;
    // The block holds nLines traces of nSamples each, trace after trace. r picks the trace and q
    // the position on the ascending axis, mirrored for a non-positive rate. In the example,
    // instance 5 (k = 4) gives r = 1 and q = 1, so samples[5]: sample 1 of the second trace.
    return samples[r * nSamples + (ascending ? q : nSamples - 1 - q)];
  });
}

void TimesliceToMapdataDecorator::myReadSliceToTraces(float t) const {
  char const* origin = "TimesliceToMapdataDecorator::myReadSliceToTraces";
  unsigned int nSlices = mySliceTimes.getNInstances();
  float t0 = mySliceTimes.getFloat32(1);
  // The step between slices comes from the first two times only; the layout is taken to be
  // regular.
  float step = nSlices > 1 ? mySliceTimes.getFloat32(2) - t0 : hUtl::noValue::float32;
  // Nearest slice: with times from 1000 by 4, t = 1003 gives 0.75, rounded to slice 1, and t =
  // 998.5 gives -0.375, slice 0.
  int s = hUtl::nint((t - t0) / step);
  // A time outside the slice times would select traces outside the store.
  if (s < 0 || static_cast<unsigned int>(s) >= nSlices) {
    Message::fatal(origin, 0, "Time %g selects no slice of the store '%s', whose %u slice times run from %g by %g.",
                   static_cast<double>(t), StoreDecorator::getName().c_str(), nSlices, static_cast<double>(t0),
                   nSlices > 1 ? static_cast<double>(step) : 0.0);
  }
  unsigned int nLines = myCrosslineValues.getNInstances();
  // Traces are numbered from 1 and grouped slice by slice, so slice 1 of three lines is traces 4
  // to 6.
  unsigned int firstTrace = static_cast<unsigned int>(s) * nLines + 1;
  // The mutable trace attribute is overwritten by each amplitude read and holds only the slice
  // read last.
  StoreDecorator::read(myTraceAttribute, firstTrace, firstTrace + nLines - 1);
  // The samples are then taken from one block of nLines traces.
  if (myTraceAttribute.getNInstances() != nLines || myTraceAttribute.getLength() != myNSamples) {
    Message::fatal(origin, 0, "The store '%s' gave %u traces of %d samples for slice %d, not %u traces of %d samples.",
                   StoreDecorator::getName().c_str(), myTraceAttribute.getNInstances(), myTraceAttribute.getLength(),
                   s, nLines, myNSamples);
  }
}

void TimesliceToMapdataDecorator::read(Attribute&, std::vector<unsigned int> const&) const {
  // Each unsupported operation reports through refuse with its own origin string, which the tests
  // match exactly.
  refuse("TimesliceToMapdataDecorator::read(Attribute&, const hInstanceList&)const", notImplemented);
}

void TimesliceToMapdataDecorator::read(Attribute&, Attribute const&, unsigned int, unsigned int) const {
  refuse("TimesliceToMapdataDecorator::read(Attribute&, const Attribute&, hInstance, hInstance)const", notImplemented);
}

void TimesliceToMapdataDecorator::read(Attribute&, KeyList const&) const {
  refuse("TimesliceToMapdataDecorator::read(Attribute&, const KeyList&)const", notImplemented);
}

Store& TimesliceToMapdataDecorator::operator=(PropertyI const&) {
  refuse("TimesliceToMapdataDecorator::read(const PropertyI &rhs)const", notImplemented);
}

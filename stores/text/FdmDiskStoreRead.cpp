// The reads of FdmDiskStore: instance numbering, key values, trace
// assembly through the grid reader, unique values and group sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "stores/text/FdmDiskStore.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace {

// These are the values myKind returns, compared by every read.
enum Kind { TRACE = 0, INLINE_KEY = 1, CROSSLINE_KEY = 2, OTHER = -1 };

// The origins and message format are shared by the fatal messages of both read overloads.
char const* const rangeOrigin = "FdmDiskStore::read(Attribute&,vInstance,vInstance)";
char const* const listOrigin = "FdmDiskStore::read(Attribute&,const vInstanceList&)";
char const* const unsupported = "Reading of attribute name <%s> is not supported by FdmDiskStore";

}  // namespace

// Keys are matched by name ID, which stays null until an open, so a closed store matches no key.
// The trace attribute is matched by equality with the stored one.
int FdmDiskStore::myKind(Attribute const& values) const {
  if (myInlineNameID != nullptr && values.getNameID() == myInlineNameID) return INLINE_KEY;
  if (myCrosslineNameID != nullptr && values.getNameID() == myCrosslineNameID) return CROSSLINE_KEY;
  if (myTraceAttribute && values == *myTraceAttribute) return TRACE;
  return OTHER;
}

CMPBasicGrid FdmDiskStore::myServingGrid() const {
  if (!myGrid) Message::fatal("FdmDiskStore::read", 0, "Fdm Disk File has not been opened yet!");
  // Returns a copy, so reads never change myGrid.
  if (!myInterpolate) return *myGrid;
  // The bins step by the interpolation step the way the file's numbers run.
  int const crosslineStep = myLastCrossline < myFirstCrossline ? -myInterpolationStep : myInterpolationStep;
  int const inlineStep = myLastInline < myFirstInline ? -myInterpolationStep : myInterpolationStep;
  // Only this grid's bin numbering is used; positions come from myGrid in myReadIntoBuffer and
  // myCheckTraces.
  return CMPBasicGrid(1, myInterpolatedCrosslines, myInterpolatedInlines, 1, myFirstCrossline, crosslineStep,
                      myFirstInline, inlineStep, hCoordinate(0, 0), 1.0f, 1.0f, hCoordinate(0, 0), 0.0,
                      CMPBasicGrid::METERS, 0.0, 0.0, CMPBasicGrid::ALONG_INLINES);
}

void FdmDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  // The range is ordered, then checked against 1..n. When the store is closed or its header is
  // invalid, n is 0 and every range is fatal.
  unsigned int const n = getNInstances();
  if (first > last) std::swap(first, last);
  if (first == 0 || last > n)
    Message::fatal(rangeOrigin, 0, "Instance range %u, %u is incorrect, NInstances is %u", first, last, n);
  int const kind = myKind(values);
  if (kind == OTHER) Message::fatal(rangeOrigin, 0, unsupported, values.getName().c_str());
  CMPBasicGrid const grid = myServingGrid();
  // The trace check runs before the resize, so a refused read leaves values as they were.
  if (kind == TRACE) myCheckTraces(grid, last);
  unsigned int const count = last - first + 1;
  values.resize(count, nullptr, nullptr, nullptr);
  if (kind == TRACE) {
    myReadIntoBuffer(grid, first, last, values.getFloat32Pointer(1));
    return;
  }
  int* out = values.getInt32Pointer(1);
  // The k != 0 test ends the loop should k wrap past the largest unsigned value.
  for (unsigned int k = first; k <= last && k != 0; ++k)
    *out++ = kind == CROSSLINE_KEY ? grid.convertUVToCrossline(static_cast<int>(k))
                                   : grid.convertUVToInline(static_cast<int>(k));
}

void FdmDiskStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  int const kind = myKind(values);
  if (kind == OTHER) {
    hString text;
    text.printf(unsupported, values.getName().c_str());
    Message::fatal("FdmDiskStore::read(Attribute&,vInstaceList&))", 0, "%s", text.c_str());
  }
  // The kind is checked before the empty list, so an unsupported attribute is fatal even with no
  // instances.
  if (instances.empty()) {
    Message::info(listOrigin, 0, "List is empty - nothing to do");
    return;
  }
  unsigned int const n = getNInstances();
  // Only the extremes need checking, since every listed instance lies between them.
  auto const limits = std::minmax_element(instances.begin(), instances.end());
  unsigned int const low = *limits.first;
  unsigned int const high = *limits.second;
  if (high > n)
    Message::fatal(listOrigin, 0, "Instance %u is beyond end of Store, which has %u instances.", high, n);
  // Instance numbers start at 1: a 0 is outside the store as well.
  if (low == 0)
    Message::fatal(listOrigin, 0, "Instance range %u, %u is incorrect, NInstances is %u", low, high, n);
  CMPBasicGrid const grid = myServingGrid();
  if (kind == TRACE) myCheckTraces(grid, high);
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  // A list that hUtl::isListARange accepts is read as the range low..high.
  if (hUtl::isListARange(instances)) {
    read(values, low, high);
    return;
  }
  if (kind != TRACE) {
    int* out = values.getInt32Pointer(1);
    // Keys follow the list order, duplicates included.
    for (unsigned int k : instances)
      *out++ = kind == CROSSLINE_KEY ? grid.convertUVToCrossline(static_cast<int>(k))
                                     : grid.convertUVToInline(static_cast<int>(k));
    return;
  }
  // Runs of consecutive rising instances, each assembled in one go.
  float* out = values.getFloat32Pointer(1);
  // Each instance's trace takes length floats, so list entry j starts at out + j*length.
  std::size_t const length = static_cast<std::size_t>(values.getLength());
  std::size_t start = 0;
  while (start < instances.size()) {
    std::size_t end = start + 1;
    while (end < instances.size() && instances[end] == instances[end - 1] + 1) ++end;
    myReadIntoBuffer(grid, instances[start], instances[end - 1], out + start * length);
    start = end;
  }
}

// For example, Y origin 0, spacing 25 and y 60 give node 2.4, which rounds up to index 3. The
// index is clamped to 0..last before the reader checks that section.
void FdmDiskStore::myCheckTraces(CMPBasicGrid const& grid, unsigned int highest) const {
  // Instances rise with the inline, so the highest one reaches furthest into
  // the file: the Y node at or above its position.
  FdmDiskReader const& reader = *myReader;
  int const last = reader.getYNumberOfSamples() - 1;
  double const y = myGrid->convertBinToSurvey(grid.convertUVToBin(static_cast<int>(highest))).getY();
  long double const node = (static_cast<long double>(y) - reader.getYOrigin()) / reader.getYIncrement();
  int index = last;
  if (node <= 0) index = 0;
  else if (node < last) index = static_cast<int>(std::ceil(node));
  reader.checkYSection(index);
}

// Cuts the instances into runs that share an inline. finish reads or interpolates the m traces of
// each run, starting at the run's first position, then moves out on by m*nz floats.
void FdmDiskStore::myReadIntoBuffer(CMPBasicGrid grid, unsigned int first, unsigned int last, float* out) const {
  char const* const origin = "FdmDiskStore::myReadIntoBuffer";
  FdmDiskReader& reader = *myReader;
  std::size_t const nz = static_cast<std::size_t>(reader.getZNumberOfSamples());
  int const nx = reader.getXNumberOfSamples();
  unsigned int runStart = first;
  BinPos bin = grid.convertUVToBin(static_cast<int>(first));
  hCoordinate position = myGrid->convertBinToSurvey(bin);
  auto finish = [&](unsigned int runEnd) {
    int const m = static_cast<int>(runEnd - runStart + 1);
    // Interpolated runs start at the first bin's survey position and step myCrosslineSpacing along
    // X for m traces.
    if (myInterpolate) {
      reader.biLinearLoadOntoY(static_cast<float>(position.getY()), static_cast<float>(position.getX()),
                               static_cast<float>(myCrosslineSpacing), m, out);
    } else {
      // The run's traces lie side by side in the nearest inline: read
      // straight into the output.
      int const node = reader.nearestYNode(static_cast<float>(position.getY()));
      int const c = myGrid->getCrosslineIndex(bin);
      // Crossline index c is 1-based, so the run's last trace, c-1+m, must not pass nx.
      if (node < 0 || c < 1 || c - 1 + m > nx)
        Message::fatal(origin, 0, "Traces %d to %d of an inline of %d are not in file '%s'.", c, c - 1 + m, nx,
                       myFileName->c_str());
      reader.readYTraces(node, c - 1, m, out);
    }
    out += static_cast<std::size_t>(m) * nz;
  };
  for (unsigned int i = first + 1; i <= last && i != 0; ++i) {
    BinPos const next = grid.convertUVToBin(static_cast<int>(i));
    // A change of inline closes the run that ends at i-1.
    if (next.getInline() == bin.getInline()) continue;
    finish(i - 1);
    runStart = i;
    bin = next;
    position = myGrid->convertBinToSurvey(bin);
  }
  finish(last);
}

// Values are accumulated in float and each is truncated; a count below 1 gives none. For example,
// 3 nodes from 100 by 10 give 100, 110, 120.
std::vector<int> FdmDiskStore::myNodeNumbers(int count, float first, float increment) {
  std::vector<int> numbers;
  if (count < 1) return numbers;
  numbers.reserve(static_cast<std::size_t>(count));
  float v = first;
  for (int i = 0; i < count; ++i, v += increment) numbers.push_back(FdmBinaryHeader::truncate(v));
  return numbers;
}

void FdmDiskStore::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  // Only the two keys have unique values; the trace attribute is refused here.
  int const kind = myKind(values);
  if (kind != INLINE_KEY && kind != CROSSLINE_KEY)
    Message::fatal("FdmDiskStore::getUnique", 0, "Attribute name %s can't support this request",
                   values.getName().c_str());
  if (!myReader) Message::fatal("FdmDiskStore::getUnique", 0, "Fdm Disk File has not been opened yet!");
  FdmDiskReader const& reader = *myReader;
  // Every node of an axis holds at least one 4-byte sample of the file: a
  // header that claims more is refused before anything is allocated for it.
  long long const nodes = kind == CROSSLINE_KEY ? reader.getXNumberOfSamples() : reader.getYNumberOfSamples();
  if (nodes * 4 > reader.getFileSize())
    Message::fatal("FdmDiskStore::getUnique", 0,
                   "The grid of %s has %s nodes along the axis, more than its file of %s bytes holds.",
                   myFileName->c_str(), hString::number(nodes).c_str(), hString::number(reader.getFileSize()).c_str());
  std::vector<int> numbers =
      kind == CROSSLINE_KEY
          ? myNodeNumbers(reader.getXNumberOfSamples(), reader.getFirstCrossline(), reader.getCrosslineIncrement())
          : myNodeNumbers(reader.getYNumberOfSamples(), reader.getFirstInline(), reader.getInlineIncrement());
  // Any order other than DESCENDING sorts ascending.
  if (order == hUtlSort::SortOrder::DESCENDING)
    std::sort(numbers.begin(), numbers.end(), std::greater<int>());
  else
    std::sort(numbers.begin(), numbers.end());
  values.resize(static_cast<unsigned int>(numbers.size()), nullptr, nullptr, nullptr);
  // Copies the sorted numbers into the resized attribute; nothing is copied when there are none.
  if (!numbers.empty()) std::memcpy(values.getInt32Pointer(1), numbers.data(), numbers.size() * sizeof(int));
}

void FdmDiskStore::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                     hUtlSort::SortOrder::SortOrderType order) const {
  // getUnique validates the key and fills groups, so a non-key is fatal before sizes is touched.
  getUnique(groups, order);
  FdmDiskReader const& reader = *myReader;
  bool const crossline = myKind(groups) == CROSSLINE_KEY;
  // Each inline holds one instance per crossline and each crossline one per inline, with
  // interpolated counts when interpolating. For example, 3 inlines by 4 crosslines give sizes of 4
  // per inline.
  int const size = crossline ? (myInterpolate ? myInterpolatedInlines : reader.getYNumberOfSamples())
                             : (myInterpolate ? myInterpolatedCrosslines : reader.getXNumberOfSamples());
  sizes.assign(groups.getNInstances(), static_cast<unsigned int>(size));
}

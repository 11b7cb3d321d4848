#ifndef UTILITY_HINSTANCEMAPPER_H
#define UTILITY_HINSTANCEMAPPER_H

#include <list>
#include <utility>
#include <vector>

#include "utility/hInstanceMapperBase.h"

// A mapper that turns instance numbers into values of type T (file positions
// for the blocked SEG-Y store, T = long long). The public conversions cut the
// requested instances into ranges (first, last) with the base's
// compressInstancesToRanges and hand them to the mapper's doConvert, which
// appends one MappedRange per run of instances that maps as a whole.
//
//   hInstanceMapper<long long>::MappedRanges runs;
//   for (auto const& run : mapper.convert(first, last, runs))
//     readRecords(run.first, run.count);  // each run in one read
template <class T>
class hInstanceMapper : public hInstanceMapperBase {
 public:
  // One run: count instances, the first mapped to first, the last to last.
  struct MappedRange {
    unsigned int count;
    T first;
    T last;
  };
  typedef std::list<MappedRange> MappedRanges;
  typedef std::list<std::pair<unsigned int, unsigned int>> Ranges;

  ~hInstanceMapper() override = default;

  // out becomes the runs of instances first to last (none when first > last);
  // returns out.
  virtual MappedRanges& convert(unsigned int first, unsigned int last, MappedRanges& out) {
    out.clear();
    Ranges ranges;
    compressInstancesToRanges(first, last, ranges);
    return doConvert(ranges, out);
  }
  // The runs of instances first to last.
  virtual MappedRanges convert(unsigned int first, unsigned int last) {
    MappedRanges out;
    convert(first, last, out);
    return out;
  }
  // out becomes the runs of the list's instances, cut into ranges of
  // consecutive numbers in the list's order; returns out.
  virtual MappedRanges& convert(std::vector<unsigned int> const& list, MappedRanges& out) {
    out.clear();
    Ranges ranges;
    compressInstancesToRanges(list, ranges);
    return doConvert(ranges, out);
  }
  // The runs of the list's instances.
  virtual MappedRanges convert(std::vector<unsigned int> const& list) {
    MappedRanges out;
    convert(list, out);
    return out;
  }

 protected:
  // Appends the runs of every range, in range order, to out; returns out.
  virtual MappedRanges& doConvert(Ranges const& ranges, MappedRanges& out) = 0;
};

extern template class hInstanceMapper<long long>;

#endif

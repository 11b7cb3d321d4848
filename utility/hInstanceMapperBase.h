#ifndef UTILITY_HINSTANCEMAPPERBASE_H
#define UTILITY_HINSTANCEMAPPERBASE_H

#include <list>
#include <utility>
#include <vector>

// The base of the mappers that translate instance numbers: it cuts lists of
// instance numbers into ranges (first, last, both inclusive), which stores
// serve far more cheaply than lists. Derived mappers add the conversions.
class hInstanceMapperBase {
 public:
  virtual ~hInstanceMapperBase();

  // out becomes the one range (first, last).
  virtual void compressInstancesToRanges(unsigned int first, unsigned int last,
                                         std::list<std::pair<unsigned int, unsigned int>>& out);

  // out becomes the runs of consecutive numbers of the list, in the list's
  // order and without sorting: 3 4 5 9 10 7 gives (3,5) (9,10) (7,7); a
  // repeated number or a descending step starts a new run. An empty list
  // gives no ranges.
  virtual void compressInstancesToRanges(std::vector<unsigned int> const& list,
                                         std::list<std::pair<unsigned int, unsigned int>>& out);
};

#endif

#ifndef DECORATORS_STOREGATHER_H
#define DECORATORS_STOREGATHER_H

#include <cstddef>
#include <vector>

#include "framework/Store.h"
#include "model/Attribute.h"

// Fills one attribute with instances taken from several stores, for the
// decorators that present several stores as one (merge, bind). The caller
// names, in any order, stretches of consecutive store instances: a source,
// its first instance, a count and the position in the attribute where they
// go. The gather reads each source's share with one store read: a share
// that is dense within its span as one range, a sparse one as one list, and
// places the values without searching (a share whose span fits in the
// window is read as a range too: copying it costs less than a list); a
// stretch that fills the whole attribute is read straight into it. A source that lacks the attribute
// gives a fill byte in every byte of its instances instead (blank texts for
// a text attribute).
//
// What a store gives is checked (instances, data type, bytes per instance)
// before anything is copied, so a store that answers wrongly is refused and
// never writes outside the attribute. Variable-length attributes cannot be
// gathered from several stores and are refused.
//
// Pending stretches are read when they reach a window of 16 MB of values
// (at least one instance) or 65,536 stretches, which bounds the memory held
// beside the caller's attribute; flush reads the rest.
//   StoreGather gather(values, "MyDecorator::read(range)", 0);
//   std::size_t a = gather.addSource(storeA, storeA.hasAttribute(values.getName()));
//   gather.add(a, 10, 3, 1);  // store instances 10..12 into positions 1..3
//   gather.flush();
class StoreGather {
 public:
  // The bytes of values held at a time beside the caller's attribute.
  static unsigned long long const defaultWindowBytes = 16ull << 20;

  // values must already hold the instances to be filled; origin names the
  // caller in the refusals; fill is the byte of a source that lacks it.
  StoreGather(Attribute& values, char const* origin, unsigned char fill,
              unsigned long long windowBytes = defaultWindowBytes);

  // A source store (kept by reference until flush); hasAttribute tells
  // whether it holds the attribute. Returns its number for add.
  std::size_t addSource(Store const& store, bool hasAttribute);
  // Store instances first..first + count - 1 of the source go to positions
  // destination..destination + count - 1; these must lie in the attribute.
  void add(std::size_t source, unsigned int first, unsigned int count, unsigned int destination);
  // Reads and places everything pending.
  void flush();

  // Store instances first..first + count - 1 of values' attribute, read
  // through scratch (a description copy of values), into values from
  // position destination on.
  static void readRange(Store const& store, unsigned int first, unsigned int count, Attribute& values,
                        unsigned int destination, Attribute& scratch, char const* origin);
  // Sets every byte of count instances of values from destination on to
  // byte (texts blank).
  static void fill(Attribute& values, unsigned int destination, unsigned int count, unsigned char byte,
                   char const* origin);
  // Refuses what store gave unless it is n instances of the data type and
  // bytes per instance of like (a description of what was asked for).
  static void checkRead(Store const& store, Attribute const& got, unsigned int n, Attribute const& like,
                        char const* origin);

 private:
  struct Stretch {
    unsigned int first;
    unsigned int count;
    unsigned int destination;
  };
  struct Source {
    Store const* store;
    bool hasAttribute;
    std::vector<Stretch> stretches;
  };

  void myFlushSource(Source const& source);
  // Copies each stretch from the scratch into values: from its first
  // instance's place in a span read from low, or (low 0) one after another.
  void myScatter(std::vector<Stretch> const& stretches, unsigned int low);
  // Copies count instances of source from position from into values at
  // position to; both checked alike beforehand.
  static void myPlace(Attribute const& source, unsigned int from, Attribute& values, unsigned int to,
                      unsigned int count);
  static void myCheckPositions(Attribute const& values, unsigned int destination, unsigned int count,
                               char const* origin);

  Attribute& myValues;
  char const* myOrigin;
  unsigned char myFill;
  Attribute myScratch;
  std::vector<Source> mySources;
  std::vector<unsigned int> myInstances;
  unsigned long long myWindowBytes;
  unsigned int myWindow;
  unsigned int myPending;
  std::size_t myPendingStretches;
};

#endif

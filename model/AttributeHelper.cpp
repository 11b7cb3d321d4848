/*
 * Operations on whole Attribute objects, built on the Attribute accessors: copies by instance
 * range, by instance list and with type conversion, changes of instance count, filling and noise,
 * checksums, searches, time gating, console listings and an interactive selection loop, plus name
 * look-ups in attribute lists. The copies check data types, lengths and instance numbers before
 * they write. Some refusals throw UtlExcept through raise, and the rest are fatal reports. When
 * source and destination are one object, SourceOf reads from a deep copy. Operations that change
 * the instance count or variable lengths fill a second attribute built from the description, then
 * move its data back with transferData.
 */
#include "model/AttributeHelper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <ostream>

#include "model/DataConversion.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

// Origin named in the fatal reports of the type and length checks shared by the copy overloads.
char const* const copyOrigin = "AttributeHelper::copy";

// The refusals of the copies that are raised rather than reported.
[[noreturn]] void raise(char const* reason, int line) {
  // Every raised refusal carries this one origin, whichever copy overload raised it, together with
  // the line of the failed check.
  throw UtlExcept(reason, "AttributeHelper::copy()", line, __FILE__);
}

// Fatal unless the two data types are identical; it guards copies that move values without any
// conversion.
void checkTypes(Attribute const& source, Attribute const& destination, char const* origin) {
  if (source.getDataType() == destination.getDataType()) return;
  Message::fatal(origin, 0, "Method cannot be used with attributes %s and %s of different data types",
                 source.getName().c_str(), destination.getName().c_str());
}

// Fatal when the source has more values per instance than the destination; a shorter source fills
// only the start of each destination instance.
void checkNotLonger(Attribute const& source, Attribute const& destination, char const* origin) {
  if (source.getLength() <= destination.getLength()) return;
  Message::fatal(origin, 0, "Method cannot be used with attribute %s longer than attribute %s",
                 source.getName().c_str(), destination.getName().c_str());
}

// Declared noreturn, so calculateCRC needs no return after its default case; the report names the
// type by its number and by hUtl::dataTypeName.
[[noreturn]] void unsupported(Attribute const& attribute, char const* origin) {
  Message::fatal(origin, 0, "The datatype %d (%s) is not supported!", int(attribute.getDataType()),
                 hUtl::dataTypeName(attribute.getDataType()).c_str());
}

// The five number types; hSTRING and every other type are excluded.
bool isNumeric(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// Raw byte address of one instance's values; getPointer checks the instance number first.
unsigned char* bytesAt(Attribute& a, unsigned int instance) {
  return static_cast<unsigned char*>(a.getPointer(instance));
}

unsigned char const* bytesAt(Attribute const& a, unsigned int instance) {
  return static_cast<unsigned char const*>(a.getPointer(instance));
}

// n values from source instance s on into destination instance d on (both
// of one data type), across instance boundaries.
void copyValues(Attribute const& source, unsigned int s, Attribute& destination, unsigned int d, long long n) {
  // A zero or negative count copies nothing and touches no pointer, so callers may pass empty
  // pieces, such as an empty before-range in copyVariableRange.
  if (n <= 0) return;
  // Texts go through hString assignment one at a time, not as bytes; numbers go over in one
  // memmove of n elements, which also tolerates overlapping ranges.
  if (source.getDataType() == hSTRING) {
    hString const* from = source.getStringPointer(s);
    hString* to = destination.getStringPointer(d);
    for (long long k = 0; k < n; ++k) to[k] = from[k];
  } else {
    // Both data types are equal here, so the source element size is also the destination's.
    std::memmove(bytesAt(destination, d), bytesAt(source, s),
                 static_cast<size_t>(n) * static_cast<size_t>(source.getElementNBytes()));
  }
}

// All values of source instance s into the start of destination instance d.
void copyInstance(Attribute const& source, unsigned int s, Attribute& destination, unsigned int d) {
  // Copies only the source instance's own length; in a longer destination instance the values
  // behind it stay as they were.
  copyValues(source, s, destination, d, source.getLength(s));
}

// Every value of destination instance d set to 0 (blank texts).
void clearInstance(Attribute& destination, unsigned int d) {
  // The length of this one instance, so a variable-length instance is cleared exactly.
  int n = destination.getLength(d);
  if (n <= 0) return;
  if (destination.getDataType() == hSTRING) {
    hString* to = destination.getStringPointer(d);
    for (int k = 0; k < n; ++k) to[k] = hString();
  } else {
    std::memset(bytesAt(destination, d), 0, static_cast<size_t>(destination.getNBytes(d)));
  }
}

// The source of a copy, read from a copy of its values when it is the
// destination itself, so that writing never overwrites what is still to be
// read.
class SourceOf {
 public:
  // Addresses are compared, so only the very same object triggers the deep copy, and that copy
  // costs a full copy of its values.
  SourceOf(Attribute const& source, Attribute const& destination) : mySource(&source) {
    if (&source == &destination) {
      myCopy.reset(new Attribute);
      myCopy->copyData(source);
      mySource = myCopy.get();
    }
  }
  Attribute const& get() const { return *mySource; }

 private:
  std::unique_ptr<Attribute> myCopy;
  Attribute const* mySource;
};

// Resizes a to n instances of the given lengths (a copy is adopted).
void resizeWithLengths(Attribute& a, unsigned int n, std::unique_ptr<int[]> lengths) {
  a.resize(n, nullptr, lengths.get(), nullptr);
  // Adopted by the attribute (or freed by it for n = 0).
  lengths.release();
}

// Source instances f ... l of a variable length into the destination from
// instance d on; the destination keeps its instance count, and the lengths
// and values of the instances around the range. The buffer is rebuilt once,
// in three pieces, and handed over without a further copy.
void copyVariableRange(Attribute const& source, unsigned int f, unsigned int l, Attribute& destination,
                       unsigned int d) {
  // Uses the destination's instance count n; the callers have already checked that d + span - 1
  // does not exceed n.
  unsigned int n = destination.getNInstances();
  unsigned int span = l - f + 1;
  unsigned int after = d + span;  // the first destination instance behind the range
  std::unique_ptr<int[]> lengths(new int[n]);
  long long before = 0;
  long long inside = 0;
  long long behind = 0;
  // Example: destination lengths 2,3,1,4 with source instances 2 to 3 (lengths 5 and 0) copied to
  // d = 2 give span 2, after 4, new lengths 2,5,0,4, and before 2, inside 5, behind 4 values.
  for (unsigned int i = 1; i < d; ++i) before += lengths[i - 1] = destination.getLength(i);
  for (unsigned int k = 0; k < span; ++k) inside += lengths[d - 1 + k] = source.getLength(f + k);
  for (unsigned int i = after; i <= n; ++i) behind += lengths[i - 1] = destination.getLength(i);

  // Copies only the description, so rebuilt starts without instances and is then sized to the new
  // lengths.
  Attribute rebuilt(destination);
  resizeWithLengths(rebuilt, n, std::move(lengths));
  // The pieces cross instance boundaries, which relies on one contiguous buffer per attribute.
  copyValues(destination, 1, rebuilt, 1, before);
  copyValues(source, f, rebuilt, d, inside);
  // Skipped when the range ends at the last instance, because nothing lies behind it.
  if (after <= n) copyValues(destination, after, rebuilt, after, behind);
  // Moves rebuilt's lengths and values into destination without a further copy; rebuilt keeps no
  // instances.
  destination.transferData(rebuilt);
}

template <class Int>
void copyFromList(Attribute const& sourceGiven, std::vector<Int> const& instances, Attribute& destination,
                  unsigned int d) {
  // Fills destination instances d, d+1 and on from the listed source instances, in list order, and
  // a 0 entry clears its destination instance. Example: list {4, 0, 2} with d = 3 writes source 4
  // into instance 3, clears instance 4 and writes source 2 into instance 5.
  checkTypes(sourceGiven, destination, copyOrigin);
  checkNotLonger(sourceGiven, destination, copyOrigin);
  // Taken after the type and length checks, so a refused call makes no deep copy.
  SourceOf view(sourceGiven, destination);
  Attribute const& source = view.get();

  // A variable-length source replaces the destination's instances: one instance for each list
  // entry, with the listed lengths, each copied whole.
  if (source.isVariableLength()) {
    if (d != 1) Message::fatal("AttributeHelper::copy(list)", 0, "Need some code");
    unsigned int n = static_cast<unsigned int>(instances.size());
    // getLength refuses instance numbers outside the source (0 included).
    std::unique_ptr<int[]> lengths(new int[n > 0 ? n : 1]);
    for (unsigned int k = 0; k < n; ++k) lengths[k] = source.getLength(static_cast<unsigned int>(instances[k]));
    resizeWithLengths(destination, n, std::move(lengths));
    for (unsigned int k = 0; k < n; ++k) copyInstance(source, static_cast<unsigned int>(instances[k]), destination, k + 1);
    return;
  }

  // Room from d to the last instance: with 5 instances and d = 3, at most 3 entries fit. The sum
  // is done in long long, so a d beyond the count gives negative room instead of wrapping.
  if (static_cast<long long>(instances.size()) >
      static_cast<long long>(destination.getNInstances()) - static_cast<long long>(d) + 1) {
    raise("Destination Attribute too small for copy.", __LINE__);
  }
  // Instance numbers start at 1, so d = 0 is refused here.
  if (d == 0) raise("Bad Destination start instance number.", __LINE__);
  // Every source instance named must exist before anything is written.
  for (Int entry : instances) {
    // Widened to long long so that signed and unsigned lists are checked alike: negative numbers
    // and numbers above the source count are refused, and 0 passes as the clear marker.
    long long number = static_cast<long long>(entry);
    if (number != 0 && (number < 0 || number > static_cast<long long>(source.getNInstances()))) {
      raise("Source Attribute too small for copy.", __LINE__);
    }
  }
  // Duplicates are allowed, so one source instance may be copied into several destination
  // instances.
  for (size_t k = 0; k < instances.size(); ++k) {
    unsigned int to = d + static_cast<unsigned int>(k);
    if (instances[k] == 0) {
      clearInstance(destination, to);
    } else {
      copyInstance(source, static_cast<unsigned int>(instances[k]), destination, to);
    }
  }
}

template <class Int>
void copyToList(Attribute const& sourceGiven, unsigned int s, Attribute& destination,
                std::vector<Int> const& instances) {
  // Writes source instances s, s+1 and on into the listed destination instances, so entry k
  // receives source instance s + k; a destination number listed twice ends up holding the later
  // source instance.
  checkTypes(sourceGiven, destination, copyOrigin);
  checkNotLonger(sourceGiven, destination, copyOrigin);
  if (!instances.empty()) {
    // Testing the smallest and largest entries keeps every entry within 1 to the destination
    // count, and this happens before any deep copy.
    auto range = std::minmax_element(instances.begin(), instances.end());
    long long smallest = static_cast<long long>(*range.first);
    long long largest = static_cast<long long>(*range.second);
    if (smallest < 1 || largest > static_cast<long long>(destination.getNInstances())) {
      Message::fatal(copyOrigin, 0,
                     "Instance number %d(smallest) and/or %d(largest) are outside "
                     "\t\t\t\t\t\t\t\t\t\tthe allowed range of %d to %d",
                     static_cast<int>(smallest), static_cast<int>(largest), 1,
                     static_cast<int>(destination.getNInstances()));
    }
  }
  SourceOf view(sourceGiven, destination);
  Attribute const& source = view.get();
  if (source.isVariableLength()) raise("Source Attribute can't be variable length for now.", __LINE__);
  if (instances.size() > destination.getNInstances()) raise("Destination Attribute too small for copy.", __LINE__);
  // The source range s to s + size - 1 must end within the count: with 5 source instances, s = 4
  // allows 2 entries (4 + 2 = 6 is not above 6). Widened so that a large s cannot wrap.
  if (static_cast<unsigned long long>(s) + instances.size() > static_cast<unsigned long long>(source.getNInstances()) + 1) {
    raise("Source Attribute too small for copy.", __LINE__);
  }
  if (s < 1) raise("Bad Source start instance number.", __LINE__);
  for (size_t k = 0; k < instances.size(); ++k) {
    copyInstance(source, s + static_cast<unsigned int>(k), destination, static_cast<unsigned int>(instances[k]));
  }
}

}  // namespace

// --- copies --------------------------------------------------------------------------------

void AttributeHelper::copy(Attribute const& sourceGiven, unsigned int s, Attribute& destination, unsigned int d,
                           unsigned int n) {
  // Refusals come in this order: types, lengths, start numbers, then room in destination and
  // source; all of them precede the n = 0 return, so even a zero count needs valid start numbers.
  checkTypes(sourceGiven, destination, copyOrigin);
  checkNotLonger(sourceGiven, destination, copyOrigin);
  if (s < 1) raise("Bad Source start instance number.", __LINE__);
  if (d < 1) raise("Bad Destination start instance number.", __LINE__);
  // For n = 0 this gives d - 1, so d may then be one past the last instance.
  if (static_cast<unsigned long long>(d) + n - 1 > destination.getNInstances()) {
    raise("Destination Attribute too small for copy.", __LINE__);
  }
  if (static_cast<unsigned long long>(s) + n - 1 > sourceGiven.getNInstances()) {
    raise("Source Attribute too small for copy.", __LINE__);
  }
  if (n == 0) return;
  // A variable-length source is refused only when there is something to copy.
  if (sourceGiven.isVariableLength()) raise("Source Attribute can't be variable length for now.", __LINE__);
  SourceOf view(sourceGiven, destination);
  Attribute const& source = view.get();
  // With equal lengths the n instances lie back to back in both buffers and go over in one block:
  // 3 instances of length 4 are 12 values.
  if (source.getLength() == destination.getLength()) {
    // One block of n instances.
    copyValues(source, s, destination, d, static_cast<long long>(n) * source.getLength());
    return;
  }
  // A longer destination: each source instance goes to the start of its own.
  for (unsigned int k = 0; k < n; ++k) copyInstance(source, s + k, destination, d + k);
}

void AttributeHelper::copyRange(Attribute const& source, unsigned int first, unsigned int last,
                                Attribute& destination, unsigned int d) {
  // Copies without clipping and discards the clip count.
  int ignored = 0;
  copyRange(source, first, last, destination, d, false, ignored);
}

void AttributeHelper::copyRange(Attribute const& sourceGiven, unsigned int f, unsigned int l, Attribute& destination,
                                unsigned int d, bool clip, int& nClipped) {
  static char const* const origin = "AttributeHelper::copyRange";
  // Reset first, so a refused or empty conversion still leaves 0 for the caller.
  nClipped = 0;
  // The lengths must match exactly, unlike in copy, because the values are converted as one flat
  // run of instances times length.
  if (sourceGiven.getLength() != destination.getLength()) {
    Message::fatal(origin, 0, "Method cannot be used with attributes %s and %s of different lengths",
                   sourceGiven.getName().c_str(), destination.getName().c_str());
  }
  // Example: a source of 10 instances accepts f = 2, l = 4 and refuses l = 11 or any l below f.
  if (f < 1 || l < f || l > sourceGiven.getNInstances()) {
    Message::fatal(origin, 0, "Instances %d to %d are outside the range 1 to %d of attribute %s", int(f), int(l),
                   int(sourceGiven.getNInstances()), sourceGiven.getName().c_str());
  }
  if (d < 1) Message::fatal(origin, 0, "Bad Destination start instance number.");
  // Needs destination instances d to d + (l - f): with 10 instances and f = 2, l = 4, d = 8 fits
  // (10 - 8 = 2 is not below 2) and d = 9 does not.
  if (static_cast<long long>(destination.getNInstances()) - d < static_cast<long long>(l) - f) {
    Message::fatal(origin, 0, "Destination attribute %s does not have enough space", destination.getName().c_str());
  }
  // Numbers of different types are converted below; texts and variable lengths are copied without
  // conversion and so need the same type.
  if (destination.isVariableLength() || sourceGiven.getDataType() == hSTRING ||
      destination.getDataType() == hSTRING) {
    checkTypes(sourceGiven, destination, origin);
  }
  SourceOf view(sourceGiven, destination);
  Attribute const& source = view.get();
  if (source.isVariableLength()) {
    copyVariableRange(source, f, l, destination, d);
    return;
  }
  // The number of values to convert is instances times length; 3 instances of length 4 give 12.
  long long n = (static_cast<long long>(l) - f + 1) * source.getLength();
  if (source.getDataType() == hSTRING) {
    copyValues(source, f, destination, d, n);
    return;
  }
  // Not positive for a length of 0 (a vector not yet sized), and then nothing is copied.
  if (n <= 0) return;
  // Converted in one pass (in pieces the converter's count can hold).
  unsigned char const* from = bytesAt(source, f);
  unsigned char* to = bytesAt(destination, d);
  size_t fromSize = static_cast<size_t>(source.getElementNBytes());
  size_t toSize = static_cast<size_t>(destination.getElementNBytes());
  while (n > 0) {
    // Pieces of at most INT_MAX elements, because copyConvert takes an int count; each pointer
    // advances by its own element size, 4 bytes for hFLOAT32 against 8 for hFLOAT64.
    int piece = static_cast<int>(std::min<long long>(n, INT_MAX));
    int clipped = 0;
    hUtl::copyConvert(source.getDataType(), from, destination.getDataType(), to, piece, clip, clipped);
    nClipped += clipped;
    from += piece * fromSize;
    to += piece * toSize;
    n -= piece;
  }
}

void AttributeHelper::copy(Attribute const& source, std::vector<unsigned int> const& instances,
                           Attribute& destination, unsigned int d) {
  copyFromList(source, instances, destination, d);
}

void AttributeHelper::copy(Attribute const& source, std::vector<int> const& instances, Attribute& destination,
                           unsigned int d) {
  copyFromList(source, instances, destination, d);
}

void AttributeHelper::copy(Attribute const& source, unsigned int s, Attribute& destination,
                           std::vector<unsigned int> const& instances) {
  copyToList(source, s, destination, instances);
}

void AttributeHelper::copy(Attribute const& source, unsigned int s, Attribute& destination,
                           std::vector<int> const& instances) {
  copyToList(source, s, destination, instances);
}

// --- resizing -------------------------------------------------------------------------------

void AttributeHelper::keepInstances(Attribute& attribute, std::vector<unsigned int> const& instances) {
  // Makes a copy of the description. A fixed length is sized to the list so that copyFromList can
  // fill it from instance 1, and a variable length is sized by copyFromList itself. Example: list
  // {3, 1} keeps the old instance 3 as instance 1 and the old instance 1 as instance 2.
  Attribute kept(attribute);
  if (!attribute.isVariableLength()) {
    kept.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  }
  // Source and destination are different objects here, so no deep copy is made; a 0 in the list
  // leaves a cleared instance.
  copy(attribute, instances, kept, 1);
  attribute.transferData(kept);
}

void AttributeHelper::reallocate(Attribute& attribute, unsigned int n) {
  // Changes the instance count and keeps the leading values. Going from 5 instances to 8 copies
  // the first 5, and instances 6 to 8 hold what resize gave them; going from 5 to 2 keeps only the
  // first 2.
  unsigned int old = attribute.getNInstances();
  // With nothing to keep, the attribute is resized in place.
  if (old == 0) {
    attribute.resize(n, nullptr, nullptr, nullptr);
    return;
  }
  Attribute resized(attribute);
  resized.resize(n, nullptr, nullptr, nullptr);
  unsigned int kept = std::min(old, n);
  if (kept > 0) {
    // For a variable length, copyVariableRange carries the old lengths of the kept instances; the
    // instances behind keep the lengths that resize gave the new attribute.
    if (attribute.isVariableLength()) {
      copyVariableRange(attribute, 1, kept, resized, 1);
    } else {
      copyValues(attribute, 1, resized, 1, static_cast<long long>(kept) * attribute.getLength());
    }
  }
  attribute.transferData(resized);
}

void AttributeHelper::reallocate(std::list<Attribute>::iterator first, std::list<Attribute>::iterator last,
                                 unsigned int n) {
  // Every attribute in the half-open range first to last gets the same count.
  for (; first != last; ++first) reallocate(*first, n);
}

// --- filling ---------------------------------------------------------------------------------

void AttributeHelper::set(Attribute& attribute, unsigned int first, unsigned int last, double value) {
  // The counter is wider than unsigned int, so a last equal to the largest unsigned int ends the
  // loop instead of wrapping; a first above last does nothing.
  for (unsigned long long i = first; i <= last; ++i) attribute.setValue(static_cast<unsigned int>(i), value);
}

void AttributeHelper::set(Attribute& attribute, std::vector<unsigned int> const& instances, double value) {
  for (unsigned int i : instances) attribute.setValue(i, value);
}

void AttributeHelper::zero(Attribute& attribute) {
  // Setting bytes to 0 is defined for numbers only.
  if (!isNumeric(attribute.getDataType())) unsupported(attribute, "AttributeHelper::zero");
  unsigned char* values = bytesAt(attribute, 1);  // an attribute without instances has no data
  long long n = attribute.getTotalNBytes();
  // All bytes are cleared at once: zero bytes are 0 for these integer types and 0.0 for IEEE
  // floats.
  if (values != nullptr && n > 0) std::memset(values, 0, static_cast<size_t>(n));
}

void AttributeHelper::addNoise(Attribute& attribute, double amplitude) {
  // Instances times length: not positive for a variable length, which is
  // left unchanged.
  long long n = static_cast<long long>(attribute.getNInstances()) * attribute.getLength();
  if (n <= 0) return;
  DataType type = attribute.getDataType();
  // Only hINT32, hFLOAT32 and hFLOAT64 are handled; every other type is refused before any value
  // changes.
  if (type != hINT32 && type != hFLOAT32 && type != hFLOAT64) unsupported(attribute, "AttributeHelper::addNoise");
  unsigned char* values = bytesAt(attribute, 1);
  for (long long i = 0; i < n; ++i) {
    // The noise is uniform in amplitude/2 either side of 0: r = 0 gives -0.5 times the amplitude
    // and r = 2147483647 gives +0.5, so amplitude 10 adds between -5 and 5. It comes from
    // std::rand, so the sequence follows srand.
    int r = std::rand() & 0x7fffffff;
    double noise = (r / 2147483647.0 - 0.5) * amplitude;
    if (type == hINT32) {
      int v;
      // memcpy reads and writes the element without assuming the buffer's alignment.
      std::memcpy(&v, values + i * 4, 4);
      // Wraps like the processor's addition instead of overflowing.
      unsigned int sum = static_cast<unsigned int>(v) +
                         static_cast<unsigned int>(DataConversion::truncated<int>(noise));
      v = static_cast<int>(sum);
      std::memcpy(values + i * 4, &v, 4);
    } else if (type == hFLOAT32) {
      float v;
      std::memcpy(&v, values + i * 4, 4);
      v += static_cast<float>(noise);
      std::memcpy(values + i * 4, &v, 4);
    } else {
      double v;
      std::memcpy(&v, values + i * 8, 8);
      v += noise;
      std::memcpy(values + i * 8, &v, 8);
    }
  }
}

void AttributeHelper::createNoise(Attribute& attribute, double amplitude) {
  // Zeroing first makes the result pure noise; zero refuses texts, and addNoise refuses the
  // numeric types it does not handle.
  zero(attribute);
  addNoise(attribute, amplitude);
}

// --- checksum and searches ------------------------------------------------------------------

unsigned int AttributeHelper::calculateCRC(Attribute const& attribute) {
  // An attribute without instances checksums to 0 without reaching its values.
  if (attribute.getNInstances() == 0) return 0;
  unsigned int crc = 0;
  switch (attribute.getDataType()) {
    case hINT32:
    case hINT64:
    case hFLOAT32:
    case hFLOAT64: {
      unsigned char const* values = bytesAt(attribute, 1);
      long long n = attribute.getTotalNBytes();
      while (values != nullptr && n > 0) {
        // The bytes go in pieces of at most 2^30, each continuing the running crc, because
        // hUtl::calculateCRC takes an unsigned int length.
        unsigned int piece = static_cast<unsigned int>(std::min<long long>(n, 1LL << 30));
        crc = hUtl::calculateCRC(values, piece, crc);
        values += piece;
        n -= piece;
      }
      return crc;
    }
    case hSTRING: {
      // Texts are checksummed by their characters only, in instance order, chained through crc.
      long long n = attribute.getTotalLength();
      if (n <= 0) return 0;
      hString const* texts = attribute.getStringPointer(1);
      for (long long i = 0; i < n; ++i) {
        crc = hUtl::calculateCRC(reinterpret_cast<unsigned char const*>(texts[i].c_str()),
                                 static_cast<unsigned int>(texts[i].length()), crc);
      }
      return crc;
    }
    // hINT16 and every other type not listed above are refused.
    default:
      unsupported(attribute, "AttributeHelper::calculateCRC");
  }
}

double AttributeHelper::findNearestTime(Attribute const& attribute, double time) {
  // Rounds to the nearest sample time, with halves away from zero: first time 0, rate 4 and time
  // 10 give r = 2.5, rounded to 3, result 12, while time -10 gives -12. The time need not lie
  // within the attribute's samples.
  double first = attribute.getFirstTime();
  double rate = attribute.getSampleRate();
  double r = (time - first) / rate;
  double rounded = r >= 0 ? std::trunc(r + 0.5) : std::trunc(r - 0.5);
  return first + rate * rounded;
}

std::vector<unsigned int> AttributeHelper::findInstances(Attribute const& attribute, double bound1, double bound2) {
  // The bounds may come in either order, and both are inclusive; an instance is listed once, in
  // ascending order, as soon as any one of its values lies in the range.
  double low = std::min(bound1, bound2);
  double high = std::max(bound1, bound2);
  std::vector<unsigned int> found;
  for (unsigned int i = 1; i <= attribute.getNInstances(); ++i) {
    int n = attribute.getLength(i);
    for (int p = 1; p <= n; ++p) {
      double v = attribute.getValue(i, p);
      if (v >= low && v <= high) {
        found.push_back(i);
        break;
      }
    }
  }
  return found;
}

void AttributeHelper::timegate(Attribute const& sourceGiven, Attribute& destination) {
  // Places each source instance in the destination's time window: source samples before the window
  // are skipped, destination samples before the source starts stay zero, and the same is done at
  // the end. Every size here is in bytes, that is samples times the element size e.
  static char const* const origin = "AttributeHelper::timegate";
  checkTypes(sourceGiven, destination, origin);
  if (!isNumeric(sourceGiven.getDataType())) unsupported(sourceGiven, origin);
  SourceOf view(sourceGiven, destination);
  Attribute const& source = view.get();
  long long e = source.getElementNBytes();
  long long skip = 0;
  long long pad = 0;
  long long end = 0;
  long long tail = 0;
  if (source.getFirstTime() <= destination.getFirstTime()) {
    // The source starts earlier, so its samples before the destination's first time are skipped;
    // if getSampleAtTime answers 3, skip is 2 samples.
    skip = (source.getSampleAtTime(destination.getFirstTime()) - 1) * e;
  } else {
    // The source starts later, so the destination's leading samples up to the source's first time
    // stay zero.
    pad = (destination.getSampleAtTime(source.getFirstTime()) - 1) * e;
  }
  if (destination.getLastTime() <= source.getLastTime()) {
    // end is the byte position in the source instance one past the last sample used.
    end = source.getSampleAtTime(destination.getLastTime()) * e;
  } else {
    end = source.getLength() * e;
    // tail covers the destination samples after the source's last time, which stay zero.
    tail = (destination.getLength() - destination.getSampleAtTime(source.getLastTime())) * e;
  }
  long long piece = end - skip;
  // room is one destination instance in bytes; for a variable length getNBytes gives no size, and
  // such a destination is refused next.
  long long room = destination.getNBytes();
  // With the same sample rate the pieces fill the destination instance; a
  // different rate could make them overflow it.
  if (destination.isVariableLength() || piece < 0 || tail < 0 || pad + piece + tail > room) {
    Message::fatal(origin, 0, "Samples of attribute %s do not fit into the time window of attribute %s",
                   source.getName().c_str(), destination.getName().c_str());
  }
  // The destination takes the source's instance count, and every instance is written in full
  // below.
  destination.resize(source.getNInstances(), nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= source.getNInstances(); ++i) {
    unsigned char* to = bytesAt(destination, i);
    // Zeros first: the pad, the tail, and any sample a half-sample offset
    // leaves between them.
    std::memset(to, 0, static_cast<size_t>(room));
    if (piece > 0) std::memcpy(to + pad, bytesAt(source, i) + skip, static_cast<size_t>(piece));
  }
}

// --- interactive selection --------------------------------------------------------------------

void AttributeHelper::selectAttributes(std::list<Attribute> const& all, std::list<Attribute>& selection,
                                       bool selectAllWhenEmpty) {
  // A console loop that edits selection from all: a blank answer ends it, -h prints help, *
  // replaces the selection with all, -l and -a list attributes, -pattern removes matching names,
  // and a name or +pattern adds the matching attributes not yet selected.
  std::ostream& out = std::cout;
  auto sizeMessage = [&]() {
    out << "\nSelection currently contains " << selection.size()
        << (selection.size() == 1 ? " attribute.\n\n" : " attributes.\n\n");
  };
  auto sizeOrNothing = [&]() {
    if (selection.empty()) {
      out << "\nNothing selected.\n\n";
    } else {
      sizeMessage();
    }
  };
  // One functor, copied into each for_each, prints each attribute on one line to std::cout.
  Attribute1LineDump line;

  if (!selection.empty()) sizeMessage();
  for (;;) {
    hString answer;
    hUtl::enterc("attribute name or -h for help", answer, std::cin, out);
    if (answer.isBlank()) {
      // A blank answer with selectAllWhenEmpty selects everything only if the selection is still
      // empty; a non-empty selection is kept as it is.
      if (selectAllWhenEmpty && selection.empty()) selection = all;
      return;
    }
    answer.strip();
    if (answer == "-h") {
      out << "\nEnter an attribute name to add to the selection list.   Wildcards are supported, e.g. use * to "
             "add all attributes.\nAlso use -l to list the currently selected attributes, -a to list all "
             "attributes, -<name> to remove an attribute\nor press return to quit out of the selection "
             "process.\n\n";
    } else if (answer == "*") {
      selection = all;
      sizeOrNothing();
    } else if (answer == "-l") {
      if (selection.empty()) {
        out << "\nSelection is empty!\n\n";
      } else {
        out << "\n" << selection.size()
            << (selection.size() == 1 ? " attribute has been selected:\n\n" : " attributes have been selected:\n\n");
        Attribute1LineDump::printHeader();
        std::for_each(selection.begin(), selection.end(), line);
        out << "\n";
      }
    } else if (answer == "-a") {
      out << "\nHere is a list of all valid attributes (" << all.size() << ") :\n\n";
      Attribute1LineDump::printHeader();
      std::for_each(all.begin(), all.end(), line);
      out << "\n";
    } else if (answer[0] == '-') {
      hUCString pattern(answer.substr(1, static_cast<unsigned int>(answer.length() - 1)));
      // A lone - leaves an empty pattern and is ignored; the same holds for a lone + below.
      if (pattern.isEmpty()) continue;
      bool removed = false;
      // erase returns the next element, so the loop advances only past the attributes it keeps.
      for (auto it = selection.begin(); it != selection.end();) {
        if (!it->getName().match(pattern)) {
          ++it;
          continue;
        }
        if (!removed) out << "\nThe following attributes were deleted:\n\n";
        removed = true;
        out << "\t" << it->getName() << "\n";
        it = selection.erase(it);
      }
      if (!removed) {
        out << "\nNothing deleted.\n\n";
      } else {
        sizeOrNothing();
      }
    } else {
      if (answer[0] == '+') answer = answer.substr(1, static_cast<unsigned int>(answer.length() - 1));
      hUCString pattern(answer);
      if (pattern.isEmpty()) continue;
      bool added = false;
      for (Attribute const& a : all) {
        // Capi::has compares name identifiers, so an attribute already selected is not added
        // twice, and added attributes keep the order of all.
        if (!a.getName().match(pattern) || Capi::has(selection, a)) continue;
        if (!added) out << "\nThe following attributes were added:\n\n";
        added = true;
        out << "\t" << a.getName() << "\n";
        selection.push_back(a);
      }
      if (!added) {
        out << "\nNothing added.\n\n";
      } else {
        sizeOrNothing();
      }
    }
  }
}

// --- listings ---------------------------------------------------------------------------------

void AttributeHelper::dump(std::ostream& out, Attribute const& a) {
  // The values are reached first: an attribute without instances has no data.
  a.getPointer(1);
  // The flags are saved and restored, because std::left would otherwise persist on the caller's
  // stream.
  std::ios_base::fmtflags flags = out.flags();
  hString head(a.getName());
  head += "/";
  head += a.getClass();
  // The header line: name/class left-aligned in 19 columns, then data type, instance count, length
  // and sample rate.
  out << std::left << std::setw(19) << head.c_str() << std::right;
  out << " DataType=" << hUtl::dataTypeName(a.getDataType()) << " #Instances=" << a.getNInstances()
      << " Length=" << a.getLength() << " SampleRate=" << a.getSampleRate() << "\n";
  int length = a.getLength();
  // Eight values per row, 12 columns each: a length of 10 prints one row with the [i] label in 20
  // columns and 8 values, then a row indented by 20 blanks holding the last 2.
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) {
    unsigned char const* values = length > 0 ? bytesAt(a, i) : nullptr;
    for (int j = 0; j < length; ++j) {
      if (j % 8 == 0) {
        if (j == 0) {
          hString label;
          label.printf("[%d] ", static_cast<int>(i));
          out << std::setw(20) << label.c_str();
        } else {
          out << std::setw(20) << "";
        }
      }
      out << std::setw(12);
      switch (a.getDataType()) {
        case hINT16: {
          short v;
          std::memcpy(&v, values + j * 2, 2);
          out << v;
          break;
        }
        case hINT32: {
          int v;
          std::memcpy(&v, values + j * 4, 4);
          out << v;
          break;
        }
        case hINT64: {
          long long v;
          std::memcpy(&v, values + j * 8, 8);
          out << v;
          break;
        }
        case hFLOAT32: {
          float v;
          std::memcpy(&v, values + j * 4, 4);
          out << static_cast<double>(v);
          break;
        }
        case hFLOAT64: {
          double v;
          std::memcpy(&v, values + j * 8, 8);
          out << v;
          break;
        }
        default:
          out << "???";
          break;
      }
      if (j % 8 == 7 || j == length - 1) out << "\n";
    }
  }
  out.flags(flags);
}

// Column headings in the widths that Attribute1LineDump::operator() uses for each row.
void Attribute1LineDump::printHeader() {
  std::ostream& out = std::cout;
  std::ios_base::fmtflags flags = out.flags();
  out << std::left << std::setw(25) << "Name" << std::setw(20) << "Class" << std::setw(10) << "DType" << std::right
      << std::setw(8) << "Length" << std::setw(8) << "SRate" << std::setw(8) << "1stTime" << "\n\n";
  out.flags(flags);
}

void Attribute1LineDump::operator()(Attribute const& a) const {
  std::ostream& out = std::cout;
  std::ios_base::fmtflags flags = out.flags();
  out << std::left << std::setw(25) << a.getName().c_str() << std::setw(20)
      << (a.getClass().isBlank() ? "<None>" : a.getClass().c_str()) << std::setw(10)
      << hUtl::dataTypeName(a.getDataType()).c_str() << std::right << std::setw(8);
  // A variable-length attribute shows VarLen instead of its length; rate and first time appear
  // only for vectors.
  if (a.isVariableLength()) {
    out << "VarLen";
  } else {
    out << a.getLength();
  }
  if (a.isVector()) out << std::setw(8) << a.getSampleRate() << std::setw(8) << a.getFirstTime();
  out << "\n";
  out.flags(flags);
}

std::ostream& operator<<(std::ostream& out, Attribute const& a) {
  // Description and statistics, one field per line; the value shown as N Zeros is the count that
  // getStatisticValues returns.
  double minimum = 0.0;
  double maximum = 0.0;
  long long count = 0;
  a.getStatisticValues(minimum, maximum, count);
  out << " Attribute Name:" << a.getName() << '\n';
  out << "          Class:" << a.getClass() << '\n';
  out << "       DataType:" << hUtl::dataTypeName(a.getDataType()) << '\n';
  out << "  Orig DataType:" << hUtl::dataTypeName(a.getOriginalDataType()) << '\n';
  out << "         Length:";
  if (a.isVariableLength()) {
    out << "Variable Length";
  } else {
    out << a.getLength();
  }
  out << '\n';
  out << "     SampleRate:" << a.getSampleRate() << '\n';
  out << "     First Time:" << a.getFirstTime() << '\n';
  out << "      Last Time:" << a.getLastTime() << '\n';
  out << "    N Instances:" << a.getNInstances() << '\n';
  out << "      Min Value:" << minimum << '\n';
  out << "      Max Value:" << maximum << '\n';
  out << "        N Zeros:" << count << '\n';
  return out;
}

std::ostream& operator<<(std::ostream& out, std::list<Attribute> const& attributes) {
  // Each name is quoted and followed by a blank, including the last.
  for (Attribute const& a : attributes) out << "'" << a.getName() << "' ";
  return out;
}

std::ostream& operator<<(std::ostream& out, std::vector<hUCString> const& names) {
  for (hUCString const& name : names) out << "'" << name << "' ";
  return out;
}

// --- look-ups ---------------------------------------------------------------------------------

namespace Capi {

namespace {

// An attribute of the name, compared by its interned identifier.
Attribute named(hUCString const& name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

}  // namespace

// Membership goes by Attribute::operator==, which compares name identifiers only, so data type,
// class and values play no part.
bool has(std::list<Attribute> const& attributes, Attribute const& attribute) {
  return find(attributes, attribute) != attributes.end();
}

bool has(std::list<Attribute>& attributes, Attribute const& attribute) {
  return find(attributes, attribute) != attributes.end();
}

std::list<Attribute>::const_iterator find(std::list<Attribute> const& attributes, Attribute const& attribute) {
  return std::find(attributes.begin(), attributes.end(), attribute);
}

std::list<Attribute>::iterator find(std::list<Attribute>& attributes, Attribute const& attribute) {
  return std::find(attributes.begin(), attributes.end(), attribute);
}

// A temporary hINT32 attribute carries the name, so look-ups by name reuse the attribute look-ups;
// interning means the stripped, upper-case form of the name is compared.
bool has(std::list<Attribute> const& attributes, hUCString const& name) { return has(attributes, named(name)); }

bool has(std::list<Attribute>& attributes, hUCString const& name) { return has(attributes, named(name)); }

std::list<Attribute>::const_iterator find(std::list<Attribute> const& attributes, hUCString const& name) {
  return find(attributes, named(name));
}

std::list<Attribute>::iterator find(std::list<Attribute>& attributes, hUCString const& name) {
  return find(attributes, named(name));
}

bool has(std::vector<hUCString> const& names, hUCString const& name) { return find(names, name) != names.end(); }

bool has(std::vector<hUCString>& names, hUCString const& name) { return find(names, name) != names.end(); }

// Plain hUCString equality, without the attribute string table.
std::vector<hUCString>::const_iterator find(std::vector<hUCString> const& names, hUCString const& name) {
  return std::find(names.begin(), names.end(), name);
}

std::vector<hUCString>::iterator find(std::vector<hUCString>& names, hUCString const& name) {
  return std::find(names.begin(), names.end(), name);
}

std::ostream& print(std::ostream& out, std::list<Attribute>::const_iterator first,
                    std::list<Attribute>::const_iterator last) {
  // Each attribute is printed in full through operator<<, one block after another.
  for (; first != last; ++first) out << *first;
  return out;
}

std::ostream& print(std::ostream& out, std::vector<hUCString>::const_iterator first,
                    std::vector<hUCString>::const_iterator last) {
  // The names are written back to back, with no separator.
  for (; first != last; ++first) out << *first;
  return out;
}

}  // namespace Capi

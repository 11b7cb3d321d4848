#ifndef MODEL_ATTRIBUTEHELPER_H
#define MODEL_ATTRIBUTEHELPER_H

#include <iosfwd>
#include <list>
#include <vector>

#include "model/Attribute.h"
#include "utility/hUCString.h"

// Operations that move values between attributes instance by instance
// (copies by range and by list, resizing that keeps values, filling), a
// checksum, searches by value and by time, the time gate, an interactive
// selection of attributes on the standard streams and a dump.
//
// Instance numbers count from 1. Every copy of instances copies all values
// of each source instance into the start of its destination instance (texts
// assigned one by one); a destination of greater length keeps the rest of
// each instance. Refusals come before any change to the destination; the
// errors of Attribute itself reach the caller unchanged.
class AttributeHelper {
 public:
  // n consecutive instances: source from sourceFirst into destination from
  // destinationFirst. Same data type; the source no longer than the
  // destination and of fixed length.
  static void copy(Attribute const& source, unsigned int sourceFirst, Attribute& destination,
                   unsigned int destinationFirst, unsigned int n);
  // Source instances first ... last into destination from destinationFirst;
  // the lengths must be equal, numbers are converted between their types
  // (with clipping to the destination type's range in the long form, the
  // clipped values counted in nClipped). A variable length replaces the
  // lengths of the destination instances written.
  static void copyRange(Attribute const& source, unsigned int first, unsigned int last, Attribute& destination,
                        unsigned int destinationFirst);
  static void copyRange(Attribute const& source, unsigned int first, unsigned int last, Attribute& destination,
                        unsigned int destinationFirst, bool clip, int& nClipped);
  // The listed source instances into consecutive destination instances from
  // destinationFirst; an entry 0 clears its destination instance. A
  // variable-length source resizes the destination to the list.
  static void copy(Attribute const& source, std::vector<unsigned int> const& sourceInstances, Attribute& destination,
                   unsigned int destinationFirst);
  static void copy(Attribute const& source, std::vector<int> const& sourceInstances, Attribute& destination,
                   unsigned int destinationFirst);
  // Consecutive source instances from sourceFirst into the listed
  // destination instances.
  static void copy(Attribute const& source, unsigned int sourceFirst, Attribute& destination,
                   std::vector<unsigned int> const& destinationInstances);
  static void copy(Attribute const& source, unsigned int sourceFirst, Attribute& destination,
                   std::vector<int> const& destinationInstances);

  // Keeps only the listed instances, in list order (0 gives a cleared one).
  static void keepInstances(Attribute& attribute, std::vector<unsigned int> const& instances);
  // Changes the instance count, keeping the values of the first min(old, n)
  // instances; new instances are uninitialised (length 0 for a variable
  // length).
  static void reallocate(Attribute& attribute, unsigned int n);
  static void reallocate(std::list<Attribute>::iterator first, std::list<Attribute>::iterator last, unsigned int n);

  // setValue of every instance first ... last, or of every listed instance.
  static void set(Attribute& attribute, unsigned int first, unsigned int last, double value);
  static void set(Attribute& attribute, std::vector<unsigned int> const& instances, double value);
  // Sets every value of a numeric attribute to 0.
  static void zero(Attribute& attribute);
  // Adds uniform noise of the amplitude to every value (hINT32, hFLOAT32,
  // hFLOAT64) from the C library's rand(); createNoise zeroes first.
  static void addNoise(Attribute& attribute, double amplitude);
  static void createNoise(Attribute& attribute, double amplitude);

  // CRC-32 of all values (hINT32, hINT64, hFLOAT32, hFLOAT64, hSTRING); 0
  // without instances.
  static unsigned int calculateCRC(Attribute const& attribute);
  // The sample time nearest to time.
  static double findNearestTime(Attribute const& attribute, double time);
  // The instances, in order, holding a value between the two bounds
  // (inclusive, in either order).
  static std::vector<unsigned int> findInstances(Attribute const& attribute, double bound1, double bound2);
  // Fits the samples of every source instance into the destination's time
  // window, zeros where the source has none; the destination gets the
  // source's instance count.
  static void timegate(Attribute const& source, Attribute& destination);

  // Lets the user build the selection from the list of all attributes on
  // the standard input and output; with selectAllWhenEmpty an empty
  // selection at the end becomes the whole list.
  static void selectAttributes(std::list<Attribute> const& all, std::list<Attribute>& selection,
                               bool selectAllWhenEmpty);
  // A description line and all values.
  static void dump(std::ostream& out, Attribute const& attribute);
};

// The one-line listing of attributes on the standard output, for use with
// std::for_each.
struct Attribute1LineDump {
  static void printHeader();
  void operator()(Attribute const& attribute) const;
};

// Look-ups over lists of attributes (by name) and of names.
namespace Capi {

bool has(std::list<Attribute> const& attributes, Attribute const& attribute);
bool has(std::list<Attribute>& attributes, Attribute const& attribute);
std::list<Attribute>::const_iterator find(std::list<Attribute> const& attributes, Attribute const& attribute);
std::list<Attribute>::iterator find(std::list<Attribute>& attributes, Attribute const& attribute);
// The name is compared through an attribute of that name, so it is interned
// in the attribute string table.
bool has(std::list<Attribute> const& attributes, hUCString const& name);
bool has(std::list<Attribute>& attributes, hUCString const& name);
std::list<Attribute>::const_iterator find(std::list<Attribute> const& attributes, hUCString const& name);
std::list<Attribute>::iterator find(std::list<Attribute>& attributes, hUCString const& name);
bool has(std::vector<hUCString> const& names, hUCString const& name);
bool has(std::vector<hUCString>& names, hUCString const& name);
std::vector<hUCString>::const_iterator find(std::vector<hUCString> const& names, hUCString const& name);
std::vector<hUCString>::iterator find(std::vector<hUCString>& names, hUCString const& name);

// The multi-line listing of each attribute / each name, nothing between.
std::ostream& print(std::ostream& out, std::list<Attribute>::const_iterator first,
                    std::list<Attribute>::const_iterator last);
std::ostream& print(std::ostream& out, std::vector<hUCString>::const_iterator first,
                    std::vector<hUCString>::const_iterator last);

}  // namespace Capi

// The multi-line listing of one attribute: one line per item, a 16-character
// label followed by the value.
std::ostream& operator<<(std::ostream& out, Attribute const& attribute);
// Each name in single quotes followed by a blank.
std::ostream& operator<<(std::ostream& out, std::list<Attribute> const& attributes);
std::ostream& operator<<(std::ostream& out, std::vector<hUCString> const& names);

#endif

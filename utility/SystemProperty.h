#ifndef UTILITY_SYSTEMPROPERTY_H
#define UTILITY_SYSTEMPROPERTY_H

#include <deque>
#include <iosfwd>

#include "utility/hString.h"
#include "utility/hUCString.h"

// One named setting of the system: a package and a name (both upper case,
// so look-ups ignore case), a one-line description and a list of text values
// numbered from 0.
//
// Its text form is one block of a system-property table:
//   <SystemProperty
//   package= UTL
//   name= PING
//   description= "The ping command"
//   value= "hping %s"
//   SystemProperty>
// The reader goes by words (key words in any case) and quoted texts, not by
// lines; the writer does not escape quotes.
class SystemProperty {
 public:
  SystemProperty();
  SystemProperty(hUCString const& package, hUCString const& name, hString const& value,
                 hString const& description);
  SystemProperty(hUCString const& package, hUCString const& name, std::deque<hString> const& values,
                 hString const& description);
  SystemProperty(SystemProperty const& other);
  SystemProperty& operator=(SystemProperty const& other);
  virtual ~SystemProperty();

  void setComponents(hUCString const& package, hUCString const& name, hString const& value,
                     hString const& description);
  void setComponents(hUCString const& package, hUCString const& name, std::deque<hString> const& values,
                     hString const& description);

  hUCString const& getPackage() const { return myPackage; }
  hUCString const& getName() const { return myName; }
  hString const& getDescription() const { return myDescription; }

  int getNValues() const;
  // The indexed getters fail (fatal) unless 0 <= i < getNValues().
  hString getValue(int i) const;
  void getValue(int i, hString& out) const;
  // The value must read as an integer; read base 10 and held to the int range.
  int getInt32Value(int i) const;
  // The value read as a double; a text that is no number gives 0.
  double getFloat64Value(int i) const;
  // True for an integer above 0, for y, yes, t, true, e, enabled and on (any
  // case), and otherwise for a leading decimal number above 0.
  bool getBoolValue(int i) const;

  bool operator==(SystemProperty const& other) const;
  bool operator!=(SystemProperty const& other) const;

  friend std::istream& operator>>(std::istream& in, SystemProperty& property);
  friend std::ostream& operator<<(std::ostream& out, SystemProperty const& property);

 private:
  // Fails with origin unless i indexes a value.
  void myCheckIndex(char const* origin, int i) const;

  hUCString myName;
  hUCString myPackage;
  hString myDescription;
  std::deque<hString> myValues;
};

// Reads one block (see the class comment). Nothing is read when the input
// ends before a block starts; every fault of the block is a fatal report
// with origin "SystemProperty::istream operator".
std::istream& operator>>(std::istream& in, SystemProperty& property);
// Writes one block.
std::ostream& operator<<(std::ostream& out, SystemProperty const& property);

#endif

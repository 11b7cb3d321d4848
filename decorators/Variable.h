#ifndef DECORATORS_VARIABLE_H
#define DECORATORS_VARIABLE_H

// One input of a mapping expression (ParserInfo): the name the expression
// uses, the store attribute it stands for, and the value the parser reads at
// that name's bound address. During an evaluation over many instances the
// attribute holds the values read for them and the cursor walks those values.
//
// A Variable never moves once the parser is bound to its value, so it is held
// through a handle and never copied.

#include "model/Attribute.h"
#include "utility/hLCString.h"

class Variable {
 public:
  // A variable of that name (lower case, a leading backslash kept), an empty
  // attribute and the value 0.0.
  explicit Variable(hLCString const& name) : myName(name) {}
  Variable(Variable const&) = delete;
  Variable& operator=(Variable const&) = delete;

  // Points the cursor at the first value the attribute holds (the attribute's
  // own fatal report when it holds none).
  void startCursor() { myCursor = static_cast<unsigned char const*>(myAttribute.getPointer(1)); }

  // Takes the value under the cursor as myValue, converted from the
  // attribute's type, and moves the cursor one value on. An attribute of a
  // type other than Int32, Int64, Float32 and Float64 leaves both unchanged.
  void takeNext();

  // Sets myValue to the attribute's value at a 1-based instance, converted as
  // takeNext does; other types leave it unchanged.
  void takeAt(Attribute const& values, unsigned int instance);

  hLCString myName;
  Attribute myAttribute;
  double myValue = 0.0;
  unsigned char const* myCursor = nullptr;
};

#endif

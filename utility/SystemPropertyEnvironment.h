#ifndef UTILITY_SYSTEMPROPERTYENVIRONMENT_H
#define UTILITY_SYSTEMPROPERTYENVIRONMENT_H

#include "utility/SystemProperty.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// System properties set in the environment: the variable of a property is
// "SP_" + package + "_" + name in upper case. A value without '&' is the one
// value as it stands (even empty); otherwise the value is cut at each '&',
// trailing blanks and tabs are removed from each piece and empty pieces are
// dropped. Variables are read at every look-up.
class SystemPropertyEnvironment {
 public:
  // The variable's name for a property.
  static hString variableName(hUCString const& package, hUCString const& name);
  // Whether the variable is set (an empty value counts).
  static bool hasSystemProperty(hUCString const& package, hUCString const& name);
  // The property made from the variable, without a description; fatal when
  // the variable is not set.
  static SystemProperty getSystemProperty(hUCString const& package, hUCString const& name);
  static void getSystemProperty(hUCString const& package, hUCString const& name, SystemProperty& out);
};

#endif

#ifndef UTILITY_SYSTEMPROPERTYMANAGER_H
#define UTILITY_SYSTEMPROPERTYMANAGER_H

#include "utility/SystemProperty.h"
#include "utility/hUCString.h"

// The way other code reads system properties: a property set in the
// environment ("SP_<PACKAGE>_<NAME>", see SystemPropertyEnvironment) wins
// over the tables (SystemPropertyTable, loaded on first use).
class SystemPropertyManager {
 public:
  static bool hasSystemProperty(hUCString const& package, hUCString const& name);
  // Fatal when the property is in neither place.
  static SystemProperty getSystemProperty(hUCString const& package, hUCString const& name);
  static void getSystemProperty(hUCString const& package, hUCString const& name, SystemProperty& out);
};

#endif

/*
 * Looks up a property in the environment first and goes to the table only when no variable is set.
 * So a variable, even an empty one, hides the table's entry, and the table singleton is first
 * built only when it is consulted.
 */
#include "utility/SystemPropertyManager.h"

#include "utility/SystemPropertyEnvironment.h"
#include "utility/SystemPropertyTable.h"

bool SystemPropertyManager::hasSystemProperty(hUCString const& package, hUCString const& name) {
  if (SystemPropertyEnvironment::hasSystemProperty(package, name)) return true;
  return SystemPropertyTable::instance().hasSystemProperty(package, name);
}

SystemProperty SystemPropertyManager::getSystemProperty(hUCString const& package, hUCString const& name) {
  SystemProperty property;
  getSystemProperty(package, name, property);
  return property;
}

void SystemPropertyManager::getSystemProperty(hUCString const& package, hUCString const& name,
                                              SystemProperty& out) {
  if (SystemPropertyEnvironment::hasSystemProperty(package, name)) {
    SystemPropertyEnvironment::getSystemProperty(package, name, out);
    return;
  }
  // A key that is in neither place ends in the table's fatal report.
  SystemPropertyTable::instance().getSystemProperty(package, name, out);
}

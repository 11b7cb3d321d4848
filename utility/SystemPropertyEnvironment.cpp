/*
 * Builds a SystemProperty from an environment variable. variableName makes the key.
 * hasSystemProperty only tests whether the variable is set. getSystemProperty reads the variable
 * again on each call and either keeps the whole text as one value or splits it at '&'.
 */
#include "utility/SystemPropertyEnvironment.h"

#include <deque>

#include "utility/Message.h"
#include "utility/hUtl.h"

hString SystemPropertyEnvironment::variableName(hUCString const& package, hUCString const& name) {
  hUCString variable("SP_");
  variable += package;
  variable += "_";
  variable += name;
  return variable;
}

bool SystemPropertyEnvironment::hasSystemProperty(hUCString const& package, hUCString const& name) {
  hString value;
  return hUtl::getenv(variableName(package, name).c_str(), value);
}

SystemProperty SystemPropertyEnvironment::getSystemProperty(hUCString const& package, hUCString const& name) {
  SystemProperty property;
  getSystemProperty(package, name, property);
  return property;
}

void SystemPropertyEnvironment::getSystemProperty(hUCString const& package, hUCString const& name,
                                                  SystemProperty& out) {
  hString value;
  if (!hUtl::getenv(variableName(package, name).c_str(), value))
    Message::fatal("SystemPropertyEnvironment::getSystemProperty", 0,
                   "The SystemProperty %s:%s was not found in the environment.", package.c_str(), name.c_str());
  // Without '&' the text is the one value as it stands, so an empty or blank-padded text is kept
  // unchanged.
  if (value.search('&') < 0) {
    out.setComponents(package, name, value, hString());
    return;
  }
  std::deque<hString> values;
  char const* p = value.c_str();
  int n = value.length();
  int start = 0;
  // Letting i reach n makes the end of the text act as a last separator. For "a& b &&c " the
  // pieces are "a", " b", an empty one (dropped) and "c" with its trailing blank trimmed; leading
  // blanks stay.
  for (int i = 0; i <= n; ++i) {
    if (i < n && p[i] != '&') continue;
    int end = i;
    while (end > start && (p[end - 1] == ' ' || p[end - 1] == '\t')) --end;
    if (end > start) values.push_back(hString(end - start, p + start));
    start = i + 1;
  }
  out.setComponents(package, name, values, hString());
}

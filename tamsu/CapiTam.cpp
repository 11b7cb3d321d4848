/*
 * Keeps the Tamsu timing switch in two process-wide flags and prints timestamped lines.
 * timersEnabled reads the CAPITAM/TIMERS system property on its first call and caches the answer.
 * enableTimers overrides the switch and marks it as read. printTimer writes one line to standard
 * output only while the switch is on.
 */
#include "tamsu/CapiTam.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

#include "utility/SystemPropertyManager.h"

namespace {

hUCString const& timersKey() {
  // The string is never destroyed, so the returned reference stays valid even during static
  // destruction.
  static hUCString const* const key = new hUCString("TIMERS");
  return *key;
}

}  // namespace

bool CapiTam::myCheckedTimers = false;
bool CapiTam::myTimersEnabled = false;

hUCString const& CapiTam::getSystemPropertySection() {
  static hUCString const* const section = new hUCString("CAPITAM");
  return *section;
}

bool CapiTam::timersEnabled() {
  if (myCheckedTimers) return myTimersEnabled;
  if (SystemPropertyManager::hasSystemProperty(getSystemPropertySection(), timersKey()))
    myTimersEnabled = SystemPropertyManager::getSystemProperty(getSystemPropertySection(), timersKey()).getBoolValue(0);
  myCheckedTimers = true;
  return myTimersEnabled;
}

void CapiTam::enableTimers(bool on) {
  myTimersEnabled = on;
  myCheckedTimers = true;
}

void CapiTam::printTimer(char const* origin, int checkpoint) {
  if (!timersEnabled()) return;
  std::time_t const now = std::time(nullptr);
  std::tm fields{};
  // localtime_r fills the caller's fields instead of a shared static buffer.
  localtime_r(&now, &fields);
  // The month's name in English whatever locale the host program chose.
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << origin << ' ' << checkpoint << ": " << std::put_time(&fields, "%d-%b-%y %H:%M:%S") << '\n';
  // The line is built whole and written in a single call, then flushed so it shows at once even
  // when standard output is buffered.
  std::cout << line.str() << std::flush;
}

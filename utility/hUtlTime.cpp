// Current time and hour-minute-second texts of hUtl.

#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "utility/hUtl.h"

namespace hUtl {

// Seconds since the Unix epoch, truncated to whole seconds by std::time.
long unixTime() { return static_cast<long>(std::time(nullptr)); }

// Wall-clock seconds since the epoch, with the microseconds from gettimeofday added as a fraction.
double theTime() {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}

double cpuTime() {
  struct tms usage {};
  times(&usage);
  long ticks = sysconf(_SC_CLK_TCK);
  // A non-positive tick rate from sysconf falls back to 100 per second, so the division below
  // never divides by zero or a negative.
  if (ticks <= 0) ticks = 100;
  return static_cast<double>(usage.tms_utime + usage.tms_stime) / static_cast<double>(ticks);
}

hString timeToHHMMSS(unsigned seconds) {
  hString text;
  // Hours are not wrapped at 24: 3725 gives "1:02:05" and 90000 gives "25:00:00".
  text.printf("%u:%02u:%02u", seconds / 3600u, seconds / 60u % 60u, seconds % 60u);
  return text;
}

hString timeToHHMMSSss(double seconds) {
  // Negative and unrepresentable times are shown as 0 rather than converted
  // with undefined results.
  double const largest = 4294967295.0 * 3600.0;
  // Written as a negated comparison so that NaN, for which every comparison is false, is also set
  // to 0.
  if (!(seconds >= 0.0)) seconds = 0.0;
  if (seconds > largest) seconds = largest;
  double hours = std::floor(seconds / 3600.0);
  double rest = seconds - hours * 3600.0;
  double minutes = std::floor(rest / 60.0);
  rest -= minutes * 60.0;
  hString text;
  // The seconds keep two decimals in a field of five, so 61.5 gives "0:01:01.50".
  text.printf("%u:%02u:%05.2f", static_cast<unsigned>(hours), static_cast<unsigned>(minutes), rest);
  return text;
}

double timeFromHHMMSS(hString const& text) {
  unsigned hours = 0, minutes = 0;
  double seconds = 0.0;
  // Fewer than three fields, or negative seconds, answer -1: "1:02" and "1:02:-3" both give -1.
  if (std::sscanf(text.c_str(), "%u:%u:%lf", &hours, &minutes, &seconds) < 3 || seconds < 0.0) return -1.0;
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace hUtl

#include "geometry/CoordinateDatum.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "geometry/OGRProjector.h"

namespace {

// The EPSG code of the geographic system a datum text selects; 0 for none.
int gcsCodeOf(hString const& datum) {
  static struct {
    char const* text;
    int code;
  } const kWellKnown[] = {{"WGS84", 4326}, {"WGS72", 4322}, {"NAD27", 4267}, {"NAD83", 4269}};
  for (auto const& known : kWellKnown)
    if (datum == known.text) return known.code;
  if (datum.getLeft(5) == "EPSG:") {
    // The text after the first colon, as strtol reads it: blanks and a
    // sign accepted, stopping at the first non-digit.
    char const* rest = std::strchr(datum.c_str(), ':') + 1;
    if (*rest == '\0') return 0;
    // A number beyond 32 bits saturates, as strtol of a 32-bit long does.
    long const code = std::strtol(rest, nullptr, 10);
    if (code > INT_MAX) return INT_MAX;
    if (code < INT_MIN) return INT_MIN;
    return static_cast<int>(code);
  }
  return 0;
}

}  // namespace

void CoordinateDatum::setGeodeticDatum(hString const& datum) {
  if (!(datum != myGeodeticDatum)) return;
  myGeodeticDatum = datum;
  myGCSCode = gcsCodeOf(datum);
  notify();
}

void CoordinateDatum::getGeodeticDatumDescriptions(std::vector<hString>& descriptions) {
  OGRProjector::getGeodeticDatumDescriptions(descriptions);
}

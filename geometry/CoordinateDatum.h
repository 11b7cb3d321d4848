#ifndef GEOMETRY_COORDINATEDATUM_H
#define GEOMETRY_COORDINATEDATUM_H

#include <vector>

#include "geometry/CoordinateProjectionPublisher.h"
#include "utility/hString.h"

// The geodetic datum setting: the text a user chose and the EPSG code of the
// geographic coordinate system it selects (0 for none). Subscribers hear of
// every change of the text, even when the code stays.
//
//   CoordinateDatum datum;
//   datum.setGeodeticDatum("EPSG:4267");   // getGCSCode() == 4267
class CoordinateDatum : public CoordinateProjectionPublisher {
 public:
  CoordinateDatum() : myGCSCode(0) {}
  ~CoordinateDatum() override = default;

  // The text exactly as last set; empty at first.
  hString const& getGeodeticDatum() const { return myGeodeticDatum; }
  // The EPSG code of the geographic system the text selects; 0 for none.
  int getGCSCode() const { return myGCSCode; }
  // Stores a new text, derives its code ("WGS84", "WGS72", "NAD27",
  // "NAD83", or "EPSG:" and a number; anything else 0) and notifies; the
  // same text again does nothing.
  void setGeodeticDatum(hString const& datum);

  // Appends the geographic systems a user may choose from (the release's
  // SupportFiles/Grid/gcs.csv), in file order.
  static void getGeodeticDatumDescriptions(std::vector<hString>& descriptions);

 private:
  hString myGeodeticDatum;
  int myGCSCode;
};

#endif

#ifndef GEOMETRY_GEODETICDATUMTABLE_H
#define GEOMETRY_GEODETICDATUMTABLE_H

#include <vector>

#include "utility/hFilename.h"
#include "utility/hString.h"

// The table of geographic coordinate systems a user may choose a datum from
// (SupportFiles/Grid/gcs.csv): a header line, then one system a line as
// unquoted comma-separated fields: EPSG code, name, datum code, datum name.
class GeodeticDatumTable {
 public:
  // Reads the whole file through the file layer and appends its entries;
  // a file that cannot be opened ends in the file layer's fatal report.
  static void read(hFilename const& name, std::vector<hString>& descriptions);
  // Appends "EPSG:<field 1> <field 2> (<field 4>)" for every line after the
  // first that ends in a line feed. The character before each line feed is
  // dropped (a carriage return, or the line's last character); every comma
  // separates and a missing field is empty.
  static void parse(char const* text, long long length, std::vector<hString>& descriptions);
};

#endif

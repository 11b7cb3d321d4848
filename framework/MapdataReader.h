#ifndef FRAMEWORK_MAPDATAREADER_H
#define FRAMEWORK_MAPDATAREADER_H

#include <list>
#include <vector>

#include "framework/StoreClassReader.h"
#include "model/Attribute.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// Decides whether an open store holds map data (one point per instance with
// an x and a y coordinate and a value) and which attributes carry x, y, the
// value and the locator. A seismic time slice (class "seismic", subclass
// "timeslice") is read through a TimesliceToMapdataDecorator made over it,
// which this reader owns from then on.
//
// The roles come from name passes over the store's attribute list (stores
// not of class "seismic" only), then from the store properties
// "XYZ_PLOT_ATTRIBUTES" and "LOCATOR_ATTRIBUTE". The store is map data when
// all four roles are named and each attribute is Int32, Int64, Float32 or
// Float64.
class MapdataReader : public StoreClassReader {
 public:
  // Classifies the store at once. A store that is not map data is no error;
  // a property naming an attribute the store lacks fails in the store.
  explicit MapdataReader(hHandle<Store> const& store);
  ~MapdataReader() override;

  bool isValid() const override;
  // The x, y, value and locator names (blank when not valid).
  void getNames(hString& x, hString& y, hString& value, hString& locator) const;
  // The names of the attributes of one value per instance met by the first
  // name pass (stores not of class "seismic" only).
  std::vector<hUCString>& getNames();
  // Empties data, then appends, for each name the store has, in order, its
  // description with the values of all instances.
  void getData(std::vector<hUCString> const& names, std::list<Attribute>& data) const;
  // One element per instance: x and y as double, the value as float. Leaves
  // the vectors untouched when not valid.
  void getData(std::vector<double>& x, std::vector<double>& y, std::vector<float>& values) const;

 private:
  void myRecognise();
  // Reads the values of all instances into values (a description).
  void myReadAll(Attribute& values) const;

  hUCString myXName;
  hUCString myYName;
  hUCString myValueName;
  hUCString myLocatorName;
  std::vector<hUCString> myOneValueNames;
  bool myIsValid;
};

#endif

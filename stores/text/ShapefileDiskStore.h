#ifndef STORES_TEXT_SHAPEFILEDISKSTORE_H
#define STORES_TEXT_SHAPEFILEDISKSTORE_H

// One ESRI shapefile as a store with a single attribute set, named like the
// file's root in lower case. Instances (from 1) are the logical shapes of
// Shapefile: points, polylines or polygon rings. Attributes are the
// coordinates, laid out by class and subclass, then one per DBF field (its
// value for an instance is that of the record the instance comes from).
// The .prj text gives COORDINATE_SYSTEM and COORDINATE_DOMAIN.
//
//   ShapefileDiskStore store(hHandle<Project>());
//   store.open(StoreDescription(hFilename("/data/roads.shp")));
//   Attribute x = store.getAttribute("X");     // variable length for polylines
//   store.read(x, 1, store.getNInstances());
//
// A created store writes Polygon, PolyLine or PointZ shapes: the coordinate
// attributes are written whole (first 1 to last getNInstances()) and go to
// the file at close. Reads by instance list are not offered. One thread at
// a time: reads fill the shapefile's buffers although they are const.

#include <list>
#include <memory>
#include <vector>

#include "framework/DiskStore.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "model/PropertyList.h"
#include "stores/text/Shapefile.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"

class StoreDescription;

class ShapefileDiskStore : public DiskStore {
 public:
  // A closed store without a shapefile; class and subclass blank.
  explicit ShapefileDiskStore(hHandle<Project> project);
  // Closes the files without writing buffered values.
  ~ShapefileDiskStore() override;

  // The store's own coordinate properties first, then the base set's.
  void addProperty(Property const& property) override;  // does nothing
  iterator findProperty(Property const& property) override;
  const_iterator findProperty(Property const& property) const override;
  iterator findProperty(hUCString const& name) override;
  const_iterator findProperty(hUCString const& name) const override;
  bool hasProperty(Property const& property) const override;
  bool hasProperty(hUCString const& name) const override;

  bool isOpen() const override;
  using DiskStore::create;
  using DiskStore::open;

  // Opens the description's flat file; fatal unless it is one.
  void open(StoreDescription const& description);
  // Opens the shapefile of that name: .shp, .shx, .dbf or no extension all
  // name the same file. An unopenable file is reported and leaves the store
  // closed.
  void open(hFilename const& file) override;
  // Creates the description's flat file with its store class and the
  // subclass ("polygons", "polylines", else points); fatal unless a flat file.
  void create(StoreDescription const& description, hLCString const& subClass);
  // Creates the shapefile of that name with the kept class and subclass.
  virtual void create(hFilename const& file);

  unsigned int getNInstances() const override;
  // The kept class and subclass; blank ones are first taken from the shape type.
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  // The file's root, lower case; fatal when not open.
  hLCString getName() const override;
  // Writes what was written whole (created stores), then closes the files.
  void close() override;
  // Empty: a shapefile has no keys.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;

  // Sets the instance count of a created store (replacing it).
  void addInstances(unsigned int n) override;
  // Keeps a copy of the whole attribute (first 1, last getNInstances()) for
  // close; other ranges and unknown names are reported and ignored.
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  using DiskStore::write;
  // Accepts only the names of the layout, changing nothing; others are reported.
  void addAttribute(Attribute const& description) override;

  // The layout; fatal when not open.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // Instances first to last of the attribute named by values: "X", "Y", "Z"
  // the coordinates, else the DBF field of that name by values' data type
  // (hINT32, hFLOAT64, hSTRING; any other type leaves values untouched).
  // Fatal for a range outside 1 to getNInstances().
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // Not offered: fatal.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;
  // A copy of the description of that name; fatal when there is none.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;

  // Only the store's own name (or a blank one) is accepted.
  void openAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  using DiskStore::operator=;

 private:
  // The name without host part and extension.
  static hFilename myShapefileName(hFilename const& file);
  void myBuildProperties();
  void myAppendCoordinateAttributes();
  void myAppendFieldAttributes();
  // The stored attribute of that name, or null.
  Attribute const* myStored(char const* name) const;
  void myWriteShapes();
  void myWritePoints();
  // The shapefile's name for reports (blank without a shapefile).
  hString myFileText() const;

  std::unique_ptr<Shapefile> myShapefile;
  std::list<Attribute> myAttributes;
  PropertyList myPropertyList;
  unsigned int myNInstances;
  KeyList myKeyList;
  bool myIsOpen;
  bool myHasBufferedWrites;
  mutable hLCString myClass;
  mutable hLCString mySubClass;
  bool myIsCreated;
};

#endif

#ifndef STORES_TEXT_FDMDISKSTORE_H
#define STORES_TEXT_FDMDISKSTORE_H

#include <list>
#include <memory>
#include <vector>

#include "framework/DiskStore.h"
#include "geometry/CMPBasicGrid.h"
#include "model/KeyList.h"
#include "stores/text/FdmDiskReader.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

class StoreDescription;

// A read-only store over one FDM velocity file: each instance is one
// velocity trace at one bin of a CMP grid. Its attributes are the keys
// INLINE and CROSSLINE and one trace attribute named after the kind of
// velocity ("VELTRACE.RMS", "VELTRACE.INTERVAL", "VELTRACE.FOCONSTANTS" or
// "VELTRACE.DEFAULT"). The store serves the file's own grid (one instance
// per node, in file order) or, when the description asks for "intrp", a
// grid whose bins are a step of inline and crossline numbers apart, with
// traces interpolated bilinearly between the nodes.
//
//   FdmDiskStore store(hHandle<Project>());
//   store.open(description);             // flat file, format spec "time_rms" or "rms/intrp/2"
//   Attribute trace = store.getAttribute("VELTRACE.RMS");
//   store.read(trace, 1, store.getNInstances());
//
// Instances run along inlines: the crossline varies fastest. The store's
// properties are its CMP grid and VELOCITY_UNITS = "METERS". Everything
// that would write is refused by DiskStore. One thread at a time.
class FdmDiskStore : public DiskStore {
 public:
  explicit FdmDiskStore(hHandle<Project> project);
  ~FdmDiskStore() override;

  // Reads the description's format specification (word, head/asis,
  // head/intrp/n) and opens its flat file; fatal unless it is a flat file.
  void open(StoreDescription const& description);
  // Opens the file: its reader, CMP grid, attributes, keys and properties.
  // Fatal for a file that cannot be opened or holds no usable grid, for an
  // interpolation step below 1 and for a store already open; a refused open
  // leaves the store closed.
  void open(hFilename const& file) override;
  using DiskStore::open;

  // There is a reader and it is valid.
  bool isOpen() const override;
  // 0 for an invalid header; the interpolated or the file's bins otherwise.
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  // The file's root name; fatal when not open.
  hLCString getName() const override;
  int getVersion() const override;
  // Releases the reader and the lists; interpolation settings stay.
  void close() override;

  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // Always empty.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // A copy of the named attribute; fatal when absent.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  // Does nothing.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;

  // Accepts a blank name or the store's own; anything else is fatal.
  void openAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;
  // Both false.
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;

  // Keys or traces of instances first to last (swapped when first > last);
  // fatal for a range outside 1 .. getNInstances() or another attribute.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // The listed instances in list order; fatal for an instance outside
  // 1 .. getNInstances(); an empty list is reported and reads nothing.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;
  // The file's node numbers of a key, sorted (descending for DESCENDING).
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // The node numbers of a key and the instances of each line; sizes is emptied first.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

  // The subclasses of the velocity kinds.
  static std::list<hLCString> getFDMSubclassTypes();

 private:
  void myOpen(hFilename const& file);
  void myParseSpecification(hString const& specification);
  void myComputeLimits();
  void myBuildGrid();
  void myBuildAttributeList();
  void myWriteProperties();
  // The grid that numbers the instances of a read.
  CMPBasicGrid myServingGrid() const;
  // Which attribute a request names: 0 trace, 1 inline, 2 crossline, -1 none.
  int myKind(Attribute const& values) const;
  // Writes the key values of the instances into out.
  void myReadKeys(CMPBasicGrid const& grid, int kind, std::vector<unsigned int> const& instances, int* out) const;
  // Refuses a trace read up to instance highest whose inlines the file does
  // not hold, before the attribute is sized for it.
  void myCheckTraces(CMPBasicGrid const& grid, unsigned int highest) const;
  void myReadIntoBuffer(CMPBasicGrid grid, unsigned int first, unsigned int last, float* out) const;
  // The node numbers of the key: count values from first by increment.
  static std::vector<int> myNodeNumbers(int count, float first, float increment);

  std::unique_ptr<hFilename> myFileName;
  std::unique_ptr<FdmDiskReader> myReader;
  std::unique_ptr<CMPBasicGrid> myGrid;
  KeyList myKeyList;
  std::list<Attribute> myAttributeList;
  std::unique_ptr<Attribute> myTraceAttribute;
  hUCStringTable::ID myCrosslineNameID;
  hUCStringTable::ID myInlineNameID;
  hLCString myClass;
  hLCString mySubClass;
  bool myInterpolate;
  int myInterpolationStep;
  int myFirstInline;
  int myLastInline;
  int myFirstCrossline;
  int myLastCrossline;
  int myInterpolatedInlines;
  int myInterpolatedCrosslines;
  double myCrosslineSpacing;
  hString myFormatSpecification;
};

#endif

#ifndef NAMING_STORECREATIONOPTIONS_H
#define NAMING_STORECREATIONOPTIONS_H

#include <list>
#include <memory>

#include "model/Attribute.h"
#include "model/Packable.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"

class Packer;

// The optional settings with which a store or attribute set is created: the
// primary attribute-set name, compression, the offset range and the CMP grid
// of a seismic data set, the attributes to create, a file name and the Rulm
// data type. Each optional group has a presence flag; asking for an absent
// group is fatal. Passed by pointer (null for none); not copyable.
//
// Frame (magic 6653, version 5): name; has grid, six grid integers, two grid
// intervals; has offsets, first offset, increment, count; compressed; has
// attributes and, when set, the attribute list in a container frame; has file
// name and, when set, the name; the Rulm data type. unpack reads every older
// version and skips what a newer version adds.
class StoreCreationOptions : public Packable {
 public:
  // The kind of Rulm data to create; the data server gives the kinds their
  // meaning. Any value but 1 to 3 means none.
  enum RulmDataType : int { NoRulmData = 0, RulmData1 = 1, RulmData2 = 2, RulmData3 = 3 };

  static const short Magic;
  static const short Version;

  StoreCreationOptions();
  StoreCreationOptions(StoreCreationOptions const&) = delete;
  StoreCreationOptions& operator=(StoreCreationOptions const&) = delete;
  ~StoreCreationOptions() override;

  void setPrimaryAttributeSetName(hLCString const& name);
  hLCString getPrimaryAttributeSetName() const;

  // There is no way back once set.
  void setCompressed();
  bool isCompressed() const;

  void setOffsets(double firstOffset, double offsetIncrement, int nOffsets);
  bool hasOffsets() const;
  // Fatal when no offsets were set; the outputs are then untouched.
  void getOffsets(double& firstOffset, double& offsetIncrement, int& nOffsets) const;

  void setGrid(int nInlines, int nCrosslines, int firstInline, int inlineIncrement, int firstCrossline,
               int crosslineIncrement, float crosslineInterval, float inlineInterval);
  bool hasGrid() const;
  // Fatal when no grid was set.
  void getGrid(int& nInlines, int& nCrosslines, int& firstInline, int& inlineIncrement, int& firstCrossline,
               int& crosslineIncrement, float& crosslineInterval, float& inlineInterval) const;

  // Replaces the list by copies of the given attributes (descriptions).
  void setAttributeList(std::list<Attribute> const& attributes);
  std::list<Attribute> const& getAttributeList() const;

  void setFilename(hFilename const& filename);
  bool hasFilename() const;
  // Fatal when no file name was given.
  hFilename getFilename() const;

  // Stores 1, 2 or 3 as given, anything else as 0.
  void setRulmDataType(RulmDataType type);
  // The stored type when it is 1, 2 or 3, else 0.
  RulmDataType getRulmDataType() const;

  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

 private:
  hLCString myPrimaryName;
  bool myIsCompressed;
  bool myHasOffsets;
  double myFirstOffset;
  double myOffsetIncrement;
  int myNOffsets;
  bool myHasGrid;
  int myGridInts[6];
  float myGridIntervals[2];
  std::list<Attribute> myAttributes;
  std::unique_ptr<hFilename> myFilename;
  int myRulmDataType;  // as set or as read from a frame
};

#endif

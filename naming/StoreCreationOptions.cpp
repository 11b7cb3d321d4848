/*
 * Collects the optional settings for creating a store: a primary attribute-set name, compression,
 * offsets, a grid, an attribute list, a file name and a Rulm data type. Offsets, grid and file
 * name each have a presence flag or pointer set by their setter, and their getters are fatal while
 * that is unset. pack writes every group in a fixed order under magic 6653, version 5. unpack
 * reads only the groups the writer's version includes and skips anything a newer writer appended.
 */
#include "naming/StoreCreationOptions.h"

#include <iterator>

#include "model/Packer.h"
#include "utility/Message.h"

const short StoreCreationOptions::Magic = 6653;
const short StoreCreationOptions::Version = 5;

namespace {
// Only the values 1 to 3 count as Rulm kinds; every other value is treated as NoRulmData.
bool isRulmKind(int type) { return type >= 1 && type <= 3; }
}  // namespace

// Everything starts off: no grid, no offsets, no compression, no attributes and no file name.
StoreCreationOptions::StoreCreationOptions()
    : myPrimaryName(),
      myIsCompressed(false),
      myHasOffsets(false),
      myFirstOffset(0.0),
      myOffsetIncrement(0.0),
      myNOffsets(0),
      myHasGrid(false),
      myGridInts{0, 0, 0, 0, 0, 0},
      myGridIntervals{0.0f, 0.0f},
      myAttributes(),
      myFilename(),
      myRulmDataType(NoRulmData) {}

StoreCreationOptions::~StoreCreationOptions() = default;

void StoreCreationOptions::setPrimaryAttributeSetName(hLCString const& name) { myPrimaryName = name; }

hLCString StoreCreationOptions::getPrimaryAttributeSetName() const { return myPrimaryName; }

// Compression can only be switched on here; unpack is the only place that clears it.
void StoreCreationOptions::setCompressed() { myIsCompressed = true; }

bool StoreCreationOptions::isCompressed() const { return myIsCompressed; }

// The values are stored without any check; only the flag records that they were set.
void StoreCreationOptions::setOffsets(double firstOffset, double offsetIncrement, int nOffsets) {
  myFirstOffset = firstOffset;
  myOffsetIncrement = offsetIncrement;
  myNOffsets = nOffsets;
  myHasOffsets = true;
}

bool StoreCreationOptions::hasOffsets() const { return myHasOffsets; }

void StoreCreationOptions::getOffsets(double& firstOffset, double& offsetIncrement, int& nOffsets) const {
  // Reading offsets that were never set is fatal, not a return of zeros.
  if (!myHasOffsets) Message::fatal("StoreCreationOptions::getOffsets", 0, "Offsets have not been set.");
  firstOffset = myFirstOffset;
  offsetIncrement = myOffsetIncrement;
  nOffsets = myNOffsets;
}

void StoreCreationOptions::setGrid(int nInlines, int nCrosslines, int firstInline, int inlineIncrement,
                                   int firstCrossline, int crosslineIncrement, float crosslineInterval,
                                   float inlineInterval) {
  // The storage order is count, first value and increment for inlines, then the same for
  // crosslines. The intervals are stored crossline first, as in the argument order.
  int const values[6] = {nInlines, nCrosslines, firstInline, inlineIncrement, firstCrossline, crosslineIncrement};
  for (int i = 0; i < 6; ++i) myGridInts[i] = values[i];
  myGridIntervals[0] = crosslineInterval;
  myGridIntervals[1] = inlineInterval;
  myHasGrid = true;
}

bool StoreCreationOptions::hasGrid() const { return myHasGrid; }

void StoreCreationOptions::getGrid(int& nInlines, int& nCrosslines, int& firstInline, int& inlineIncrement,
                                   int& firstCrossline, int& crosslineIncrement, float& crosslineInterval,
                                   float& inlineInterval) const {
  // Reading a grid that was never set is fatal.
  if (!myHasGrid) Message::fatal("StoreCreationOptions::getGrid", 0, "There is no grid to return. Use hasGrid().");
  nInlines = myGridInts[0];
  nCrosslines = myGridInts[1];
  firstInline = myGridInts[2];
  inlineIncrement = myGridInts[3];
  firstCrossline = myGridInts[4];
  crosslineIncrement = myGridInts[5];
  crosslineInterval = myGridIntervals[0];
  inlineInterval = myGridIntervals[1];
}

// The new list replaces any earlier one.
void StoreCreationOptions::setAttributeList(std::list<Attribute> const& attributes) {
  myAttributes.clear();
  for (Attribute const& a : attributes) myAttributes.push_back(a);
}

std::list<Attribute> const& StoreCreationOptions::getAttributeList() const { return myAttributes; }

void StoreCreationOptions::setFilename(hFilename const& filename) {
  // An existing hFilename is assigned over in place; one is allocated only on the first call.
  if (myFilename)
    *myFilename = filename;
  else
    myFilename = std::make_unique<hFilename>(filename);
}

// The pointer's presence alone marks whether a file name was given.
bool StoreCreationOptions::hasFilename() const { return bool(myFilename); }

hFilename StoreCreationOptions::getFilename() const {
  if (!myFilename) Message::fatal("StoreCreationOptions::getFilename", 0, "A filename has not been provided.");
  return *myFilename;
}

void StoreCreationOptions::setRulmDataType(RulmDataType type) {
  // An out-of-range value is stored as NoRulmData instead of being kept.
  myRulmDataType = isRulmKind(type) ? int(type) : int(NoRulmData);
}

StoreCreationOptions::RulmDataType StoreCreationOptions::getRulmDataType() const {
  // The range is checked again because unpack stores the value read from the message without going
  // through setRulmDataType.
  return isRulmKind(myRulmDataType) ? RulmDataType(myRulmDataType) : NoRulmData;
}

void StoreCreationOptions::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  packer.pack(static_cast<hString const&>(myPrimaryName));
  packer.packBool(myHasGrid);
  // Grid and offset values are written even when their flags are off, so the layout of these
  // groups never changes.
  for (int value : myGridInts) packer.pack(value);
  for (float value : myGridIntervals) packer.pack(value);
  packer.packBool(myHasOffsets);
  packer.pack(myFirstOffset);
  packer.pack(myOffsetIncrement);
  packer.pack(myNOffsets);
  packer.packBool(myIsCompressed);
  bool hasAttributes = !myAttributes.empty();
  // The flag goes before the attributes, which are written only when the list is not empty.
  packer.packBool(hasAttributes);
  if (hasAttributes) ::pack(packer, myAttributes.begin(), myAttributes.end());
  packer.packBool(bool(myFilename));
  // The file name travels as its text and is rebuilt into an hFilename by unpack.
  if (myFilename) packer.pack(myFilename->getFilename());
  packer.pack(myRulmDataType);
  packer.endFrame();
}

void StoreCreationOptions::unpack(Packer& packer) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  // Only a wrong magic number is fatal; any version is accepted, and its number decides which
  // groups are read.
  if (magic != Magic)
    Message::fatal("StoreCreationOptions::unpack", 0, "Bad magic number %d,expected %d.", int(magic), int(Magic));

  // Groups that an older writer lacks are absent; the primary name, the grid
  // values and the Rulm data type keep what they held.
  myHasGrid = false;
  // Example: a version 3 message restores everything up to the attributes, while these resets
  // leave it with no file name.
  myHasOffsets = false;
  myIsCompressed = false;
  myFirstOffset = 0.0;
  myOffsetIncrement = 0.0;
  myNOffsets = 0;
  myAttributes.clear();
  myFilename.reset();

  if (version >= 1) packer.unpack(myPrimaryName);
  if (version >= 2) {
    packer.unpackBool(myHasGrid);
    for (int& value : myGridInts) packer.unpack(value);
    for (float& value : myGridIntervals) packer.unpack(value);
    packer.unpackBool(myHasOffsets);
    packer.unpack(myFirstOffset);
    packer.unpack(myOffsetIncrement);
    packer.unpack(myNOffsets);
    packer.unpackBool(myIsCompressed);
  }
  if (version >= 3) {
    bool hasAttributes = false;
    packer.unpackBool(hasAttributes);
    // back_inserter appends to the list, which was cleared above, so only the message's attributes
    // remain.
    if (hasAttributes) ::unpack(packer, std::back_inserter(myAttributes));
  }
  if (version >= 4) {
    bool hasFilename = false;
    packer.unpackBool(hasFilename);
    if (hasFilename) {
      hString name;
      packer.unpack(name);
      myFilename = std::make_unique<hFilename>(name);
    }
  }
  // The raw value is stored here without a range check; getRulmDataType filters it when it is
  // read.
  if (version >= 5) packer.unpack(myRulmDataType);
  // A writer newer than version 5 may have appended fields; skipFrame passes over them, while
  // endFrame closes a frame that was read in full.
  if (version > Version)
    packer.skipFrame();
  else
    packer.endFrame();
}

/*
 * Serves one ASCII file as a disk store: opening builds the format, reads the whole file into a
 * buffer with 8 trailing NUL bytes, lets a collator split it into record sets and puts a data
 * reader over the current set. The collator and reader refer to the format and the buffer, so
 * every path that replaces either first drops the reader, then the collator. Properties and the
 * attribute list depend on the current record set, so opening and openAttributeSet rebuild the
 * reader, then the properties, then the list, in that order. A created store refuses reads and set
 * changes; close writes what it holds pending.
 */
#include "stores/text/AsciiDiskStore.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "geometry/CMPBasicGrid.h"
#include "model/AttributeHelper.h"
#include "model/AttributeMatch.h"
#include "model/Property.h"
#include "naming/AttributeDefinition.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiDataReader.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/AsciiWords.h"
#include "utility/LargePages.h"
#include "utility/Message.h"

hString const AsciiDiskStore::NEWLINE("\n");

namespace {

// Reported by each answer that needs an open file.
char const* const kNotOpen = "Ascii Disk File has not been opened yet!";
// The root name of the horizon format file; with the fold-map root it selects the grid properties
// below.
char const* const kHorizonRoot = "SolvaneHorizon2";

// The root of the format's file name, which decides the properties and whether attribute lists
// depend on the set.
std::string rootOf(AsciiFormat const& format) { return std::string(format.getFilename().getRoot().c_str()); }

}  // namespace

AsciiDiskStore::AsciiDiskStore(hHandle<Project> project) : DiskStore(project) {}

AsciiDiskStore::~AsciiDiskStore() {
  // The reader and collator refer to the format and the image: they go first.
  myDataReader.reset();
  myCollator.reset();
  myCloseFile();
}

// myFile is reset even when it is not good, so every later check sees no file.
void AsciiDiskStore::myCloseFile() {
  if (myFile && myFile->isGood()) myFile->close();
  myFile.reset();
}

// ============================================================================================
// Opening
// ============================================================================================

void AsciiDiskStore::open(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("AsciiDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  if (isOpen()) close();
  myFormat.reset();
  // Building the new format drops the previous one; open(hFilename) then rebuilds the collator and
  // reader against it.
  myFormat.reset(new AsciiFormat(description));
  open(description.getFlatFileName());
}

void AsciiDiskStore::open(hFilename const& file) {
  // Needs the format made by open(StoreDescription) or create.
  if (!myFormat)
    Message::fatal("AsciiDiskStore::open", 0, "No format is known for the file '%s'.", file.getFilename().c_str());
  if (isOpen()) close();
  myFilename = file;
  myFile.reset(new FS::iFile(FS::open(file, Fs::FS_C, Fs::FS_STATUS, 0)));
  // A failed open is silent: the caller sees isOpen() false.
  if (!myFile->isGood()) {
    myFile.reset();
    return;
  }
  // The file holds text bytes, so no byte order applies.
  myFile->setNoByteSwapping();
  myIsOpen = true;
  myCreated = false;
  myCurrentSet = 1;
  // A file the format or the collator refuses leaves the store closed.
  try {
    myAttributeList = myFormat->getAttributeList();
    // myGetNInstances builds the collator that myConstructPropertyList asks for the set name, and
    // the properties hold the TYPE that myBuildAttributeListForCurrentSet reads, so these three
    // stay in this order.
    myGetNInstances();
    myConstructPropertyList();
    myBuildAttributeListForCurrentSet();
    myKeyList.clear();
    for (hUCString const& name : myFormat->getKeyNames())
      myKeyList.addKey(AttributeDefinition::getDefinition(name, 0, 0.0, 0.0));
    resetGroupCaches();
  } catch (...) {
    // The flags go back to closed so the store reads as not open after the rethrow.
    myCloseFile();
    myIsOpen = false;
    throw;
  }
}

bool AsciiDiskStore::isOpen() const { return myIsOpen; }

unsigned int AsciiDiskStore::myGetNInstances() {
  if (!myIsOpen || !myFile) Message::fatal("AsciiDiskStore::myGetNInstances", 0, kNotOpen);
  myLength = 1;
  // A negative record count from the file reads as an empty file.
  long long const size = std::max(myFile->getNRecords(), 0LL);
  // The collator addresses the image with 32-bit sizes.
  if (size > 0x7fffffffLL - 8)
    Message::fatal("AsciiDiskStore::myGetNInstances", 0, "The file '%s' holds %s bytes; ASCII files are limited to %s.",
                   myFilename.getFilename().c_str(), hString::number(size).c_str(),
                   hString::number(0x7fffffffLL - 8).c_str());
  // Both still point into the old buffer, which the next line frees.
  myDataReader.reset();
  myCollator.reset();
  // Every byte of the file is read over; only the 8 bytes behind it are cleared.
  myAsciiData.reset(new char[static_cast<std::size_t>(size) + 8]);
  LargePages::advise(myAsciiData.get(), static_cast<std::size_t>(size) + 8);
  // Marks the end even when the read below is skipped for an empty file.
  std::memset(myAsciiData.get() + size, 0, 8);
  long long got = 0;
  if (size > 0) {
    got = myFile->read(1, myAsciiData.get(), size, Fs::FS_SYNC);
    if (got < 0) myFile->terminate();
    // A short read counts only the bytes received: with size 100 and 60 read, bytes 60 to 67 are
    // cleared and the collator sees 60 bytes.
    got = std::min(got, size);
    std::memset(myAsciiData.get() + got, 0, 8);
  }
  myCollator.reset(new AsciiCollator(myAsciiData.get(), static_cast<int32_t>(got), *myFormat));
  myDataReader.reset(new AsciiDataReader(*myCollator, *myFormat));
  // A negative record count from the reader gives 0 instances.
  myNInstances = static_cast<unsigned int>(std::max(myDataReader->getNumberOfRecords(), 0));
  return myNInstances;
}

void AsciiDiskStore::myConstructPropertyList() {
  DiskStore::setPropertyList(myHeaderProperties);
  myHeaderProperties.clearProperties();
  std::string const root = rootOf(*myFormat);
  // Horizon and fold-map files publish the grid; HORIZONNAME is the current record set's name,
  // empty without a collator.
  if (root == kHorizonRoot || root == "TovrinFoldMap") {
    AsciiFormat const& format = *myFormat;
    CMPBasicGrid const& g = format.getCMPBasicGrid();
    hString const setName = myCollator ? myCollator->getRecordSetName() : hString();
    myHeaderProperties.addProperty(Property(hUCString("HORIZONNAME"), setName));
    myHeaderProperties.addProperty(Property(hUCString("DOMAIN"), hString(myFormat->getZAttributeName())));
    myHeaderProperties.addProperty(Property(hUCString("CMP_INCREMENT"), g.getCMPInc()));
    myHeaderProperties.addProperty(Property(hUCString("FIRST_CMP"), g.getFirstCMP()));
    myHeaderProperties.addProperty(Property(hUCString("CROSSLINE_INCREMENT"), g.getCrosslineInc()));
    myHeaderProperties.addProperty(Property(hUCString("FIRST_CROSSLINE"), g.getFirstCrossline()));
    myHeaderProperties.addProperty(Property(hUCString("INLINE_INCREMENT"), g.getInlineInc()));
    myHeaderProperties.addProperty(Property(hUCString("FIRST_INLINE"), g.getFirstInline()));
    myHeaderProperties.addProperty(Property(hUCString("NUM_CROSSLINES"), g.getNumCrosslines()));
    myHeaderProperties.addProperty(Property(hUCString("NUM_INLINES"), g.getNumInlines()));
    myHeaderProperties.addProperty(Property(hUCString("CROSSLINE_INTERVAL"), g.getCrosslineInterval()));
    myHeaderProperties.addProperty(Property(hUCString("INLINE_INTERVAL"), g.getInlineInterval()));
    myHeaderProperties.addProperty(Property(hUCString("ROTATION_ANGLE"), g.getRotationAngle()));
    myHeaderProperties.addProperty(Property(hUCString("UNITS"), static_cast<int>(g.getUnits())));
    myHeaderProperties.addProperty(Property(hUCString("CMP_ORDERING"), static_cast<int>(g.getOrdering())));
    myHeaderProperties.addProperty(Property(hUCString("X_REALWORLD_ORIGIN"), g.getRWOrigin().getX()));
    myHeaderProperties.addProperty(Property(hUCString("Y_REALWORLD_ORIGIN"), g.getRWOrigin().getY()));
    myHeaderProperties.addProperty(Property(hUCString("X_SURVEY_ORIGIN"), g.getSurveyOrigin().getX()));
    myHeaderProperties.addProperty(Property(hUCString("Y_SURVEY_ORIGIN"), g.getSurveyOrigin().getY()));
  } else if (root == "SolvaneShapes") {
    // "set type size opacity red green blue", as the collator names a shape set.
    hString const name = myCollator ? myCollator->getRecordSetName() : hString();
    // The set name's words are read as set, type, size, opacity, red, green and blue; the set
    // number is read only to step past it.
    AsciiWords words(name.c_str(), name.c_str() + name.length(), 127, "AsciiDiskStore");
    int set = 0;
    std::string type;
    float size = 0.0f, opacity = 0.0f, rgb[3] = {0.0f, 0.0f, 0.0f};
    words.nextInt(set);
    words.next(type);
    words.nextFloat(size);
    words.nextFloat(opacity);
    for (float& c : rgb) words.nextFloat(c);
    myHeaderProperties.addProperty(Property(hUCString("TYPE"), hString(type.c_str())));
    // Text shapes publish size 0 whatever the name holds.
    myHeaderProperties.addProperty(Property(hUCString("SIZE"), type == "text" ? 0.0f : size));
    myHeaderProperties.addProperty(Property(hUCString("OPACITY"), opacity));
    myHeaderProperties.addProperty(Property(hUCString("COLOR"), 3u, rgb));
  }
}

void AsciiDiskStore::myBuildAttributeListForCurrentSet() {
  // Only shape formats vary their attributes by set; every other format keeps the list taken at
  // open.
  if (rootOf(*myFormat) != "SolvaneShapes") return;
  PropertyI::const_iterator const type = myHeaderProperties.findProperty(hUCString("TYPE"));
  // The shape type from the properties, blank when absent, selects the format's attribute list for
  // that type.
  hString const shape = type != myHeaderProperties.endProperty() ? type->getString(1) : hString();
  myAttributeList = myFormat->getAttributeList(shape);
}

// ============================================================================================
// Answers
// ============================================================================================

void AsciiDiskStore::myMustBeOpen(char const* origin) const {
  if (!myIsOpen) Message::fatal(origin, 0, kNotOpen);
}

void AsciiDiskStore::myMustBeCreated(char const* origin) const {
  // A store that is open but was opened rather than created cannot be written.
  if (!myIsOpen || !myCreated)
    Message::fatal(origin, 0, "The file '%s' has not been created by this store; it cannot be written.",
                   myFilename.getFilename().c_str());
}

unsigned int AsciiDiskStore::getNInstances() const { return myNInstances; }

// Without a format the class falls back to "generic" and the subclass to empty.
hLCString AsciiDiskStore::getClass() const { return myFormat ? myFormat->getStoreClass() : hLCString("generic"); }

hLCString AsciiDiskStore::getSubClass() const { return myFormat ? myFormat->getStoreSubClass() : hLCString(); }

int AsciiDiskStore::getVersion() const { return 0; }

hLCString AsciiDiskStore::getName() const {
  myMustBeOpen("AsciiDiskStore::getName");
  return hLCString(myFilename.getRoot());
}

// Every set answers with the store's name, whichever set is current.
hLCString AsciiDiskStore::getAttributeSetName() const { return getName(); }

int AsciiDiskStore::getLength() const { return myLength; }

KeyList AsciiDiskStore::getKeyList() const { return myKeyList; }

void AsciiDiskStore::getKeyList(KeyList& keys) const { keys = myKeyList; }

std::list<Attribute> AsciiDiskStore::getAttributeList() const {
  myMustBeOpen("AsciiDiskStore::getAttributeList");
  return std::list<Attribute>(myAttributeList.begin(), myAttributeList.end());
}

void AsciiDiskStore::getAttributeList(std::list<Attribute>& list) const { list = getAttributeList(); }

std::list<Attribute> AsciiDiskStore::getAttributeList(hUCString const& className,
                                                      AttributeMatch::AttributeMatchType mode) const {
  myMustBeOpen("AsciiDiskStore::getAttributeList");
  return AttributeMatch::select(myAttributeList, className, mode);
}

Attribute AsciiDiskStore::getAttribute(hUCString const& name) const {
  auto const found = Capi::find(myAttributeList, name);
  if (found == myAttributeList.end())
    Message::fatal("AsciiDiskStore::getAttribute", 0, "Attribute %s does not exist in file %s.", name.c_str(),
                   myFilename.getFilename().c_str());
  // A copy, so the caller's changes do not reach the store's list.
  return Attribute(*found);
}

bool AsciiDiskStore::hasAttribute(hUCString const& name) const { return Capi::has(myAttributeList, name); }

unsigned int AsciiDiskStore::getNAttributes() const { return static_cast<unsigned int>(myAttributeList.size()); }

// ============================================================================================
// Reading
// ============================================================================================

void AsciiDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  // A first instance of 0 is as bad as any other range outside the set.
  if (first < 1 || first > last || first > myNInstances || last > myNInstances)
    Message::fatal("AsciiDiskStore::read", 0, "Instance range %u,%u is bad, NInstances is %u", first, last,
                   myNInstances);
  // A created store has no reader over what it is writing.
  if (!myDataReader || myCreated)
    Message::fatal("AsciiDiskStore::read", 0, "The file '%s' is being written; it cannot be read.",
                   myFilename.getFilename().c_str());
  myDataReader->read(values, first, last);
}

void AsciiDiskStore::read(Attribute&, std::vector<unsigned int> const&) const {
  Message::fatal("\"AsciiDiskStore::read(attribute,ilist)\"", 0, "Need code");
}

// ============================================================================================
// Attribute sets
// ============================================================================================

void AsciiDiskStore::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(getName());
  // Without a format there is one set, the store's own name; with three record sets the names are
  // the store's name, Horizon_2 and Horizon_3.
  int const sets = myFormat ? myFormat->getNumberOfRecordSets() : 1;
  for (int i = 2; i <= sets; ++i) names.push_back(hLCString(hString("Horizon_") + hString::number(i)));
}

std::list<hLCString> AsciiDiskStore::getAttributeSetList() const {
  std::list<hLCString> names;
  getAttributeSetList(names);
  return names;
}

void AsciiDiskStore::openAttributeSet(hLCString const& name) {
  int set = 1;
  // A blank name or the store's own name selects set 1; any other name selects its position in the
  // list, so Horizon_3 selects set 3.
  if (!name.isBlank() && name != getName()) {
    std::list<hLCString> const names = getAttributeSetList();
    auto const found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
      // The current set falls back to 1 before the fatal report.
      myCurrentSet = 1;
      Message::fatal("AsciiDiskStore::openAttributeSet", 0, "File '%s' does not have AttributeSet name '%s'.",
                     myFilename.getFilename().c_str(), name.c_str());
    }
    set = static_cast<int>(std::distance(names.begin(), found)) + 1;
  }
  if (!myCollator || myCreated)
    Message::fatal("AsciiDiskStore::openAttributeSet", 0,
                   "The file '%s' is being written; its attribute sets are made by createAttributeSet.",
                   myFilename.getFilename().c_str());
  myCollator->findRecordSet(set);
  if (myCollator->getCurrentRecordSet() != set) {
    // The collator reported why; the store stays on the set it still has.
    myCurrentSet = std::max(myCollator->getCurrentRecordSet(), 1);
    Message::fatal("AsciiDiskStore::openAttributeSet", 0, "Attribute set '%s' of file '%s' could not be read.",
                   name.c_str(), myFilename.getFilename().c_str());
  }
  myCurrentSet = set;
  // The old reader's buffer holds the previous set's values, so it is dropped first; the new one
  // parses on its first read.
  myDataReader.reset();
  myDataReader.reset(new AsciiDataReader(*myCollator, *myFormat));
  myNInstances = static_cast<unsigned int>(std::max(myDataReader->getNumberOfRecords(), 0));
  // Properties follow the new reader and the attribute list follows the properties, as when
  // opening.
  myConstructPropertyList();
  myBuildAttributeListForCurrentSet();
  // Distinct values and groups answer for the set now current.
  resetGroupCaches();
}

// ============================================================================================
// Closing
// ============================================================================================

void AsciiDiskStore::close() {
  // Only a created, open store writes: first the values held in memory, then the closing writes.
  if (myCreated && myIsOpen) {
    myDoBufferedWrites();
    myFinishWrite();
  }
  myCloseFile();
  myIsOpen = false;
}

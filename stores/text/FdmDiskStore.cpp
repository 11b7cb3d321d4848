/*
 * Opens one FDM velocity file as a read-only store. open(StoreDescription) turns the format
 * specification into a subclass and interpolation settings, then open(hFilename) runs myOpen and
 * closes the store again if it throws. myOpen checks the header and, when interpolating, computes
 * the interpolated limits. It then builds the CMP grid, the attribute list, the keys taken from
 * that list and the grid properties, in that order, because each step uses the one before. The
 * query methods here answer from the lists, grid and file name built by myOpen.
 */
#include "stores/text/FdmDiskStore.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/Project.h"
#include "geometry/CMPGrid.h"
#include "model/AttributeHelper.h"
#include "model/Property.h"
#include "naming/AttributeDefinition.h"
#include "naming/StoreDescription.h"
#include "utility/Message.h"

namespace {

// These names are used for the key attributes in myBuildAttributeList and for the units property
// in myWriteProperties.
const hUCString nameINLINE("INLINE");
const hUCString nameCROSSLINE("CROSSLINE");
const hUCString nameVELOCITY_UNITS("VELOCITY_UNITS");

// The trace attribute's name for a format specification.
char const* traceName(hString const& specification) {
  // Maps a specification word to the trace attribute's name; any other specification gets
  // VELTRACE.DEFAULT.
  if (specification == "time_rms") return "VELTRACE.RMS";
  if (specification == "time_interval") return "VELTRACE.INTERVAL";
  if (specification == "time_foc") return "VELTRACE.FOCONSTANTS";
  return "VELTRACE.DEFAULT";
}

}  // namespace

// Starts closed, with no interpolation and a step of 1. The name IDs stay null until myOpen sets
// them, and myKind checks for that before matching keys.
FdmDiskStore::FdmDiskStore(hHandle<Project> project)
    : DiskStore(project),
      myFileName(new hFilename()),
      myCrosslineNameID(nullptr),
      myInlineNameID(nullptr),
      myInterpolate(false),
      myInterpolationStep(1),
      myFirstInline(0),
      myLastInline(0),
      myFirstCrossline(0),
      myLastCrossline(0),
      myInterpolatedInlines(0),
      myInterpolatedCrosslines(0),
      myCrosslineSpacing(0.0) {}

// Releases the reader and clears the lists through close.
FdmDiskStore::~FdmDiskStore() { close(); }

// --- opening ----------------------------------------------------------------------------------

void FdmDiskStore::open(StoreDescription const& description) {
  // Only flat-file descriptions are accepted, and the check comes before any setting changes.
  if (!description.isFlatFile())
    Message::fatal("FdmDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  hString const specification = description.getFormatSpec();
  // A blank specification leaves the subclass and the interpolation settings as they were.
  if (!specification.isBlank()) myParseSpecification(specification);
  // Only an fdm description stores its specification, which later names the trace attribute and
  // the default subclass.
  if (description.getFileFormat() == "fdm") myFormatSpecification = specification;
  open(description.getFlatFileName());
}

// For example, "rms/intrp/2" sets subclass "rms" and turns interpolation on with step 2, and
// "rms/asis" sets the subclass and turns interpolation off. A specification without '/' changes
// nothing.
void FdmDiskStore::myParseSpecification(hString const& specification) {
  hString head, tail;
  if (specification.search(hString("/"), 0) < 0) return;
  specification.splitAtToken(head, tail, '/');
  mySubClass = hLCString(head);
  if (tail == "asis") {
    myInterpolate = false;
    return;
  }
  hString mode, number;
  // A tail without a second '/' sets the subclass but leaves the interpolation settings unchanged.
  if (tail.search(hString("/"), 0) < 0) return;
  tail.splitAtToken(mode, number, '/');
  // A mode other than intrp does not turn interpolation off, but its number still sets the step.
  if (mode == "intrp") myInterpolate = true;
  if (number.isInteger()) {
    char const* digits = number.c_str();
    bool const negative = digits[0] == '-';
    if (digits[0] == '+' || digits[0] == '-') ++digits;
    long long value = 0;
    // Digits are accumulated by hand in 64 bits. Once the value reaches INT_MAX it stops growing,
    // and the next line clamps it. For example, "+12" gives 12, while "-3" gives -3, which myOpen
    // rejects when interpolating.
    for (; *digits != '\0'; ++digits) value = value < INT_MAX ? value * 10 + (*digits - '0') : value;
    if (value > INT_MAX) value = INT_MAX;
    myInterpolationStep = static_cast<int>(negative ? -value : value);
  }
}

void FdmDiskStore::open(hFilename const& file) {
  // A non-empty key list means the store is already open; the probe works on a copy, so the real
  // keys stay untouched.
  if (myKeyList.getNKeys() > 0) {
    // Refused as the key list refuses a second INLINE key, before anything changes.
    KeyList probe(myKeyList);
    probe.addKey(AttributeDefinition::getDefinition(nameINLINE, 0, 0.0, 0.0));
  }
  // Any exception from myOpen closes the store, so no half-built reader or lists remain, and is
  // then rethrown.
  try {
    myOpen(file);
  } catch (...) {
    close();
    throw;
  }
}

void FdmDiskStore::myOpen(hFilename const& file) {
  char const* const origin = "FdmDiskStore::open(hFilename)";
  *myFileName = file;
  // The old reader is destroyed before the new one is constructed.
  myReader.reset();
  myReader.reset(new FdmDiskReader(file));
  FdmDiskReader const& reader = *myReader;
  FdmBinaryHeader const* header = reader.getHeader();
  // These checks run only for a valid header; with an invalid one, getNInstances later reports 0.
  if (header != nullptr && header->isValidHeader()) {
    // Bin numbers that step by 0 number no grid, and every conversion would divide by them.
    if (FdmBinaryHeader::truncate(reader.getCrosslineIncrement()) == 0 ||
        FdmBinaryHeader::truncate(reader.getInlineIncrement()) == 0)
      Message::fatal(origin, 0, "The crossline and inline number increments of file '%s' (%g and %g) must not be 0.",
                     file.c_str(), static_cast<double>(reader.getCrosslineIncrement()),
                     static_cast<double>(reader.getInlineIncrement()));
    // The product is taken in 64 bits, so two large axis counts cannot overflow before the
    // comparison with INT_MAX.
    long long const bins = static_cast<long long>(reader.getXNumberOfSamples()) * reader.getYNumberOfSamples();
    if (bins > INT_MAX)
      Message::fatal(origin, 0, "The file '%s' holds %s traces, more than a grid can number.", file.c_str(),
                     hString::number(bins).c_str());
  }
  // Without interpolation, the interpolated fields keep their earlier values and are not read.
  if (myInterpolate) {
    if (myInterpolationStep < 1)
      Message::fatal(origin, 0, "The interpolation step %d for file '%s' must be at least 1.", myInterpolationStep,
                     file.c_str());
    myComputeLimits();
  }
  // The order matters: keys are taken from the first two attributes, and the properties are
  // written from the grid.
  myBuildGrid();
  myBuildAttributeList();
  myKeyList.clear();
  Attribute const& inlineKey = myAttributeList.front();
  Attribute const& crosslineKey = *std::next(myAttributeList.begin());
  myKeyList.addKey(inlineKey);
  myKeyList.addKey(crosslineKey);
  myInlineNameID = inlineKey.getNameID();
  myCrosslineNameID = crosslineKey.getNameID();
  myWriteProperties();
  // Class and subclass are filled only while blank, so a parsed subclass wins. The specification
  // "time_rms" gives "gridded_time_rms".
  if (myClass.isBlank()) myClass = hLCString("velocity");
  if (mySubClass.isBlank())
    mySubClass = hLCString(myFormatSpecification.isEmpty() ? hString("gridded_default")
                                                           : hString("gridded_") + myFormatSpecification);
  // The base store's group caches are cleared because the keys and the instance count have just
  // changed.
  resetGroupCaches();
}

// For example, 5 crosslines numbered from 100 by 10 end at 140. With step 2 that gives
// |140-100|/2+1 = 21 interpolated crosslines.
void FdmDiskStore::myComputeLimits() {
  char const* const origin = "FdmDiskStore::open(hFilename)";
  FdmDiskReader const& reader = *myReader;
  int const n = myInterpolationStep;
  long long const firstCrossline = FdmBinaryHeader::truncate(reader.getFirstCrossline());
  long long const firstInline = FdmBinaryHeader::truncate(reader.getFirstInline());
  long long const lastCrossline = (static_cast<long long>(reader.getXNumberOfSamples()) - 1) *
                                      FdmBinaryHeader::truncate(reader.getCrosslineIncrement()) +
                                  firstCrossline;
  long long const lastInline = firstInline + (static_cast<long long>(reader.getYNumberOfSamples()) - 1) *
                                                 FdmBinaryHeader::truncate(reader.getInlineIncrement());
  // Numbers may descend (a negative increment word): the counts go by the
  // distance between the first and the last number.
  long long const crosslines = std::llabs(lastCrossline - firstCrossline) / n + 1;
  long long const inlines = std::llabs(lastInline - firstInline) / n + 1;
  // Every number and count must fit in an int, as must the bin total, because the serving grid
  // numbers bins and instances with ints.
  if (lastCrossline > INT_MAX || lastCrossline < INT_MIN || lastInline > INT_MAX || lastInline < INT_MIN ||
      crosslines > INT_MAX || inlines > INT_MAX || crosslines * inlines > INT_MAX)
    Message::fatal(origin, 0, "The interpolated grid of file '%s' is too large to number.", myFileName->c_str());
  myFirstCrossline = static_cast<int>(firstCrossline);
  myFirstInline = static_cast<int>(firstInline);
  myLastCrossline = static_cast<int>(lastCrossline);
  myLastInline = static_cast<int>(lastInline);
  myInterpolatedCrosslines = static_cast<int>(crosslines);
  myInterpolatedInlines = static_cast<int>(inlines);
  // The interpolated bins step along the file's numbering, so their spacing
  // is that of the nodes over the bins between them, whichever way the numbers run.
  long double const nodes = std::fabs(static_cast<long double>(reader.getCrosslineIncrement())) / n;
  // For example, nodes 10 crossline numbers and 25 m apart, with step 2, give 5 bins between nodes
  // and a spacing of 25/5 = 5 m.
  myCrosslineSpacing = static_cast<double>(static_cast<long double>(reader.getXIncrement()) / nodes);
}

void FdmDiskStore::myBuildGrid() {
  FdmDiskReader const& reader = *myReader;
  // X samples become crosslines and Y samples inlines, numbered from the truncated header values
  // and placed at the file's origin and spacings.
  myGrid.reset(new CMPBasicGrid(
      1, reader.getXNumberOfSamples(), reader.getYNumberOfSamples(), 1,
      FdmBinaryHeader::truncate(reader.getFirstCrossline()), FdmBinaryHeader::truncate(reader.getCrosslineIncrement()),
      FdmBinaryHeader::truncate(reader.getFirstInline()), FdmBinaryHeader::truncate(reader.getInlineIncrement()),
      hCoordinate(reader.getXOrigin(), reader.getYOrigin()), reader.getXIncrement(), reader.getYIncrement(),
      hCoordinate(0, 0), 0.0, CMPBasicGrid::METERS, 0.0, 0.0, CMPBasicGrid::ALONG_INLINES));
}

void FdmDiskStore::myBuildAttributeList() {
  // The list is always INLINE, CROSSLINE and then the trace; myOpen takes the keys from the first
  // two positions.
  myAttributeList.clear();
  myAttributeList.push_back(AttributeDefinition::getDefinition(nameINLINE, 0, 0.0, 0.0));
  myAttributeList.push_back(AttributeDefinition::getDefinition(nameCROSSLINE, 0, 0.0, 0.0));
  // The trace attribute is sized by the file's Z samples and kept so that myKind can compare
  // requests against it; close resets it.
  if (!myTraceAttribute) {
    char const* const name = traceName(myFormatSpecification);
    myTraceAttribute.reset(new Attribute(name, name, hFLOAT32, myReader->getZNumberOfSamples(),
                                         myReader->getZIncrement(), myReader->getZOrigin()));
  }
  myAttributeList.push_back(*myTraceAttribute);
}

void FdmDiskStore::myWriteProperties() {
  // The properties are replaced wholesale and the grid then adds its own. VELOCITY_UNITS is
  // removed before it is added, so it appears only once.
  setPropertyList(PropertyI());
  CMPGrid(*myGrid).addToStore(*this);
  if (hasProperty(nameVELOCITY_UNITS)) removeProperty(nameVELOCITY_UNITS);
  addProperty(Property(nameVELOCITY_UNITS,
                       hString(myGrid->getUnits() == CMPBasicGrid::FEET ? "FEET" : "METERS")));
}

// --- state --------------------------------------------------------------------------------------

bool FdmDiskStore::isOpen() const { return myReader && myReader->isValid(); }

unsigned int FdmDiskStore::getNInstances() const {
  if (!myReader) return 0;
  FdmBinaryHeader const* header = myReader->getHeader();
  if (header == nullptr || !header->isValidHeader()) return 0;
  // For example, a file of 3 inlines by 4 crosslines gives 12 instances; with interpolation, the
  // interpolated counts are multiplied instead.
  if (myInterpolate)
    return static_cast<unsigned int>(myInterpolatedInlines) * static_cast<unsigned int>(myInterpolatedCrosslines);
  return static_cast<unsigned int>(header->getNInline()) * static_cast<unsigned int>(header->getNCrossline());
}

hLCString FdmDiskStore::getClass() const { return myClass; }

hLCString FdmDiskStore::getSubClass() const { return mySubClass; }

hLCString FdmDiskStore::getName() const {
  // The check goes through isOpen, so an invalid reader is also refused.
  if (!isOpen()) Message::fatal("FdmDiskStore::getName", 0, "Fdm Disk File has not been opened yet!");
  return hLCString(myFileName->getRoot());
}

int FdmDiskStore::getVersion() const { return 1; }

void FdmDiskStore::close() {
  // Everything tied to the file is released only when a reader exists. mySubClass is cleared
  // either way, and myInterpolate and the step remain for the next open.
  if (myReader) {
    myReader.reset();
    myTraceAttribute.reset();
    myClass = hLCString();
    myFormatSpecification = hString();
    myKeyList.clear();
    myAttributeList.clear();
    resetGroupCaches();
  }
  mySubClass = hLCString();
}

// --- attributes and keys ------------------------------------------------------------------------

KeyList FdmDiskStore::getKeyList() const { return myKeyList; }

void FdmDiskStore::getKeyList(KeyList& keys) const { keys = myKeyList; }

std::list<Attribute> FdmDiskStore::getAttributeList() const { return myAttributeList; }

void FdmDiskStore::getAttributeList(std::list<Attribute>& list) const { list = myAttributeList; }

std::list<Attribute> FdmDiskStore::getAttributeList(hUCString const&, AttributeMatch::AttributeMatchType) const {
  return std::list<Attribute>();
}

Attribute FdmDiskStore::getAttribute(hUCString const& name) const {
  // A name missing from the three-entry list is fatal, and the message names the file.
  auto const found = Capi::find(myAttributeList, name);
  if (found == myAttributeList.end())
    Message::fatal("FdmDiskStore::getAttribute", 0, "Attribute %s does not exist in file %s.", name.c_str(),
                   myFileName->c_str());
  return *found;
}

bool FdmDiskStore::hasAttribute(hUCString const& name) const { return Capi::has(myAttributeList, name); }

void FdmDiskStore::setAttributeClass(hUCString const&, hUCString const&) {}

unsigned int FdmDiskStore::getNAttributes() const { return static_cast<unsigned int>(myAttributeList.size()); }

// --- the one attribute set ----------------------------------------------------------------------

void FdmDiskStore::openAttributeSet(hLCString const& name) {
  // A blank name selects the store's single set. getName is fatal when the store is not open.
  if (name.isEmpty()) return;
  hLCString const own = getName();
  if (name == own) return;
  Message::fatal("FdmDiskStore::openAttributeSet", 0, "Invalid attribute set name '%s', only blank or '%s' acceptable!",
                 name.c_str(), own.c_str());
}

std::list<hLCString> FdmDiskStore::getAttributeSetList() const {
  // The one set is named after the file's root.
  return std::list<hLCString>(1, getAttributeSetName());
}

void FdmDiskStore::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(getAttributeSetName());
}

// Unlike getName, this does not check that the store is open.
hLCString FdmDiskStore::getAttributeSetName() const { return hLCString(myFileName->getRoot()); }

hLCString FdmDiskStore::getPrimaryAttributeSetName() const { return getAttributeSetName(); }

bool FdmDiskStore::operator==(Store const&) const { return false; }

bool FdmDiskStore::operator!=(Store const&) const { return false; }

std::list<hLCString> FdmDiskStore::getFDMSubclassTypes() {
  // These take the "gridded_" plus specification form that myOpen uses for a default subclass.
  return {hLCString("gridded_depth_interval"), hLCString("gridded_time_foc"), hLCString("gridded_time_interval"),
          hLCString("gridded_time_rms")};
}

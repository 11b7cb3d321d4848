/*
 * Presents one flat trace file as a seismic store with a single attribute set. Accessors call
 * myGuard, which ends the program with a fatal message until a record is loaded, and creation-only
 * methods call myCreatingGuard; many generic Store operations are fatal as unsupported. Debug,
 * subclass and index settings live in one function-local static shared by every instance and are
 * filled lazily from system properties in the ZOVDISKSTORE section. The attribute list holds a
 * WORDnn attribute per header word and then table-defined attributes ending with TRACE. A name map
 * points into that list, and the default key list is built from it.
 */
#include "stores/trace/ZovDiskStore.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "framework/Project.h"
#include "baselib/base/FS.h"
#include "baselib/base/iFile.h"
#include "naming/AttributeDefinitionTable.h"
#include "naming/StoreDescription.h"
#include "stores/trace/TapeSetReader.h"
#include "stores/trace/Yfswrapper.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hInstance.h"

namespace {

char const* const notOpened = "A Zov fisk file has not been opened yet!";
char const* const notCreated = "A Zov fisk file has not created yet!";
char const* const notSupported = "Method not supported yet!";
char const* const section = "ZOVDISKSTORE";

std::string origin(char const* operation) { return std::string("ZovDiskStore::") + operation; }

}  // namespace

ZovDiskStore::ZovDiskStore(hHandle<Project> project)
    : DiskStore(project),
      myUnit(-1),
      myNInstances(0),
      myBufferDirty(false),
      myFirstHeader(),
      myCreating(false),
      myDiskFileToCreate(false),
      mySeismicStartPosition(0),
      myTapePosition(0),
      myNextBlockPosition(0),
      myByteSwap(false),
      myIndexByteSwap(false),
      myInstancesPerBlock(1),
      myLastTapeInstance(0),
      myEndOfTape(false),
      myBlockSizeInBytes(0) {
  // The debugRead flag makes only the first store in the process consult the DEBUG property; later
  // stores reuse that answer.
  ProcessSettings& settings = myProcessSettings();
  if (!settings.debugRead) {
    settings.debugRead = true;
    if (SystemPropertyManager::hasSystemProperty(section, "DEBUG"))
      settings.debug = SystemPropertyManager::getSystemProperty(section, "DEBUG").getBoolValue(0);
  }
}

ZovDiskStore::~ZovDiskStore() = default;

ZovDiskStore::ProcessSettings& ZovDiskStore::myProcessSettings() {
  // One instance for the whole process, so a setting changed through any store is seen by all of
  // them.
  static ProcessSettings settings;
  return settings;
}

bool ZovDiskStore::isDebug() { return myProcessSettings().debug; }

// Reverses the byte order of each of n 4-byte words in place, so data must hold 4n bytes; bytes 01
// 02 03 04 become 04 03 02 01. memcpy avoids misaligned 32-bit access.
void ZovDiskStore::myByteReverseWords(void* data, int n) {
  unsigned char* bytes = static_cast<unsigned char*>(data);
  for (int k = 0; k < n; ++k) {
    uint32_t w;
    std::memcpy(&w, bytes + 4 * k, 4);
    w = __builtin_bswap32(w);
    std::memcpy(bytes + 4 * k, &w, 4);
  }
}

void ZovDiskStore::myGuard(char const* operation) const {
  // An empty record means no file has been loaded, and the store stops with a fatal message rather
  // than returning stale fields.
  if (myRecord.isEmpty()) Message::fatal(origin(operation).c_str(), 0, "%s", notOpened);
}

void ZovDiskStore::myCreatingGuard(char const* operation) const {
  if (!myCreating) Message::fatal(origin(operation).c_str(), 0, "%s", notCreated);
}

bool ZovDiskStore::isOpen() const { return !myRecord.isEmpty(); }

void ZovDiskStore::create(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
                          StoreCreationOptions const*) {
  Message::fatal("ZovDiskStore::create(name,class,subclass,keys,options)", 0, "%s", notSupported);
}

void ZovDiskStore::create(FullStoreName const&, hLCString const&, hLCString const&, KeyList const&,
                          StoreCreationOptions const*) {
  Message::fatal("ZovDiskStore::create(fsn,class,subclass,keys,options)", 0, "%s", notSupported);
}

void ZovDiskStore::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                        StoreOpenOptions const* options) {
  DiskStore::open(name, version, className, subClass, options);
}

void ZovDiskStore::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                        StoreOpenOptions const* options) {
  DiskStore::open(name, className, subClass, options);
}

unsigned int ZovDiskStore::getNInstances() const {
  myGuard("getNInstances");
  return myNInstances;
}

hLCString ZovDiskStore::getClass() const { return hLCString("seismic"); }

hLCString ZovDiskStore::getSubClass() const {
  ProcessSettings& settings = myProcessSettings();
  // SUBCLASS is read once per process, and the override is logged at that point. Every later call
  // on any store returns the cached value.
  if (!settings.subClassRead) {
    settings.subClassRead = true;
    if (SystemPropertyManager::hasSystemProperty(section, "SUBCLASS")) {
      hLCString const replacement(SystemPropertyManager::getSystemProperty(section, "SUBCLASS").getValue(0));
      Message::info("ZovDiskStore::getSubClass", 0, "Overriding subclass from '%s' to '%s'",
                    settings.subClass.c_str(), replacement.c_str());
      settings.subClass = replacement;
    }
  }
  return settings.subClass;
}

hLCString ZovDiskStore::getName() const {
  myGuard("getName");
  return myName;
}

int ZovDiskStore::getVersion() const { return 1; }

KeyList ZovDiskStore::getKeyList() const {
  myGuard("getKeyList");
  return myKeyList;
}

void ZovDiskStore::getKeyList(KeyList& keys) const {
  myGuard("getKeyList(kl)");
  keys = myKeyList;
}

void ZovDiskStore::addInstances(unsigned int n) {
  myCreatingGuard("addInstances");
  myNInstances += n;
}

void ZovDiskStore::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  // Only a list that hUtl::isListARange accepts is handled, by writing from its first to its last
  // instance; {5,6,7} becomes write(values, 5, 7). An empty list or any other list is fatal.
  if (!instances.empty() && hUtl::isListARange(instances)) {
    write(values, instances.front(), instances.back());
    return;
  }
  Message::fatal("ZovDiskStore::write(ilist)", 0, "%s", notSupported);
}

void ZovDiskStore::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  Message::fatal("ZovDiskStore::write(groups)", 0, "%s", notSupported);
}

void ZovDiskStore::write(Attribute const&, KeyList const&) {
  Message::fatal("ZovDiskStore::write(keys)", 0, "%s", notSupported);
}

std::list<Attribute> ZovDiskStore::getAttributeList() const {
  myGuard("getAttributeList");
  return myAttributeList;
}

void ZovDiskStore::getAttributeList(std::list<Attribute>& list) const {
  myGuard("getAttributeList");
  list = myAttributeList;
}

std::list<Attribute> ZovDiskStore::getAttributeList(hUCString const& className,
                                                    AttributeMatch::AttributeMatchType mode) const {
  myGuard("getAttributeList");
  return AttributeMatch::select(myAttributeList, className, mode);
}

Attribute ZovDiskStore::getAttribute(hUCString const& name) const {
  myGuard("getAttribute");
  // The map holds iterators into myAttributeList, so the attribute is copied out of the list
  // element. A missing name is fatal rather than giving an empty attribute.
  auto it = myAttributeMap.find(name);
  if (it == myAttributeMap.end())
    Message::fatal("ZovDiskStore::myGetAttribute", 0, "Attribute %s does not exist in file %s.", name.c_str(),
                   myFilename.getFilename().c_str());
  return Attribute(*it->second);
}

bool ZovDiskStore::hasAttribute(hUCString const& name) const {
  myGuard("hasAttribute");
  // While a file is being created, TRACE stays hidden until the work record has a non-zero
  // external trace length.
  if (myCreating && name == hUCString("TRACE") && !myWorkRecord.isEmpty() && myWorkRecord->myExtTraceLengthW == 0)
    return false;
  return myAttributeMap.count(name) != 0;
}

unsigned int ZovDiskStore::getNAttributes() const {
  myGuard("getNAttributes");
  return static_cast<unsigned int>(myAttributeList.size());
}

void ZovDiskStore::createAttributeSet(hLCString const& name, KeyList const&) {
  myCreatingGuard("createAttributeSet");
  // The store has one attribute set named after the store, so only a blank name or that name is
  // accepted.
  if (!name.isBlank() && name != myName)
    Message::fatal("ZovDiskStore::createAttributeSet", 0, "Cannot create the attribute set name '%s'!", name.c_str());
}

void ZovDiskStore::openAttributeSet(hLCString const& name) {
  myGuard("openAttributeSet");
  if (!name.isBlank() && name != myName)
    Message::fatal("ZovDiskStore::openAttributeSet", 0, "File '%s' does not have AttributeSet named '%s'.",
                   myFilename.getFilename().c_str(), name.c_str());
}

void ZovDiskStore::updateAttributeSet(hLCString const&) { myCreatingGuard("updateAttributeSet"); }

std::list<hLCString> ZovDiskStore::getAttributeSetList() const {
  myGuard("getAttributeSetList");
  return std::list<hLCString>{myName};
}

void ZovDiskStore::getAttributeSetList(std::list<hLCString>& names) const {
  myGuard("getAttributeSetList(alist)");
  names.clear();
  names.push_back(myName);
}

hLCString ZovDiskStore::getAttributeSetName() const { return myName; }

// Uses the file name's root, whereas getAttributeSetName uses myName.
hLCString ZovDiskStore::getPrimaryAttributeSetName() const { return hLCString(myFilename.getRoot()); }

Store& ZovDiskStore::operator=(PropertyI const& properties) { return DiskStore::operator=(properties); }

bool ZovDiskStore::isCreating() const { return myCreating; }

void ZovDiskStore::create(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("ZovDiskStore::create", 0, "StoreDescription must contain a flat file.");
  create(description.getFlatFileName());
}

void ZovDiskStore::open(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("ZovDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  open(description.getFlatFileName());
}

int ZovDiskStore::getLength() const {
  myGuard("getLength");
  return myWorkRecord->myExtTraceLengthW;
}

bool ZovDiskStore::myGetWord(hUCString const& name, int& index) {
  // Only six-character names starting with WORD qualify. "WORD07" gives number 7 and index 6.
  // "WORD65", or "WORD0x" (whose number stays 0), is fatal. Any other name gives index -1 and
  // false.
  if (name.length() == 6 && std::strncmp(name.c_str(), "WORD", 4) == 0) {
    char const* digits = name.c_str() + 4;
    int number = 0;
    if (digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9')
      number = (digits[0] - '0') * 10 + (digits[1] - '0');
    else if (digits[0] >= '0' && digits[0] <= '9')
      number = digits[0] - '0';
    if (number < 1 || number > 64)
      Message::fatal("ZovDiskStore::myGetWord", 0, "Word index %d out of range for attribute %s!", number,
                     name.c_str());
    index = number - 1;
    return true;
  }
  index = -1;
  return false;
}

void ZovDiskStore::myGenerateIndexFilename(hFilename const& data, hFilename& index) {
  // Appends ".idx" to the whole data file name, so "line.trc" gets "line.trc.idx".
  index = hFilename(data.getFilename() + hString(".idx"));
}

bool ZovDiskStore::hasIndexFile() const { return FS::exists(myIndexFilename); }

bool ZovDiskStore::hasIndexFile(hFilename const& data) {
  hFilename index;
  myGenerateIndexFilename(data, index);
  return FS::exists(index);
}

bool ZovDiskStore::myAutoGenerateIndex() {
  bool& autoGenerate = myProcessSettings().autoGenerateIndex;
  // Unlike DEBUG and SUBCLASS, the property is re-read on every call. When it is absent, the value
  // last stored in the shared settings is kept.
  if (SystemPropertyManager::hasSystemProperty(section, "AUTOGENERATEINDEX"))
    autoGenerate = SystemPropertyManager::getSystemProperty(section, "AUTOGENERATEINDEX").getBoolValue(0);
  return autoGenerate;
}

void ZovDiskStore::myDumpHeader(int32_t const* words) {
  for (int n = 0; n < HEADER_LENGTHW; ++n) {
    // Prints the header words as unsigned numbers, eight to a line, numbered from 1.
    std::printf("%2d: %16u   ", n + 1, static_cast<unsigned int>(words[n]));
    if ((n + 1) % 8 == 0) std::printf("\n");
  }
  std::fflush(stdout);
}

void ZovDiskStore::myGetAttributeDefinition(char const* name, DataType type) {
  Attribute const& definition = AttributeDefinitionTable::instance().getDefinition(hUCString(name));
  // A table definition whose type differs from the one this store expects is fatal. Otherwise the
  // name ID and a copy of the definition are appended together, keeping myNamedIDs in step with
  // the table part of the list.
  if (definition.getDataType() != type)
    Message::fatal("ZovDiskStore::myGetAttributeDefinition", 0, "Expected the datatype of %s to be %s, not %s!", name,
                   hUtl::dataTypeName(type).c_str(), hUtl::dataTypeName(definition.getDataType()).c_str());
  myNamedIDs.push_back(definition.getNameID());
  myAttributeList.push_back(Attribute(definition));
}

void ZovDiskStore::myBuildAttributeList() {
  // Built only while the list is empty, so repeated calls leave the list, map and IDs as they are
  // and only refill an empty key list.
  if (myAttributeList.empty()) {
    myNamedIDs.clear();
    Attribute integer(hUCString(""), hUCString(""), hINT32, 1, 0.0, 0.0);
    Attribute real(hUCString(""), hUCString(""), hFLOAT32, 1, 0.0, 0.0);
    for (int n = 1; n <= HEADER_LENGTHW; ++n) {
      char name[8];
      std::snprintf(name, sizeof name, "WORD%02d", n);
      // WORD14 alone takes the 32-bit float type; every other header word is a 32-bit integer.
      Attribute& from = n == 14 ? real : integer;
      myAttributeList.push_back(Attribute(hUCString(name), from.getClass(), from.getDataType(), 1, 0.0, 0.0));
    }
    myGetAttributeDefinition("CMP", hINT32);
    myGetAttributeDefinition("SHOT.UNIQUE.ID", hINT64);
    myGetAttributeDefinition("CHANNEL", hINT32);
    myGetAttributeDefinition("INLINE", hINT32);
    myGetAttributeDefinition("CROSSLINE", hINT32);
    myGetAttributeDefinition("CMP.X", hFLOAT64);
    myGetAttributeDefinition("CMP.Y", hFLOAT64);
    myGetAttributeDefinition("OFFSET", hFLOAT64);
    myGetAttributeDefinition("TRACE", hFLOAT32);
    // TRACE is the last definition added, so back() is its list entry.
    Attribute& trace = myAttributeList.back();
    if (myCreating) {
      trace.setLength(1);
      trace.setSampleRate(1.0);
    } else {
      trace.setLength(myRecord->myExtTraceLengthW);
      int32_t interval = 0;
      // The sample interval is the ninth header word, at byte offset 32. Below 501 it is used as
      // it is, otherwise divided by 1000, so both 4 and 4000 give a rate of 4.0.
      std::memcpy(&interval, myRecord->myData + 8 * 4, 4);
      trace.setSampleRate(interval < 501 ? static_cast<double>(interval) : interval / 1000.0);
    }
    myAttributeMap.clear();
    // The map is filled only after the list is complete. std::list iterators stay valid as long as
    // the list is not cleared.
    for (auto it = myAttributeList.begin(); it != myAttributeList.end(); ++it) myAttributeMap[it->getName()] = it;
    if (isDebug() && !myRecord.isEmpty()) {
      Record const& r = *myRecord;
      int32_t words[HEADER_LENGTHW];
      std::memcpy(words, r.myData, sizeof words);
      myDumpHeader(words);
      std::printf("\nFile Format        : %d\n", r.myFileFormat);
      std::printf("Data Format        : %d\n", r.myDataFormat);
      std::printf("Trace Type         : %d\n", words[2]);
      std::printf("N SamplesPerTrace  : %d\n", static_cast<int>(r.myNSamplesPerTrace));
      std::printf("Int Trace Length W : %d\n", r.myIntTraceLengthW);
      std::printf("Int Trace Length B : %d\n", r.myIntTraceLengthB);
      std::printf("Ext Trace Length W : %d\n", r.myExtTraceLengthW);
      std::printf("Ext Trace Length B : %d\n", r.myExtTraceLengthB);
      std::printf("Sample Rate        : %f\n", trace.getSampleRate());
      std::printf("Ext Record Length B: %d\n\n", r.myExtRecordLengthB);
      std::printf("Physical Rec Len B : %d\n\n", r.myPhysicalRecordLengthB);
      std::printf("nInstances         : %d\n\n", static_cast<int>(r.myNInstances));
      std::printf("OwnData            : %d\n\n", r.myOwnData ? 1 : 0);
      // Combines two header words: the low 16 bits of word 4 plus (word 19 - 1) * 65536. Words 19
      // = 2 and 4 = 5 print 65541.
      std::printf("CMP                : %u\n",
                  static_cast<unsigned int>((static_cast<uint32_t>(words[18]) - 1u) * 65536u +
                                            (static_cast<uint32_t>(words[3]) & 0xFFFFu)));
      std::printf("SHOT.UNIQUE.ID     : %u\n", static_cast<unsigned int>(words[1]) & 0xFFFFu);
      std::printf("CHANNEL            : %u\n", static_cast<unsigned int>(words[16]) & 0xFFFFu);
      std::printf("RECEIVER           : %u\n", static_cast<unsigned int>(words[17]));
      std::fflush(stdout);
    }
  }
  if (myKeyList.getNKeys() == 0) {
    // INLINE comes first as a key only for a loaded record whose file format is -2; CMP is always
    // a key.
    if (!myRecord.isEmpty() && myRecord->myFileFormat == -2) myKeyList.addKey(*myAttributeMap.at(hUCString("INLINE")));
    myKeyList.addKey(*myAttributeMap.at(hUCString("CMP")));
  }
}

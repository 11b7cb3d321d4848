// Writing Zov trace files: a created store gathers whole trace records of
// one instance range in its record buffer and hands them to the trace-file
// layer when the range changes or the store closes; closing ends reading
// and writing alike.

#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <string>

#include "baselib/base/iFile.h"
#include "framework/Project.h"
#include "stores/trace/TapeSetReader.h"
#include "stores/trace/Yfswrapper.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

char const* const notCreated = "A Zov fisk file has not created yet!";

// Whether the double, truncated toward zero, is a 32-bit integer.
bool fitsInt32(double value) {
  // NaN fails both comparisons. -2147483648.5 and 2147483647.9 pass because they truncate into
  // range, while 2147483648.0 fails.
  return value > static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 &&
         value < static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
}

// Words are numbered from 1, so word 1 starts at byte 0 and word 14 at byte 52; memcpy keeps
// unaligned records usable.
void putWord(unsigned char* record, int word, int32_t value) { std::memcpy(record + 4 * (word - 1), &value, 4); }

// Header words of the named attributes that write fills.
struct NamedWord {
  char const* name;
  int word;
  DataType type;
};

// CMP and CROSSLINE share word 4, so whichever is written last wins. INT64 values keep only their
// low 32 bits, and FLOAT64 values are truncated toward zero.
NamedWord const namedWords[] = {{"CMP", 4, hINT32},          {"CROSSLINE", 4, hINT32}, {"INLINE", 19, hINT32},
                                {"SHOT.UNIQUE.ID", 2, hINT64}, {"CHANNEL", 17, hINT32},  {"OFFSET", 20, hFLOAT64},
                                {"CMP.X", 43, hFLOAT64},       {"CMP.Y", 44, hFLOAT64}};

// Most samples a trace may have so that every record length stays a 32-bit count of bytes.
int const maxSamples = (std::numeric_limits<int32_t>::max() - 256 - 511) / 4;

}  // namespace

void ZovDiskStore::create(hFilename const& file) {
  char const* const origin = "ZovDiskStore::create";
  // A record handle is only set while a file is open or being created.
  if (!myRecord.isEmpty())
    Message::fatal(origin, 0, "A Zov disk file is already open '%s'!", myFilename.getFilename().c_str());
  if (isDebug()) std::cout << "Creating " << file.getFilename().c_str() << std::endl;
  hFilename name(file);
  hString const host = name.getHost();
  // Only an empty host or this machine's own name is accepted; the host is then cleared so the
  // name is local.
  if (!host.isEmpty() && host != hUtl::gethostname())
    Message::fatal(origin, 0, "Cannot open '%s' as only local files are supported!", file.getFilename().c_str());
  name.clearHost();
  myFilename = name;
  myCreating = true;
  myDiskFileToCreate = true;
  myBufferDirty = false;
  // The layout and working records start as two separate objects, the copy holding its own zeroed
  // 256-byte buffer.
  myRecord = new Record();
  myRecord->initialise();
  myWorkRecord = new Record(*myRecord);
  myResetAttributeModel();
  myBuildAttributeList();
  myName = hLCString(myFilename.getRoot());
}

void ZovDiskStore::addAttribute(Attribute const& description) {
  char const* const origin = "ZovDiskStore::addAttribute";
  if (!myCreating) Message::fatal(origin, 0, "%s", notCreated);
  hUCString const name = description.getName();
  // Adding an attribute again is accepted silently when its format matches the one held.
  if (hasAttribute(name)) {
    if (!myAttributeMap.at(name)->compare(description))
      Message::fatal(origin, 0, "The format of attribute %s is incorrect for this type of disk store!", name.c_str());
    return;
  }
  // Other attributes are kept only to be named in the message shown when the disk file is created.
  if (name != hUCString("TRACE")) {
    myIgnoredAttributes.push_back(Attribute(description));
    return;
  }
  // The trace-file layer sizes the records from WORD10 / WORD09, which holds
  // only for sample rates of 1 to 64 (truncated); the samples are 4-byte
  // floats; the times must fit their 32-bit header words.
  int const n = description.getLength();
  double const rate = description.getSampleRate();
  double const firstTime = description.getFirstTime();
  double const lastTime = firstTime + rate * (n - 1);
  // For example, a rate of 4, 1001 samples and a first time of 0 give a last time of 4000. A rate
  // of 64.9 passes, and a NaN rate fails the range test.
  if (description.getDataType() != hFLOAT32 || !(rate >= 1.0 && rate < 65.0) || n < 1 || n > maxSamples ||
      !fitsInt32(firstTime) || !fitsInt32(lastTime))
    Message::fatal(origin, 0, "The format of attribute %s is incorrect for this type of disk store!", name.c_str());
  Record& work = *myWorkRecord;
  // Format 7 is stored at 4 bytes a sample, the same size as a delivered float sample.
  work.myDataFormat = 7;
  work.myExtTraceLengthW = n;
  work.myExtTraceLengthB = n * description.getDataTypeSize();
  work.myExtRecordLengthB = work.myExtTraceLengthB + HEADER_LENGTHB;
  work.myPhysicalRecordLengthB = (work.myExtRecordLengthB + 511) / 512 * 512;
  work.myTraceAttribute = description;
  // From here on the layout and the working record are the same object.
  myRecord = myWorkRecord;
  auto it = myAttributeMap.find(name);
  if (it == myAttributeMap.end())
    Message::fatal(origin, 0, "Internal error, could not find the TRACE attribute in our internal list!");
  Attribute& trace = *it->second;
  // The length and sample rate come from the description, but the first time stays that of the
  // entry already held.
  trace = Attribute(trace.getName(), trace.getClass(), trace.getDataType(), n, rate, trace.getFirstTime());
}

void ZovDiskStore::write(Attribute const& values, unsigned int first, unsigned int last) {
  char const* const origin = "ZovDiskStore::write";
  if (!myCreating) Message::fatal(origin, 0, "%s", notCreated);
  hUCString const name = values.getName();
  // Instances are numbered from 1, and the range must lie within myNInstances.
  if (first < 1 || first > last || last > myNInstances)
    Message::fatal(origin, 0, "Invalid instance range (%d:%d) for the write of %s ... we only support 1:%d!",
                   static_cast<int>(first), static_cast<int>(last), name.c_str(), static_cast<int>(myNInstances));
  // The disk file is created at the first write, once the TRACE length is known.
  if (myDiskFileToCreate) {
    if (myWorkRecord->myExtTraceLengthW == 0)
      Message::fatal(origin, 0, "No TRACE attribute has been added, therefore we don't know how big to make the file!");
    myCreateDiskFile();
  }
  // Writes of ignored attributes are dropped without a message; other unknown names only give a
  // message.
  if (!hasAttribute(name)) {
    for (Attribute const& ignored : myIgnoredAttributes)
      if (ignored.getName() == name) return;
    Message::info(origin, 0, "Attribute %s is not in the store.", name.c_str());
    return;
  }
  unsigned int const n = last - first + 1;
  // The values are read instance by instance: the attribute must hold the whole range.
  if (values.getNInstances() < n)
    Message::fatal(origin, 0, "Attribute %s holds %d instances, fewer than the %d of the range %d:%d!", name.c_str(),
                   static_cast<int>(values.getNInstances()), static_cast<int>(n), static_cast<int>(first),
                   static_cast<int>(last));
  Record const& work = *myWorkRecord;
  bool const trace = name == hUCString("TRACE");
  if (trace && values.getLength() != work.myExtTraceLengthW)
    Message::fatal(origin, 0, "Attribute TRACE has %d values per instance, the traces of '%s' have %d!",
                   values.getLength(), myFilename.getFilename().c_str(), work.myExtTraceLengthW);
  NamedWord const* named = nullptr;
  for (NamedWord const& w : namedWords)
    if (name == hUCString(w.name)) named = &w;
  int wordIndex = -1;
  // myGetWord gives a 0-based word index, hence the + 1 at the putWord call below. Index 13, word
  // 14, takes the raw bits of a float.
  if (!trace && named == nullptr && !myGetWord(name, wordIndex))
    Message::fatal(origin, 0, "Unsupported attribute '%s'!", name.c_str());
  // Header values that do not fit their 32-bit words are refused before anything changes.
  if (named != nullptr && named->type == hFLOAT64)
    for (unsigned int k = 1; k <= n; ++k) {
      double const v = *values.getFloat64Pointer(k);
      if (!fitsInt32(v))
        Message::fatal(origin, 0, "The value %g of attribute %s for instance %d does not fit its header word!", v,
                       name.c_str(), static_cast<int>(first + k - 1));
    }
  myPrepareRange(first, last);
  RecordBuffer& buffer = *myRecordBuffer;
  for (unsigned int k = 1; k <= n; ++k) {
    unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(first + k - 1, 0));
    if (trace) {
      std::memcpy(record + HEADER_LENGTHB, values.getFloat32Pointer(k), static_cast<size_t>(work.myExtTraceLengthB));
    } else if (named == nullptr) {
      int32_t value;
      if (wordIndex == 13)
        std::memcpy(&value, values.getFloat32Pointer(k), 4);
      else
        value = *values.getInt32Pointer(k);
      putWord(record, wordIndex + 1, value);
    } else if (named->type == hINT64) {
      putWord(record, named->word, static_cast<int32_t>(static_cast<uint32_t>(*values.getInt64Pointer(k))));
    } else if (named->type == hFLOAT64) {
      putWord(record, named->word, static_cast<int32_t>(std::trunc(*values.getFloat64Pointer(k))));
    } else {
      putWord(record, named->word, *values.getInt32Pointer(k));
    }
  }
  // The records stay in memory until the range changes or the store closes.
  myBufferDirty = true;
}

void ZovDiskStore::myPrepareRange(unsigned int first, unsigned int last) {
  RecordBuffer& buffer = *myRecordBuffer;
  // A range already held is reused without flushing.
  if (buffer.inside(first, last)) return;
  // Dirty records of the old range are written out before the buffer is reused.
  myFlushRecordBuffer();
  buffer.allocate(first, last);
  int32_t const length = myWorkRecord->myExtRecordLengthB;
  bool reading = true;
  for (unsigned int k = first; k <= last; ++k) {
    unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(k, 0));
    if (reading) {
      int32_t status = 0;
      // A return other than -4 stops reading, and every later record of the range is blanked
      // without trying the file.
      reading = Yreadtr(&status, myUnit, reinterpret_cast<int32_t*>(record), 0, static_cast<int32_t>(k)) == -4;
    }
    if (!reading) {
      // A blank record is zeros with -1.0 in word 14, matching what validateHeader leaves in a new
      // buffer.
      std::memset(record, 0, static_cast<size_t>(length));
      float const blank = -1.0f;
      std::memcpy(record + 4 * 13, &blank, 4);
    }
  }
}

void ZovDiskStore::myCreateDiskFile() {
  char const* const origin = "ZovDiskStore::myCreateDiskFile";
  // Returns quietly when nothing is being created or no instance count has been set, so close can
  // call it unconditionally.
  if (!myCreating || !myDiskFileToCreate || myNInstances == 0) return;
  if (myUnit != -1)
    Message::fatal(origin, 0, "Trying to create a Zov disk file when we've already got an open file!");
  Record const& work = *myWorkRecord;
  if (work.myExtTraceLengthW == 0)
    Message::fatal(origin, 0, "Trying to create a Zov disk file without specifying TRACE!");
  if (!myIgnoredAttributes.empty()) {
    std::string names;
    for (Attribute const& a : myIgnoredAttributes) names += (names.empty() ? "" : ", ") + std::string(a.getName().c_str());
    Message::info(origin, 0, "The following attributes are not applicable for a ZOV disk store and have been ignored: %s",
                  names.c_str());
  }
  // Each buffered record is one delivered record: the 256-byte header and the float samples.
  myRecordBuffer = new RecordBuffer(work.myExtRecordLengthB);
  int32_t status = 0, unit = -1;
  std::string const name = myFilename.getFilename().c_str();
  Ycrefil_ff(&status, &unit, name.c_str(), 0, 0, 7, 0);
  // Only a negative unit is treated as failure here.
  if (unit < 0)
    Message::fatal(origin, 0, "Failed to create the file '%s' with record length %d ... status %d(%d)!", name.c_str(),
                   work.myExtTraceLengthW, status, unit);
  myUnit = unit;
  myDiskFileToCreate = false;
}

void ZovDiskStore::myFlushRecordBuffer() {
  if (!myBufferDirty) return;
  Record const& work = *myWorkRecord;
  Attribute const& trace = work.myTraceAttribute;
  // Header times and the rate are truncated toward zero. They are written into every buffered
  // record at each flush, whatever the attribute writes put there.
  int32_t const rate = static_cast<int32_t>(std::trunc(trace.getSampleRate()));
  int32_t const lastTime = static_cast<int32_t>(std::trunc(trace.getLastTime()));
  int32_t const firstTime = static_cast<int32_t>(std::trunc(trace.getFirstTime()));
  std::vector<uint32_t> instances;
  myRecordBuffer->getInstanceList(instances);
  for (uint32_t k : instances) {
    unsigned char* record = static_cast<unsigned char*>(myRecordBuffer->getBuffer(k, 0));
    putWord(record, 1, lastTime);
    putWord(record, 6, firstTime);
    putWord(record, 9, rate);
    // For a rate of 4 and 1001 samples this is 4004, and 4004 / 4 gives back the 1001 samples.
    putWord(record, 10, rate * work.myExtTraceLengthW);
    putWord(record, 11, 7);
    putWord(record, 16, work.myDataFormat);
    int32_t status = 0;
    // The length is passed in words, 4260 / 4 = 1065 for 1001 samples. A failure raises with
    // myBufferDirty still set.
    if (Ywritetr(&status, myUnit, reinterpret_cast<int32_t const*>(record), work.myExtRecordLengthB / 4,
                 static_cast<int32_t>(k)) != -4)
      Message::fatal("ZovDiskStore::myFlushRecordBuffer", 0, "Failed to write instance %s to the file '%s' ... status %d!",
                     std::to_string(k).c_str(), myFilename.getFilename().c_str(), status);
  }
  myBufferDirty = false;
}

void ZovDiskStore::close() {
  // An unopened store is left as it is.
  if (myRecord.isEmpty()) return;
  // A created file is completed first. Whatever fails, the file is closed
  // and the store left unopened, so that nothing stays held; the failure is
  // raised after that.
  std::exception_ptr failure;
  try {
    myCreateDiskFile();
    myFlushRecordBuffer();
  } catch (...) {
    failure = std::current_exception();
  }
  // Read before the state is reset, because the close failure below is raised only for a file
  // being written.
  bool const writing = myCreating;
  std::string const name = myFilename.getFilename().c_str();
  int32_t status = 0;
  bool closeFailed = false;
  if (myUnit != -1) {
    // Files of format -1 close through ZOVFSclose, whose result is not checked. Every other format
    // closes through Yclosefil, where any return other than -4 counts as a failure.
    if (myRecord->myFileFormat == -1)
      ZOVFSclose(myUnit);
    else
      closeFailed = Yclosefil(&status, myUnit, "KEEP") != -4;
    if (isDebug()) std::cout << "Closed\n" << std::endl;
  }
  if (!myIndexFile.isEmpty() && myIndexFile->isGood()) myIndexFile->close();
  // Every field goes back to its unopened value, so create or an open can follow.
  myRecord = hHandle<Record>();
  myIndexFile = hHandle<FS::iFile>();
  myUnit = -1;
  myNInstances = 0;
  mySeismicStartPosition = 0;
  myNextBlockPosition = 0;
  myLastTapeInstance = 0;
  myBlockSizeInBytes = 0;
  myInstancesPerBlock = 1;
  myFilename = hFilename();
  myIndexFilename = hFilename();
  myCreating = false;
  myDiskFileToCreate = false;
  myBufferDirty = false;
  myByteSwap = false;
  myIndexByteSwap = false;
  myEndOfTape = false;
  myIgnoredAttributes.clear();
  // Distinct values and groups belong to the file just closed.
  resetGroupCaches();
  // A failure from completing the file takes precedence, and a close failure is then not reported.
  if (failure) std::rethrow_exception(failure);
  if (closeFailed) {
    // The layer writes its last block out at closing: for a file being
    // written, a failure there leaves the file short.
    if (writing)
      Message::fatal("ZovDiskStore::close", 0, "Failed to close the file '%s' ... status %d!", name.c_str(), status);
    Message::info("ZovDiskStore::close", 0, "Failed to close the file '%s' ... status %d!", name.c_str(), status);
  }
}

// Clears the attribute list, the name map and the key list together, so no entry outlives the
// others.
void ZovDiskStore::myResetAttributeModel() {
  myAttributeList.clear();
  myAttributeMap.clear();
  myKeyList.clear();
}

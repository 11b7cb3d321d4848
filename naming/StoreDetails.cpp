/*
 * Implements the store record: the constructors fill twelve fields, copying and comparison work
 * field by field, print writes one colon-separated line, and pack and unpack move the record
 * through a Packer frame. pack always writes the newest layout. unpack branches on the frame
 * version it finds, gives fixed defaults to fields an older frame lacks, and ends with skipFrame
 * so entries appended by a newer writer are passed over. The date travels as its seconds plus a
 * separate invalid flag, which unpack applies last.
 */
#include "naming/StoreDetails.h"

#include <cstdint>
#include <ostream>

#include "model/Packer.h"
#include "utility/DataType.h"
#include "utility/Message.h"

const short StoreDetails::Magic = 6654;
const short StoreDetails::Version = 7;

namespace {
// Short code set by the default constructor, and by unpack for frames older than version 3.
const char* const kDefaultShortCode = "D";
}  // namespace

// The four-field constructor delegates here, so its records also start with an invalid date and
// these defaults.
StoreDetails::StoreDetails()
    : myName(),
      myVersion(0),
      myClass(),
      mySubClass(),
      myNInstances(0),
      myHost(),
      myRemark(),
      myDate(hDate::stateINVALID),
      myShortCode(kDefaultShortCode),
      mySize(-1),
      myAuxiliary(-1),
      myProjectType(ProjectType::NOTYPE) {
  myDate.setInvalid();
}

// Delegates with NOTYPE, so a record built from these eleven arguments equals one built with
// NOTYPE given explicitly.
StoreDetails::StoreDetails(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass,
                           unsigned int nInstances, hString const& host, hString const& remark, hDate const& date,
                           hString const& shortCode, long long size, int auxiliary)
    : StoreDetails(name, version, storeClass, subClass, nInstances, host, remark, date, shortCode, size, auxiliary,
                   ProjectType::NOTYPE) {}

StoreDetails::StoreDetails(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass,
                           unsigned int nInstances, hString const& host, hString const& remark, hDate const& date,
                           hString const& shortCode, long long size, int auxiliary,
                           ProjectType::PROJECT_TYPE projectType)
    : myName(name),
      myVersion(version),
      myClass(storeClass),
      mySubClass(subClass),
      myNInstances(nInstances),
      myHost(host),
      myRemark(remark),
      myDate(date),
      myShortCode(shortCode),
      mySize(size),
      myAuxiliary(auxiliary),
      myProjectType(projectType) {}

// Example from the test: TAM, host h1, name Abc and version 2 print as
// "abc:::2:0:h1:::D:-1:-1:Tamsu".
StoreDetails::StoreDetails(ProjectType::PROJECT_TYPE projectType, hString const& host, hLCString const& name,
                           int version)
    : StoreDetails() {
  myProjectType = projectType;
  myHost = host;
  myName = name;
  myVersion = version;
}

// The Packable base is default-constructed rather than copied; only the twelve fields are taken
// from other.
StoreDetails::StoreDetails(StoreDetails const& other)
    : Packable(),
      myName(other.myName),
      myVersion(other.myVersion),
      myClass(other.myClass),
      mySubClass(other.mySubClass),
      myNInstances(other.myNInstances),
      myHost(other.myHost),
      myRemark(other.myRemark),
      myDate(other.myDate),
      myShortCode(other.myShortCode),
      mySize(other.mySize),
      myAuxiliary(other.myAuxiliary),
      myProjectType(other.myProjectType) {}

StoreDetails& StoreDetails::operator=(StoreDetails const& other) {
  // Self-assignment returns at once without touching any field.
  if (this == &other) return *this;
  myName = other.myName;
  myVersion = other.myVersion;
  myClass = other.myClass;
  mySubClass = other.mySubClass;
  myNInstances = other.myNInstances;
  myHost = other.myHost;
  myRemark = other.myRemark;
  myDate = other.myDate;
  myShortCode = other.myShortCode;
  mySize = other.mySize;
  myAuxiliary = other.myAuxiliary;
  myProjectType = other.myProjectType;
  return *this;
}

StoreDetails::~StoreDetails() = default;

bool StoreDetails::operator==(StoreDetails const& other) const {
  return myName == other.myName && myVersion == other.myVersion && myClass == other.myClass &&
         mySubClass == other.mySubClass && myNInstances == other.myNInstances && myHost == other.myHost &&
         myRemark == other.myRemark && myDate == other.myDate && myShortCode == other.myShortCode &&
         mySize == other.mySize && myAuxiliary == other.myAuxiliary && myProjectType == other.myProjectType;
}

bool StoreDetails::operator!=(StoreDetails const& other) const { return !(*this == other); }

// Only name and version take part, so records that differ in, say, host are equivalent here
// although != holds for them. The version compares as a signed int, so -1 sorts before 0.
bool StoreDetails::operator<(StoreDetails const& other) const {
  if (myName != other.myName) return myName < other.myName;
  return myVersion < other.myVersion;
}

void StoreDetails::pack(Packer& packer) const {
  // The header carries Magic and the current Version; unpack checks the first and branches on the
  // second.
  packer.packFrame(Magic, Version);
  // The hLCString fields are packed through their hString base as plain text entries.
  packer.pack(static_cast<hString const&>(myName));
  packer.pack(myVersion);
  packer.pack(static_cast<hString const&>(myClass));
  packer.pack(static_cast<hString const&>(mySubClass));
  // Widened to long long, so the count goes out as an Int64 entry; unpack also accepts a UInt32
  // entry in this place.
  packer.pack(static_cast<long long>(myNInstances));
  packer.pack(myHost);
  packer.pack(myRemark);
  // Only the seconds, narrowed to int, are sent here; validity follows separately at the end of
  // the frame.
  packer.pack(static_cast<int>(myDate.getSeconds()));
  packer.pack(myShortCode);
  packer.pack(mySize);
  packer.pack(myAuxiliary);
  packer.pack(static_cast<int>(myProjectType));
  // Bit 0 of the flag means invalid: 0 is written for a valid date, 1 otherwise.
  packer.pack(static_cast<signed char>(myDate.isValid() ? 0 : 1));
  packer.endFrame();
}

void StoreDetails::unpack(Packer& packer) {
  char const* origin = "StoreDetails::unpack";
  short magic = 0;
  short version = 0;
  // Both checks run before any field is read, so a refused frame leaves the record as it was.
  packer.unpackFrame(magic, version);
  if (magic != Magic)
    Message::fatal(origin, 0, "Expected %d as a magic number, but found %d. Not a StoreDetails object here.",
                   int(Magic), int(magic));
  // Version 0 passes this check and is read like version 1, with only the fields that every
  // version has.
  if (version < 0) Message::fatal(origin, 0, "Expected a version number >= 0 ... not %d!", int(version));

  packer.unpack(myName);
  packer.unpack(myVersion);
  packer.unpack(myClass);
  packer.unpack(mySubClass);
  // The count's entry type, not the frame version, tells how it was written.
  if (packer.getNextDataType() == hUINT32) {
    packer.unpack(myNInstances);
  } else {
    long long wide = 0;
    packer.unpack(wide);
    myNInstances = static_cast<unsigned int>(static_cast<std::uint64_t>(wide) & 0xFFFFFFFFu);
  }
  packer.unpack(myHost);
  packer.unpack(myRemark);
  // Version 1 frames carry no date, so myDate keeps whatever the record held before unpack. Every
  // later field falls back to a fixed default instead.
  if (version >= 2) {
    int seconds = 0;
    packer.unpack(seconds);
    myDate.setSeconds(seconds);
  }
  if (version >= 3)
    packer.unpack(myShortCode);
  else
    myShortCode = kDefaultShortCode;
  if (version >= 5) {
    packer.unpack(mySize);
    packer.unpack(myAuxiliary);
  } else {
    mySize = -1;
    myAuxiliary = -1;
  }
  if (version >= 6) {
    int type = 0;
    packer.unpack(type);
    myProjectType = static_cast<ProjectType::PROJECT_TYPE>(type);
  } else {
    myProjectType = ProjectType::NOTYPE;
  }
  // Runs after setSeconds, so the flag has the last word. Frames before version 7 never call
  // setInvalid here.
  if (version >= 7) {
    signed char invalid = 0;
    packer.unpack(invalid);
    if (invalid & 1) myDate.setInvalid();
  }
  // Skips what is left of the frame, such as the extra entries a version 8 writer adds, so the
  // packer ends just past this frame.
  packer.skipFrame();
}

void StoreDetails::print(std::ostream& out) const {
  // An empty text prints nothing, so an empty field shows as two adjacent colons. The auxiliary
  // number comes before the size here, the reverse of the frame order.
  auto text = [&out](hString const& s) {
    if (!s.isEmpty()) out << s.c_str();
  };
  text(myName);
  out << ':';
  text(myClass);
  out << ':';
  text(mySubClass);
  out << ':' << myVersion << ':' << myNInstances << ':';
  text(myHost);
  out << ':';
  text(myRemark);
  out << ':';
  text(myDate.getDateTime());
  out << ':';
  text(myShortCode);
  out << ':' << myAuxiliary << ':' << mySize << ':';
  text(ProjectType::getProjectTypeName(myProjectType));
}

// Lets a record be streamed directly, as the tests do in their failure messages.
std::ostream& operator<<(std::ostream& out, StoreDetails const& details) {
  details.print(out);
  return out;
}

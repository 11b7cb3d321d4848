/*
 * Moves RMS velocity functions between a Qvd "TV" table and attribute lists. doInit first checks
 * that the table of the store's domain exists, then lets TamFunctionRows define the keys,
 * TIMES.RMSVELS and VELOCITIES.RMS. doLoad reads the rows into those attributes. While Capi's
 * switch is on, doLoad also trims each function's trailing endTime sample, keeping that sample's
 * velocity per function in myEndVelocities and the first one found in myEndVelocity. doWriteAll
 * picks the 2-D or 3-D writer by key count. myWriteRows appends the end samples again through
 * handleQVDVelocitySyntheticEndData, then binds the rows and writes them. Functions keep their own
 * end velocity only if they were loaded first; any other function takes a fallback.
 */
#include "tamsu/TamVelocityAdapter.h"

#include "client/Capi.h"
#include "qvd/Qvd.h"
#include "tamsu/TamFunctionRows.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"

namespace {

char const* const timesName = "TIMES.RMSVELS";
char const* const velocitiesName = "VELOCITIES.RMS";
// This is the time of the synthetic end sample that is hidden on load and restored on write.
constexpr int endTime = 99999;
// This sentinel marks "no end velocity"; it is compared exactly, because it is only ever assigned
// and never computed.
constexpr float noVelocity = -1.0f;
// This is the last fallback, used when no end velocity was loaded and the system property is
// absent.
constexpr float defaultEndVelocity = 5000.0f;
}  // namespace

TamVelocityAdapter::TamVelocityAdapter(TamProject& project) : TamAdapterBase(project), myEndVelocity(noVelocity) {}

hLCString const& TamVelocityAdapter::getClass() const {
  // The string is allocated once and never deleted, so the returned reference stays valid for the
  // life of the process.
  static hLCString const* const velocity = new hLCString("velocity");
  return *velocity;
}

hLCString const& TamVelocityAdapter::getSubClass() const {
  static hLCString const* const timeRms = new hLCString("time_rms");
  return *timeRms;
}

// Looks up the "TV" table for the store's domain; when the table is missing, the message names the
// domain, the store and the caller's origin.
QvdObject TamVelocityAdapter::myTable(char const* origin) {
  return TamFunctionRows::table(myDataset, "TV", getNameDetails().domain.c_str(), origin,
                                "The %s domain table doesn't exist for %s.\n", myStoreName());
}

void TamVelocityAdapter::doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamVelocityAdapter::doInit";
  // The result is discarded: the call only refuses a store whose table is missing before any
  // attribute is defined.
  myTable(origin);
  TamFunctionRows::define(getNameDetails().domain, timesName, velocitiesName, keys, attributes, origin);
}

void TamVelocityAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamVelocityAdapter::doLoad";
  QvdObject table = myTable(origin);
  hString const store = myStoreName();
  std::vector<Attribute*> keys;
  // Keys are gathered in the domain's key order, so keyColumns(keys.size()) pairs each key with
  // its column.
  for (hUCString const& name : TamFunctionRows::keyNames(getNameDetails().domain, origin))
    keys.push_back(&TamFunctionRows::find(attributes, name, origin, store));
  Attribute& times = TamFunctionRows::find(attributes, timesName, origin, store);
  Attribute& velocities = TamFunctionRows::find(attributes, velocitiesName, origin, store);
  TamFunctionRows::read(table, TamFunctionRows::keyColumns(keys.size()), keys, "TIME", times, "VEL", velocities,
                        origin, store);
  // Every load sizes the list to the current function count and resets all entries to noVelocity;
  // myEndVelocity is not reset here.
  myEndVelocities.assign(times.getNInstances(), noVelocity);
  // With the switch off, end samples stay as ordinary samples and no end velocity is recorded.
  if (!Capi::isCapiTam9999Hidden()) return;
  // Only a synthetic end sample is removed; its velocity stays with its function.
  for (unsigned int f = 1; f <= times.getNInstances(); ++f) {
    int const n = times.getLength(f);
    // Empty functions, and functions whose last time is not endTime, are left whole.
    if (n < 1 || times.getValue(f, n) != endTime) continue;
    float const velocity = static_cast<float>(velocities.getValue(f, n));
    myEndVelocities[f - 1] = velocity;
    // Only the first end velocity in instance order becomes the fallback. For loaded functions
    // ending in 4000 and 4500, myEndVelocity becomes 4000.
    if (myEndVelocity == noVelocity) myEndVelocity = velocity;
    // Times and velocities are shortened together, each losing its last sample.
    times.setInstanceLength(f, n - 1);
    velocities.setInstanceLength(f, n - 1);
  }
}

void TamVelocityAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) {
  unsigned int const n = getKeyList().getNKeys();
  if (n == 1)
    myWrite2dQVDStore(attributes);
  else if (n == 2)
    myWrite3dQVDStore(attributes);
  else
    Message::error("TamVelocityAdapter::doWriteAll", 0, "Wrong number of Attributes <%d> in AttributeList for %s",
                   static_cast<int>(n), myStoreName().c_str());
}

unsigned int TamVelocityAdapter::handleQVDVelocitySyntheticEndData(unsigned int functions, Attribute const& times,
                                                                   Attribute const& velocities,
                                                                   Attribute& extendedTimes,
                                                                   Attribute& extendedVelocities) {
  // With the switch off, the extended attributes are not touched, and the plain total length of
  // times is answered.
  if (!Capi::isCapiTam9999Hidden()) return static_cast<unsigned int>(times.getTotalLength());
  // Fallback order: the first loaded end velocity, then the ("CAPITAM", "QVDENDVELOCITY") system
  // property, then 5000.0.
  float fallback = myEndVelocity;
  if (fallback == noVelocity) {
    fallback = defaultEndVelocity;
    hUCString const package("CAPITAM");
    hUCString const name("QVDENDVELOCITY");
    if (SystemPropertyManager::hasSystemProperty(package, name))
      fallback = static_cast<float>(SystemPropertyManager::getSystemProperty(package, name).getFloat64Value(0));
  }
  // The length arrays get at least one element even when functions is 0.
  int* timeLengths = new int[functions > 0 ? functions : 1];
  int* velocityLengths = new int[functions > 0 ? functions : 1];
  for (unsigned int f = 1; f <= functions; ++f) {
    // Each function is made one sample longer to hold its end sample.
    timeLengths[f - 1] = times.getLength(f) + 1;
    velocityLengths[f - 1] = velocities.getLength(f) + 1;
  }
  extendedTimes.resize(functions, nullptr, timeLengths, nullptr);
  extendedVelocities.resize(functions, nullptr, velocityLengths, nullptr);
  for (unsigned int f = 1; f <= functions; ++f) {
    int const nt = times.getLength(f);
    for (int j = 1; j <= nt; ++j) extendedTimes.getInt32Pointer(f)[j - 1] = static_cast<int>(times.getValue(f, j));
    // The end sample goes at index nt, just after the nt copied times.
    extendedTimes.getInt32Pointer(f)[nt] = endTime;
    int const nv = velocities.getLength(f);
    for (int j = 1; j <= nv; ++j)
      extendedVelocities.getFloat32Pointer(f)[j - 1] = static_cast<float>(velocities.getValue(f, j));
    // A function past those loaded takes the fallback. For a store never loaded, myEndVelocities
    // is empty, so every function ends with 5000, or with the property value if it is set.
    float const own = f <= myEndVelocities.size() ? myEndVelocities[f - 1] : noVelocity;
    extendedVelocities.getFloat32Pointer(f)[nv] = own != noVelocity ? own : fallback;
  }
  return static_cast<unsigned int>(extendedTimes.getTotalLength());
}

void TamVelocityAdapter::myWrite2dQVDStore(std::list<Attribute> const& attributes) {
  // In 2-D, the single key is whatever the key list holds first.
  myWriteRows(attributes, {getKeyList().beginKey()->getName()}, "2D", "TamVelocityAdapter::myWrite2dQVDStore");
}

void TamVelocityAdapter::myWrite3dQVDStore(std::list<Attribute> const& attributes) {
  // In 3-D, the key names are fixed as INLINE and CROSSLINE, whatever the key list names.
  myWriteRows(attributes, {hUCString("INLINE"), hUCString("CROSSLINE")}, "3D",
              "TamVelocityAdapter::myWrite3dQvdStore");
}

void TamVelocityAdapter::myWriteRows(std::list<Attribute> const& attributes, std::vector<hUCString> const& keyNames,
                                     char const* domain, char const* origin) {
  hString const store = myStoreName();
  std::vector<Attribute const*> keys;
  for (hUCString const& name : keyNames) keys.push_back(&TamFunctionRows::find(attributes, name, origin, store));
  Attribute const& times = TamFunctionRows::find(attributes, timesName, origin, store);
  Attribute const& velocities = TamFunctionRows::find(attributes, velocitiesName, origin, store);
  // Unequal function counts are fatal before any copy or binding is made.
  if (times.getNInstances() != velocities.getNInstances())
    Message::fatal(origin, 0, "%s holds %u functions and %s %u in %s.", timesName, times.getNInstances(),
                   velocitiesName, velocities.getNInstances(), store.c_str());
  // The copies are what handleQVDVelocitySyntheticEndData resizes and fills, so the caller's
  // attributes stay unchanged.
  Attribute extendedTimes(times);
  Attribute extendedVelocities(velocities);
  // The function count is the smaller of the first key's instances and the times' instances.
  unsigned int const functions = keys.front()->getNInstances();
  handleQVDVelocitySyntheticEndData(functions < times.getNInstances() ? functions : times.getNInstances(), times,
                                    velocities, extendedTimes, extendedVelocities);
  // The switch is read again to choose which pair is bound: the extended copies or the originals.
  bool const extended = Capi::isCapiTam9999Hidden();
  QvdObject table = TamQvd::findTable(myDataset, QvdDtTyp("TV"), QvdDtDom(domain));
  // A missing table is fatal, and the message includes qvdErrorString.
  if (table == nullptr) Message::fatal(origin, 0, "Error finding table for %s:%s", store.c_str(), qvdErrorString);
  std::vector<std::vector<int>> rows;
  // n is the number of rows bound and is passed on to myWrite; rows stays in scope until myWrite
  // returns.
  int const n = TamFunctionRows::bindForWrite(
      table, TamFunctionRows::keyColumns(keyNames.size()),
      keys, "TIME", extended ? extendedTimes : times, "VEL", extended ? extendedVelocities : velocities, rows, origin,
      store);
  myWrite(table, n);
}

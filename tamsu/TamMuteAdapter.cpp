/*
 * Moves mute functions between a dataset's "MU" table, one row per offset and time pair, and the
 * store's attributes through the TamFunctionRows helpers. doInit makes a missing table of the
 * store's domain fatal, then defines the key, MUTEOFFSETS and MUTETIMES attributes. doLoad looks
 * those attributes up by name and reads the key, "OFF" and "MUT" columns into them. On writing,
 * the key count picks the 2-D or 3-D key names, and myWriteRows binds the attributes and hands the
 * row count to myWrite.
 */
#include "tamsu/TamMuteAdapter.h"

#include <vector>

#include "qvd/Qvd.h"
#include "tamsu/TamFunctionRows.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

namespace {

// doInit defines the attributes under these names, and doLoad and myWriteRows look them up by the
// same names, so all three must stay in step.
char const* const offsetsName = "MUTEOFFSETS";
char const* const timesName = "MUTETIMES";
}  // namespace

TamMuteAdapter::TamMuteAdapter(TamProject& project) : TamAdapterBase(project) {}

hLCString const& TamMuteAdapter::getClass() const {
  static hLCString const* const mute = new hLCString("Mute");
  return *mute;
}

hLCString const& TamMuteAdapter::getSubClass() const {
  static hLCString const* const offset = new hLCString("offset");
  return *offset;
}

QvdObject TamMuteAdapter::myTable(char const* origin) {
  return TamFunctionRows::table(myDataset, "MU", getNameDetails().domain.c_str(), origin,
                                "The %s domain table doesn't exist for %s.\n", myStoreName());
}

void TamMuteAdapter::doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamMuteAdaptor::doInit";
  // Only the lookup's failure matters here: a removed table is fatal from this origin before any
  // attribute is defined.
  myTable(origin);
  TamFunctionRows::define(getNameDetails().domain, offsetsName, timesName, keys, attributes, origin);
}

void TamMuteAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamMuteAdaptor::doLoad";
  QvdObject table = myTable(origin);
  hString const store = myStoreName();
  std::vector<Attribute*> keys;
  // The number of keys resolved here picks the key columns that are read.
  for (hUCString const& name : TamFunctionRows::keyNames(getNameDetails().domain, origin))
    keys.push_back(&TamFunctionRows::find(attributes, name, origin, store));
  TamFunctionRows::read(table, TamFunctionRows::keyColumns(keys.size()), keys, "OFF",
                        TamFunctionRows::find(attributes, offsetsName, origin, store), "MUT",
                        TamFunctionRows::find(attributes, timesName, origin, store), origin, store);
}

void TamMuteAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) {
  unsigned int const n = getKeyList().getNKeys();
  // For example, a 3-D store's keys INLINE and CROSSLINE take the 3-D path; with three keys this
  // error is logged and nothing is written.
  if (n == 1)
    myWrite2dQVDStore(attributes);
  else if (n == 2)
    myWrite3dQVDStore(attributes);
  else
    Message::error("TamMuteAdapter::doWriteAll", 0, "Wrong number of Attributes <%d> in AttributeList for %s",
                   static_cast<int>(n), myStoreName().c_str());
}

void TamMuteAdapter::myWrite2dQVDStore(std::list<Attribute> const& attributes) {
  // The 2-D key column is named after the adapter's only key.
  myWriteRows(attributes, {getKeyList().beginKey()->getName()}, "2D", "TamMuteAdapter::myWrite2dQVDStore");
}

void TamMuteAdapter::myWrite3dQVDStore(std::list<Attribute> const& attributes) {
  myWriteRows(attributes, {hUCString("INLINE"), hUCString("CROSSLINE")}, "3D", "TamMuteAdapter::myWrite3dQvdStore");
}

void TamMuteAdapter::myWriteRows(std::list<Attribute> const& attributes, std::vector<hUCString> const& keyNames,
                                 char const* domain, char const* origin) {
  hString const store = myStoreName();
  std::vector<Attribute const*> keys;
  for (hUCString const& name : keyNames) keys.push_back(&TamFunctionRows::find(attributes, name, origin, store));
  Attribute const& offsets = TamFunctionRows::find(attributes, offsetsName, origin, store);
  Attribute const& times = TamFunctionRows::find(attributes, timesName, origin, store);
  QvdObject table = TamQvd::findTable(myDataset, QvdDtTyp("MU"), QvdDtDom(domain));
  if (table == nullptr) Message::fatal(origin, 0, "Error finding table for %s:%s", store.c_str(), qvdErrorString);
  std::vector<std::vector<int>> rows;
  // Offsets and times must pair up per function: a first function with two offsets against one
  // time is refused from this origin.
  int const n = TamFunctionRows::bindForWrite(
      table, TamFunctionRows::keyColumns(keyNames.size()),
      keys, "OFF", offsets, "MUT", times, rows, origin, store);
  myWrite(table, n);
}

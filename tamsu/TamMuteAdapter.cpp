#include "tamsu/TamMuteAdapter.h"

#include <vector>

#include "model/AttributeHelper.h"
#include "naming/AttributeDefinition.h"
#include "qvd/Qvd.h"
#include "tamsu/TamFunctionRows.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

namespace {

char const* const offsetsName = "MUTEOFFSETS";
char const* const timesName = "MUTETIMES";

Attribute definition(char const* name) { return AttributeDefinition::getDefinition(hUCString(name), 0, 0.0, 0.0); }

// The attribute of that name; fatal from origin when the list lacks it.
template <class List>
auto& find(List& attributes, hUCString const& name, char const* origin, hString const& store) {
  auto it = Capi::find(attributes, name);
  if (it == attributes.end())
    Message::fatal(origin, 0, "Error finding Attribute %s in %s.", name.c_str(), store.c_str());
  return *it;
}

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
  hString const& domain = getNameDetails().domain;
  QvdObject table = TamQvd::findTable(myDataset, QvdDtTyp("MU"), QvdDtDom(domain.c_str()));
  if (table == nullptr)
    Message::fatal(origin, 0, "The %s domain table doesn't exist for %s.\n", domain.c_str(), myStoreName().c_str());
  return table;
}

void TamMuteAdapter::doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamMuteAdaptor::doInit";
  myTable(origin);
  hString const& domain = getNameDetails().domain;
  std::vector<char const*> keyNames;
  if (domain == "2D")
    keyNames = {"CMP"};
  else if (domain == "3D")
    keyNames = {"INLINE", "CROSSLINE"};
  else
    Message::fatal(origin, 0, "Unknown domain %s.", domain.c_str());
  for (char const* name : keyNames) {
    Attribute const key = definition(name);
    keys.addKey(key);
    attributes.push_back(key);
  }
  attributes.push_back(definition(offsetsName));
  attributes.push_back(definition(timesName));
}

void TamMuteAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamMuteAdaptor::doLoad";
  QvdObject table = myTable(origin);
  hString const store = myStoreName();
  bool const twoD = getNameDetails().domain == "2D";
  std::vector<TamFunctionRows::Column> columns = twoD ? std::vector<TamFunctionRows::Column>{"CDP"}
                                                      : std::vector<TamFunctionRows::Column>{"INL", "CRL"};
  std::vector<Attribute*> keys;
  for (char const* name : twoD ? std::vector<char const*>{"CMP"} : std::vector<char const*>{"INLINE", "CROSSLINE"})
    keys.push_back(&find(attributes, name, origin, store));
  TamFunctionRows::read(table, columns, keys, "OFF", find(attributes, offsetsName, origin, store), "MUT",
                        find(attributes, timesName, origin, store), origin, store);
}

void TamMuteAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) {
  unsigned int const n = getKeyList().getNKeys();
  if (n == 1)
    myWrite2dQVDStore(attributes);
  else if (n == 2)
    myWrite3dQVDStore(attributes);
  else
    Message::error("TamMuteAdapter::doWriteAll", 0, "Wrong number of Attributes <%d> in AttributeList for %s",
                   static_cast<int>(n), myStoreName().c_str());
}

void TamMuteAdapter::myWrite2dQVDStore(std::list<Attribute> const& attributes) {
  myWriteRows(attributes, {getKeyList().beginKey()->getName()}, "2D", "TamMuteAdapter::myWrite2dQVDStore");
}

void TamMuteAdapter::myWrite3dQVDStore(std::list<Attribute> const& attributes) {
  myWriteRows(attributes, {hUCString("INLINE"), hUCString("CROSSLINE")}, "3D", "TamMuteAdapter::myWrite3dQvdStore");
}

void TamMuteAdapter::myWriteRows(std::list<Attribute> const& attributes, std::vector<hUCString> const& keyNames,
                                 char const* domain, char const* origin) {
  hString const store = myStoreName();
  std::vector<Attribute const*> keys;
  for (hUCString const& name : keyNames) keys.push_back(&find(attributes, name, origin, store));
  Attribute const& offsets = find(attributes, offsetsName, origin, store);
  Attribute const& times = find(attributes, timesName, origin, store);
  QvdObject table = TamQvd::findTable(myDataset, QvdDtTyp("MU"), QvdDtDom(domain));
  if (table == nullptr) Message::fatal(origin, 0, "Error finding table for %s:%s", store.c_str(), qvdErrorString);
  bool const twoD = keyNames.size() == 1;
  std::vector<std::vector<int>> rows;
  int const n = TamFunctionRows::bindForWrite(
      table, twoD ? std::vector<TamFunctionRows::Column>{"CDP"} : std::vector<TamFunctionRows::Column>{"INL", "CRL"},
      keys, "OFF", offsets, "MUT", times, rows, origin, store);
  myWrite(table, n);
}

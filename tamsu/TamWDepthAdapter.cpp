/*
 * Maps a dataset's "FD" table to and from three 32-bit float attributes: XVAL is bound to the
 * table's "CRL" array, YVAL to "INL" and the value attribute to "FD". doInit checks through
 * myTable that a "3D" table exists, then declares the attributes. doLoad resizes every attribute
 * to the table's row count and binds the three arrays onto the attributes' own float storage
 * before one QvdRead. doWriteAll binds XVAL, YVAL and the first other float attribute, then passes
 * the row count to myWrite. The client gets raw pointers into the attributes, so they must be
 * sized before binding and left alone until the read or write returns.
 */
#include "tamsu/TamWDepthAdapter.h"

#include "model/AttributeHelper.h"
#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

namespace {

// The loader and writer look attributes up by these exact texts, so renaming one changes which
// attribute is bound.
char const* const xName = "XVAL";
char const* const yName = "YVAL";
char const* const valueName = "ATVAL";

// Points the table's array of attribute code at values held as 32-bit floats;
// fatal from origin when the table has no such array.
void bindFloats(QvdObject table, char const* code, float const* values, char const* origin) {
  QvdObject array = TamQvd::findArray(table, QvdDtAtt(code));
  if (array == nullptr) Message::fatal(origin, 0, "no Qvd array for attribute %s", code);
  // The const_cast lets the same helper serve doWriteAll, whose attributes are const; formatFLT
  // tells the client the pointer holds one 32-bit float per row.
  TamQvd::bind(array, qvd::formatFLT, const_cast<float*>(values));
}

}  // namespace

TamWDepthAdapter::TamWDepthAdapter(TamProject& project) : TamAdapterBase(project) {}

hLCString const& TamWDepthAdapter::getClass() const {
  // Allocated once and never freed, so the returned reference stays valid even during static
  // destruction.
  static hLCString const* const mapdata = new hLCString("mapdata");
  return *mapdata;
}

hLCString const& TamWDepthAdapter::getSubClass() const {
  static hLCString const* const normal = new hLCString("normal");
  return *normal;
}

QvdObject TamWDepthAdapter::myTable(char const* origin) {
  NameDetails const& details = getNameDetails();
  // The missing-table check runs before the domain check, so a domain with no table reports the
  // missing table, not the unknown domain.
  QvdObject table = TamQvd::findTable(myDataset, QvdDtTyp("FD"), QvdDtDom(details.domain.c_str()));
  if (table == nullptr)
    Message::fatal(origin, 0, "The %s domain table doesn't exist for %s.\n", details.domain.c_str(),
                   myStoreName().c_str());
  // Only "3D" is accepted, even when a table of another domain exists, as version v5 in the tests
  // shows.
  if (details.domain != "3D") Message::fatal(origin, 0, "Unknown domain %s.", details.domain.c_str());
  return table;
}

void TamWDepthAdapter::doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) {
  // Called only for its checks; the returned table is not kept.
  myTable("TamWDepthAdapter::doInit");
  // One attribute object is reused: push_back stores a copy before each rename, so the list ends
  // XVAL, YVAL, ATVAL, with only the first two added as keys.
  Attribute attribute(xName, "", hFLOAT32, 1, 0.0, 0.0);
  keys.addKey(attribute);
  attributes.push_back(attribute);
  attribute.setName(yName);
  keys.addKey(attribute);
  attributes.push_back(attribute);
  attribute.setName(valueName);
  attributes.push_back(attribute);
}

void TamWDepthAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  char const* const origin = "TamWDepthAdapter::doLoad";
  QvdObject table = myTable(origin);
  int n = 0;
  // A failed length query and a negative count are both fatal, so the unsigned cast below never
  // sees a negative n.
  if (!TamQvd::getLength(table, n) || n < 0)
    Message::fatal("TamWDepthAdaptor::load", 0, "Error reading table for %s. %s", myStoreName().c_str(),
                   qvdErrorString);
  // Every attribute in the list is resized, not only the three bound below, so all of them report
  // n instances.
  for (Attribute& a : attributes) a.resize(static_cast<unsigned int>(n), nullptr, nullptr, nullptr);
  // A table without rows is an empty map: there is nothing to read.
  if (n == 0) return;
  // The presence check comes after the empty case, so a table without rows loads even if these
  // attributes are absent.
  for (char const* name : {xName, yName, valueName})
    if (!Capi::has(attributes, hUCString(name)))
      Message::fatal(origin, 0, "Attribute %s is missing from the map data of %s.", name, myStoreName().c_str());
  // getFloat32Pointer(1) points at the first instance; the client fills n floats from there, which
  // the resize provides. Inline goes to YVAL and crossline to XVAL.
  bindFloats(table, "INL", Capi::find(attributes, hUCString(yName))->getFloat32Pointer(1), origin);
  bindFloats(table, "CRL", Capi::find(attributes, hUCString(xName))->getFloat32Pointer(1), origin);
  bindFloats(table, "FD", Capi::find(attributes, hUCString(valueName))->getFloat32Pointer(1), origin);
  // Any read returning fewer than n rows is fatal; for example, a table whose position had already
  // moved one row on returns 2 of 3.
  if (QvdRead(table, n) != n)
    Message::fatal("TamWDepthAdaptor::load", 0, "Error reading table for %s. %s", myStoreName().c_str(),
                   qvdErrorString);
}

void TamWDepthAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) {
  char const* const origin = "TamWDepthAdapter::doWriteAll";
  NameDetails const& details = getNameDetails();
  // Unlike myTable, the type here comes from the name details and no domain is rejected; a table
  // lacking an array fails later in bindFloats.
  QvdObject table =
      TamQvd::findTable(myDataset, QvdDtTyp(details.type.c_str()), QvdDtDom(details.domain.c_str()));
  if (table == nullptr)
    Message::fatal(origin, 0, "Error finding table for %s:%s", myStoreName().c_str(), qvdErrorString);
  if (attributes.empty())
    Message::fatal(origin, 0, "Store %s has no attributes to write.", myStoreName().c_str());
  // The row count comes from the first attribute in the list, whatever its name.
  unsigned int const n = attributes.front().getNInstances();
  bool valueBound = false;
  for (Attribute const& a : attributes) {
    hUCString const name = a.getName();
    // bound repeats the branch conditions below, so the length check covers exactly the attributes
    // that get bound. Example: XVAL, NAME (int), YVAL, DEPTH, OTHER binds DEPTH as the value and
    // skips NAME and OTHER.
    bool const bound = name == xName || name == yName || (!valueBound && a.getDataType() == hFLOAT32);
    // The client reads n values from every bound attribute.
    if (bound && a.getNInstances() < n)
      Message::fatal(origin, 0, "Attribute %s holds %u instances, fewer than the %u rows written.", name.c_str(),
                     a.getNInstances(), n);
    if (name == xName) {
      bindFloats(table, "CRL", a.getFloat32Pointer(1), origin);
    } else if (name == yName) {
      bindFloats(table, "INL", a.getFloat32Pointer(1), origin);
    } else if (!valueBound && a.getDataType() == hFLOAT32) {
      bindFloats(table, "FD", a.getFloat32Pointer(1), origin);
      valueBound = true;
    }
  }
  myWrite(table, static_cast<int>(n));
}

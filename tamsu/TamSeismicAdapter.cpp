/*
 * Reads a seismic dataset's SEIS parameters when the store is initialised and keeps only its
 * status and site texts, as store properties. Loading and writing do nothing, so this adapter adds
 * no keys or attributes and never changes the stored dataset.
 */
#include "tamsu/TamSeismicAdapter.h"

#include "model/Property.h"
#include "qvd/Qvd.h"
#include "utility/Message.h"

TamSeismicAdapter::TamSeismicAdapter(TamProject& project) : TamAdapterBase(project) {}

hLCString const& TamSeismicAdapter::getClass() const {
  // The string is allocated once and never freed, so the returned reference stays valid for the
  // rest of the process.
  static hLCString const* const seismic = new hLCString("seismic");
  return *seismic;
}

hLCString const& TamSeismicAdapter::getSubClass() const {
  static hLCString const* const time = new hLCString("time");
  return *time;
}

void TamSeismicAdapter::doInit(KeyList&, std::list<Attribute>&, PropertyI& properties) {
  int samples = 0;
  double sampleInterval = 0.0;
  char status[QvdParamTextMax] = {};
  char site[QvdParamTextMax] = {};
  // Of this call's results, only status and site become properties. A non-zero result is fatal,
  // and the message carries the result code followed by the client's error text.
  int const result = GetParamSEIS(myDataset, &samples, &sampleInterval, status, site);
  if (result != 0)
    Message::fatal("TamSeismicAdapter::doInit", 0, "The SEIS parameters of %s cannot be read.%d %s",
                   myStoreName().c_str(), result, qvdErrorString);
  properties.addProperty(Property(hUCString("STATUS"), hString(status)));
  properties.addProperty(Property(hUCString("SITE"), hString(site)));
}

void TamSeismicAdapter::doLoad(KeyList&, std::list<Attribute>&, PropertyI&) {}

void TamSeismicAdapter::doWriteAll(std::list<Attribute> const&, PropertyI const&) {}

/*
 * Builds the table of flat-file formats once per process from the trace, text and offload
 * registrations, and finds a format by any name it serves.
 */
#include "framework/StoreFormats.h"

#include "utility/Message.h"

StoreFormats const& StoreFormats::table() {
  // The lambda runs only at the first call; a function-local static is initialised once even when
  // first calls race.
  static StoreFormats const formats = [] {
    StoreFormats made;
    registerTraceStoreFormats(made);
    registerTextStoreFormats(made);
    registerOffloadStoreFormats(made);
    return made;
  }();
  return formats;
}

void StoreFormats::add(StoreFormat const& format) {
  // A name that an already added format serves is fatal.
  for (char const* name : format.names)
    if (find(hLCString(name)) != nullptr)
      Message::fatal("StoreFormats::add", 0, "The format name '%s' is served twice.", name);
  myFormats.push_back(format);
}

StoreFormat const* StoreFormats::find(hLCString const& name) const {
  // The first match in order of registration wins; the hLCString comparison lets "SEGY" find the
  // format serving "segy".
  for (StoreFormat const& format : myFormats)
    for (char const* served : format.names)
      if (name == served) return &format;
  return nullptr;
}

/*
 * Every placeholder ends in a fatal report that names the calling operation and the Tamsu
 * operation it stands in for. None of them returns a value.
 */
#include "client/TamsuPlaceholders.h"

#include "model/AttributeSet.h"
#include "utility/Message.h"

namespace TamsuPlaceholders {

namespace {

// Marked noreturn, so the functions below need no return statement.
[[noreturn]] void unavailable(char const* origin, char const* what) {
  Message::fatal(origin, 0, "Tamsu is not available in this build (%s).", what);
}

}  // namespace

Capi::eDataConversion setDataConversion(Capi::eDataConversion) {
  unavailable("Capi::setDataConversion", "TamStore::setDataConversion");
}

Capi::eDataConversion getDataConversion() { unavailable("Capi::getDataConversion", "TamStore::getDataConversion"); }

// The project and names are ignored.
hHandle<AttributeSet> attributeSet(hHandle<Project> const&, hLCString const&, hLCString const&) {
  unavailable("CapiAttributeSetW::myMakeAttributeSet", "CapiMaker::attributeSet");
}

}  // namespace TamsuPlaceholders

#include "client/TamsuPlaceholders.h"

#include "utility/Message.h"

namespace TamsuPlaceholders {

namespace {

[[noreturn]] void unavailable(char const* origin, char const* what) {
  Message::fatal(origin, 0, "Tamsu is not available in this build (%s).", what);
}

}  // namespace

Capi::eDataConversion setDataConversion(Capi::eDataConversion) {
  unavailable("Capi::setDataConversion", "TamStore::setDataConversion");
}

Capi::eDataConversion getDataConversion() { unavailable("Capi::getDataConversion", "TamStore::getDataConversion"); }

}  // namespace TamsuPlaceholders

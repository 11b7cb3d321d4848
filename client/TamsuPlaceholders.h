#ifndef CLIENT_TAMSUPLACEHOLDERS_H
#define CLIENT_TAMSUPLACEHOLDERS_H

// The Tamsu settings that the process switches forward to the Tamsu store,
// which this build does not have yet: each refuses with a fatal report
// saying so.

#include "client/Capi.h"
#include "utility/hString.h"

namespace TamsuPlaceholders {

// TamStore::setDataConversion and getDataConversion.
Capi::eDataConversion setDataConversion(Capi::eDataConversion value);
Capi::eDataConversion getDataConversion();

}  // namespace TamsuPlaceholders

#endif

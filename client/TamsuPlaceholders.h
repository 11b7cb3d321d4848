#ifndef CLIENT_TAMSUPLACEHOLDERS_H
#define CLIENT_TAMSUPLACEHOLDERS_H

// The Tamsu settings that the process switches forward to the Tamsu
// factory, attribute builder and store. This build has no Tamsu access:
// each refuses with a fatal report saying so.

#include <list>

#include "client/Capi.h"
#include "utility/hString.h"

namespace TamsuPlaceholders {

// CapiTamFactory::getAvailableServers and getDefaultServer.
void getAvailableServers(std::list<hString>& servers);
hString getDefaultServer();
// TamBuildAttribute::setAttributeConversion and getAttributeConversion.
Capi::eAttributeConversion setAttributeConversion(Capi::eAttributeConversion mode);
Capi::eAttributeConversion getAttributeConversion();
// TamStore::setDataConversion and getDataConversion.
Capi::eDataConversion setDataConversion(Capi::eDataConversion value);
Capi::eDataConversion getDataConversion();

}  // namespace TamsuPlaceholders

#endif

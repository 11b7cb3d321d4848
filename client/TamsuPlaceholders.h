#ifndef CLIENT_TAMSUPLACEHOLDERS_H
#define CLIENT_TAMSUPLACEHOLDERS_H

// What the process switches and the in-process attribute set ask of the
// Tamsu store, which this build does not have yet: each refuses with a fatal
// report saying so.

#include "client/Capi.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class AttributeSet;
class Project;

namespace TamsuPlaceholders {

// TamStore::setDataConversion and getDataConversion.
Capi::eDataConversion setDataConversion(Capi::eDataConversion value);
Capi::eDataConversion getDataConversion();

// CapiMaker::attributeSet: a new, unopened Tamsu store on the project.
hHandle<AttributeSet> attributeSet(hHandle<Project> const& project, hLCString const& className,
                                   hLCString const& subClass);

}  // namespace TamsuPlaceholders

#endif

#ifndef NAMING_ATTRIBUTESETFACTORYPLACEHOLDERS_H
#define NAMING_ATTRIBUTESETFACTORYPLACEHOLDERS_H

// What the attribute-set factory needs of components that this build does
// not have yet: the data-server client (its attribute set, the in-process
// set of the local maker and the switch that disables the data server), the
// in-process maker's project type and the translating decorator. Each maker
// here refuses with a fatal report that names what is missing; the factory
// calls them only on the branches that need those components. They are
// replaced by the real constructors when the components arrive.

#include "framework/ProjectType.h"
#include "model/AttributeSet.h"
#include "utility/hHandle.h"

class Project;

namespace AttributeSetFactoryPlaceholders {

// The project type that the in-process maker serves: Tamsu.
ProjectType::PROJECT_TYPE getCapiMakerProjectType();
// The environment switch CAPI_DISABLEKELVODATASERVER: not available.
bool disableKelvoDataServer();
// The in-process set on the project: not available.
hHandle<AttributeSet> newCapiAttributeSetW(hHandle<Project> const& project);
// The data-server client's set on the project (a data-server project):
// not available.
hHandle<AttributeSet> newClientAttributeSet(hHandle<Project> const& project);
// The translating decorator around the set: not available.
hHandle<AttributeSet> newTranslatingAttributeSetDecorator(hHandle<AttributeSet> const& set);

}  // namespace AttributeSetFactoryPlaceholders

#endif

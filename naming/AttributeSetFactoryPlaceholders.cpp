#include "naming/AttributeSetFactoryPlaceholders.h"

#include "utility/Message.h"

namespace AttributeSetFactoryPlaceholders {

ProjectType::PROJECT_TYPE getCapiMakerProjectType() { return ProjectType::TAM; }

bool disableKelvoDataServer() {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The data-server switch (Capi::disableKelvoDataServer) is not available in this build.");
}

hHandle<AttributeSet> newCapiAttributeSetW(hHandle<Project> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The in-process attribute set (CapiAttributeSetW) is not available in this build.");
}

hHandle<AttributeSet> newClientAttributeSet(hHandle<Project> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The data-server attribute set (ClientAttributeSet) is not available in this build.");
}

hHandle<AttributeSet> newTranslatingAttributeSetDecorator(hHandle<AttributeSet> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The translating decorator (TranslatingAttributeSetDecorator) is not available in this build.");
}

}  // namespace AttributeSetFactoryPlaceholders

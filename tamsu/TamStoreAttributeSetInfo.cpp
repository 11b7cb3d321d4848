/*
 * Holds the data of one store: its name, its NameDetails, and the attributes and keys that its
 * adapter fills. The instance count is read off the first attribute only.
 */
#include "tamsu/TamStoreAttributeSetInfo.h"

TamStoreAttributeSetInfo::TamStoreAttributeSetInfo() {}

TamStoreAttributeSetInfo::TamStoreAttributeSetInfo(TamProject& project, hLCString const& name)
    : myName(name), myNameDetails(new NameDetails(project, name, false)) {}

TamStoreAttributeSetInfo::~TamStoreAttributeSetInfo() {}

unsigned int TamStoreAttributeSetInfo::getNInstances() const {
  return myAttributes.empty() ? 0u : myAttributes.front().getNInstances();
}

void TamStoreAttributeSetInfo::setNameDetails(hHandle<NameDetails> const& details) {
  // A non-empty handle equal to the held one is kept as it is. Anything else, an empty handle
  // included, replaces the held handle.
  if (!myNameDetails.isEmpty() && myNameDetails == details) return;
  myNameDetails = details;
}

hHandle<NameDetails> TamStoreAttributeSetInfo::getNameDetails() const { return myNameDetails; }

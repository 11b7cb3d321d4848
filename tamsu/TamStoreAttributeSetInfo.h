#ifndef TAMSU_TAMSTOREATTRIBUTESETINFO_H
#define TAMSU_TAMSTOREATTRIBUTESETINFO_H

// The in-memory data of one Tamsu store: the dataset's name (NameDetails),
// the attributes with their values once loaded, and the key attributes.
// Shared through hHandle by the store's adapter (TamAdapterBase), which
// fills it, and the store, which answers reads from it.

#include <list>

#include "model/Attribute.h"
#include "model/KeyList.h"
#include "tamsu/NameDetails.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class TamProject;

class TamStoreAttributeSetInfo {
 public:
  // Blank name, no NameDetails, no attributes, no keys.
  TamStoreAttributeSetInfo();
  // Keeps name and holds its NameDetails on project, not completed from the
  // project's dataset cache.
  TamStoreAttributeSetInfo(TamProject& project, hLCString const& name);
  virtual ~TamStoreAttributeSetInfo();

  // The instance count of the first attribute; 0 without attributes.
  unsigned int getNInstances() const;
  // Shares details' NameDetails (nothing changes when it is the one held already).
  void setNameDetails(hHandle<NameDetails> const& details);
  // A copy of the held handle (empty until set).
  hHandle<NameDetails> getNameDetails() const;

  hLCString myName;
  hHandle<NameDetails> myNameDetails;
  std::list<Attribute> myAttributes;
  KeyList myKeyList;
};

#endif

#ifndef TAMSU_TAMSEISMICADAPTER_H
#define TAMSU_TAMSEISMICADAPTER_H

// The adapter of seismic datasets (type "SEIS"): the store carries the
// dataset's status and site texts as the properties "STATUS" and "SITE";
// no keys or attributes are read and a write changes nothing stored.
// Class "seismic", subclass "time".

#include "tamsu/TamAdapterBase.h"

class TamSeismicAdapter : public TamAdapterBase {
 public:
  explicit TamSeismicAdapter(TamProject& project);

  hLCString const& getClass() const override;
  hLCString const& getSubClass() const override;

 protected:
  // Adds "STATUS" and "SITE"; fatal when the dataset has no SEIS parameters.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Nothing.
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Nothing.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;
};

#endif

#ifndef TAMSU_TAMGRIDADAPTER_H
#define TAMSU_TAMGRIDADAPTER_H

// The adapter of Qvd grid-definition datasets (type "SGD"): the dataset's
// ten SGD parameters (origin, azimuths, bin intervals, first and last inline
// and crossline) become a CMP grid presented as the store's nineteen grid
// properties, and are written back from them. A grid store has no
// attributes and no keys. Class "grid", subclass "cmp".

#include "tamsu/TamAdapterBase.h"

class TamGridAdapter : public TamAdapterBase {
 public:
  explicit TamGridAdapter(TamProject& project);

  hLCString const& getClass() const override;
  hLCString const& getSubClass() const override;

 protected:
  // Adds the nineteen grid properties of the dataset's grid; fatal when the
  // dataset's grid parameters cannot be read or one is missing.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Nothing: doInit made everything a grid store holds.
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Writes the grid of the properties as the ten SGD parameters; fatal
  // "Requested Grid '%s' could not be created.%d %s" when the client refuses.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;
};

#endif

#ifndef TAMSU_TAMWDEPTHADAPTER_H
#define TAMSU_TAMWDEPTHADAPTER_H

// The adapter of map data on a 3-D grid (type "FD", domain "3D"): one row
// per bin of the dataset's "FD" table, presented as the 32-bit float
// attributes XVAL (the crossline, array "CRL"), YVAL (the inline, "INL"),
// both keys, and ATVAL (the value, "FD"). Class "mapdata", subclass "normal".

#include "tamsu/TamAdapterBase.h"

class TamWDepthAdapter : public TamAdapterBase {
 public:
  explicit TamWDepthAdapter(TamProject& project);

  hLCString const& getClass() const override;
  hLCString const& getSubClass() const override;

 protected:
  // Keys XVAL, YVAL; attributes XVAL, YVAL, ATVAL.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Every attribute resized to the table's rows; the three read from it.
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // XVAL, YVAL and the first other 32-bit float attribute written as rows.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;

 private:
  // The dataset's "FD" table of the store's domain; fatal from origin when
  // there is none or the domain is not "3D".
  QvdObject myTable(char const* origin);
};

#endif

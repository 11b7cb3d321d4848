#ifndef TAMSU_TAMHORIZONADAPTER_H
#define TAMSU_TAMHORIZONADAPTER_H

// The adapter of Qvd horizon datasets (type "HZ"): one table per horizon,
// named after it, one row per pick. Every horizon is one instance of the
// store, in ascending order of table name: HORIZONINDEX (its position in the
// property HORIZONNAMES), RECUMBENCY (0), DATAINDEX (one location per pick:
// the CDP in 2-D, inline x 10000 + crossline in 3-D), the picks' times
// (HTIME or HORIZONFLOATVALUES, as the process-wide horizon time type says
// when the adapter is made) and CMP (2-D) or INLINE and CROSSLINE (3-D),
// 0 for every horizon. Class "horizon".

#include <string>
#include <vector>

#include "tamsu/TamAdapterBase.h"
#include "utility/hUCString.h"

class TamHorizonAdapter : public TamAdapterBase {
 public:
  explicit TamHorizonAdapter(TamProject& project);

  hLCString const& getClass() const override;

 protected:
  // The attributes, the instances with their pick counts, HORIZONNAMES; no pick is read.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // Every table's picks into the instance doInit gave it.
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // One table per instance: the dataset's table of the store's type and
  // domain renamed for the first, copies of it for the others.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;

  // The attribute of that name; fatal "Error finding Attribute %s in %s." when missing.
  Attribute const& myFindAttr(std::list<Attribute> const& attributes, hUCString const& name) const;

 private:
  Attribute& myFind(std::list<Attribute>& attributes, hUCString const& name, char const* origin) const;

  // The tables' names in instance order, and the dataset position each came from.
  hHandle<hString> myTableNames;
  std::vector<int> myTablePositions;
  // The time attribute's name, read once when the adapter is made.
  hUCString myTimeName;
};

#endif

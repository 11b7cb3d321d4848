#ifndef TAMSU_TAMMUTEADAPTER_H
#define TAMSU_TAMMUTEADAPTER_H

// The adapter of Qvd mute datasets (type "MU"): the table "MU" of the
// store's domain, one row per (offset, mute time) pair, the rows of one
// function consecutive. Every function is one instance: its location in the
// keys (CMP in 2-D; INLINE, CROSSLINE in 3-D), its offsets in MUTEOFFSETS
// (64-bit floats) and its times in MUTETIMES. Class "mute", subclass "offset".

#include "tamsu/TamAdapterBase.h"

class TamMuteAdapter : public TamAdapterBase {
 public:
  explicit TamMuteAdapter(TamProject& project);

  hLCString const& getClass() const override;
  hLCString const& getSubClass() const override;

 protected:
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) override;
  // One key writes the 2-D table, two the 3-D table; any other count is an
  // error and writes nothing.
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) override;

 private:
  void myWrite2dQVDStore(std::list<Attribute> const& attributes);
  void myWrite3dQVDStore(std::list<Attribute> const& attributes);
  void myWriteRows(std::list<Attribute> const& attributes, std::vector<hUCString> const& keyNames, char const* domain,
                   char const* origin);
  QvdObject myTable(char const* origin);
};

#endif

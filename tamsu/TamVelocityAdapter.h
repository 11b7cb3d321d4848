#ifndef TAMSU_TAMVELOCITYADAPTER_H
#define TAMSU_TAMVELOCITYADAPTER_H

// The adapter of Qvd velocity datasets (type "VI"): the table "TV" of the
// store's domain, one row per (time, RMS velocity) pair, the rows of one
// function consecutive. Every function is one instance: its location in the
// keys (CMP in 2-D; INLINE, CROSSLINE in 3-D), its times in TIMES.RMSVELS
// and its velocities in VELOCITIES.RMS. While the process-wide switch
// Capi::isCapiTam9999Hidden() is on, a function's synthetic end sample
// (time 99999) is removed on reading and written back at its end, with the
// function's own end velocity, or for a function that had none the
// ("CAPITAM", "QVDENDVELOCITY") property or 5000.0. Class "velocity",
// subclass "time_rms".

#include <vector>

#include "tamsu/TamAdapterBase.h"

class TamVelocityAdapter : public TamAdapterBase {
 public:
  explicit TamVelocityAdapter(TamProject& project);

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
  // With the switch on, fills extendedTimes and extendedVelocities with the
  // F functions and their end samples and answers their total length;
  // with it off answers the total length of times and fills nothing.
  unsigned int handleQVDVelocitySyntheticEndData(unsigned int functions, Attribute const& times,
                                                  Attribute const& velocities, Attribute& extendedTimes,
                                                  Attribute& extendedVelocities);
  QvdObject myTable(char const* origin);

  // The end velocity for functions that had none of their own; -1.0 until found.
  float myEndVelocity;
  // The end velocity of each function read, by instance; -1.0 for none.
  std::vector<float> myEndVelocities;
};

#endif

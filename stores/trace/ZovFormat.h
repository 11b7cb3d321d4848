#ifndef STORES_TRACE_ZOVFORMAT_H
#define STORES_TRACE_ZOVFORMAT_H

#include <functional>

#include "utility/hFilename.h"
#include "utility/hString.h"

class StoreDescription;

// The choice of a format specification (the name of an attribute mapping
// that gives a store its keys) for a Zov trace file or tape image opened
// without one: 2-D or 3-D and stacks or gathers are guessed from the file's
// name ("2d", "3d", "stk", "gth" in its root) or, for the geometry, from
// WORD19 of its first and last traces; then the file is opened under each
// candidate name in a fixed order until one groups its traces by its first
// key. The store factory asks for it when the open options want automatic
// specification. Static operations only.
//
//   hFilename spec = ZovFormat::getSpecification(StoreDescription(hFilename("/data/shots_3d_gth.cst")));
//   // "3dCMPGathers", "3dShotGathers" or empty
//
// Failures of the store factory and of the store pass to the caller; a
// failing trial ends the choice.
class ZovFormat {
 public:
  // Judges one specification name for a copy of the description.
  using Trial = std::function<bool(StoreDescription& description, hString const& name)>;

  // The chosen name as a file name, or an empty one: a blank or missing
  // file, or no name whose trial groups the traces.
  static hFilename getSpecification(StoreDescription const& description);
  // The same with the trial that judges each candidate name, in order.
  static hFilename getSpecification(StoreDescription const& description, Trial const& trial);
  // Sets the name as the description's format specification, opens the
  // store through the store factory and tells whether its first key groups
  // the instances (more than 10 instances a value on average; from 10,000
  // instances on, two equal keys near the middle suffice).
  static bool mySpecProducesGroups(StoreDescription& description, hString const& name);

  ZovFormat() = delete;
};

#endif

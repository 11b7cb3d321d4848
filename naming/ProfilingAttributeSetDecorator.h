#ifndef NAMING_PROFILINGATTRIBUTESETDECORATOR_H
#define NAMING_PROFILINGATTRIBUTESETDECORATOR_H

#include <map>
#include <vector>

#include "decorators/AttributeSetDecorator.h"
#include "utility/Timer.h"
#include "utility/hString.h"

// Measures how long the opening, creating, updating, closing, reading and
// writing of one attribute set take. Each of these operations runs under a
// timer kept by the operation's key ("open", "read(range)", ...); close then
// writes one line per timer to the standard error stream, in byte order of
// the keys:
//   <set name> <key>: Timer: CPU <s> Elapsed <s> (Called:<n> time[s])
// and starts afresh. Only operations run since the last close appear; the
// full-store-name forms of open, create and update are counted under the
// plain form they call. Every other operation is forwarded untimed.
//
// A wrapped operation that fails passes its failure on and leaves its timer
// without that measurement; a failing close prints nothing and keeps the
// timers. The destructor prints nothing.
class ProfilingAttributeSetDecorator : public AttributeSetDecorator {
 public:
  explicit ProfilingAttributeSetDecorator(hHandle<AttributeSet> const& set);
  ~ProfilingAttributeSetDecorator() override;

  // The full-store-name forms are the base's: they call the plain forms below.
  using AttributeSetDecorator::create;
  using AttributeSetDecorator::open;
  using AttributeSetDecorator::update;

  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void close() override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;

 private:
  // The timer of the key, added with all times zero on first use.
  Timer& myTimer(hString const& key) const;

  mutable std::map<hString, Timer> myTimers;
};

#endif

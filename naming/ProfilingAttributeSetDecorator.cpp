/*
 * Times the open, create, update, close, read and write calls of the wrapped attribute set, each
 * under its own key in myTimers, and forwards each call to AttributeSetDecorator between starting
 * and stopping that key's timer. myTimer finds the key's timer or adds it. Because the map is
 * mutable, the const read overloads can record too. close reads the set's name, closes the set,
 * prints one line per key in map order to standard error and empties the map, so each close
 * reports only what ran since the previous one.
 */
#include "naming/ProfilingAttributeSetDecorator.h"

#include <iostream>

ProfilingAttributeSetDecorator::ProfilingAttributeSetDecorator(hHandle<AttributeSet> const& set)
    : AttributeSetDecorator(set) {}

ProfilingAttributeSetDecorator::~ProfilingAttributeSetDecorator() {}

Timer& ProfilingAttributeSetDecorator::myTimer(hString const& key) const {
  // emplace keeps an existing entry, so the key's earlier timer is returned with its totals. The
  // reference stays valid while later keys are added, because std::map never moves its nodes. The
  // label "Timer" is the word printed after the key.
  return myTimers.emplace(key, Timer("Timer")).first->second;
}

// Each timed operation: start the key's timer, run the wrapped operation, stop
// the timer. A failure leaves the timer started and its measurement unadded.

void ProfilingAttributeSetDecorator::create(hLCString const& name, hLCString const& className,
                                            hLCString const& subClass, KeyList const& keys,
                                            StoreCreationOptions const* options) {
  // Built once, on the first call; every later call looks up the same key.
  static hString const thisMethod("create");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::create(name, className, subClass, keys, options);
  timer.stop();
}

void ProfilingAttributeSetDecorator::open(hLCString const& name, int version, hLCString const& className,
                                          hLCString const& subClass, StoreOpenOptions const* options) {
  static hString const thisMethod("open");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::open(name, version, className, subClass, options);
  timer.stop();
}

void ProfilingAttributeSetDecorator::update(hLCString const& name, int version, hLCString const& className,
                                            hLCString const& subClass, StoreOpenOptions const* options) {
  static hString const thisMethod("update");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::update(name, version, className, subClass, options);
  timer.stop();
}

void ProfilingAttributeSetDecorator::close() {
  static hString const thisMethod("close");
  // Asked before the close; the recorded order of calls is getName, then close.
  hString name = AttributeSetDecorator::getName();
  Timer& timer = myTimer(thisMethod);
  // The close is timed before the loop, so the report includes its own line with a count of 1.
  timer.start();
  AttributeSetDecorator::close();
  timer.stop();

  // Map order is byte order of the keys: "close" comes before "create", "open", "read(...)",
  // "update" and "write(...)". A nested decorator prints its own lines during the wrapped close,
  // before these.
  for (auto const& entry : myTimers) {
    // Without a name, the line starts with the space, as in " close: ...".
    if (name.length() > 0) std::cerr << name.c_str();
    std::cerr << " " << entry.first.c_str() << ": " << entry.second.getTotalTimes().c_str() << std::endl;
  }
  // Reached only when the close succeeds, so a failing close keeps every timer for the next close.
  myTimers.clear();
}

void ProfilingAttributeSetDecorator::write(Attribute const& values, unsigned int first, unsigned int last) {
  // The key names the overload, so the four writes are counted apart as range, list, groups and
  // keys; the reads below do the same.
  static hString const thisMethod("write(range)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::write(values, first, last);
  timer.stop();
}

void ProfilingAttributeSetDecorator::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  static hString const thisMethod("write(list)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::write(values, instances);
  timer.stop();
}

void ProfilingAttributeSetDecorator::write(Attribute const& values, Attribute const& groups, unsigned int first,
                                           unsigned int last) {
  static hString const thisMethod("write(groups)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::write(values, groups, first, last);
  timer.stop();
}

void ProfilingAttributeSetDecorator::write(Attribute const& values, KeyList const& keys) {
  static hString const thisMethod("write(keys)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::write(values, keys);
  timer.stop();
}

void ProfilingAttributeSetDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  // This method is const, yet it records through myTimer because myTimers is mutable.
  static hString const thisMethod("read(range)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::read(values, first, last);
  timer.stop();
}

void ProfilingAttributeSetDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  static hString const thisMethod("read(list)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::read(values, instances);
  timer.stop();
}

void ProfilingAttributeSetDecorator::read(Attribute& values, Attribute const& groups, unsigned int first,
                                          unsigned int last) const {
  static hString const thisMethod("read(groups)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::read(values, groups, first, last);
  timer.stop();
}

void ProfilingAttributeSetDecorator::read(Attribute& values, KeyList const& keys) const {
  static hString const thisMethod("read(keys)");
  Timer& timer = myTimer(thisMethod);
  timer.start();
  AttributeSetDecorator::read(values, keys);
  timer.stop();
}

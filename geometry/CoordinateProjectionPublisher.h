#ifndef GEOMETRY_COORDINATEPROJECTIONPUBLISHER_H
#define GEOMETRY_COORDINATEPROJECTIONPUBLISHER_H

#include <set>

#include "geometry/CoordinateProjectionSubscriber.h"

// The observable base of the datum and projection settings. It holds plain
// pointers to its subscribers, ordered by address, and neither owns nor
// tells them when it goes: whoever destroys a subscriber first detaches it.
class CoordinateProjectionPublisher {
 public:
  CoordinateProjectionPublisher() = default;
  CoordinateProjectionPublisher(CoordinateProjectionPublisher const&) = default;
  CoordinateProjectionPublisher& operator=(CoordinateProjectionPublisher const&) = default;
  virtual ~CoordinateProjectionPublisher() = default;

  // Adds the subscriber; null is ignored and a subscriber is held once.
  void attach(CoordinateProjectionSubscriber* subscriber);
  // Removes the subscriber when it is attached.
  void detach(CoordinateProjectionSubscriber* subscriber);
  // Calls update() of every subscriber once, in ascending address order.
  // An update() must not attach or detach subscribers of this publisher.
  void notify();

 private:
  std::set<CoordinateProjectionSubscriber*> mySubscribers;
};

#endif

/*
 * Keeps the attached subscribers in a std::set and calls each one's update(); the set drops
 * duplicates and fixes the order by address.
 */
#include "geometry/CoordinateProjectionPublisher.h"

void CoordinateProjectionPublisher::attach(CoordinateProjectionSubscriber* subscriber) {
  if (subscriber != nullptr) mySubscribers.insert(subscriber);
}

void CoordinateProjectionPublisher::detach(CoordinateProjectionSubscriber* subscriber) {
  mySubscribers.erase(subscriber);
}

void CoordinateProjectionPublisher::notify() {
  for (CoordinateProjectionSubscriber* subscriber : mySubscribers) subscriber->update();
}

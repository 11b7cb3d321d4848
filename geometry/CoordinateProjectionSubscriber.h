#ifndef GEOMETRY_COORDINATEPROJECTIONSUBSCRIBER_H
#define GEOMETRY_COORDINATEPROJECTIONSUBSCRIBER_H

// The observer of datum and projection settings: a publisher it is attached
// to calls update() after one of its settings has actually changed.
class CoordinateProjectionSubscriber {
 public:
  virtual ~CoordinateProjectionSubscriber() = default;
  // A publisher this subscriber is attached to has changed.
  virtual void update() = 0;
};

#endif

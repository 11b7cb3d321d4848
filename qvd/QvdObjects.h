#ifndef QVD_QVDOBJECTS_H
#define QVD_QVDOBJECTS_H

#include "qvd/QvdObjectRec.h"

// The Qvd client's object system: the class records, making and freeing
// objects in their parent's list of children, and the registry of live
// objects that every call consults before it touches an object, so that a
// stale handle (after QvdRemove or QvdExit) or a foreign pointer is refused
// instead of followed. Records are placed by QvdRecordStore at addresses
// never used again, so a stale handle stays refused after later objects
// were made.
//
//   QvdObject table = QvdObjects::make('T', dataset);
//   if (!QvdObjects::check(object, "QvdRead")) return 8;  // logged
class QvdObjects {
 public:
  // The class record of a one-letter identifier ('O', 'R', 'S', 'D', 'T', 'A', 'P').
  static QvdObjectClass classOf(char id);
  // A new registered object of class id, the last child of parent (none for null).
  static QvdObject make(char id, QvdObject parent);
  // Unlinks object from its parent and frees it with all its children.
  static void destroy(QvdObject object);
  // Frees every live object (the client's end).
  static void destroyAll();

  // Whether object is a live object (nothing is read through a pointer that is not).
  static bool isLive(QvdObject object);
  // isLive, else the log line "%E <call> : not a Qvd object" (code 8).
  static bool check(QvdObject object, char const* call);
  // Whether object is live and of class id.
  static bool is(QvdObject object, char id);
  // The class identifier of a live object.
  static char idOf(QvdObject object) { return object->objectClass->id; }
  // object or its nearest ancestor of class id; null when none.
  static QvdObject ancestor(QvdObject object, char id);
  // The number of children.
  static int childCount(QvdObject object);
};

#endif

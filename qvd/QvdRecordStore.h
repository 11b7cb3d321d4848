#ifndef QVD_QVDRECORDSTORE_H
#define QVD_QVDRECORDSTORE_H

#include <cstddef>

// Room for the Qvd client's object records at addresses that are never used
// again in the process. A QvdObject is the address of its record, so a
// handle that a caller keeps after its object was freed (QvdRemove, QvdExit)
// must never come to name a later object: the registry of live objects then
// refuses it for good. Records are cut in order from chunks mapped for the
// purpose; once every record of a full chunk is freed, the chunk gives its
// memory back and stays reserved without access, so that nothing is mapped
// there again.
//
//   void* room = QvdRecordStore::allocate();    // std::bad_alloc when no memory is left
//   QvdObject object = new (room) _QvdObjectRec;
//   object->~_QvdObjectRec();
//   QvdRecordStore::release(object);
class QvdRecordStore {
 public:
  // The size of one record's room, a multiple of the strictest alignment.
  static std::size_t const recordSize;

  // Room for one record at an address never handed out before.
  static void* allocate();
  // Gives back the room of a record that allocate handed out.
  static void release(void* record);
};

#endif

/*
 * Objects are records placed in QvdRecordStore storage, linked into their parent's list of
 * children and entered in a registry set; isLive, check and is consult that set before any field
 * of a handle is read. Class records are static tables of operation pointers, one per letter, and
 * classOf falls back to the operation-less object class for other letters. make links and
 * registers, destroy unregisters and frees a whole subtree, and destroyAll does so for every
 * parentless object.
 */
#include "qvd/QvdObjects.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "qvd/QvdDatasetOps.h"
#include "qvd/QvdLog.h"
#include "qvd/QvdRecordStore.h"
#include "qvd/QvdTableOps.h"

namespace {

// make placed the record with placement new into store memory, so its destructor runs explicitly
// to free its strings, vectors and set before the storage goes back to the store.
void freeRecord(QvdObject object) {
  object->~_QvdObjectRec();
  QvdRecordStore::release(object);
}

// Never destroyed: the client's end routine runs from atexit, after static
// destructors may have begun.
std::unordered_set<QvdObject>& registry() {
  static auto* live = new std::unordered_set<QvdObject>;
  return *live;
}

_QvdClassRec objectClass = {'O', "Object", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
_QvdClassRec rootClass = {'R', "Root", &objectClass, &QvdDatasetOps::saveChildren, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr};
_QvdClassRec sessionClass = {'S', "Session", &objectClass, &QvdDatasetOps::saveChildren, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr};
// A dataset's save and close slots hold the same routine, so QvdExit's pass over the objects
// closes each dataset as QvdClose would.
_QvdClassRec datasetClass = {'D',
                             "Dataset",
                             &objectClass,
                             &QvdDatasetOps::close,
                             &QvdDatasetOps::close,
                             &QvdDatasetOps::replace,
                             &QvdDatasetOps::remove,
                             &QvdDatasetOps::list,
                             nullptr,
                             nullptr};
_QvdClassRec tableClass = {'T',     "Table", &objectClass, &QvdTableOps::close, &QvdTableOps::close, nullptr, nullptr,
                           nullptr, &QvdTableOps::readTable, &QvdTableOps::writeTable};
_QvdClassRec arrayClass = {'A',     "Array", &objectClass, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &QvdTableOps::readArray, &QvdTableOps::writeArray};
_QvdClassRec parameterSetClass = {'P',     "ParameterSet", &objectClass, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr,        nullptr};

}  // namespace

QvdObjectClass QvdObjects::classOf(char id) {
  switch (id) {
    case 'R': return &rootClass;
    case 'S': return &sessionClass;
    case 'D': return &datasetClass;
    case 'T': return &tableClass;
    case 'A': return &arrayClass;
    case 'P': return &parameterSetClass;
    default: return &objectClass;
  }
}

QvdObject QvdObjects::make(char id, QvdObject parent) {
  // Placement new into fresh store memory, so every field starts from its member initializer.
  QvdObject object = new (QvdRecordStore::allocate()) _QvdObjectRec;
  object->objectClass = classOf(id);
  object->parent = parent;
  if (parent != nullptr) {
    // Walks to the end of the list so the new object is the last child; the cost grows with the
    // number of siblings.
    QvdObject* link = &parent->firstChild;
    while (*link != nullptr) link = &(*link)->nextSibling;
    *link = object;
  }
  registry().insert(object);
  return object;
}

void QvdObjects::destroy(QvdObject object) {
  if (object->parent != nullptr) {
    QvdObject* link = &object->parent->firstChild;
    while (*link != nullptr && *link != object) link = &(*link)->nextSibling;
    // When object is not among its parent's children the list is left as it is.
    if (*link == object) *link = object->nextSibling;
  }
  // Children go first, without unlinking each from this object.
  std::vector<QvdObject> pending;
  // The direct children are collected before any of them is freed, since their sibling links live
  // in their own records.
  for (QvdObject child = object->firstChild; child != nullptr; child = child->nextSibling) pending.push_back(child);
  // An explicit stack instead of recursion, so deep trees do not deepen the call stack.
  while (!pending.empty()) {
    QvdObject current = pending.back();
    pending.pop_back();
    // current's children are collected before current is freed, because its firstChild and their
    // links are read from records about to go.
    for (QvdObject child = current->firstChild; child != nullptr; child = child->nextSibling) pending.push_back(child);
    registry().erase(current);
    freeRecord(current);
  }
  // The object itself goes last, after its whole subtree.
  registry().erase(object);
  freeRecord(object);
}

void QvdObjects::destroyAll() {
  std::vector<QvdObject> roots;
  // Roots are collected first because destroy erases from the registry, which would invalidate
  // this loop's iteration.
  for (QvdObject object : registry())
    if (object->parent == nullptr) roots.push_back(object);
  for (QvdObject object : roots) destroy(object);
}

// The lookup compares pointer values only, so a foreign or freed pointer is refused without being
// read.
bool QvdObjects::isLive(QvdObject object) { return object != nullptr && registry().count(object) != 0; }

bool QvdObjects::check(QvdObject object, char const* call) {
  if (isLive(object)) return true;
  // "%%" prints a literal '%', so the line starts with the marker "%E".
  QvdLog::write(QvdLog::error, "%%E %s : not a Qvd object", call);
  return false;
}

// isLive is tested first, so objectClass is never read through a dead pointer.
bool QvdObjects::is(QvdObject object, char id) { return isLive(object) && object->objectClass->id == id; }

QvdObject QvdObjects::ancestor(QvdObject object, char id) {
  // The search starts at object itself, so ancestor of a dataset with 'D' returns that dataset.
  for (QvdObject o = object; o != nullptr; o = o->parent)
    if (o->objectClass->id == id) return o;
  return nullptr;
}

int QvdObjects::childCount(QvdObject object) {
  int n = 0;
  // The count is not cached; each call walks the whole list of children.
  for (QvdObject child = object->firstChild; child != nullptr; child = child->nextSibling) ++n;
  return n;
}

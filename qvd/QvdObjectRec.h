#ifndef QVD_QVDOBJECTREC_H
#define QVD_QVDOBJECTREC_H

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qvd/QvdStoredDataset.h"

// The records behind the Qvd client's objects and classes. A QvdObject is a
// pointer to an object record, a QvdObjectClass a pointer to a class
// record. Callers hand object pointers to the client's calls (Qvd.h), which
// check them against the client's registry of live objects first; the
// Tamsu subsystem also reads a few fields directly: an array's stored
// format, a dataset's list count and records, and the list operation of a
// dataset's class:
//
//   QvdObject d = QvdCreate(qvdSession, QvdNtype, sgd, QvdNdomain, qvd::wildcardCode,
//                           QvdNversion, "*", QvdNident, "*", 0);
//   d->objectClass->list(d);
//   for (int i = 0; i < d->listCount; ++i) { char const* ident = d->listRecords + 40 * i; ... }
struct _QvdObjectRec;
struct _QvdClassRec;
typedef struct _QvdObjectRec* QvdObject;
typedef struct _QvdClassRec* QvdObjectClass;

// A class: its one-letter identifier, its name, its superclass and its
// operations. A null slot means the class has no such operation.
struct _QvdClassRec {
  char id;                   // 'O' object, 'R' root, 'S' session, 'D' dataset, 'T' table, 'A' array, 'P' parameter set
  char const* name;          // "Object", "Root", "Session", "Dataset", "Table", "Array", "ParameterSet"
  QvdObjectClass superclass;  // the object class; null for the object class itself
  int (*save)(QvdObject);    // QvdExit's pass over the objects (commits nothing)
  int (*close)(QvdObject);   // QvdClose
  int (*replace)(QvdObject);  // QvdReplace
  int (*remove)(QvdObject);   // QvdDelete (deletion on the server)
  int (*list)(QvdObject);    // the dataset list (command 'L') of a dataset's selection
  int (*read)(QvdObject, int);   // QvdRead
  int (*write)(QvdObject, int);  // QvdWrite
};

// An object. Fields a class does not use keep their initial values.
struct _QvdObjectRec {
  QvdObjectClass objectClass = nullptr;
  QvdObject parent = nullptr;
  QvdObject firstChild = nullptr;
  QvdObject nextSibling = nullptr;
  std::string name;

  // Dataset and table: type code; array: attribute code; parameter set: its class (attribute) code.
  int type = 0;
  // Dataset and table: domain code (0 none).
  int domain = 0;
  // Dataset: version.
  std::string version;
  // Session: the default ident of its datasets; dataset and table: ident.
  std::string ident;

  // Session: the project, and whether it is connected to the server.
  std::string project;
  bool connected = false;

  // Dataset: open mode (0 when made by QvdCreate), whether its tables may be
  // written, the (table type, domain) pairs changed since it was made.
  int mode = 0;
  bool writable = false;
  std::set<std::pair<int, int>> modifiedPairs;
  // Dataset, after its list operation: the number of datasets listed and as many
  // 40-byte records (ident: 24 bytes, version: 16 bytes, each NUL-ended), held by
  // the object until its next list operation.
  int listCount = 0;
  char const* listRecords = nullptr;
  std::vector<char> listBuffer;

  // Table: number of records, date (seconds since 1970), read position (records).
  int length = 0;
  std::int64_t date = 0;
  int readPosition = 0;

  // Array: the format in which the dataset stores its values (the dictionary
  // format of its attribute, a packed code) and the width of one value; whether
  // its attribute is a key of its table; the caller's format and buffer
  // (QvdNfmt, QvdNvalues); its own read and write positions (values); its
  // values, length x storedWidth bytes, little-endian.
  int storedFormat = 0;
  int storedWidth = 0;
  bool key = false;
  int format = 0;
  void* values = nullptr;
  int arrayReadPosition = 0;
  int arrayWritePosition = 0;
  QvdBytes data;

  // Parameter set: the parameters that hold a value.
  std::vector<QvdStoredParameter> parameters;
};

#endif

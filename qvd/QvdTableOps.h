#ifndef QVD_QVDTABLEOPS_H
#define QVD_QVDTABLEOPS_H

#include "qvd/QvdFormat.h"
#include "qvd/QvdObjectRec.h"

// The operations of tables, attribute arrays and parameter sets: reading
// and writing records between the arrays' values and the caller's buffers
// (converted between the stored format and the caller's, QvdFormat),
// duplicating a table, making the child of an attribute, and the SGD and
// SEIS parameter sets. A table's records live in its arrays (one value per
// record each); a table write appends records, an array write fills values
// of records the table already has.
//
//   QvdObject array = QvdTableOps::addAttribute(table, qvd::packCode("TIME"), false);
//   int read = QvdTableOps::readTable(table, 100);
class QvdTableOps {
 public:
  // Rewinds a table's read position and its arrays' positions; 0.
  static int close(QvdObject table);
  // QvdRead and QvdWrite on a table and on an array (contracts in Qvd.h).
  static int readTable(QvdObject table, int n);
  static int writeTable(QvdObject table, int n);
  static int readArray(QvdObject array, int n);
  static int writeArray(QvdObject array, int n);
  // QvdDup (contract in Qvd.h).
  static QvdObject dup(QvdObject table, char const* ident, char const* name);

  // A new array (or parameter set, for an attribute of format PAR) of the
  // dictionary's attribute code under table, with as many zero values as
  // the table has records; null when the dictionary lacks the attribute.
  static QvdObject addAttribute(QvdObject table, int code, bool key);
  // Gives every array of table length records (new ones zero, surplus cut).
  static void resize(QvdObject table, int length);
  // Marks the (type, domain) pair of table modified in its dataset.
  static void markModified(QvdObject table);
  // The format of the caller's buffer of an array (its stored format when none was set).
  static QvdFormat callerFormat(QvdObject array);

  // GetParamSGD, SetParamSGD, GetParamSEIS (contracts in Qvd.h); the object is a live dataset.
  static int getSGD(QvdObject dataset, void* const outputs[10]);
  static int setSGD(QvdObject dataset, void const* const inputs[10]);
  static int getSEIS(QvdObject dataset, int* nt, double* sze, char* status, char* site);
};

#endif

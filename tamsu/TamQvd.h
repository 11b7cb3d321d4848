#ifndef TAMSU_TAMQVD_H
#define TAMSU_TAMQVD_H

// Typed forms of the Qvd client's calls with resource lists, as the Tamsu
// adapters use them. The client reads its (identifier, value) pairs as
// variable arguments, taking an int or a pointer by the identifier; an int
// and a pointer differ in size here, so every value is passed through these
// functions with exactly the type the client reads.
//
//   QvdObject table = TamQvd::findTable(dataset, QvdDtTyp("FD"), QvdDtDom("3D"));
//   TamQvd::bind(TamQvd::findArray(table, QvdDtAtt("INL")), qvd::formatFLT, inlines);

#include "qvd/QvdObjectRec.h"

class TamQvd {
 public:
  // QvdOpen on the current session: the dataset of that ident, type code
  // and version in mode (1 read, 2 write); null after a log line.
  static QvdObject openDataset(char const* ident, int type, char const* version, int mode);
  // The first child of parent with that domain code and type code; null when none.
  static QvdObject findTable(QvdObject parent, int type, int domain);
  // The first child of parent with that type (for arrays: attribute) code; null when none.
  static QvdObject findArray(QvdObject parent, int type);
  // The records of a table; false when the client refuses the query.
  static bool getLength(QvdObject table, int& length);
  // Points the array at the caller's buffer holding values of format; 0, else the client's code.
  static int bind(QvdObject array, int format, void* values);
  // The format in which the dataset stores the array's values.
  static int storedFormat(QvdObject array);
  // The width of one stored value of the array.
  static int storedWidth(QvdObject array);
};

#endif

/*
 * Passes each Qvd client call its (identifier, value) pairs with the exact types the client reads,
 * and ends every list with 0. The last two helpers read the stored format and width straight from
 * the object record, and answer 0 for a null object.
 */
#include "tamsu/TamQvd.h"

#include "qvd/Qvd.h"

QvdObject TamQvd::openDataset(char const* ident, int type, char const* version, int mode) {
  return QvdOpen(qvdSession, QvdNident, ident, QvdNtype, type, QvdNversion, version, QvdNmode, mode, 0);
}

QvdObject TamQvd::findTable(QvdObject parent, int type, int domain) {
  return QvdFind(parent, QvdNdomain, domain, QvdNtype, type, 0);
}

QvdObject TamQvd::findArray(QvdObject parent, int type) { return QvdFind(parent, QvdNtype, type, 0); }

bool TamQvd::getLength(QvdObject table, int& length) {
  int n = 0;
  // The length is read into a local and copied out only when QvdGet answers 0, so a refused query
  // leaves the caller's length as it was.
  if (QvdGet(table, QvdNlength, &n, 0) != 0) return false;
  length = n;
  return true;
}

int TamQvd::bind(QvdObject array, int format, void* values) {
  return QvdSet(array, QvdNfmt, format, QvdNvalues, values, 0);
}

int TamQvd::storedFormat(QvdObject array) { return array != nullptr ? array->storedFormat : 0; }

int TamQvd::storedWidth(QvdObject array) { return array != nullptr ? array->storedWidth : 0; }

#ifndef TAMSU_TAMFUNCTIONROWS_H
#define TAMSU_TAMFUNCTIONROWS_H

// The rows of a Qvd table of functions (velocity and mute tables): one row
// per sample, the rows of one function consecutive, each carrying the
// function's location (a CDP, or an inline and a crossline). Reading cuts
// the rows into functions where the location changes and gives the store
// one instance per function: the location in the key attributes, the
// samples' two values in two variable-length attributes. Writing repeats
// each instance's location over its rows.

#include <vector>

#include "model/Attribute.h"
#include "qvd/QvdObjectRec.h"
#include "utility/hString.h"

class TamFunctionRows {
 public:
  // An array of the table by its attribute code. Keys are read and written
  // as 32-bit integers, values in the format of their attribute's type.
  typedef char const* Column;

  // Reads the table's n rows into keys (one per key column, 32-bit
  // integers, one instance per function) and the variable-length x and y
  // (one instance per function); n below 1 reads nothing and leaves the
  // attributes as they are. A short read is fatal "Error reading table for
  // %s. %s" from origin.
  static void read(QvdObject table, std::vector<Column> const& keyColumns, std::vector<Attribute*> const& keys,
                   Column x, Attribute& xValues, Column y, Attribute& yValues, char const* origin,
                   hString const& storeName);

  // Binds the table's arrays for writing every instance's samples of x and
  // y, each row carrying its instance's key values (rows holds the repeated
  // keys until the write). The instances of x and y must have equal lengths
  // and the keys as many instances: fatal from origin otherwise. Returns
  // the number of rows.
  static int bindForWrite(QvdObject table, std::vector<Column> const& keyColumns,
                          std::vector<Attribute const*> const& keys, Column x, Attribute const& xValues, Column y,
                          Attribute const& yValues, std::vector<std::vector<int>>& rows, char const* origin,
                          hString const& storeName);

  // The table's array of that code bound to values of format; fatal
  // "no Qvd array for attribute %s" from origin when the table has none.
  static void bind(QvdObject table, Column column, int format, void* values, char const* origin);
};

#endif

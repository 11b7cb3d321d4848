#ifndef TAMSU_TAMFUNCTIONROWS_H
#define TAMSU_TAMFUNCTIONROWS_H

// The rows of a Qvd table of functions (velocity and mute tables): one row
// per sample, the rows of one function consecutive, each carrying the
// function's location (a CDP, or an inline and a crossline). Reading cuts
// the rows into functions where the location changes and gives the store
// one instance per function: the location in the key attributes, the
// samples' two values in two variable-length attributes. Writing repeats
// each instance's location over its rows.

#include <list>
#include <vector>

#include "model/Attribute.h"
#include "model/KeyList.h"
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

  // The key attributes of a domain: "CMP" in "2D", "INLINE" and
  // "CROSSLINE" in "3D"; fatal "Unknown domain %s." from origin otherwise.
  static std::vector<hUCString> keyNames(hString const& domain, char const* origin);

  // The table's key columns for that many keys: "CDP" for one, "INL" and
  // "CRL" for two.
  static std::vector<Column> keyColumns(std::size_t keys);

  // The dataset's table of type in domain; fatal from origin with text
  // (its arguments the domain and the store's name) when there is none.
  static QvdObject table(QvdObject dataset, char const* type, char const* domain, char const* origin,
                         char const* text, hString const& storeName);

  // Appends the definitions of the domain's keys (also added to keys),
  // then of x and y.
  static void define(hString const& domain, char const* x, char const* y, KeyList& keys,
                     std::list<Attribute>& attributes, char const* origin);

  // The attribute of that name; fatal "Error finding Attribute %s in %s."
  // from origin when the list lacks it.
  static Attribute& find(std::list<Attribute>& attributes, hUCString const& name, char const* origin,
                         hString const& storeName);
  static Attribute const& find(std::list<Attribute> const& attributes, hUCString const& name, char const* origin,
                               hString const& storeName);
};

#endif

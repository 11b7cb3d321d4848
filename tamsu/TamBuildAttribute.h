#ifndef TAMSU_TAMBUILDATTRIBUTE_H
#define TAMSU_TAMBUILDATTRIBUTE_H

// Conversions between the arrays of a Qvd table and attributes: an
// attribute described from an array, the dictionary code of an attribute
// name, and the Qvd format code of a data type. How array names and
// attribute names correspond is one process-wide mode (2 at load):
//   1  the array's name as it stands; back: words capitalised, looked up by name;
//   2  blanks become points ("Shot Point" -> SHOT.POINT); back: points become blanks, then as 1;
//   3  the dictionary code of the array's name; back: the name is the code.
// Process-wide state, unguarded.

#include "client/Capi.h"
#include "model/Attribute.h"
#include "qvd/QvdObjectRec.h"
#include "utility/DataType.h"
#include "utility/hString.h"

class TamBuildAttribute {
 public:
  // An attribute (no instances) named by the mode from the array, of the
  // data type of its stored format, one value per instance.
  static Attribute buildHeskAttribute(QvdObject array);
  // The dictionary's code of the attribute of that name; 0 when unknown.
  static int getCode(hString const& name);
  // The format code of INT, FLT or DBL for hINT32, hFLOAT32, hFLOAT64; other types are fatal.
  static int getFormat(DataType type);
  // The data type of values stored in format (hSTRING for the character
  // formats, hNOTYPE for codes not in the table).
  static DataType getDataType(int format);
  // Sets the mode and answers the previous one.
  static Capi::eAttributeConversion setAttributeConversion(Capi::eAttributeConversion mode);
  static Capi::eAttributeConversion getAttributeConversion();

 private:
  static int myConstruct;
};

#endif

/*
 * Maps Qvd arrays to attributes and back under one process-wide naming mode held in myConstruct.
 * buildHeskAttribute takes an attribute's type from the array's stored format, through the format
 * table. It takes the attribute's name from the array's name, converted by the mode. getCode runs
 * the mode the other way to reach a dictionary code, and getFormat gives the numeric formats used
 * for writing. Both name conversions end fatally on a mode outside the three known ones.
 */
#include "tamsu/TamBuildAttribute.h"

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"
#include "utility/hUCString.h"

// Kept as an int, so setAttributeConversion stores any value; the switches below reject unknown
// ones as fatal.
int TamBuildAttribute::myConstruct = Capi::DottedName;

namespace {

struct FormatType {
  int code;
  DataType type;
};

// Searched in order by getDataType; a code that is not in this table gives hNOTYPE.
FormatType const formats[] = {
    {qvd::code4('C', 'H', 'A', 'R'), hSTRING}, {qvd::code4('C', 'H', '1', '6'), hSTRING},
    {qvd::code4('C', 'H', '3', '2'), hSTRING}, {qvd::code4('C', 'H', '6', '4'), hSTRING},
    {qvd::code4('S', 'T', 'R', 0), hSTRING},   {qvd::formatINT, hINT32},
    {qvd::formatFLT, hFLOAT32},                {qvd::formatDBL, hFLOAT64},
};

[[noreturn]] void unknownMode(char const* origin, int mode) {
  Message::fatal(origin, 0, "Unknown myConstruct code %d.", mode);
}

}  // namespace

DataType TamBuildAttribute::getDataType(int format) {
  for (FormatType const& f : formats)
    if (f.code == format) return f.type;
  return hNOTYPE;
}

Attribute TamBuildAttribute::buildHeskAttribute(QvdObject array) {
  DataType const type = getDataType(TamQvd::storedFormat(array));
  char const* const qvdName = QvdName(array);
  // An array without a name yields an empty name rather than a null pointer.
  hString name(qvdName != nullptr ? qvdName : "");
  switch (myConstruct) {
    case Capi::RawName:
      break;
    case Capi::DottedName:
      name.replace(' ', '.');
      break;
    case Capi::CodedName: {
      char const* const code = QvdDtAttName2Code(name.c_str());
      // A name the dictionary lacks leaves the attribute nameless in this mode.
      name = code != nullptr ? code : "";
      break;
    }
    default:
      unknownMode("TamBuildAttribute::buildHeskAttribute", myConstruct);
  }
  return Attribute(hUCString(name), "", type, 1, 0.0, 0.0);
}

int TamBuildAttribute::getCode(hString const& name) {
  hString copy(name);
  switch (myConstruct) {
    case Capi::RawName:
      break;
    case Capi::DottedName:
      copy.replace('.', ' ');
      break;
    case Capi::CodedName:
      return QvdDtAtt(name.c_str());
    default:
      unknownMode("TamBuildAttribute::getCode", myConstruct);
  }
  // Makes the look-up independent of case, so "shot point" and "SHOT POINT" both reach the same
  // code.
  copy.capitalizeEveryWord();
  char const* const code = QvdDtAttName2Code(copy.c_str());
  return QvdDtAtt(code != nullptr ? code : "");
}

int TamBuildAttribute::getFormat(DataType type) {
  switch (type) {
    case hINT32:
      return qvd::formatINT;
    case hFLOAT32:
      return qvd::formatFLT;
    case hFLOAT64:
      return qvd::formatDBL;
    default:
      Message::fatal("TamBuildAttribute::getFormat", 0, "Unexpected DataType %s", hUtl::dataTypeName(type).c_str());
  }
}

Capi::eAttributeConversion TamBuildAttribute::setAttributeConversion(Capi::eAttributeConversion mode) {
  // Answering the previous mode lets a caller restore it afterwards.
  Capi::eAttributeConversion const previous = static_cast<Capi::eAttributeConversion>(myConstruct);
  myConstruct = mode;
  return previous;
}

Capi::eAttributeConversion TamBuildAttribute::getAttributeConversion() {
  return static_cast<Capi::eAttributeConversion>(myConstruct);
}

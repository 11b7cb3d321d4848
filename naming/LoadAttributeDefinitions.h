#ifndef NAMING_LOADATTRIBUTEDEFINITIONS_H
#define NAMING_LOADATTRIBUTEDEFINITIONS_H

#include <istream>

#include "utility/SystemFileLoader.h"
#include "utility/hString.h"

// Reads "AttributeDefTable4.txt" into the process-wide attribute-definition
// table (AttributeDefinitionTable::instance()).
//
// The file is a sequence of words separated by blanks, tabs and line feeds
// (a carriage return is part of the word it follows; there is no comment or
// quoting); lines mean nothing. Every three words make one definition:
//
//   NAME DATATYPE LENGTH      e.g.  TRACE HFLOAT32 vector   CDP hint32 1
//
// NAME (upper-cased) becomes the attribute's name and class. DATATYPE is a
// data-type name (any case): HINT16, HINT32, HINT64, HFLOAT32, HFLOAT64 or
// HSTRING. LENGTH is "variable" (each instance has its own length), "vector"
// (length 0, set where the definition is used) or a decimal integer with an
// optional sign, in any case. A later definition of a name replaces the
// earlier one.
//
// An entry with a NAME holding a NUL byte, an unknown data type, a LENGTH
// that is none of these (or an integer beyond the int range), or values the
// attribute refuses (a type attributes cannot hold, a negative length) is
// skipped without a message.
// The file ends where no further NAME can be read; a last entry with missing
// words is skipped. The argument of load is not used.
class LoadAttributeDefinitions : public SystemFileLoader {
 public:
  LoadAttributeDefinitions();
  ~LoadAttributeDefinitions() override;

 protected:
  void doLoad(std::istream& in, hString const& argument) override;
};

#endif

#ifndef NAMING_LOADATTRIBUTETRANSLATIONS_H
#define NAMING_LOADATTRIBUTETRANSLATIONS_H

#include <istream>

#include "utility/SystemFileLoader.h"
#include "utility/hString.h"

// Reads an attribute translations file ("KelvoAttributeTranslations3.txt",
// "RulmAttributeTranslations3.txt") into the translation table named by the
// load argument (AttributeTranslationTable::instance), one DataTranslator per
// entry, in file order.
//
// The file is a sequence of words separated by blanks, tabs and line feeds;
// a carriage return is part of the word it follows, quotes mean nothing,
// and there are no comments and no header. Lines carry no structure: an
// entry may span lines or share one with others. An entry is six words:
//
//   CLASS  Hesk(TO-HESK)  Local(TO-CAPI)  NAME  DATATYPE  LENGTH
//   e.g.   CDP Hesk(int32()) Local(float64()original()) CDP_NUMBER HINT32 1
//
//   CLASS     the Hesk attribute class (upper-cased); the Hesk description is
//             its attribute definition (AttributeDefinitionTable), and the
//             Capi attribute's class is this name.
//   Hesk(..)  the converter specification from the Capi to the Hesk side,
//             written as "Hesk(" + specification + ")": the reader drops the
//             first 5 characters and the last one.
//   Local(..) the converter specification from the Hesk to the Capi side,
//             written as "Local(" + specification + ")": the reader drops
//             the first 6 characters and the last one.
//             The dropped characters are not checked. A specification is a
//             sequence of segments name(arguments) (BuildConverter); one
//             without segments gives no converter, which fails when the
//             translation is first used in that direction.
//   NAME      the Capi attribute's name (upper-cased).
//   DATATYPE  the Capi attribute's data type by name (HINT32, hfloat32, ...).
//   LENGTH    "variable", "vector" (0) or a decimal integer with an optional
//             sign; the words are matched exactly (VARIABLE is a bad length).
//
// The first faulty entry ends the load with its fatal report (UtlExcept),
// the entries before it having been added: a converter field too short to
// hold a specification character ("startIndex %d greater than endIndex %d
// for string %s", also for a field missing at the end of the file), a
// specification the converter builder refuses, "Bad length %s for Attribute
// class %s." (also for a missing LENGTH or an integer beyond the int range),
// a data type or length the attribute refuses, or a class without an
// attribute definition. The table drops a failed load as a whole.
class LoadAttributeTranslations : public SystemFileLoader {
 public:
  LoadAttributeTranslations();
  ~LoadAttributeTranslations() override;

 protected:
  void doLoad(std::istream& in, hString const& tableName) override;
};

#endif

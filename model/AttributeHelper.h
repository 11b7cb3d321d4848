#ifndef MODEL_ATTRIBUTEHELPER_H
#define MODEL_ATTRIBUTEHELPER_H

#include <iosfwd>

#include "model/Attribute.h"

// The multi-line listing of one attribute: one line per item, a 16-character
// label followed by the value.
std::ostream& operator<<(std::ostream& out, Attribute const& attribute);

#endif

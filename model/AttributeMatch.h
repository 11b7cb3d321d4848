#ifndef MODEL_ATTRIBUTEMATCH_H
#define MODEL_ATTRIBUTEMATCH_H

#include <list>

#include "model/Attribute.h"
#include "utility/hUCString.h"

// How an attribute list by class selects attributes: the equal class only, or
// also the attributes with a blank class. Any other value is taken as the
// equal class only.
struct AttributeMatch {
  enum AttributeMatchType { EXACT_CLASS = 0, CLASS_OR_BLANK = 1 };

  // The attributes of the list that the class and mode select, in order.
  static std::list<Attribute> select(std::list<Attribute> const& attributes, hUCString const& className,
                                     AttributeMatchType mode) {
    std::list<Attribute> matching;
    for (Attribute const& attribute : attributes) {
      hUCString const& itsClass = attribute.getClass();
      if (itsClass == className || (mode == CLASS_OR_BLANK && itsClass.isBlank())) matching.push_back(attribute);
    }
    return matching;
  }
};

#endif

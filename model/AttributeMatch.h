#ifndef MODEL_ATTRIBUTEMATCH_H
#define MODEL_ATTRIBUTEMATCH_H

// How an attribute list by class selects attributes: the equal class only, or
// also the attributes with a blank class. Any other value is taken as the
// equal class only.
struct AttributeMatch {
  enum AttributeMatchType { EXACT_CLASS = 0, CLASS_OR_BLANK = 1 };
};

#endif

#ifndef MODEL_ATTRIBUTEDATAHANDLER_H
#define MODEL_ATTRIBUTEDATAHANDLER_H

// The owner of values that an Attribute uses without owning them. An
// attribute holds such an owner through a reference-counted handle
// (hHandle<AttributeDataHandler>); the owner frees the values when its last
// handle lets go. Derived classes decide what the values belong to.
class AttributeDataHandler {
 public:
  virtual ~AttributeDataHandler();
};

#endif

/*
 * Default bodies for AttributeSet: both list getters assign from the forms that return by value,
 * prepareBuffer reports false, and readBufferRange ends in a fatal message naming the store.
 */
#include "model/AttributeSet.h"

#include "utility/Message.h"

AttributeSet::AttributeSet(hHandle<Project> const&) {}

AttributeSet::~AttributeSet() {}

void AttributeSet::getKeyList(KeyList& keys) const { keys = getKeyList(); }

void AttributeSet::getAttributeList(std::list<Attribute>& list) const { list = getAttributeList(); }

bool AttributeSet::prepareBuffer(AttributeSetBuffer&) const { return false; }

void AttributeSet::readBufferRange(AttributeSetBuffer&, unsigned int, unsigned int) const {
  Message::fatal("AttributeSet::readBufferRange", 0, "This store '%s' does not support this method.",
                 getName().c_str());
}

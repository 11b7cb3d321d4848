/*
 * Decorates a store so that it shows only a chosen subset of the wrapped store's attributes. The
 * constructor copies the parent's attribute list and at first shows all of it; the first
 * selectAttribute call empties the visible list, so from then on only the selected attributes
 * appear, in the order they were selected. hasAttribute and the list getters use the visible
 * subset, while getAttribute still searches the full parent list. A store with more than one
 * attribute set is rejected as fatal during construction.
 */
#include "framework/AttributeSelectDecorator.h"

#include "model/AttributeHelper.h"
#include "utility/Message.h"

AttributeSelectDecorator::AttributeSelectDecorator(hHandle<Store> store)
    : StoreDecorator(store), myStore(store), myIsFresh(true) {
  myStore->getAttributeList(myParent);
  myVisible = myParent;
  init();
}

AttributeSelectDecorator::~AttributeSelectDecorator() {}

void AttributeSelectDecorator::init() {
  if (myStore->getAttributeSetList().size() > 1) {
    Message::fatal("AttributeSelectDecorator::init", 0,
                   "AttributeSelectDecorator does not (yet) support stores with multiple attribute sets.");
  }
}

void AttributeSelectDecorator::selectAttribute(hUCString const& name) {
  // myIsFresh makes the first selection replace the full default list instead of adding to it;
  // later selections append.
  if (myIsFresh) {
    myVisible.clear();
    myIsFresh = false;
  }
  // A name the parent store lacks is fatal instead of being ignored.
  auto found = Capi::find(myParent, name);
  if (found == myParent.end()) {
    Message::fatal("AttributeSelectDecorator::selectAttribute", 0, "Attribute %s does not exist in parent store.",
                   name.c_str());
  }
  myVisible.push_back(*found);
}

void AttributeSelectDecorator::selectAttributes(std::vector<hUCString> names) {
  for (hUCString const& name : names) selectAttribute(name);
}

std::list<Attribute> AttributeSelectDecorator::getAttributeList() const { return myVisible; }

void AttributeSelectDecorator::getAttributeList(std::list<Attribute>& list) const { list = myVisible; }

std::list<Attribute> AttributeSelectDecorator::getAttributeList(hUCString const& className,
                                                                AttributeMatch::AttributeMatchType mode) const {
  return AttributeMatch::select(myVisible, className, mode);
}

Attribute AttributeSelectDecorator::getAttribute(hUCString const& name) const {
  auto found = Capi::find(myParent, name);
  if (found == myParent.end()) {
    Message::fatal("AttributeSelectDecorator::getAttribute", 0, "Attribute %s does not exist in parent store.",
                   name.c_str());
  }
  return *found;
}

bool AttributeSelectDecorator::hasAttribute(hUCString const& name) const { return Capi::has(myVisible, name); }

Store& AttributeSelectDecorator::operator=(PropertyI const& properties) {
  return StoreDecorator::operator=(properties);
}

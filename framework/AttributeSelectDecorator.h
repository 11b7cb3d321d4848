#ifndef FRAMEWORK_ATTRIBUTESELECTDECORATOR_H
#define FRAMEWORK_ATTRIBUTESELECTDECORATOR_H

#include <list>
#include <vector>

#include "framework/StoreDecorator.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

// A store decorator that shows a chosen subset of the decorated store's
// attributes, in the order they were chosen. Until the first selection every
// attribute is shown, in the store's order; the first selection empties the
// view and each selection then appends the chosen attribute (a name chosen
// twice is shown twice).
//
// Only the attribute listings and hasAttribute answer from the view.
// getAttribute describes any attribute of the decorated store, shown or not,
// and every other operation (reads and writes, properties, counts, key list,
// opening and closing) goes to the decorated store unchanged.
//
// The store's attribute descriptions are taken once, at construction: they
// stay as they were when the decorated store is later replaced or released,
// and attributes added to the store afterwards can be neither listed nor
// chosen. Only stores of at most one attribute set are accepted.
class AttributeSelectDecorator : public StoreDecorator {
 public:
  // Refuses a store of several attribute sets.
  explicit AttributeSelectDecorator(hHandle<Store> store);
  ~AttributeSelectDecorator() override;

  // Copies of the shown attributes, in the view's order.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // The shown attributes of that class, in the view's order; with
  // CLASS_OR_BLANK also those of a blank class.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // The decorated store's description of the attribute, shown or not; fatal
  // for a name the store did not have at construction.
  Attribute getAttribute(hUCString const& name) const override;
  // Whether the attribute is shown.
  bool hasAttribute(hUCString const& name) const override;
  // The base's: the decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // Shows the attribute of that name after those shown so far; the first
  // call empties the view first, also when it fails. A name the store did
  // not have at construction is fatal and adds nothing.
  void selectAttribute(hUCString const& name);
  // selectAttribute of each name, in order.
  void selectAttributes(std::vector<hUCString> names);
  // Accepts a store of no or one attribute set; fatal for more.
  void init();

 private:
  std::list<Attribute> myVisible;
  std::list<Attribute> myParent;
  hHandle<Store> myStore;
  bool myIsFresh;
};

#endif

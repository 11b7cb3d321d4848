#ifndef DECORATORS_SELECTSTOREDECORATOR_H
#define DECORATORS_SELECTSTOREDECORATOR_H

#include <vector>

#include "decorators/SelectOperatorBase.h"
#include "decorators/SelectOperatorCollection.h"
#include "decorators/StoreDecoratorImp.h"
#include "utility/hHandle.h"

// A read-only store decorator that presents only the instances of the
// decorated store that a SelectOperatorCollection selects, numbered 1 to n
// in ascending order of their numbers in the store; every read of the view
// is one list read of the store. Attributes, names, keys, properties and the
// rest are the store's. Reads by groups and keys, unique values and group
// sizes see the view's numbering. Writes and new attributes or instances are
// refused ("Has not been written yet.").
//   hHandle<SelectStoreDecorator> select;
//   hHandle<Store> top = StoreDecoratorFactory::addSelect(store, select);
//   select->addOperator(above);  // top now shows the instances above chooses
//
// The selection is computed by the first operation that needs it and kept
// until addOperator or setSelection, which also drop the groups and unique
// values found over the earlier selection; later changes of the store, or of the
// collection made through another handle, are not seen until then. A failed
// computation is tried again by the next operation.
class SelectStoreDecorator : public StoreDecoratorImp {
 public:
  // Over store, sharing collection; computes nothing yet.
  SelectStoreDecorator(hHandle<Store> const& store, hHandle<SelectOperatorCollection> const& collection);
  ~SelectStoreDecorator() override;

  // Hands the operator to the collection; the selection is computed again.
  void addOperator(hHandle<SelectOperatorBase> const& item);
  // Selects by collection from now on (computed again, also when it is the
  // collection held).
  void setSelection(hHandle<SelectOperatorCollection> const& collection);
  // The store's instance behind each instance of the view.
  std::vector<unsigned int> getCurrentSelection() const;
  // Kept and passed on to the collection.
  void setDebugMode(bool debug);
  bool getDebugMode() const;

  // The number of instances selected.
  unsigned int getNInstances() const override;
  // Refused: "Has not been written yet."
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // The view's instances, in list order (they may repeat); each from 1 to
  // getNInstances(), else fatal "Instance out of range ...".
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // The view's instances first to last, 1 <= first <= last <= getNInstances(),
  // else fatal "Instance out of range first %d last %d (size %d)".
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;

 private:
  // Computes the selection unless it is computed.
  void mySetupRead() const;

  mutable std::vector<unsigned int> myCurrentSelection;
  hHandle<SelectOperatorCollection> myOperatorCollection;
  mutable bool myIsSetUp;
  bool myDebugMode;
};

#endif

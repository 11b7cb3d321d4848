#ifndef DECORATORS_SELECTOPERATORCOLLECTION_H
#define DECORATORS_SELECTOPERATORCOLLECTION_H

#include <list>
#include <utility>
#include <vector>

#include "decorators/SelectOperatorBase.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

class Store;

// Turns an ordered list of select and logic operators into a selection: the
// ascending instance numbers (from 1) of a store that the operators choose.
// The attributes the operators name are read from the store a batch of
// instances at a time; every operator marks the batch, the marks are joined
// in list order (a select operator after another ORs its marks in; a logic
// operator between two says how the next joins: OR, AND, or OR NOT; NOT
// before the first inverts it), then optionally inverted and optionally
// restricted by a per-instance filter, which negation never overrides.
//   SelectOperatorCollection collection;
//   collection.addOperator(above);      // select operators...
//   collection.addOperator(andItem);    // ...joined by logic operators
//   collection.addOperator(below);
//   std::vector<unsigned int> chosen = collection.doSelection(store);
//
// Without operators that name attributes (and none of type NO_ATTRIBUTES)
// no operator runs: the selection is every instance, or every one the
// filter lets through. The descriptions of the operators' attributes are
// asked of the store once and kept while the store's name and the
// operators' attribute names stay the same. Memory is bounded by the batch
// size: one batch of values an attribute and one mark array an operator.
class SelectOperatorCollection {
 public:
  // Batch size 10000, no filter, no negation, debug off, no operators.
  SelectOperatorCollection();
  // The same with filter as the instance filter (entry k - 1 for instance k,
  // non-zero lets it through).
  explicit SelectOperatorCollection(std::vector<unsigned int> const& filter);
  ~SelectOperatorCollection();

  SelectOperatorCollection(SelectOperatorCollection const&) = delete;
  SelectOperatorCollection& operator=(SelectOperatorCollection const&) = delete;

  // The number of instances read and evaluated at a time; 0 or below is
  // refused (fatal) and the size kept.
  void setBatchSize(int size);
  int getBatchSize() const;
  // Whether the joined marks are inverted.
  void setNegateSelection(bool negate);
  bool getNegateSelection() const;
  // Stored and returned only.
  void setDebugMode(bool debug);
  bool getDebugMode() const;
  // Replaces the filter and applies it from now on.
  void setInstanceFilter(std::vector<unsigned int> const& filter);

  // Appends the operator (shared, never copied).
  void addOperator(hHandle<SelectOperatorBase> const& item);
  // The attribute names of all operators (empty handles skipped), ascending,
  // each once.
  std::vector<hUCString> getAllAttributeNames() const;
  // The instances of store that the operators choose, ascending. An
  // attribute of other than one value an instance, a filter shorter than the
  // store, two logic operators in a row or an empty operator handle is
  // fatal; every run starts afresh, whatever became of an earlier one.
  std::vector<unsigned int> doSelection(hHandle<Store> store);

 private:
  // Asks the store for the descriptions of the operators' attributes unless
  // the list was built for a store of this name and these names.
  void myBuildAttributeList(Store const& store);
  // Reads, evaluates and joins the batches of n instances into mySelection.
  void myEvaluate(Store const& store, unsigned int n);
  // Joins the marks of the batch's count instances into aggregate.
  void myJoin(unsigned char* aggregate, int count) const;

  std::vector<hHandle<SelectOperatorBase> > myOperators;
  std::vector<std::pair<SelectOperatorBase*, unsigned char*> > myEvaluationList;
  std::vector<unsigned int> mySelection;
  std::list<Attribute> myAttributes;
  int myBatchSize;
  bool myDebugMode;
  bool myHasInstanceFilter;
  bool myNegateSelection;
  std::vector<unsigned int> myInstanceFilter;
  hLCString myStoreName;
  // The names myAttributes was built for; whether it was built at all.
  std::vector<hUCString> myAttributeNames;
  bool myHasAttributeList;
};

#endif

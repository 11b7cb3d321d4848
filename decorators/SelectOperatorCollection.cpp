/*
 * Computes which instances of a store an ordered list of operators chooses, as ascending numbers
 * from 1. doSelection clears the last result, builds or reuses the cached attribute descriptions,
 * and checks that the filter covers the store. When no operator names an attribute and none is of
 * type NO_ATTRIBUTES, it lists every instance the filter passes; otherwise myEvaluate reads one
 * batch at a time, lets every operator mark it and has myJoin fold the marks into one aggregate.
 * myEvaluationList is shared by myEvaluate and myJoin; its raw mark pointers are valid only during
 * one myEvaluate call.
 */
#include "decorators/SelectOperatorCollection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "framework/Store.h"
#include "utility/Message.h"

namespace {

// The origin named by every message raised while a batch is evaluated or joined; the tests match
// on this text.
char const* const evaluateOrigin = "SelectStoreDecorator::doEvaluate";

// A byte count as the messages print it.
int asInt(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// An array of room bytes, or the fatal report of text (which names the
// size) when there is no memory for it.
std::unique_ptr<unsigned char[]> allocate(std::size_t room, char const* text) {
  // The nothrow form yields a null pointer instead of throwing, so that the report below can name
  // the size that failed.
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[room]);
  if (!bytes) Message::fatal(evaluateOrigin, 0, text, asInt(room));
  return bytes;
}

}  // namespace

SelectOperatorCollection::SelectOperatorCollection()
    : myBatchSize(10000),
      myDebugMode(false),
      myHasInstanceFilter(false),
      myNegateSelection(false),
      myHasAttributeList(false) {}

// The filter counts as set even when it is empty, so a store with any instance then fails the size
// check in doSelection.
SelectOperatorCollection::SelectOperatorCollection(std::vector<unsigned int> const& filter)
    : myBatchSize(10000),
      myDebugMode(false),
      myHasInstanceFilter(true),
      myNegateSelection(false),
      myInstanceFilter(filter),
      myHasAttributeList(false) {}

SelectOperatorCollection::~SelectOperatorCollection() {}

void SelectOperatorCollection::setBatchSize(int size) {
  if (size <= 0) {
    Message::fatal("SelectOperatorCollection::setBatchSize", 0, "The batch size must be greater than zero, not %d.",
                   size);
  }
  // The assignment comes after the check, so when the fatal report throws, the earlier size is
  // kept (10000 by default).
  myBatchSize = size;
}

int SelectOperatorCollection::getBatchSize() const { return myBatchSize; }

void SelectOperatorCollection::setNegateSelection(bool negate) { myNegateSelection = negate; }

bool SelectOperatorCollection::getNegateSelection() const { return myNegateSelection; }

void SelectOperatorCollection::setDebugMode(bool debug) { myDebugMode = debug; }

bool SelectOperatorCollection::getDebugMode() const { return myDebugMode; }

void SelectOperatorCollection::setInstanceFilter(std::vector<unsigned int> const& filter) {
  // No call turns the filter off again; a later call can only replace it.
  myInstanceFilter = filter;
  myHasInstanceFilter = true;
}

// Empty handles are accepted here; doSelection dereferences every entry when it looks for
// NO_ATTRIBUTES, so an empty one fails there.
void SelectOperatorCollection::addOperator(hHandle<SelectOperatorBase> const& item) { myOperators.push_back(item); }

// Gathers the names of every operator, then sorts and removes duplicates, so each attribute is
// read once per batch. For example, operators naming {B, A} and {A} give {A, B}.
std::vector<hUCString> SelectOperatorCollection::getAllAttributeNames() const {
  std::vector<hUCString> names;
  for (hHandle<SelectOperatorBase> const& item : myOperators) {
    if (item.isEmpty()) continue;
    std::vector<hUCString> own = item->getAllAttributeNames();
    names.insert(names.end(), own.begin(), own.end());
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<unsigned int> SelectOperatorCollection::doSelection(hHandle<Store> store) {
  unsigned int n = store->getNInstances();
  // Cleared before any check can fail, so a failed run never leaves the previous result to be
  // returned.
  mySelection.clear();
  // Built before the filter check, so an attribute of more than one element is reported first.
  myBuildAttributeList(*store);

  // A filter longer than the store is accepted and its extra entries are ignored: {1, 0, 7, 0, 1}
  // over four instances passes instances 1 and 3.
  if (myHasInstanceFilter && n > myInstanceFilter.size()) {
    Message::fatal("SelectStoreDecorator::doSelection", 0,
                   "Supplied instance filter is too small -- %d instances in filter -- %d instances in store",
                   asInt(myInstanceFilter.size()), asInt(n));
  }

  // Such an operator needs evaluation even when no attribute is named, so it stops the shortcut
  // below.
  bool hasNoAttributesOperator = false;
  for (hHandle<SelectOperatorBase> const& item : myOperators) {
    if (item->getOperatorType() == SelectOperatorBase::NO_ATTRIBUTES) hasNoAttributesOperator = true;
  }

  // myNegateSelection is not consulted on this path, so a negated collection with nothing to
  // evaluate still returns every instance the filter passes.
  if (myAttributes.empty() && !hasNoAttributesOperator) {
    // Nothing to evaluate: every instance, as far as the filter lets it.
    for (unsigned int k = 1; k <= n; ++k) {
      // Entry k - 1 belongs to instance k, and any non-zero entry passes it.
      if (!myHasInstanceFilter || myInstanceFilter[k - 1] != 0) mySelection.push_back(k);
    }
    return mySelection;
  }

  myEvaluate(*store, n);
  return mySelection;
}

void SelectOperatorCollection::myBuildAttributeList(Store const& store) {
  hLCString storeName = store.getName();
  std::vector<hUCString> names = getAllAttributeNames();
  // The cache key is the store's name and the sorted attribute names, both compared afresh on each
  // run. An operator added with a new attribute forces a rebuild, and a different store of the
  // same name reuses the descriptions.
  if (myHasAttributeList && storeName == myStoreName && names == myAttributeNames) return;

  // Until the list is complete, the next run builds it again.
  myHasAttributeList = false;
  myAttributes.clear();
  for (hUCString const& name : names) {
    Attribute description = store.getAttribute(name);
    // Only fixed-length attributes of one element an instance are allowed; TRACE, with two values,
    // is refused with "(2)".
    if (description.isVariableLength() || description.getLength() != 1) {
      Message::fatal("SelectStoreDecorator::mySetupRead", 0,
                     "Attribute '%s' in Store '%s' has more than one element (%d).", name.c_str(), storeName.c_str(),
                     description.getLength());
    }
    myAttributes.push_back(description);
  }
  myStoreName = storeName;
  // The name and the flag are stored only after every description was accepted.
  myAttributeNames.swap(names);
  myHasAttributeList = true;
}

void SelectOperatorCollection::myEvaluate(Store const& store, unsigned int n) {
  // Every array lives in this scope, and the working list is emptied however
  // the run ends, so that each run starts with an empty list.
  struct EmptiedOnExit {
    // The list holds raw pointers into the mark arrays owned by marks below. The guard empties the
    // list when this scope ends, whether by a return or an exception, so no pointer outlives its
    // array.
    std::vector<std::pair<SelectOperatorBase*, unsigned char*> >& list;
    ~EmptiedOnExit() { list.clear(); }
  } emptied{myEvaluationList};
  myEvaluationList.clear();

  // Always positive, because setBatchSize refuses anything else.
  std::size_t const batch = static_cast<std::size_t>(myBatchSize);
  // Room for a batch (never more than the store holds) and ten bytes spare.
  std::size_t const room = std::min(batch, static_cast<std::size_t>(n)) + 10;
  std::vector<std::unique_ptr<unsigned char[]> > marks;
  for (hHandle<SelectOperatorBase> const& item : myOperators) {
    unsigned char* array = nullptr;
    // Only operators of class SELECTION get a mark array. Every other operator gets a null
    // pointer, which is how myJoin tells logic operators apart.
    if (item->getOperatorClass() == SelectOperatorBase::SELECTION) {
      marks.push_back(allocate(room, "Cannot allocate %d bytes for instances"));
      array = marks.back().get();
    }
    // The raw pointer stays valid because myOperators keeps the handle for the whole run.
    myEvaluationList.emplace_back(item.get(), array);
  }
  std::unique_ptr<unsigned char[]> aggregate = allocate(room, "Cannot allocate %d bytes for aggregate selection");

  // Kept wide so that first += batch cannot wrap around near the top of unsigned int. For 25000
  // instances at batch 10000, the batches are 1..10000, 10001..20000 and 20001..25000, the last
  // with a count of 5000.
  for (unsigned long long first = 1; first <= n; first += batch) {
    unsigned int const from = static_cast<unsigned int>(first);
    unsigned int const last = static_cast<unsigned int>(std::min<unsigned long long>(n, first + batch - 1));
    int const count = static_cast<int>(last - from + 1);
    // Zeroed for each batch, so a batch that no select operator marks chooses nothing, or
    // everything when negated.
    std::memset(aggregate.get(), 0, room);

    for (Attribute& values : myAttributes) {
      // Each attribute's values are replaced by this batch's range; every operator sees the same
      // values, indexed from 0 for instance from.
      store.read(values, from, last);
      // Operators index the values by the count: a store that gives fewer
      // would have them read past the values.
      if (values.getNInstances() != static_cast<unsigned int>(count)) {
        Message::fatal(evaluateOrigin, 0, "Reading instances %d to %d of Attribute '%s' gave %d instances.",
                       asInt(from), asInt(last), values.getName().c_str(), asInt(values.getNInstances()));
      }
    }
    for (std::pair<SelectOperatorBase*, unsigned char*> const& item : myEvaluationList) {
      // Every operator is called in list order, logic operators too, with their null mark pointer.
      item.first->evaluate(myAttributes, count, item.second, from, last);
    }
    myJoin(aggregate.get(), count);

    for (int i = 0; i < count; ++i) {
      unsigned int const k = from + static_cast<unsigned int>(i);
      // Negation flips the joined mark. The filter is tested after it, so negation can never bring
      // back an instance the filter drops: marks {2, 4} negated give {1, 3}, and filter {1, 1, 0,
      // 1} leaves {1}.
      bool chosen = (aggregate[i] != 0) != myNegateSelection;
      if (chosen && (!myHasInstanceFilter || myInstanceFilter[k - 1] != 0)) mySelection.push_back(k);
    }
  }
}

// waiting holds the logic operator seen since the last select operator. The first select operator
// starts the aggregate, and each later one joins it by the waiting type. A logic operator at the
// end of the list is never consumed, and with no select operator at all the aggregate stays zero.
void SelectOperatorCollection::myJoin(unsigned char* aggregate, int count) const {
  bool joinedOne = false;
  SelectOperatorBase* waiting = nullptr;
  SelectOperatorBase::OperatorType waitingType = SelectOperatorBase::LOGIC_OR;
  for (std::pair<SelectOperatorBase*, unsigned char*> const& item : myEvaluationList) {
    unsigned char const* marks = item.second;
    // A null mark array marks a logic operator, as set up in myEvaluate.
    if (marks == nullptr) {
      if (waiting != nullptr) {
        // The message names both operators, as in "OR followed by AND".
        Message::fatal(evaluateOrigin, 0,
                       "Cannot specify logic operators one after another: %s followed by %s is illegal",
                       waiting->getOperatorName().c_str(), item.first->getOperatorName().c_str());
      }
      waiting = item.first;
      waitingType = waiting->getOperatorType();
      continue;
    }

    if (!joinedOne) {
      // NOT before the first select operator inverts its marks: NOT A over A's {1, 2} gives {3,
      // 4}.
      if (waiting != nullptr && waitingType == SelectOperatorBase::LOGIC_NOT) {
        for (int i = 0; i < count; ++i) aggregate[i] = marks[i] == 0 ? 1 : 0;
      } else {
        // Any other waiting type has no effect here. The notice is raised once per batch, because
        // myJoin runs once per batch.
        if (waiting != nullptr) {
          Message::info(evaluateOrigin, 0, "Logic operator: %s as first item in selection list has no effect",
                        waiting->getOperatorName().c_str());
        }
        std::memcpy(aggregate, marks, static_cast<std::size_t>(count));
      }
      joinedOne = true;
    } else if (waiting == nullptr || waitingType == SelectOperatorBase::LOGIC_OR) {
      // Two select operators with nothing between them are ORed, as are those with OR between
      // them.
      for (int i = 0; i < count; ++i) aggregate[i] = (aggregate[i] != 0 || marks[i] != 0) ? 1 : 0;
    } else if (waitingType == SelectOperatorBase::LOGIC_AND) {
      for (int i = 0; i < count; ++i) aggregate[i] = (aggregate[i] != 0 && marks[i] != 0) ? 1 : 0;
    } else if (waitingType == SelectOperatorBase::LOGIC_NOT) {
      // NOT between two operators means OR NOT: A {1, 2} with NOT B {2, 3} gives {1, 2} or {1, 4},
      // which is {1, 2, 4}.
      for (int i = 0; i < count; ++i) aggregate[i] = (aggregate[i] != 0 || marks[i] == 0) ? 1 : 0;
    } else {
      // The aggregate is left as it was, and the notice repeats for every batch.
      Message::info(evaluateOrigin, 0, "Unknown logic operator enum");
    }
    // A waiting logic operator applies to one select operator only.
    waiting = nullptr;
  }
}

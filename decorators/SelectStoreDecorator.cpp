/*
 * Presents a read-only view of a decorated store that holds only the instances a shared
 * SelectOperatorCollection chooses. mySetupRead computes the selection on first need and keeps it
 * in mutable members, so const reads can fill it. View instance i maps to store instance
 * myCurrentSelection[i - 1]. Range and list reads turn view numbers into a store list and read
 * that list; addOperator and setSelection drop the kept selection and the indexing table.
 */
#include "decorators/SelectStoreDecorator.h"

#include <climits>

#include "utility/Message.h"

namespace {

// The text of the operations this decorator refuses.
char const* const refused = "Has not been written yet.";

// Clamps a count into int for the %d of the messages.
int asInt(unsigned int n) { return n > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// Used for list reads too, which pass the same instance as first and last.
void refuseRange(unsigned int first, unsigned int last, std::size_t size) {
  Message::fatal("SelectStoreDecorator::read", 0, "Instance out of range first %d last %d (size %d)", asInt(first),
                 asInt(last), asInt(static_cast<unsigned int>(size)));
}

}  // namespace

SelectStoreDecorator::SelectStoreDecorator(hHandle<Store> const& store,
                                           hHandle<SelectOperatorCollection> const& collection)
    : StoreDecoratorImp(store), myOperatorCollection(collection), myIsSetUp(false), myDebugMode(false) {}

SelectStoreDecorator::~SelectStoreDecorator() {}

void SelectStoreDecorator::addOperator(hHandle<SelectOperatorBase> const& item) {
  myOperatorCollection->addOperator(item);
  // The next operation recomputes; the indexing table built over the old numbering is reset too.
  myIsSetUp = false;
  resetIndexingTable();
}

void SelectStoreDecorator::setSelection(hHandle<SelectOperatorCollection> const& collection) {
  myOperatorCollection = collection;
  myIsSetUp = false;
  resetIndexingTable();
}

// May compute the selection first, so it can raise whatever doSelection raises.
std::vector<unsigned int> SelectStoreDecorator::getCurrentSelection() const {
  mySetupRead();
  return myCurrentSelection;
}

void SelectStoreDecorator::setDebugMode(bool debug) {
  myDebugMode = debug;
  // The collection is shared, so every holder of the same collection sees the new mode.
  myOperatorCollection->setDebugMode(debug);
}

bool SelectStoreDecorator::getDebugMode() const { return myDebugMode; }

unsigned int SelectStoreDecorator::getNInstances() const {
  // Asking for the count computes the selection when none is kept.
  mySetupRead();
  return static_cast<unsigned int>(myCurrentSelection.size());
}

void SelectStoreDecorator::addInstances(unsigned int) { refuse("SelectStoreDecorator::addInstances", refused); }

void SelectStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("SelectStoreDecorator::write(range)", refused);
}

void SelectStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("SelectStoreDecorator::write(list)", refused);
}

void SelectStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("SelectStoreDecorator::write(groups)", refused);
}

void SelectStoreDecorator::write(Attribute const&, KeyList const&) {
  refuse("SelectStoreDecorator::write(keys)", refused);
}

void SelectStoreDecorator::addAttribute(Attribute const&) { refuse("SelectStoreDecorator::addAttribute", refused); }

Store& SelectStoreDecorator::operator=(PropertyI const& properties) { return StoreDecoratorImp::operator=(properties); }

void SelectStoreDecorator::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  mySetupRead();
  std::size_t const size = myCurrentSelection.size();
  // Over an empty selection, every range is refused.
  if (first == 0 || first > last || last > size) refuseRange(first, last, size);
  // The whole view reads the kept selection directly, without copying it.
  if (last - first + 1 == size) {
    StoreDecorator::read(values, myCurrentSelection);
    return;
  }
  // For example, selection {1, 3, 4} with first 2 and last 3 reads store instances {3, 4}.
  std::vector<unsigned int> const mapped(myCurrentSelection.begin() + (first - 1), myCurrentSelection.begin() + last);
  StoreDecorator::read(values, mapped);
}

void SelectStoreDecorator::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  mySetupRead();
  std::size_t const size = myCurrentSelection.size();
  std::vector<unsigned int> mapped(instances.size());
  for (std::size_t i = 0; i < instances.size(); ++i) {
    unsigned int const instance = instances[i];
    // Every instance is checked before anything is read, so one bad instance refuses the whole
    // list.
    if (instance == 0 || instance > size) refuseRange(instance, instance, size);
    mapped[i] = myCurrentSelection[instance - 1];
  }
  // Sized to the request even when it is empty, so an empty list gives zero instances without
  // reading.
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  // The store is not asked for nothing.
  if (!mapped.empty()) StoreDecorator::read(values, mapped);
}

void SelectStoreDecorator::mySetupRead() const {
  if (myIsSetUp) return;
  // getDecoratedStore is called through a non-const this from this const method.
  hHandle<Store> store = const_cast<SelectStoreDecorator*>(this)->getDecoratedStore();
  myCurrentSelection = myOperatorCollection->doSelection(store);
  // Set only after doSelection returns, so a failed computation leaves the flag false and the next
  // operation tries again.
  myIsSetUp = true;
}

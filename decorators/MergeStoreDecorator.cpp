/*
 * Presents the merge as a store: instance counts, key lists, attributes, attribute sets and reads
 * by range or list are forwarded to one MergeMethodNoSecondarySort member, which the constructor
 * configures and seeds with the decorated store. Whatever is not overridden falls through to
 * StoreDecorator and so to that first store. Writes, new attributes or instances, and reads by
 * groups or by keys all go to refuse with one shared message, each with an origin naming its own
 * overload.
 */
#include "decorators/MergeStoreDecorator.h"

#include "utility/Message.h"

namespace {

// The text of the operations this decorator refuses.
char const* const refused = "Has not been written yet!";

}  // namespace

MergeStoreDecorator::MergeStoreDecorator(hHandle<Store> const& store, unsigned int cacheMegabytes, bool ascending)
    : StoreDecorator(store) {
  // Budget and direction are set before the first store joins, so the merge holds them before any
  // scan.
  myMergeMethod.setCacheMegabytes(cacheMegabytes);
  // Descending order is the merge's reverse setting, hence the negation.
  myMergeMethod.setReverse(!ascending);
  // The decorated store is also the merge's first member; later stores come through addStore.
  myMergeMethod.addStore(store);
}

MergeStoreDecorator::~MergeStoreDecorator() {}

void MergeStoreDecorator::addStore(hHandle<Store> const& store) { myMergeMethod.addStore(store); }

unsigned int MergeStoreDecorator::getNInstances() const { return myMergeMethod.getNInstances(); }

KeyList MergeStoreDecorator::getKeyList() const { return myMergeMethod.getKeyList(); }

void MergeStoreDecorator::getKeyList(KeyList& keys) const { myMergeMethod.getKeyList(keys); }

// The origin names the refused overload, so a caller can tell which call was rejected.
void MergeStoreDecorator::addInstances(unsigned int) { refuse("MergeStoreDecorator::addInstances", refused); }

void MergeStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("MergeStoreDecorator::write(range)", refused);
}

void MergeStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("MergeStoreDecorator::write(list)", refused);
}

void MergeStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("MergeStoreDecorator::write(groups)", refused);
}

void MergeStoreDecorator::write(Attribute const&, KeyList const&) {
  refuse("MergeStoreDecorator::write(keys)", refused);
}

void MergeStoreDecorator::addAttribute(Attribute const&) { refuse("MergeStoreDecorator::addAttribute", refused); }

std::list<Attribute> MergeStoreDecorator::getAttributeList() const { return myMergeMethod.getAttributeList(); }

void MergeStoreDecorator::getAttributeList(std::list<Attribute>& list) const { myMergeMethod.getAttributeList(list); }

std::list<Attribute> MergeStoreDecorator::getAttributeList(hUCString const& className,
                                                           AttributeMatch::AttributeMatchType mode) const {
  return myMergeMethod.getAttributeList(className, mode);
}

// first and last count instances of the merged order, not of the first store.
void MergeStoreDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  myMergeMethod.read(values, first, last);
}

void MergeStoreDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myMergeMethod.read(values, instances);
}

void MergeStoreDecorator::read(Attribute&, Attribute const&, unsigned int, unsigned int) const {
  refuse("MergeStoreDecorator::read(groups)", refused);
}

void MergeStoreDecorator::read(Attribute&, KeyList const&) const { refuse("MergeStoreDecorator::read(keys)", refused); }

Attribute MergeStoreDecorator::getAttribute(hUCString const& name) const { return myMergeMethod.getAttribute(name); }

bool MergeStoreDecorator::hasAttribute(hUCString const& name) const { return myMergeMethod.hasAttribute(name); }

void MergeStoreDecorator::openAttributeSet(hLCString const& name) { myMergeMethod.openAttributeSet(name); }

std::list<hLCString> MergeStoreDecorator::getAttributeSetList() const { return myMergeMethod.getAttributeSetList(); }

void MergeStoreDecorator::getAttributeSetList(std::list<hLCString>& names) const {
  myMergeMethod.getAttributeSetList(names);
}

hLCString MergeStoreDecorator::getAttributeSetName() const { return myMergeMethod.getAttributeSetName(); }

// Goes straight to the base, so the first store alone receives the properties.
Store& MergeStoreDecorator::operator=(PropertyI const& properties) { return StoreDecorator::operator=(properties); }

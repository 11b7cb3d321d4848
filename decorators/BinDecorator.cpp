/*
 * Reads each request through the decorated store and, only when the attribute read compares equal
 * to the one given to open, bins its values in place. Both reads read before comparing, so the
 * decorated store sees every read unchanged.
 */
#include "decorators/BinDecorator.h"

#include <algorithm>
#include <climits>

BinDecorator::BinDecorator(hHandle<Store> const& store) : StoreDecoratorImp(store) {}

BinDecorator::~BinDecorator() {}

void BinDecorator::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                        StoreOpenOptions const* options) {
  StoreDecorator::open(name, version, className, subClass, options);
}

void BinDecorator::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                        StoreOpenOptions const* options) {
  StoreDecorator::open(name, className, subClass, options);
}

Store& BinDecorator::operator=(PropertyI const& properties) { return StoreDecoratorImp::operator=(properties); }

void BinDecorator::open(Binner const& binner, Attribute const& attribute) {
  myBinner = binner;
  myAttribute = attribute;
}

void BinDecorator::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  StoreDecorator::read(values, instances);
  if (values != myAttribute) return;
  doDecoration(values);
}

void BinDecorator::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  StoreDecorator::read(values, first, last);
  if (values != myAttribute) return;
  // Last 0 stands for the instance count. The result is emptied only when first is 0 and that
  // count is 0 too, so a store with instances is still binned.
  if (last == 0) last = getNInstances();
  if (first == 0 && last == 0) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  doDecoration(values);
}

void BinDecorator::doDecoration(Attribute& values) const {
  long long remaining = values.getTotalLength();
  if (values.getNInstances() == 0 || remaining <= 0) return;
  // Values of all instances lie back to back; more than 32 bits of them are
  // binned in parts.
  char* at = static_cast<char*>(values.getPointer(1));
  long long const elementSize = values.getElementNBytes();
  while (remaining > 0) {
    // Chunks of at most UINT_MAX elements keep each count within an unsigned int. For example, 6
    // instances of length 2 are 12 elements, binned in one pass.
    unsigned int n = static_cast<unsigned int>(std::min<long long>(remaining, UINT_MAX));
    myBinner.binValues(at, values.getDataType(), n);
    at += n * elementSize;
    remaining -= n;
  }
}

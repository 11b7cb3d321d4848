// The copies of an in-memory store into a store: every attribute of the
// source's active set, with all its values (taken by interned name), goes
// through this store's own write, one write per attribute in the source's
// attribute order. Nothing else is written.
#include <list>

#include "framework/InMemoryStore.h"
#include "framework/Store.h"

void Store::writeIMSRange(InMemoryStore const& source, unsigned int first, unsigned int last) {
  std::list<Attribute> attributes;
  source.getAttributeList(attributes);
  for (Attribute const& attribute : attributes) write(source.readAttributeAndData(attribute.getNameID()), first, last);
}

void Store::writeIMSList(InMemoryStore const& source, std::vector<unsigned int> const& instances) {
  std::list<Attribute> attributes;
  source.getAttributeList(attributes);
  for (Attribute const& attribute : attributes) write(source.readAttributeAndData(attribute.getNameID()), instances);
}

// The copies of an in-memory store into a store. They read the source through
// the in-memory store's own access by interned name, so they are built with
// it; until then they refuse.
#include "framework/Store.h"
#include "utility/Message.h"

void Store::writeIMSRange(InMemoryStore const&, unsigned int, unsigned int) {
  Message::fatal("Store::writeIMSRange", 0, "Function not implemented in derived class -- needs code.");
}

void Store::writeIMSList(InMemoryStore const&, std::vector<unsigned int> const&) {
  Message::fatal("Store::writeIMSList", 0, "Function not implemented in derived class -- needs code.");
}

// Feeds arbitrary bytes, as received messages, to the readers of the data
// server's list replies: every container frame of a message is read as a
// list of store names, of store details and of attribute-set details (each
// from its own copy of the buffer). A list read back packs into a frame that
// reads back as the same list, and store names are lower case.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "utility/DataType.h"
#include "utility/hLCString.h"

namespace {

// The list packed again and read back through a fresh buffer.
template <class T>
std::vector<T> roundTrip(std::list<T> const& list) {
  Packer again(0);
  pack(again, list.begin(), list.end());
  again.send(nullptr, 0);
  std::vector<T> back;
  T scratch;
  unpack(again, std::back_inserter(back), scratch);
  if (back.size() != list.size()) __builtin_trap();
  return back;
}

void readNames(Packer p) {
  std::list<hLCString> list;
  hLCString scratch;
  try {
    unpack(p, std::back_inserter(list), scratch);
  } catch (UtlExcept const&) {
  }
  for (hLCString const& name : list) {
    char const* text = name.c_str();
    for (int i = 0; i < name.length(); ++i)
      if (text[i] >= 'A' && text[i] <= 'Z') __builtin_trap();
  }
  std::vector<hLCString> back = roundTrip(list);
  auto it = list.begin();
  for (hLCString const& name : back)
    if (!(name == *it++)) __builtin_trap();
}

void readStoreDetails(Packer p) {
  std::list<StoreDetails> list;
  StoreDetails scratch;
  try {
    unpack(p, std::back_inserter(list), scratch);
  } catch (UtlExcept const&) {
  }
  std::vector<StoreDetails> back = roundTrip(list);
  auto it = list.begin();
  for (StoreDetails const& details : back)
    if (details != *it++) __builtin_trap();
}

void readAttributeSetDetails(Packer p) {
  std::list<AttributeSetDetails> list;
  AttributeSetDetails scratch;
  try {
    unpack(p, std::back_inserter(list), scratch);
  } catch (UtlExcept const&) {
  }
  std::vector<AttributeSetDetails> back = roundTrip(list);
  auto it = list.begin();
  for (AttributeSetDetails const& details : back) {
    if (!(details.getName() == it->getName()) || details.getNInstances() != it->getNInstances()) __builtin_trap();
    ++it;
  }
}

void readReplies(Packer& p) {
  for (int guard = 0; guard < 10000 && p.getNextDataType() != 0; ++guard) {
    if (p.getNextDataType() != hPACKFRAME) {
      p.next();
      continue;
    }
    readNames(p);
    readStoreDetails(p);
    readAttributeSetDetails(p);
    short magic = 0, version = 0;
    p.unpackFrame(magic, version);
    p.skipFrame();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzMessages(data, size, readReplies);
  return 0;
}

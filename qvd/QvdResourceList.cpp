/*
 * Reads the identifier/value pairs of one call's variable arguments into a vector, and maps
 * identifiers to names through a fixed table. The caller must have started the va_list beforehand,
 * and find returns the first pair read with a given identifier.
 */
#include "qvd/QvdResourceList.h"

#include "qvd/Qvd.h"

namespace {

struct Named {
  int id;
  char const* name;
};

Named const names[] = {
    {QvdNmode, "QvdNmode"},       {QvdNproject, "QvdNproject"}, {QvdNname, "QvdNname"},
    {QvdNident, "QvdNident"},     {QvdNtype, "QvdNtype"},       {QvdNversion, "QvdNversion"},
    {QvdNdomain, "QvdNdomain"},   {QvdNlength, "QvdNlength"},   {QvdNfmt, "QvdNfmt"},
    {QvdNvalues, "QvdNvalues"},
};

}  // namespace

QvdResourceList::QvdResourceList(va_list arguments, bool addresses) {
  for (;;) {
    int const id = va_arg(arguments, int);
    if (id == 0) return;
    // The limit is checked after reading the 31st identifier but before its value, so that value
    // is never read.
    if (static_cast<int>(pairs.size()) == maxPairs) {
      myComplete = false;
      return;
    }
    Pair pair;
    pair.id = id;
    if (addresses || isPointer(id))
      pair.pointer = va_arg(arguments, void*);
    else
      pair.number = va_arg(arguments, int);
    pairs.push_back(pair);
  }
}

QvdResourceList::Pair const* QvdResourceList::find(int id) const {
  for (Pair const& pair : pairs)
    if (pair.id == id) return &pair;
  return nullptr;
}

std::string QvdResourceList::name(int id) {
  for (Named const& n : names)
    if (n.id == id) return n.name;
  // An identifier outside the table is shown by its low nine bits; for example, 0x1000005 gives
  // "resource 5".
  return "resource " + std::to_string(id & 0x1FF);
}

bool QvdResourceList::isKnown(int id) {
  for (Named const& n : names)
    if (n.id == id) return true;
  return false;
}

#ifndef UTILITY_HUTLBINARYSEARCH_H
#define UTILITY_HUTLBINARYSEARCH_H

// Binary search over a sorted array whose entries compare against a key of
// another type (entry < key, entry == key), so that a table of records can
// be searched by one of their fields without building a record for the key:
//
//   Entry const* found;
//   if (hUtl::binarySearch(n, table, id, found)) use(found->index);
namespace hUtl {

// Searches entries 0 to n - 1, sorted ascending by the entries' operator<
// against the key: probes the middle entry, goes right when it is less than
// the key, stops when it equals the key, goes left otherwise. On a match sets
// found to the entry and answers true; else sets found to null (an n of 0 or
// below included) and answers false. With equal entries, any one of them.
template <class Entry, class Key>
bool binarySearch(int n, Entry* entries, Key const& key, Entry*& found) {
  int low = 0;
  int high = n - 1;
  while (low <= high) {
    int const middle = low + (high - low) / 2;
    Entry& entry = entries[middle];
    if (entry == key) {
      found = &entry;
      return true;
    }
    if (entry < key)
      low = middle + 1;
    else
      high = middle - 1;
  }
  found = nullptr;
  return false;
}

}  // namespace hUtl

#endif

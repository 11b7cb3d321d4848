#ifndef INDEXING_INFILLPLACEHOLDERS_H
#define INDEXING_INFILLPLACEHOLDERS_H

// What the infill table needs of components that this build does not have
// yet: the queries and reads over its infilled grid (distinct values, groups
// and sizes, instances of wanted groups, reads by a range or a list of
// virtual instances). The table prepares each request in full (its checks,
// its type dispatch, the attribute's template laid onto the grid) and then
// calls here, which refuses with a fatal report that names what is missing.
// The queries and reads replace these calls when they arrive.

namespace InfillPlaceholders {

// Fatal, with the given origin: "<what> over the infilled grid is not
// available in this build."
[[noreturn]] void notAvailable(char const* origin, char const* what);

}  // namespace InfillPlaceholders

#endif

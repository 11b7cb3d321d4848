#ifndef UTILITY_HUTLSORT_H
#define UTILITY_HUTLSORT_H

// The sort order asked of distinct-value and group queries: no order,
// ascending or descending.
struct hUtlSort { struct SortOrder { enum SortOrderType { NONE = 0, ASCENDING = 1, DESCENDING = -1 }; }; };

#endif

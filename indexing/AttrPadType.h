#ifndef INDEXING_ATTRPADTYPE_H
#define INDEXING_ATTRPADTYPE_H

// How the infill table completes each group of the secondary key (a 32-bit
// value):
//   PAD_OWN_RANGE (0)     each group within its own smallest and largest
//                         value, at its own step; the pad limits stay 0;
//   PAD_COMMON_RANGE (1)  every group over the range of all groups, at the
//                         smallest step of any group where that divides its
//                         own; the range and step become the pad limits;
//   PAD_USER_LIMITS (2)   every group over the pad limits and increment that
//                         the user set.
enum AttrPadType : int { PAD_OWN_RANGE = 0, PAD_COMMON_RANGE = 1, PAD_USER_LIMITS = 2 };

#endif

#ifndef UTILITY_BYTESWAP_H
#define UTILITY_BYTESWAP_H

// Reversal of the byte order of 2-, 4- and 8-byte elements, for data written
// on a machine of the other byte order. Every form that takes a count does
// nothing for a count of 0 or less. The buffers need no particular alignment.
namespace hUtl {

// Each of n elements in place.
void swapBytes(short* data, int n);
void swapBytes(unsigned short* data, int n);
void swapBytes(int* data, int n);
void swapBytes(unsigned int* data, int n);
void swapBytes(float* data, int n);
void swapBytes(long* data, int n);
void swapBytes(unsigned long* data, int n);
void swapBytes(long long* data, int n);
void swapBytes(unsigned long long* data, int n);
void swapBytes(double* data, int n);

// One value in place.
void swapBytes(int& value);
void swapBytes(long& value);
void swapBytes(long long& value);

// Each of n elements of size bytes in place; size must be 2, 4 or 8.
void swapBytes(void* data, int n, int size);

// Copies nGroups groups of nPerGroup elements of size bytes (2, 4 or 8) from
// src to dst, reversing the bytes of each element. Consecutive groups start
// srcStride bytes apart in src and dstStride bytes apart in dst, so a group
// may be one field of each record of a buffer. src and dst may be the same
// buffer with the same strides (an in-place swap); they must not overlap
// otherwise.
void swapBytes(void const* src, int nPerGroup, int srcStride, unsigned int nGroups, int size, void* dst,
               int dstStride);

}  // namespace hUtl

#endif

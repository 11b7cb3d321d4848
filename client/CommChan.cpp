#include "client/CommChan.h"

#include "utility/ByteSwap.h"

CommChan::~CommChan() = default;

void CommChan::swapBytes(int& value) const {
  if (getSwap()) hUtl::swapBytes(value);
}

void CommChan::swapBytes(short* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(int* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(unsigned short* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(unsigned int* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(long long* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(float* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

void CommChan::swapBytes(double* data, int n) const {
  if (getSwap()) hUtl::swapBytes(data, n);
}

#include "utility/hInstanceMapper.h"

// The one mapped type in use: 64-bit file positions.
template class hInstanceMapper<long long>;

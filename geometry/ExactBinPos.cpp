/*
 * Gives the virtual destructor its out-of-line default definition.
 */
#include "geometry/ExactBinPos.h"

ExactBinPos::~ExactBinPos() = default;

/*
 * Gives the abstract Packable interface its one out-of-line definition, its defaulted virtual
 * destructor.
 */
#include "model/Packable.h"

Packable::~Packable() = default;

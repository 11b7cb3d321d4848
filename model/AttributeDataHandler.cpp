/*
 * Deleting a derived owner through the base type runs its own destructor.
 */
#include "model/AttributeDataHandler.h"

AttributeDataHandler::~AttributeDataHandler() = default;

/*
 * Ends the run with a fatal report naming the grid query or read that is unavailable.
 */
#include "indexing/InfillPlaceholders.h"

#include "utility/Message.h"

void InfillPlaceholders::notAvailable(char const* origin, char const* what) {
  Message::fatal(origin, 0, "%s over the infilled grid is not available in this build.", what);
}

#ifndef BASELIB_BASE_PLACEHOLDERS_H
#define BASELIB_BASE_PLACEHOLDERS_H

#include <cstdint>

// Routines of base-library facilities that are built later (operator
// communications), as the workspace memory manager and the utility start-up
// call them. Until their own code exists, placeholders.cpp gives each a weak
// stand-in that reports plainly that the facility is not available.
extern "C" {

// Switches operator communications to debug mode.
void oc_debug_();

// Puts a question to the operator: kind, question, structure whose element 4
// holds explanation lines, two counts, response codes, their descriptions,
// reply (16 continue, 4 abort), a second reply word, then the text lengths.
void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
                  char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2,
                  int32_t questionLength, int32_t codesLength, int32_t descriptionsLength);
}

namespace Placeholders {
// True after the operator placeholder answered a question that no operator
// could be asked; a caller clears it before asking and looks at it after.
bool& operatorUnavailable();
}  // namespace Placeholders

#endif

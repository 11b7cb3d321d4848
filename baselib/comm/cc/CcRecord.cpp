// Where CC message records live: the base object's scratch element and each
// socket's own record.
#include "baselib/comm/cc/CcRecord.h"

#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcState.h"

namespace {

// Turns the element's stored word and its code into the workspace index of the element's array.
int32_t arrayAt(int32_t id, int32_t element) {
  return static_cast<int32_t>(Ss32::arrayOf(Ss32::code(id, element), Ss32::word(id + element)));
}

int32_t* arrayWords(int32_t id, int32_t element) { return &Ss32::word(arrayAt(id, element)); }

}  // namespace

int32_t CcRecord::scratchAt(int32_t leastWords) {
  int32_t base = CcState::base(), element = CcState::internalBuffer;
  // The element is reallocated only when it is smaller than asked, so scratch(0) never grows it.
  if (ss_asize_(&base, &element) < leastWords) ss_alloc_(&base, &element, &leastWords);
  return arrayAt(base, element);
}

int32_t* CcRecord::scratch(int32_t leastWords) { return &Ss32::word(scratchAt(leastWords)); }

int32_t* CcRecord::ofSocket(int32_t socket) {
  int32_t element = 33;
  // Element 33 is made with ss_calloc_ only when it is shorter than seven words; an existing
  // record is kept as it is.
  if (ss_asize_(&socket, &element) < words) {
    int32_t n = words;
    ss_calloc_(&socket, &element, &n);
  }
  return arrayWords(socket, element);
}

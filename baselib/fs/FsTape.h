#ifndef BASELIB_FS_FSTAPE_H
#define BASELIB_FS_FSTAPE_H

#include <cstdint>

// Tapes on drives, which this system does not serve yet: opening a tape and
// every transfer, wait, dismount and unwind of one answer a status with an
// error report ("Tapes are not available"), never a process end.
namespace FsTape {
// ORs FS_BADPARAM into the status, with the reason in the ident's error text
// (the root's without an ident) and an error report under the routine's name.
void unavailable(char const* routine, int32_t ident, int32_t& status);
}  // namespace FsTape

#endif

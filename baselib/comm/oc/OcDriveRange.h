#ifndef BASELIB_COMM_OC_OCDRIVERANGE_H
#define BASELIB_COMM_OC_OCDRIVERANGE_H

// The drive numbers of a tape type, for the operator's remount questions:
// the scope names the type by one of the tape-type bits (32 round tapes,
// 64 square tapes, 128 cartridges) and the file system knows its drives.

#include <cstdint>

// The tape-type bits of a scope.
namespace OcTapeType {
constexpr int32_t round = 32;
constexpr int32_t square = 64;
constexpr int32_t cartridge = 128;
constexpr int32_t mask = 224;
}  // namespace OcTapeType

extern "C" {

// The lowest and highest drive number of the scope's tape type. Exactly one
// tape-type bit must be set; the file system must know the type's drives
// and the highest must not be below the lowest: otherwise the call fails.
void oc_driverange_(int32_t* scope, int32_t* lowest, int32_t* highest);

}  // extern "C"

#endif

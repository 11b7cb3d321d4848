// Test doubles of usage accounting, which the file system's start-up calls
// and which is not the file system's: silent here. The operator
// communications are the real ones: a test that meets the operator puts them
// in fake mode (oc_fake_) and feeds the terminal's answers
// (octest::feedInput).
#include <cstdint>

extern "C" {

void ut_initaccnt_() {}
void ut_endaccnt_(int32_t*) {}
}

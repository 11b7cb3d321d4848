// The memory-mapping parameters of the allocator underneath the workspace
// (see WorkspaceArena.h): records that set them around an allocation and the
// process-wide default maximum.
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <new>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/Traceback.h"

namespace {

// These are the parameter numbers handed to setOption, which the failure messages name
// M_MMAP_THRESHOLD and M_MMAP_MAX.
constexpr int mmapThresholdParameter = -3;
constexpr int mmapMaxParameter = -4;
constexpr int64_t defaultMmapThreshold = 262144;

// Each new record copies this value. Only UT_mallopt_setDefaultMmapMax changes it.
int64_t theDefaultMmapMax = 0;  // no memory mappings at all until set

// Applies a value to the allocator; a refusal fails the call.
void apply(char const* name, char const* parameterName, int parameter, int64_t value) {
  // A value outside the range of int is refused without asking the allocator, since setOption
  // takes an int. Only a result of 1 counts as accepted.
  bool accepted = value >= INT_MIN && value <= INT_MAX &&
                  WorkspaceArena::instance().setOption(parameter, static_cast<int>(value)) == 1;
  if (accepted) return;
  std::printf("%s: mallopt(%s, %" PRId64 ") failed\n", name, parameterName, value);
  std::fflush(stdout);
  traceback_();
  ErFacility::failCall(name, 1, "mallopt(%s, %" PRId64 ") failed", parameterName, value);
}

// Both overloads fail the call on a null record and otherwise return it, so a getter or setter can
// reach the field through the result.
UTMalloptRec* checked(char const* name, UTMalloptRec* record) {
  if (record == nullptr) ErFacility::failCall(name, 1, "No UTMalloptRec given.");
  return record;
}

UTMalloptRec const* checked(char const* name, UTMalloptRec const* record) {
  if (record == nullptr) ErFacility::failCall(name, 1, "No UTMalloptRec given.");
  return record;
}

}  // namespace

extern "C" {

UTMalloptRec* UT_mallopt_construct() {
  // The record is placed in zeroed workspace memory and built in place. When no memory is left,
  // the result is null rather than a failed call.
  void* memory = WorkspaceArena::instance().allocate(sizeof(UTMalloptRec), true);
  if (memory == nullptr) {
    std::printf("UT_mallopt_construct: No memory left to allocate a UTMalloptRec");
    std::fflush(stdout);
    return nullptr;
  }
  auto* record = new (memory) UTMalloptRec;
  record->mode = 1;
  // Each pair starts with both slots equal, and mode selects which slot the getters and setters
  // use.
  record->mmapThreshold[0] = record->mmapThreshold[1] = defaultMmapThreshold;
  record->mmapMax[0] = record->mmapMax[1] = theDefaultMmapMax;
  return record;
}

void UT_mallopt_destruct(UTMalloptRec* record) {
  if (record) WorkspaceArena::instance().release(record);
}

int32_t UT_mallopt_getMode(UTMalloptRec const* record) { return checked("UT_mallopt_getMode", record)->mode; }

void UT_mallopt_setMode(UTMalloptRec* record, int32_t mode) {
  checked("UT_mallopt_setMode", record);
  // Only 0 and 1 are valid, because the mode indexes the two-element arrays.
  if (mode < 0 || mode > 1) {
    std::printf(" UT_mallopt_setMode: Invalid mode %d\n", mode);
    std::fflush(stdout);
    traceback_();
    ErFacility::failCall("UT_mallopt_setMode", 1, "Invalid mode %d", mode);
  }
  record->mode = mode;
}

int64_t UT_mallopt_getMmapThreshold(UTMalloptRec const* record) {
  record = checked("UT_mallopt_getMmapThreshold", record);
  return record->mmapThreshold[record->mode];
}

void UT_mallopt_setMmapThreshold(UTMalloptRec* record, int64_t value) {
  // The record keeps the new value even when the allocator then refuses it and the call fails.
  checked("UT_mallopt_setMmapThreshold", record)->mmapThreshold[record->mode] = value;
  apply("UT_mallopt_setMmapThreshold", "M_MMAP_THRESHOLD", mmapThresholdParameter, value);
}

int64_t UT_mallopt_getMmapMax(UTMalloptRec const* record) {
  record = checked("UT_mallopt_getMmapMax", record);
  return record->mmapMax[record->mode];
}

void UT_mallopt_setMmapMax(UTMalloptRec* record, int64_t value) {
  checked("UT_mallopt_setMmapMax", record)->mmapMax[record->mode] = value;
  apply("UT_mallopt_setMmapMax", "M_MMAP_MAX", mmapMaxParameter, value);
}

int64_t UT_mallopt_getDefaultMmapThreshold() { return defaultMmapThreshold; }

int64_t UT_mallopt_getDefaultMmapMax() { return theDefaultMmapMax; }

void UT_mallopt_setDefaultMmapMax(int64_t value) {
  // The default is stored before it is applied, so records constructed afterwards copy it even if
  // the allocator refused it.
  theDefaultMmapMax = value;
  apply("UT_mallopt_setDefaultMmapMax", "M_MMAP_MAX", mmapMaxParameter, value);
  malloc_action(3);
}
}

// The build stamp of the library. The values are fixed by the build
// (see utility/CMakeLists.txt); a build without them gets placeholders.
#include "utility/hUtl.h"

#ifndef KELVO_BUILD_NUMBER
#define KELVO_BUILD_NUMBER "0"
#endif
#ifndef KELVO_BUILD_HOST
#define KELVO_BUILD_HOST "unknown"
#endif
#ifndef KELVO_BUILD_PLATFORM
#define KELVO_BUILD_PLATFORM "unknown"
#endif
#ifndef KELVO_BUILD_USER
#define KELVO_BUILD_USER "unknown"
#endif
#ifndef KELVO_BUILD_TIME
#define KELVO_BUILD_TIME "unknown"
#endif

namespace hUtl {

hString getBuildNumber() { return hString(KELVO_BUILD_NUMBER); }

hString getLinkDate() {
  return hString("Linked on " KELVO_BUILD_HOST " for " KELVO_BUILD_PLATFORM " by " KELVO_BUILD_USER
                 " on " KELVO_BUILD_TIME " using rel/lib from build " KELVO_BUILD_NUMBER);
}

}  // namespace hUtl

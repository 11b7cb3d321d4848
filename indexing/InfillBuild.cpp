/*
 * Finds which group holds a 1-based position, works out how many bytes an infilled grid may take,
 * and reports a grid that would pass that bound. The bound comes from a system property in whole
 * megabytes when it is set, otherwise from a quarter of physical memory. Both reports end in
 * Message::fatal.
 */
#include "indexing/InfillBuild.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "utility/MessageHandling.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/UtlExcept.h"

namespace {

char const* const boundPackage = "INFILLATTRIBUTESETINDEXINGTABLE";
char const* const boundKey = "MAXGRIDMEGABYTES";

// Whether the bound is set; a release without system-property tables sets
// none.
bool boundIsSet(hUCString const& package, hUCString const& key) {
  // Any UtlExcept from the lookup counts as the bound being unset.
  try {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    return SystemPropertyManager::hasSystemProperty(package, key);
  } catch (UtlExcept const&) {
    return false;
  }
}

}  // namespace

unsigned int findGroupNumber(unsigned int position, std::vector<unsigned int> const& sizes) {
  unsigned long long total = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    total += sizes[i];
    // With sizes {3, 2}, position 4 passes the total 3 but not 5, so it is in group 1.
    if (total >= position) return static_cast<unsigned int>(i);
  }
  return 0xffffffffU;
}

unsigned long long infillGridBoundBytes() {
  hUCString const package(boundPackage), key(boundKey);
  if (boundIsSet(package, key)) {
    SystemProperty const property = SystemPropertyManager::getSystemProperty(package, key);
    hString const text = property.getNValues() > 0 ? property.getValue(0) : hString();
    char* end = nullptr;
    errno = 0;
    unsigned long long const megabytes = std::strtoull(text.c_str(), &end, 10);
    // strtoull skips leading spaces and accepts a sign, so the first character must be a digit;
    // trailing text is rejected through end.
    bool const whole = text.length() > 0 && text.c_str()[0] >= '0' && text.c_str()[0] <= '9' && *end == '\0';
    // Above ~0ULL >> 20 megabytes, the shift to bytes below would overflow.
    if (!whole || errno == ERANGE || megabytes == 0 || megabytes > (~0ULL >> 20)) {
      Message::fatal("InfillAttributeSetIndexingTable::myBuildInfillGroup", 0,
                     "The system property %s of %s must be a whole number of megabytes above 0, not '%s'.",
                     boundKey, boundPackage, text.c_str());
    }
    return megabytes << 20;
  }
  long const pages = ::sysconf(_SC_PHYS_PAGES);
  long const pageSize = ::sysconf(_SC_PAGE_SIZE);
  // With 4,194,304 pages of 4096 bytes (16 GiB), the bound is 4 GiB.
  if (pages <= 0 || pageSize <= 0) return 1ULL << 30;  // unknown: one gigabyte
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 4;
}

void infillGridTooLarge(Attribute const& attribute, double group, double lower, double upper, double step,
                        unsigned long long positions, unsigned long long boundBytes) {
  // The bound is printed in whole megabytes, rounded down.
  Message::fatal("InfillAttributeSetIndexingTable::myBuildInfillGroup", 0,
                 "The infilled grid of %s would hold %llu positions or more by group <%f>, whose values run from %f "
                 "to %f by %f: more than the %llu megabytes it may take (%llu bytes a position; system property "
                 "%s of %s).",
                 attribute.getName().c_str(), positions, group, lower, upper, step, boundBytes >> 20,
                 infillBytesPerPosition, boundKey, boundPackage);
}

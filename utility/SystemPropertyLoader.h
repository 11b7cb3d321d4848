#ifndef UTILITY_SYSTEMPROPERTYLOADER_H
#define UTILITY_SYSTEMPROPERTYLOADER_H

#include <istream>

#include "utility/SystemFileLoader.h"
#include "utility/hString.h"

// Loads a system-property table file into the table (SystemPropertyTable),
// replacing properties of the same key. Reading is quiet: a faulty block is
// skipped without a report, word by word up to the next "<SystemProperty".
class SystemPropertyLoader : public SystemFileLoader {
 public:
  SystemPropertyLoader();
  ~SystemPropertyLoader() override;

 protected:
  void doLoad(std::istream& in, hString const& argument) override;
};

#endif

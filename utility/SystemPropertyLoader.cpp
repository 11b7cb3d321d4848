#include "utility/SystemPropertyLoader.h"

#include "utility/MessageHandling.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyTable.h"
#include "utility/UtlExcept.h"

SystemPropertyLoader::SystemPropertyLoader() = default;

SystemPropertyLoader::~SystemPropertyLoader() = default;

void SystemPropertyLoader::doLoad(std::istream& in, hString const&) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  // Every pass reads at least one word, or ends the input.
  while (in.good()) {
    try {
      SystemProperty property;
      in >> property;
      if (!property.getName().isBlank()) SystemPropertyTable::instance().addSystemProperty(property);
    } catch (UtlExcept const&) {
      // The faulty block is dropped; reading goes on with the next word.
    }
  }
}

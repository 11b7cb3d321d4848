// Feeds arbitrary bytes, as the system-property table, to the table's loader.
// Every property block the reader makes of the bytes must then be in the
// table as the last block of its key left it, and its values are read
// through each typed getter.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "utility/MessageHandling.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyTable.h"
#include "utility/UtlExcept.h"

using fuzzing::check;
using fuzzing::attempt;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string bytes(reinterpret_cast<char const*>(data), size);
  FuzzFiles::instance().writeSystemFile("SystemPropertyTable2.txt", bytes);
  SystemPropertyTable::clear();
  SystemPropertyTable& table = SystemPropertyTable::instance();

  // The blocks as the property reader makes them, the last of each key kept.
  std::map<std::string, SystemProperty> blocks;
  std::istringstream in(bytes);
  while (in.good()) {
    try {
      SystemProperty property;
      in >> property;
      if (property.getName().isBlank()) continue;
      std::string key = std::string(property.getPackage().c_str()) + "_" + property.getName().c_str();
      blocks[key] = property;
    } catch (UtlExcept const&) {
    }
  }

  for (auto const& block : blocks) {
    SystemProperty const& expected = block.second;
    check(table.hasSystemProperty(expected.getPackage(), expected.getName()));
    SystemProperty const& stored = table.getSystemProperty(expected.getPackage(), expected.getName());
    check(stored == expected);
    for (int i = 0; i < stored.getNValues(); ++i) {
      stored.getValue(i);
      attempt([&] { stored.getInt32Value(i); });
      stored.getFloat64Value(i);
      stored.getBoolValue(i);
    }
    attempt([&] { stored.getValue(stored.getNValues()); });
    std::ostringstream out;
    out << stored;
  }
  return 0;
}

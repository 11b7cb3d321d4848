// Feeds arbitrary bytes to the ini reader, as a text in memory and as a file.
// Both must give the same content (up to the first NUL, where a text in
// memory ends); every section and key listed must be found again, and every
// value is read through each typed getter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "utility/MessageHandling.h"
#include "utility/hIni.h"

using fuzzing::check;

namespace {

// The sections with their keys and values, in order.
std::vector<std::string> contentOf(hIni const& ini) {
  std::vector<std::string> content;
  std::list<hLCString> sections;
  check(ini.getSections(sections) == static_cast<int>(sections.size()));
  for (hLCString const& section : sections) {
    check(ini.doesSectionExist(section));
    content.push_back(std::string("[") + section.c_str() + "]");
    std::list<hLCString> keys;
    std::list<hString> values;
    ini.getKeysAndValues(section, keys, values);
    check(keys.size() == values.size());
    check(ini.getNKeys(section) == static_cast<int>(keys.size()));
    auto value = values.begin();
    for (hLCString const& key : keys) {
      check(ini.doesKeyExist(section, key));
      content.push_back(std::string(key.c_str()) + "=" + std::string(value->c_str(), value->length()));
      ini.getString(section, key, "default");
      ini.getBool(section, key, true);
      ini.getInt32(section, key, -1);
      ini.getInt64(section, key, -1);
      ini.getFloat64(section, key, 0.5);
      ini.getFloat32(section, key, 0.5f);
      std::list<hString> items;
      int n = ini.getStringDelimited(section, key, items, "", ",; ");
      check(n == static_cast<int>(items.size()));
      ++value;
    }
  }
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  // A text in memory ends at its first NUL; the file of the same text must
  // read the same.
  std::string text(reinterpret_cast<char const*>(data), size);
  text.resize(std::strlen(text.c_str()));
  hIni fromMemory;
  fromMemory.loadFromMemory(text.c_str());
  hIni fromFile;
  fromFile.loadFromFile(FuzzFiles::instance().write("fuzz.ini", text).c_str());
  check(contentOf(fromMemory) == contentOf(fromFile));
  // The whole input as a file, NULs and all.
  fromFile.loadFromFile(FuzzFiles::instance().write("fuzz.ini", data, size).c_str());
  contentOf(fromFile);
  return 0;
}

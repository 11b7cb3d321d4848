// Feeds arbitrary bytes, as the Tamsu class-name table, to its reader. The
// load must succeed (bad lines are skipped with a message); every key of
// either map is folded to its case and holds only token characters, and the
// value of every entry of one map is a key of the other, since each line
// enters both directions.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "naming/TamClassConvertLoader.h"
#include "utility/MessageHandling.h"

using fuzzing::check;

namespace {

bool isToken(hString const& text, bool upper) {
  if (text.length() == 0) return false;
  for (char const* p = text.c_str(); *p != '\0'; ++p) {
    unsigned char const c = static_cast<unsigned char>(*p);
    if (!(std::isdigit(c) || c == '-' || c == '_' || (upper ? std::isupper(c) : std::islower(c)))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string const path = FuzzFiles::instance().writeSystemFile("TamClassTranslations.txt", data, size);
  TamClassConvertLoader::KelvoToTamMap kelvoToTam;
  TamClassConvertLoader::TamToKelvoMap tamToKelvo;
  TamClassConvertLoader loader;
  loader.setMaps(&kelvoToTam, &tamToKelvo);
  loader.load(path.c_str(), "Check Name");

  for (auto const& entry : kelvoToTam) {
    check(isToken(entry.first.first, false) && isToken(entry.first.second, false));
    check(tamToKelvo.count(entry.second) == 1);
  }
  for (auto const& entry : tamToKelvo) {
    check(isToken(entry.first.first, true) && isToken(entry.first.second, true));
    check(kelvoToTam.count(entry.second) == 1);
  }
  return 0;
}

// Opens arbitrary data files through the ASCII disk store under a
// predefined specification (chosen by the first byte; the rest is the file)
// and reads every attribute of every attribute set, as a caller of the
// store would. Refusals raise UtlExcept; nothing may crash, hang or read
// outside the file image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>

#include "framework/Project.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiDiskStore.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

char const* const definitions = "INLINE HINT32 1\nCROSSLINE HINT32 1\nCMP.FOLD HINT32 1\n";

struct Specification {
  char const* file;
  char const* text;
};

// The predefined specifications as the release installs them.
Specification const specifications[] = {
    {"Quarnel_XYZ.txf", "<Header Lines=\"1-4\"></Header>\n<SingleLineRecords>X Y Z</SingleLineRecords>\n"},
    {"SolvaneHorizon2.txf", "<DYNAMICFORMAT>\n"},
    {"SolvaneMapData.txf", "<Header Lines=\"1-5\"></Header>\n<SingleLineRecords>X Y Z</SingleLineRecords>\n"},
    {"SolvanePolygons.txf", "<Header Lines=\"1-3\"></Header>\n<MultiLineRecords>X Y ...</MultiLineRecords>\n"},
    {"SolvanePolylines.txf", "<Header Lines=\"1-3\"></Header>\n<MultiLineRecords>X Y ...</MultiLineRecords>\n"},
    {"SolvaneShapes.txf", "<DYNAMICFORMAT>\n<SingleLineRecords>X Y Z</SingleLineRecords>\n"},
    {"TovrinFoldMap.txf", "<DYNAMICFORMAT>\n"},
};

// Reads every attribute of the current set.
void readAll(AsciiDiskStore& store) {
  unsigned int const n = store.getNInstances();
  for (Attribute a : store.getAttributeList()) {
    if (n == 0) continue;
    attempt([&] {
      store.read(a, 1, n);
      check(a.getNInstances() == n);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static std::string const capi = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", definitions);
    std::string directory = FuzzFiles::instance().write("probe", "");
    directory = directory.substr(0, directory.size() - 5) + "SupportFiles/Capi";
    std::filesystem::create_directories(directory);
    for (Specification const& s : specifications)
      FuzzFiles::instance().write((std::string("SupportFiles/Capi/") + s.file).c_str(), s.text);
    return directory + "/";
  }();
  if (size == 0) return 0;
  Specification const& s = specifications[data[0] % (sizeof specifications / sizeof specifications[0])];
  std::string const file = FuzzFiles::instance().write("input.txt", data + 1, size - 1);
  {
    AsciiDiskStore store((hHandle<Project>()));
    StoreDescription description(hFilename(file.c_str()));
    description.setFormatSpec(hString((capi + s.file).c_str()));
    attempt([&] {
      store.open(description);
      if (!store.isOpen()) return;
      std::list<hLCString> const sets = store.getAttributeSetList();
      int visited = 0;
      for (hLCString const& set : sets) {
        if (++visited > 16) break;
        attempt([&] {
          store.openAttributeSet(set);
          readAll(store);
        });
      }
      store.close();
    });
  }
  return 0;
}

// Feeds arbitrary text to the ASCII format description: as a format
// specification, as a data image to infer a format from, and as the data
// file of the horizon, fold-map and shapes formats (whose headers complete
// the first two). Every format that results arranges the same text with the
// collator, which then selects every record set and counts its records,
// blank lines, split records and columns. A refused header raises
// UtlExcept; nothing may crash, hang or read outside the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

char const* const definitions = "INLINE HINT32 1\nCROSSLINE HINT32 1\nCMP.FOLD HINT32 1\nTIME HFLOAT32 1\n";

// Collates the text by the format and walks every record set.
void collate(std::string const& text, AsciiFormat& format) {
  AsciiCollator collator(text.data(), static_cast<int>(text.size()), format);
  int const lines = collator.getNumberOfLines();
  int const sets = std::min(format.getNumberOfRecordSets(), 2000);
  for (int set = 1; set <= sets; ++set) {
    collator.findRecordSet(set);
    check(collator.getNumberOfDataRecords() >= 0);
    check(collator.getLastDataLine() < lines);
    collator.getRecordSetName();
  }
  check(collator.getLastHeaderLine() <= lines);
  collator.getColumnsList();
  for (char const* blank : collator.getBlankLines()) check(blank >= text.data() && blank < text.data() + text.size());
  for (auto const& record : collator.getDataRecords())
    check(record.first >= text.data() && record.first + record.second <= text.data() + text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static std::string const capi = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", definitions);
    std::string directory = FuzzFiles::instance().write("probe", "");
    directory = directory.substr(0, directory.size() - 5) + "SupportFiles/Capi";
    std::filesystem::create_directories(directory);
    FuzzFiles::instance().write("SupportFiles/Capi/SolvaneHorizon2.txf", "<DYNAMICFORMAT>");
    FuzzFiles::instance().write("SupportFiles/Capi/TovrinFoldMap.txf", "<DYNAMICFORMAT>");
    FuzzFiles::instance().write("SupportFiles/Capi/SolvaneShapes.txf",
                                "<DYNAMICFORMAT><SingleLineRecords>X Y Z</SingleLineRecords>");
    FuzzFiles::instance().write("SupportFiles/Capi/Quarnel_XYZ.txf",
                                "<Header Lines=\"1-4\"></Header><SingleLineRecords>X Y Z</SingleLineRecords>");
    return directory + "/";
  }();
  std::string const text(reinterpret_cast<char const*>(data), size);

  // As a specification.
  attempt([&] {
    AsciiFormat format(hFilename(FuzzFiles::instance().write("input.txf", data, size).c_str()));
    check(format.getColumnsList().empty() || format.getColumnsList().size() == format.getAttributeList().size());
    check(format.getFormatsList().empty() || format.getFormatsList().size() == format.getAttributeList().size());
    collate(text, format);
  });

  // As a data image (up to its first NUL).
  attempt([&] {
    AsciiFormat format(text.c_str());
    collate(text, format);
  });

  // As the data file of the dynamic formats.
  StoreDescription description(hFilename(FuzzFiles::instance().write("input.dat", data, size).c_str()));
  for (char const* specification : {"SolvaneHorizon2.txf", "TovrinFoldMap.txf", "SolvaneShapes.txf"}) {
    attempt([&] {
      description.setFormatSpec(hString((capi + specification).c_str()));
      AsciiFormat format(description);
      collate(text, format);
    });
  }
  return 0;
}

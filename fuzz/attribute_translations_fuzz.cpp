// Feeds arbitrary bytes, as an attribute translations file, to its reader
// (with a fixed set of attribute definitions). A load either succeeds or is
// refused with UtlExcept; after a successful one every entry is looked up
// and used: an attribute of each Hesk class, with a few instances, goes to
// the Capi side (copying and converting forms) and back, and its Capi name
// is asked about. Conversions may be refused (UtlExcept); nothing may crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/Attribute.h"
#include "naming/AttributeDefinition.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;
using fuzzing::attempt;

namespace {

char const* const definitions =
    "CDP HINT32 1\nOFFSET HFLOAT32 1\nTRACE HFLOAT32 vector\nSEQ HINT16 variable\nAMP HFLOAT64 1\n"
    "TIME HINT64 2\nLABEL HSTRING 1\n";

// a becomes an attribute of the definition of name with three instances
// (a vector of length 2; variable lengths 1, 0 and 2) of arbitrary values.
void sample(hUCString const& name, Attribute& a) {
  a = AttributeDefinition::getDefinition(name, 0, 0.0, 0.0);
  if (a.getLength() == 0) a.setLength(2);
  if (a.isVariableLength()) {
    int const lengths[] = {1, 0, 2};
    a.copyData(3, nullptr, lengths);
  } else {
    a.resize(3, nullptr, nullptr, nullptr);
  }
  if (a.getDataType() == hSTRING || a.getTotalNBytes() == 0) return;
  unsigned char* p = static_cast<unsigned char*>(a.getPointer(1));
  long long bytes = a.getTotalNBytes();
  for (long long k = 0; k < bytes; ++k) p[k] = static_cast<unsigned char>(k * 37 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static bool once = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", definitions);
    return true;
  }();
  (void)once;
  FuzzFiles::instance().writeSystemFile("FuzzAttributeTranslations3.txt", data, size);

  AttributeTranslationTable* table = nullptr;
  try {
    table = AttributeTranslationTable::instance("Fuzz");
    table->reload();
  } catch (UtlExcept const&) {
    return 0;
  }

  std::vector<AttributeTranslationTable::NamePair> pairs;
  table->getAttributeNamesTranslations(pairs);
  check(std::is_sorted(pairs.begin(), pairs.end()));
  for (AttributeTranslationTable::NamePair const& pair : pairs) {
    check(AttributeDefinition::hasDefinition(pair.first));
    Attribute hesk;
    sample(pair.first, hesk);
    hHandle<DataTranslator> translator;
    table->getToCapiTranslator(hesk, translator);
    check(!translator.isEmpty());
    attempt([&] {
      hHandle<Attribute> copied = table->convertToCapi(static_cast<Attribute const&>(hesk));
      check(hesk.getNInstances() == 3);
      table->isHeskNameDifferent(*copied);
      hHandle<Attribute> back = table->convertToHesk(*copied);
      check(copied->getNInstances() == 0);
    });
    attempt([&] {
      hHandle<Attribute> moved = table->convertToCapi(hesk);
      check(hesk.getNInstances() == 0);
      table->convertToHesk(*moved);
    });
    Attribute capi(pair.second, "", translator->getCapiType() == hNOTYPE ? hINT32 : translator->getCapiType(), 1,
                   0.0, 0.0);
    attempt([&] {
      table->isHeskDataChanged(capi);
      table->isCapiNameDifferent(capi);
      table->isHeskNameDifferent(capi);
    });
  }
  return 0;
}

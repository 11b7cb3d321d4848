// Feeds arbitrary bytes, as the Qvd data dictionary ("QvdDict.bin"), to its
// reader. A dictionary it accepts must encode to a file that reads back to
// the same bytes, and every entry must be found by its code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "qvd/QvdDictionary.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string why;
  std::unique_ptr<QvdDictionary> dictionary = QvdDictionary::decode(data, size, why);
  if (!dictionary) {
    check(!why.empty());
    return 0;
  }
  std::vector<std::uint8_t> const bytes = dictionary->encode();
  std::unique_ptr<QvdDictionary> again = QvdDictionary::decode(bytes.data(), bytes.size(), why);
  check(again != nullptr);
  check(again->encode() == bytes);
  for (QvdDictEntry const& t : dictionary->types()) check(dictionary->findType(t.value) == &t);
  for (QvdDictEntry const& d : dictionary->domains()) check(dictionary->findDomain(d.value) == &d);
  for (QvdDictAttribute const& a : dictionary->attributes()) {
    check(dictionary->findAttribute(a.value) == &a);
    check(dictionary->formatWidth(a.format) > 0 || a.format == dictionary->format(a.format).code());
    check(dictionary->findAttributeByName(a.name.c_str()) != nullptr);
  }
  for (QvdDatasetLayout const& l : dictionary->layouts()) {
    check(dictionary->findLayout(l.type) == &l);
    for (QvdLayoutTable const& t : l.tables)
      for (QvdLayoutArray const& a : t.arrays) check(dictionary->findAttribute(a.attribute) != nullptr);
  }
  return 0;
}

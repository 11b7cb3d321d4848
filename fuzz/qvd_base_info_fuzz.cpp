// Feeds arbitrary bytes, as a base-information buffer, to the reader of
// QvdBaseGetInfo. A buffer it accepts must be covered exactly by its
// records, with every text NUL-ended within its field; a refused one must
// leave nothing behind. The list is freed by its counts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "tamsu/QvdBaseGetInfo.h"
#include "tamsu/QvdHelper.h"

using fuzzing::check;

namespace {

template <std::size_t N>
bool ended(char const (&field)[N]) {
  return strnlen(field, N) < N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  _S_geninfo info{};
  char const* why = nullptr;
  int const status = QvdBaseGetInfoRead(reinterpret_cast<char const*>(data), static_cast<int>(size), &info, &why);
  if (status != 0) {
    check(info.count == 0 && info.first == nullptr && why != nullptr);
    return 0;
  }
  std::size_t covered = 0;
  _S_vr const* dataset = info.first;
  for (int d = 0; d < info.count; ++d) {
    check(dataset != nullptr && ended(dataset->type) && ended(dataset->version) && ended(dataset->ident));
    covered += 72;
    _S_tab const* table = dataset->first;
    for (int t = 0; t < dataset->nTables; ++t) {
      check(table != nullptr && ended(table->domain) && ended(table->type) && ended(table->name) &&
            ended(table->nInstances) && ended(table->text) && ended(table->key) && ended(table->date));
      covered += 120;
      _S_att const* attribute = table->first;
      for (int a = 0; a < table->nAttributes; ++a) {
        check(attribute != nullptr && ended(attribute->code) && ended(attribute->name) && ended(attribute->format) &&
              ended(attribute->key));
        covered += 72;
        attribute = a + 1 < table->nAttributes ? attribute->next : nullptr;
      }
      table = t + 1 < dataset->nTables ? table->next : nullptr;
    }
    dataset = d + 1 < info.count ? dataset->next : nullptr;
  }
  check(covered == size);
  QvdHelper::free(&info);
  check(info.count == 0 && info.first == nullptr);
  return 0;
}

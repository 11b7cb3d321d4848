// Opens arbitrary bytes as a blocked trace file: recognition (both file
// formats, either byte order, label blocks, text headers), the record count,
// every record read (at most 300, a bounded number of words each), read
// again from the start, and the text header interpreted. Nothing may read
// or write outside its buffers; the unit must be free again after close.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "fuzz/FuzzCheck.h"
#include "stores/trace/YstgDiagnostics.h"
#include "stores/trace/Ystgio.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const path = FuzzFiles::instance().write("trace.trc", data, size);
  int32_t const unit = Ystgopen(path.c_str(), 1);
  if (unit < 0) return 0;
  int32_t const records = Ystggetnor(unit);
  check(records >= 0);
  int32_t const words = 64 + 2048;
  std::vector<int32_t> record(static_cast<size_t>(words));
  int32_t read = 0;
  for (int32_t n = 1; n <= records && n <= 300; ++n)
    if (Ystgread(unit, n, words, record.data()) == 1) ++read;
  Ystgread(unit, 1, 10, record.data());
  Ystgread_wrnet(unit, 0, words, record.data());
  std::vector<char> text(8192);
  std::vector<int32_t> ints(406);
  std::vector<float> reals(406);
  Ystggethd(unit, text.data(), static_cast<int32_t>(text.size()), ints.data(), reals.data());
  check(Ystgclose(unit, 1) == 0);
  check(Ystg::unitInUse(unit) == nullptr);
  (void)read;
  return 0;
}

// Feeds arbitrary bytes to the SEG-D header decoders. Input: general header
// block 1 (32 bytes), general header block 2 (32 bytes) and a demultiplexed
// trace header (20 bytes), zeros where the input is shorter. Every accessor
// is called (the header size and the trace header may be refused); the
// decoded values must lie within what their digits and bytes can give.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "stores/trace/SegdGeneralHeader.h"
#include "stores/trace/SegdTraceHeader.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  unsigned char bytes[84] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

  SegdGeneralHeader general(static_cast<unsigned char const*>(bytes));
  int const code = general.getFormatCode();
  check(code >= 0 && code <= 16665);  // four digits of at most 15
  int const length = general.getTraceLength();
  check(length >= 0 && length <= (15 * 100 + 165) * 52);
  float const interval = general.getSampleRate();
  check(interval == 0.0f || (interval >= 0.0625f && interval <= 8.0f));
  if (bytes[32] & 1) general.setGeneralHeader2(bytes + 32);
  try {
    int const headerSize = general.getHeaderSize();
    check(headerSize >= 32 && headerSize % 32 == 0);
  } catch (UtlExcept const&) {
  }

  SegdTraceHeader trace;
  try {
    trace.setHeader(bytes + 64);
  } catch (UtlExcept const&) {
    return 0;
  }
  for (int selector = 0; selector < 8; ++selector) check(trace.getHeaderValue(selector) >= 0);
  return 0;
}

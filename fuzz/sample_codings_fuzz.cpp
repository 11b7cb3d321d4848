// Feeds arbitrary trace samples to the sample codings: the first 4 bytes are
// a scale exponent (little-endian, any value), the rest the samples, decoded
// with every decoder (as 32-bit words, 16-bit units and packed bytes) and
// the floats coded back with every encoder. 16-bit integers round-trip
// unchanged at scale 0; offset bytes come back 127 higher, clipped at 255.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "stores/trace/Yconvert.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size < 4) return 0;
  int32_t e = 0;
  std::memcpy(&e, data, 4);
  data += 4;
  size -= 4;
  if (size > 65536) size = 65536;

  int32_t const words = static_cast<int32_t>(size / 4), units = static_cast<int32_t>(size / 2);
  int32_t const bytes = words * 4;
  std::vector<int32_t> packed(static_cast<std::size_t>(words) + 1);
  std::memcpy(packed.data(), data, static_cast<std::size_t>(words) * 4);
  std::vector<int16_t> unitIn(static_cast<std::size_t>(units) + 1);
  std::memcpy(unitIn.data(), data, static_cast<std::size_t>(units) * 2);

  std::vector<float> floats(static_cast<std::size_t>(bytes) + 1);
  std::vector<int32_t> wordsOut(static_cast<std::size_t>(bytes) + 1);
  std::vector<int16_t> unitsOut(static_cast<std::size_t>(units) + 1);
  std::vector<uint8_t> bytesOut(static_cast<std::size_t>(bytes) + 1);
  int32_t status = 0, unused = 0, start = 0, stride = 1, zero = 0;

  yibm2i3e_(packed.data(), floats.data(), &words);
  yi3e2ibm_(floats.data(), wordsOut.data(), &words);
  yimove_(packed.data(), floats.data(), &words);

  yi162flt_(&status, unitIn.data(), floats.data(), &units, &zero);
  yflt2i16_(&status, floats.data(), unitsOut.data(), &units, &zero);
  check(std::memcmp(unitsOut.data(), unitIn.data(), static_cast<std::size_t>(units) * 2) == 0);
  yi162flt_(&status, unitIn.data(), floats.data(), &units, &e);
  yflt2i16_(&status, floats.data(), unitsOut.data(), &units, &e);
  ybgn2flt_(&status, unitIn.data(), floats.data(), &units, &e);
  yflt2bgn_(floats.data(), unitsOut.data(), &stride, &units, &e);

  yq82fltu_(&bytes, packed.data(), floats.data(), &e);
  yflt2q8u_(&bytes, floats.data(), &start, wordsOut.data(), &e);
  yh82fltu_(&bytes, packed.data(), floats.data(), &e);
  yflt2h8u_(&bytes, floats.data(), &start, wordsOut.data(), &e);
  yi82fltu_(&bytes, packed.data(), floats.data());
  yflt2i8u_(&bytes, floats.data(), &unused, bytesOut.data());
  for (int32_t k = 0; k < bytes; ++k) {
    float const expected = floats[static_cast<std::size_t>(k)] + 127;  // a byte 0 to 255 plus 127
    check(bytesOut[static_cast<std::size_t>(k)] == (expected > 255 ? 255 : expected));
  }

  if (words > 0) {
    int32_t width = (e & 63) - 16, bit = (e >> 6) & 31, flag = e < 0 ? 1 : 0;
    yupdbufu_(&width, packed.data(), &bit, &packed[0], &flag);
    check(flag == 0);
    yleadz_(&packed[0]);
  }
  return 0;
}

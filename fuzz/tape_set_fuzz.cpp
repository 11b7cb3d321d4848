// Feeds arbitrary tapes to the tape-set reader. Input: the initial skip
// (1 byte), then blocks until a byte 0xFF: a kind byte (0 a tape mark, 1 the
// end of a tape image, 2 or more a block) and, for a block, a length (2
// bytes, little-endian, modulo 1200) and that many bytes (fewer at the end
// of the input). The tapes go into up to four variable-length-record images
// written with the file system; the rest of the input is a list of
// operations, 3 bytes each: a kind (read, skip forward, skip back, close)
// and a count. The reader must never pass over more bytes than the images
// hold; its refusals (ten empty blocks, a backward skip past the buffer)
// are UtlExcept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "baselib/base/ErFacility.h"
#include "fuzz/FuzzCheck.h"
#include "stores/trace/TapeSetReader.h"
#include "stores/trace/testing/TapeTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  er_seterror_(silent);
  er_setwarn_(silent);
  if (size < 1) return 0;
  std::size_t at = 0;
  uint32_t const initialSkip = data[at++];

  std::vector<std::vector<tapetest::TapeBlock>> tapes(1);
  uint64_t dataBytes = 0;  // in blocks, labels included
  while (at < size && data[at] != 0xFF) {
    uint8_t const kind = data[at++];
    if (kind == 0) {
      tapes.back().push_back(tapetest::mark());
    } else if (kind == 1) {
      if (tapes.size() < 4) tapes.emplace_back();
    } else {
      std::size_t length = 0;
      if (at + 2 <= size) length = (data[at] | (data[at + 1] << 8)) % 1200;
      at += 2;
      if (at > size) at = size;
      if (length > size - at) length = size - at;
      tapes.back().push_back(tapetest::block(std::string(reinterpret_cast<char const*>(data + at), length)));
      dataBytes += length;
      at += length;
    }
  }
  if (at < size) ++at;  // the 0xFF

  FuzzFiles const& files = FuzzFiles::instance();
  std::list<hString> names;
  for (std::size_t t = 0; t < tapes.size(); ++t) {
    std::string const path = files.write(("tape" + std::to_string(t) + ".vlr").c_str(), nullptr, 0);
    if (!tapetest::writeTapeImage(path, tapes[t])) return 0;
    names.push_back(hString(path.c_str()));
  }

  static bool const quietStdout = std::freopen("/dev/null", "w", stdout) != nullptr;  // the "Open vlr:" lines
  (void)quietStdout;
  // Bytes consumed: read or skipped forward, less those skipped back.
  int64_t consumed = 0;
  try {
    TapeSetReader reader(names);
    reader.setInitialSkip(initialSkip);
    std::vector<unsigned char> buffer(4096);
    for (; at + 3 <= size; at += 3) {
      uint32_t const count = (data[at + 1] | (data[at + 2] << 8)) % 4096;
      switch (data[at] % 4) {
        case 0:
          if (reader.read(buffer.data(), count)) consumed += count;
          break;
        case 1:
          if (reader.skip(static_cast<int32_t>(count))) consumed += count;
          break;
        case 2:
          if (reader.skip(-static_cast<int32_t>(count))) consumed -= count;
          break;
        default:
          reader.close();
          break;
      }
      check(consumed <= static_cast<int64_t>(dataBytes));
    }
  } catch (UtlExcept const&) {
  }
  return 0;
}

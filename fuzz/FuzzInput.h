#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/testing/MemoryCommChan.h"
#include "model/Packer.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

// Shared by the fuzz targets: the first byte of an input chooses the channel's
// byte-order flag (bit 0); the rest is a byte stream that is received as
// messages, one after another, and also given whole to the byte-array
// constructor. read() is called on every message obtained; a refusal
// (UtlExcept) ends the reading of that message.
template <class Read>
void fuzzMessages(std::uint8_t const* data, std::size_t size, Read read) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  if (size < 1) return;
  bool swap = (data[0] & 1) != 0;
  ++data;
  --size;

  MemoryCommChan channel(swap);
  channel.feed(data, size);
  for (int i = 0; i < 8; ++i) {
    Packer packer(0);
    try {
      if (packer.receive(channel) != CommChan::OK) break;
    } catch (UtlExcept const&) {
      break;
    }
    try {
      read(packer);
    } catch (UtlExcept const&) {
    }
  }

  try {
    Packer packer(static_cast<int>(size), static_cast<unsigned char const*>(data));
    read(packer);
  } catch (UtlExcept const&) {
  }
}

#endif

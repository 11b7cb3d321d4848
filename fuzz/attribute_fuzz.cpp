// Feeds arbitrary bytes, as received messages, to the attribute frame reader.
// Every frame of an attribute's magic is read as an attribute (other frames
// are skipped); an attribute read back is packed again and must read back
// equal, values included, and each of its instances is visited through the
// accessors.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "model/Attribute.h"

using fuzzing::check;

namespace {

void exerciseAttribute(Attribute const& a) {
  unsigned int n = a.getNInstances();
  long long total = a.getTotalLength();
  long long sum = 0;
  for (unsigned int i = 1; i <= n; ++i) {
    int length = a.getLength(i);
    check(length >= 0);
    check(a.getNBytes(i) == length * a.getElementNBytes());
    if (i <= 64) a.getPointer(i);
    sum += length;
  }
  if (n != 0) check(sum == total);
  if (a.getDataType() != hSTRING) {
    std::vector<double> values;
    a.getValues(values);
    check(static_cast<long long>(values.size()) == total);
  }

  Packer again(0);
  again.pack(a);
  again.send(nullptr, 0);
  Attribute back(again);
  check(back.compare(a));
  check(back.isVector() == a.isVector());
  check(back.getNInstances() == n);
  check(back.getTotalLength() == total);
  if (n == 0 || total == 0) return;
  if (a.getDataType() == hSTRING) {
    hString const* x = a.getStringPointer(1);
    hString const* y = back.getStringPointer(1);
    for (long long i = 0; i < total; ++i) check(x[i] == y[i]);
  } else {
    check(std::memcmp(a.getPointer(1), back.getPointer(1), static_cast<size_t>(a.getTotalNBytes())) == 0);
  }
}

void readAttributes(Packer& p) {
  for (int guard = 0; guard < 10000 && p.getNextDataType() != 0; ++guard) {
    if (p.getNextDataType() != hPACKFRAME) {
      p.next();
      continue;
    }
    short magic = 0, version = 0;
    {
      Packer peek(p);
      peek.unpackFrame(magic, version);
    }
    if (magic == Attribute::Magic) {
      Attribute attribute;
      attribute.unpack(p);
      exerciseAttribute(attribute);
    } else {
      // Into the frame: attributes may be nested in other objects' frames.
      p.unpackFrame(magic, version);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzMessages(data, size, readAttributes);
  return 0;
}

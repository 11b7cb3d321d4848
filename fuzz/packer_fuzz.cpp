// Feeds arbitrary bytes to the receive-and-unpack path of the typed message
// buffer: every entry is read with the reader of its own tag, arrays into
// memory sized by getNElements(), frames opened, closed and skipped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "utility/DataType.h"
#include "utility/hDate.h"
#include "utility/hString.h"

namespace {

template <class T>
void readOne(Packer& p, bool array) {
  if (array) {
    std::vector<T> values(static_cast<std::size_t>(p.getNElements()) + 1);
    p.unpack(values.data());
  } else {
    T value{};
    p.unpack(value);
  }
}

void readAll(Packer& p) {
  for (int guard = 0; guard < 100000; ++guard) {
    int tag = p.getNextDataType();
    if (tag == 0) return;
    bool array = (tag & hARRAYOF) != 0;
    switch (tag & 127) {
      case hINT8:
        readOne<signed char>(p, array);
        break;
      case hUINT8:
        readOne<unsigned char>(p, array);
        break;
      case hINT16:
        readOne<short>(p, array);
        break;
      case hUINT16:
        readOne<unsigned short>(p, array);
        break;
      case hINT32:
        readOne<int>(p, array);
        break;
      case hUINT32:
        readOne<unsigned int>(p, array);
        break;
      case hINT64:
        readOne<long long>(p, array);
        break;
      case hUINT64:
        readOne<unsigned long long>(p, array);
        break;
      case hFLOAT32:
        readOne<float>(p, array);
        break;
      case hFLOAT64:
        readOne<double>(p, array);
        break;
      case hCHAR8:
        if (array) {
          hString text;
          p.unpack(text);
        } else {
          readOne<char>(p, false);
        }
        break;
      case hBOOL8:
        if (array) {
          std::unique_ptr<bool[]> flags(new bool[static_cast<std::size_t>(p.getNElements()) + 1]);
          p.unpackBool(flags.get());
        } else {
          bool flag;
          p.unpackBool(flag);
        }
        break;
      case hSTRING:
        if (array) {
          std::vector<hString> texts(static_cast<std::size_t>(p.getNElements()) + 1);
          p.unpack(texts.data());
        } else {
          p.next();
        }
        break;
      case hDATE:
        if (array) {
          std::vector<hDate> dates(static_cast<std::size_t>(p.getNElements()) + 1, hDate(0, false));
          p.unpack(dates.data());
        } else {
          hDate date(0, false);
          p.unpack(date);
        }
        break;
      case hPACKFRAME:
        if (array) {
          p.next();
        } else {
          short magic, version;
          p.unpackFrame(magic, version);
          if (magic & 1) p.skipFrame();
        }
        break;
      case hENDFRAME:
        if (array)
          p.next();
        else
          p.endFrame();
        break;
      default:
        p.next();
        break;
    }
  }
}

// Takes every array offered into memory of its own, as a reader of a reply
// does with the array it expects.
class AnyArray : public Packer::ArrayTarget {
 public:
  void* place(int type, std::int64_t count) override {
    myBytes.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(hUtl::dataTypeSize(DataType(type))), 0);
    return myBytes.data();
  }

 private:
  std::vector<unsigned char> myBytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzMessages(data, size, [](Packer& p) {
    {
      Packer copy(p);
      while (copy.next()) {
      }
    }
    readAll(p);
    p.first();
    p.skipFrame();
    // What was read can be sent again.
    MemoryCommChan out;
    p.send(&out, 1);
  });
  // The same bytes received entry by entry, an array placed in memory of the
  // receiver's.
  if (size < 1) return 0;
  MemoryCommChan channel((data[0] & 1) != 0);
  channel.feed(data + 1, size - 1);
  for (int i = 0; i < 8; ++i) {
    AnyArray target;
    Packer packer(0);
    try {
      if (packer.receive(channel, &target) != CommChan::OK) break;
      readAll(packer);
    } catch (UtlExcept const&) {
      break;
    }
  }
  return 0;
}

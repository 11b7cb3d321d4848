#include "stores/trace/TapeSetReader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsReport.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

using namespace Fs;

namespace {

struct DriveType {
  char const* word;
  uint32_t bits;
};

DriveType const driveTypes[] = {
    {"F3490", FS_3490},       {"F3590", FS_3590},       {"F3590E", FS_3590E},     {"FDLT", FS_DLT},
    {"FDLT4000", FS_DLT4000}, {"FDLT7000", FS_DLT7000}, {"FDLT8000", FS_DLT8000}, {"FSDLT600", FS_SDLT600},
    {"FLTO", FS_LTO},         {"FLTO2", FS_LTO2},       {"FLTO3", FS_LTO3},       {"F3592", FS_3592},
};

// The drive bits of a drive-type word (compared upper-cased); false for any other name.
bool driveBits(hString const& name, uint32_t& bits) {
  hString upper(name);
  upper.toUpperCase();
  if (upper.length() == 0 || upper[0] != 'F') return false;
  for (DriveType const& d : driveTypes) {
    if (std::strcmp(upper.c_str(), d.word) == 0) {
      bits = d.bits;
      return true;
    }
  }
  return false;
}

// A tape label: 80 or 160 bytes starting "VOL", or 80 starting "HDR".
bool isLabel(unsigned char const* block, int32_t bytes) {
  if (bytes == 80 || bytes == 160) {
    if (std::memcmp(block, "VOL", 3) == 0) return true;
    if (bytes == 80 && std::memcmp(block, "HDR", 3) == 0) return true;
  }
  return false;
}

TapeSetReader::FileSystem& theFileSystem() {
  static TapeSetReader::FileSystem fileSystem;
  return fileSystem;
}

}  // namespace

// --- the file system's calls -----------------------------------------------------------

void TapeSetReader::FileSystem::open(int32_t option, hString const& name, int32_t& ident, int32_t& status) {
  // FS_open may write a name back; a field of 129 bytes at least takes it.
  std::vector<char> field(static_cast<size_t>(name.length()) + 129, '\0');
  std::memcpy(field.data(), name.c_str(), static_cast<size_t>(name.length()));
  FS_open(option, field.data(), 0, 0, &ident, &status);
}

void TapeSetReader::FileSystem::read(int32_t ident, void* buffer, int32_t count, int32_t& done, int32_t& status) {
  FS_read(ident, 0, buffer, count, &done, FS_SYNC, &status);
}

void TapeSetReader::FileSystem::close(int32_t ident, int32_t& status) { FS_close(ident, 0, &status); }

void TapeSetReader::FileSystem::terminate(int32_t ident) { FsReport::failCall(ident); }

// --- the reader ------------------------------------------------------------------------

TapeSetReader::TapeSetReader(std::list<hString> const& names) : TapeSetReader(names, theFileSystem()) {}

TapeSetReader::TapeSetReader(std::list<hString> const& names, FileSystem& fileSystem)
    : myNames(names), myNextName(myNames.begin()), myBuffer(new unsigned char[BUFFER_SIZE]), myFileSystem(fileSystem) {}

TapeSetReader::~TapeSetReader() {
  try {
    myClose();
  } catch (UtlExcept const&) {
    // Reported by the file system already; a destructor raises nothing.
  }
}

bool TapeSetReader::isOpen() const { return myIdent != 0; }

void TapeSetReader::setInitialSkip(uint32_t bytes) { myInitialSkip = bytes; }

bool TapeSetReader::read(void* destination, uint32_t n) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  uint32_t delivered = 0;
  while (delivered < n) {
    uint32_t const left = static_cast<uint32_t>(myBytesInBuffer - myPosition);
    uint32_t const take = left < n - delivered ? left : n - delivered;
    if (take > 0) {
      std::memcpy(to + delivered, myBuffer.get() + myPosition, take);
      myPosition += static_cast<int32_t>(take);
      delivered += take;
    }
    if (delivered < n && !myReadNext()) break;
  }
  return delivered == n;
}

bool TapeSetReader::skip(int32_t n) {
  if (n < 0) {
    if (myPosition < -static_cast<int64_t>(n))
      Message::fatal("TapeSetReader::skip", 0, "Cannot skip backwards beyond the beginning of the buffer (%d:%d:%d)!",
                     myBytesInBuffer, myPosition, n);
    myPosition += n;
    return true;
  }
  uint32_t const wanted = static_cast<uint32_t>(n);
  uint32_t passed = 0;
  while (passed < wanted) {
    uint32_t const left = static_cast<uint32_t>(myBytesInBuffer - myPosition);
    uint32_t const take = left < wanted - passed ? left : wanted - passed;
    myPosition += static_cast<int32_t>(take);
    passed += take;
    if (passed < wanted && !myReadNext()) break;
  }
  return passed == wanted;
}

void TapeSetReader::close() { myClose(); }

void TapeSetReader::myClose() {
  myBytesInBuffer = 0;
  myPosition = 0;
  if (myIdent == 0) return;
  int32_t status = 0;
  myFileSystem.close(myIdent, status);
  if (status != FS_SUCCESS) myFileSystem.terminate(myIdent);
  myIdent = 0;
}

// Reads blocks until one has data to deliver (its first byte at the
// position), opening the next tape where one ends; false when the set ended.
bool TapeSetReader::myReadNext() {
  if (myIdent == 0 && !myOpenNext()) return false;
  int64_t remainingSkip = myInitialSkip;
  int32_t blanks = 0;
  for (;;) {
    int32_t done = 0, status = 0;
    myFileSystem.read(myIdent, myBuffer.get(), BUFFER_SIZE, done, status);
    if (status == FS_SUCCESS) {
      myPosition = 0;
      myBytesInBuffer = done > 0 ? done : 0;
      if (myBytesInBuffer == 0) {
        if (++blanks <= 9) continue;
        Message::fatal("TapeSetReader::myReadNext", 0, "Problems reading tape %s, keep getting blank.",
                       myTapeName.c_str());
      }
      if (!myAtStart) return true;
      if (isLabel(myBuffer.get(), myBytesInBuffer)) continue;
      if (myInitialSkip == 0) break;
      if (myBytesInBuffer == remainingSkip) {
        myAtStart = false;
        continue;
      }
      if (myBytesInBuffer > remainingSkip) {
        myPosition = static_cast<int32_t>(remainingSkip);
        break;
      }
      remainingSkip -= myBytesInBuffer;
    } else if (status == FS_ENDFILE) {
      continue;  // a tape mark
    } else if (status == FS_ENDVOLUME || status == FS_AFTEREND || (status & FS_ENDVOLUME) != 0) {
      myBytesInBuffer = 0;
      myPosition = 0;
      if (!myOpenNext()) return false;
      remainingSkip = myInitialSkip;
    } else {
      myFileSystem.terminate(myIdent);
    }
  }
  myAtStart = false;
  return true;
}

// Closes the open tape and opens the next name of the set that is not a
// drive-type word; false when there is none.
bool TapeSetReader::myOpenNext() {
  myClose();
  for (;; ++myNextName) {
    if (myNextName == myNames.end()) return false;
    if (!driveBits(*myNextName, myDeviceBits)) break;
  }
  hString const& name = *myNextName;
  int32_t option;
  if (name.search(".vlr", 0) >= 0) {
    std::printf("Open vlr:%s\n", name.c_str());
    option = FS_VLR | FS_STATUS | FS_READONLY;
  } else {
    std::printf("Open tape: '%s'\n", name.c_str());
    option = static_cast<int32_t>((FS_TAPE | FS_STATUS | FS_READONLY) + myDeviceBits);
  }
  std::fflush(stdout);
  int32_t ident = 0, status = 0;
  myFileSystem.open(option, name, ident, status);
  if (status != FS_SUCCESS) myFileSystem.terminate(ident);
  myIdent = ident;
  myTapeName = name;
  myAtStart = true;
  ++myNextName;
  return true;
}

#include "qvd/QvdRecordStore.h"

#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <new>

#include "qvd/QvdObjectRec.h"

#if defined(__SANITIZE_ADDRESS__)
#define QVD_RECORDS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVD_RECORDS_POISONED 1
#endif
#endif
#ifdef QVD_RECORDS_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t roundedUp(std::size_t size, std::size_t step) { return (size + step - 1) / step * step; }

constexpr std::size_t chunkBytes = 256 * 1024;

struct Chunk {
  std::size_t handedOut = 0;  // records cut from the chunk so far
  std::size_t live = 0;       // of them, those not released
};

struct Store {
  std::map<std::uintptr_t, Chunk> chunks;  // by base address; retired chunks are dropped
  std::uintptr_t current = 0;              // the chunk records are cut from; 0 none
};

// Never destroyed: records may be released from the client's end routine at exit.
Store& store() {
  static auto* const s = new Store;
  return *s;
}

std::size_t recordsPerChunk() { return chunkBytes / QvdRecordStore::recordSize; }

// Replaces the chunk's pages by a reservation without access: the memory goes
// back to the system and the addresses stay taken.
void retire(std::uintptr_t base) {
  void* const address = reinterpret_cast<void*>(base);
#ifdef QVD_RECORDS_POISONED
  ASAN_UNPOISON_MEMORY_REGION(address, chunkBytes);
#endif
  mmap(address, chunkBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
}

}  // namespace

std::size_t const QvdRecordStore::recordSize = roundedUp(sizeof(_QvdObjectRec), alignof(std::max_align_t));

void* QvdRecordStore::allocate() {
  Store& s = store();
  if (s.current == 0 || s.chunks[s.current].handedOut == recordsPerChunk()) {
    void* const mapped = mmap(nullptr, chunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    s.current = reinterpret_cast<std::uintptr_t>(mapped);
    s.chunks[s.current] = Chunk();
  }
  Chunk& chunk = s.chunks[s.current];
  std::uintptr_t const record = s.current + chunk.handedOut * recordSize;
  ++chunk.handedOut;
  ++chunk.live;
  return reinterpret_cast<void*>(record);
}

void QvdRecordStore::release(void* record) {
  if (record == nullptr) return;
  Store& s = store();
  std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(record);
  auto found = s.chunks.upper_bound(address);
  if (found == s.chunks.begin()) return;
  --found;
  if (address >= found->first + chunkBytes) return;
  Chunk& chunk = found->second;
  --chunk.live;
#ifdef QVD_RECORDS_POISONED
  ASAN_POISON_MEMORY_REGION(record, recordSize);
#endif
  if (chunk.live == 0 && chunk.handedOut == recordsPerChunk()) {
    if (s.current == found->first) s.current = 0;
    retire(found->first);
    s.chunks.erase(found);
  }
}

#ifndef QVD_QVDUNINITIALIZEDALLOCATOR_H
#define QVD_QVDUNINITIALIZEDALLOCATOR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator whose containers leave new elements default-initialised:
// resize(n) of a byte vector does not zero what a read is about to fill.
// A value given explicitly (resize(n, 0), assign(n, 0)) is still written.
template <class T>
class QvdUninitializedAllocator {
 public:
  using value_type = T;

  QvdUninitializedAllocator() noexcept = default;
  template <class U>
  QvdUninitializedAllocator(QvdUninitializedAllocator<U> const&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(QvdUninitializedAllocator<U> const&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(QvdUninitializedAllocator<U> const&) const noexcept {
    return false;
  }
};

// The bytes of a stored array.
using QvdBytes = std::vector<std::uint8_t, QvdUninitializedAllocator<std::uint8_t>>;

#endif

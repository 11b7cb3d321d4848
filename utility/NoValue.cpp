/*
 * Array forms of hUtl's NoValue routines for twelve element types. One macro defines setNoValue,
 * isNoValue and replaceNoValue for each type and forwards them to templates. Each template rejects
 * a length of zero with a fatal report that names the element type. setArray fills the bytes of
 * the array in one go, while the test and the replace walk the elements using the single-value
 * hUtl routines.
 */
#include "utility/NoValue.h"

#include <cstddef>
#include <cstring>

#include "utility/Message.h"

namespace {

// long and long long both map to the class name "Int64", and unsigned long and unsigned long long
// both map to "UInt64", so both must be 64 bits wide.
static_assert(sizeof(long) == 8 && sizeof(long long) == 8, "the 64-bit forms need 64-bit long and long long");

// The class name that messages use for an element type.
template <class T>
constexpr char const* className();
// The name goes to the report as a %s argument; it is a pointer, which is one of the argument
// kinds a report accepts.
template <> constexpr char const* className<signed char>() { return "Int8"; }
template <> constexpr char const* className<unsigned char>() { return "UInt8"; }
template <> constexpr char const* className<short>() { return "Int16"; }
template <> constexpr char const* className<unsigned short>() { return "UInt16"; }
template <> constexpr char const* className<int>() { return "Int32"; }
template <> constexpr char const* className<unsigned int>() { return "UInt32"; }
template <> constexpr char const* className<long>() { return "Int64"; }
template <> constexpr char const* className<unsigned long>() { return "UInt64"; }
template <> constexpr char const* className<long long>() { return "Int64"; }
template <> constexpr char const* className<unsigned long long>() { return "UInt64"; }
template <> constexpr char const* className<float>() { return "Float32"; }
template <> constexpr char const* className<double>() { return "Float64"; }

template <class T>
void setArray(T* values, unsigned int n) {
  if (n == 0)
    Message::fatal("hUtl::setNoValue(array,size)", 0, "Can't set NoValue for an %s array of ZERO elements",
                   className<T>());
  // Every byte of the n elements gets the same value; n is widened to size_t before the multiply,
  // so the byte count is not computed in unsigned int.
  std::memset(values, 0xFE, std::size_t(n) * sizeof(T));
}

template <class T>
bool isArray(T const* values, unsigned int n) {
  if (n == 0)
    Message::fatal("hUtl::isNoValue(array,size)", 0, "Can't test NoValue for an %s array of ZERO elements",
                   className<T>());
  // Returns false at the first element that is not NoValue, and true only when all n elements are.
  for (unsigned int i = 0; i < n; ++i)
    if (!hUtl::isNoValue(values[i])) return false;
  return true;
}

template <class T>
unsigned int replaceArray(T* values, unsigned int n, T newValue) {
  if (n == 0)
    Message::fatal("hUtl::replaceNoValue(array,size)", 0, "Can't replace NoValue for an %s array of ZERO elements",
                   className<T>());
  // The marker comes from the single-value setNoValue, so the comparison uses the same pattern as
  // the fills.
  T marker;
  hUtl::setNoValue(marker);
  unsigned int count = 0;
  for (unsigned int i = 0; i < n; ++i) {
    // Without a branch: with marker m, {m, 3, m} and newValue 0 become {0, 3, 0}, and the function
    // returns 2.
    bool const hit = values[i] == marker;
    values[i] = hit ? newValue : values[i];
    count += hit;
  }
  return count;
}

}  // namespace

namespace hUtl {

// Defines the three public array functions for one element type, each forwarding to its template.
#define UTILITY_NOVALUE_ARRAYS(T)                                                                  \
  void setNoValue(T* values, unsigned int n) { setArray(values, n); }                              \
  bool isNoValue(T const* values, unsigned int n) { return isArray(values, n); }                   \
  unsigned int replaceNoValue(T* values, unsigned int n, T newValue) { return replaceArray(values, n, newValue); }

UTILITY_NOVALUE_ARRAYS(signed char)
UTILITY_NOVALUE_ARRAYS(unsigned char)
UTILITY_NOVALUE_ARRAYS(short)
UTILITY_NOVALUE_ARRAYS(unsigned short)
UTILITY_NOVALUE_ARRAYS(int)
UTILITY_NOVALUE_ARRAYS(unsigned int)
UTILITY_NOVALUE_ARRAYS(long)
UTILITY_NOVALUE_ARRAYS(unsigned long)
UTILITY_NOVALUE_ARRAYS(long long)
UTILITY_NOVALUE_ARRAYS(unsigned long long)
UTILITY_NOVALUE_ARRAYS(float)
UTILITY_NOVALUE_ARRAYS(double)

#undef UTILITY_NOVALUE_ARRAYS

}  // namespace hUtl

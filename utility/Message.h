#ifndef UTILITY_MESSAGE_H
#define UTILITY_MESSAGE_H

#include <atomic>
#include <type_traits>

// The process-wide message facility. A report names its origin (class name,
// two colons, method name), a code and a printf-style format; the text is
// handed to the error raiser, whose handler chain prints it and, for a fatal
// report, raises UtlExcept. A fatal report never returns.
//
// Formats pass through the 64-bit fix-up (hUtl::reformatInt64), so "%lld"
// prints a 32-bit argument.
//
// Any thread may report (see RaiseError); the counts are the process's.
class Message {
 public:
  // The arguments are checked when compiled: the fix-up reads "%lld" as 32
  // bits, so a 64-bit integer is passed as text (hString::number) and an
  // object by its c_str().
  template <typename... Args>
  [[noreturn]] static void fatal(char const* origin, int msgID, char const* format, Args... args) {
    static_assert((myPrintable<Args>() && ...), "a report takes 32-bit integers, floats and pointers only");
    myFatal(origin, msgID, format, args...);
  }
  template <typename... Args>
  static void error(char const* origin, int msgID, char const* format, Args... args) {
    static_assert((myPrintable<Args>() && ...), "a report takes 32-bit integers, floats and pointers only");
    myError(origin, msgID, format, args...);
  }
  template <typename... Args>
  static void info(char const* origin, int msgID, char const* format, Args... args) {
    static_assert((myPrintable<Args>() && ...), "a report takes 32-bit integers, floats and pointers only");
    myInfo(origin, msgID, format, args...);
  }

  static int getNFatals();
  static int getNErrors();
  static void clearNFatals();
  static void clearNErrors();

 private:
  template <typename T>
  static constexpr bool myPrintable() {
    using Plain = std::decay_t<T>;
    if constexpr (std::is_integral<Plain>::value || std::is_enum<Plain>::value) return sizeof(Plain) <= 4;
    return std::is_floating_point<Plain>::value || std::is_pointer<Plain>::value ||
           std::is_null_pointer<Plain>::value;
  }
  [[noreturn]] static void myFatal(char const* origin, int msgID, char const* format, ...);
  static void myError(char const* origin, int msgID, char const* format, ...);
  static void myInfo(char const* origin, int msgID, char const* format, ...);

  static std::atomic<int> myNFatals;
  static std::atomic<int> myNErrors;
};

#endif

#ifndef QVD_QVDRESOURCELIST_H
#define QVD_QVDRESOURCELIST_H

#include <cstdarg>
#include <string>
#include <vector>

// The (identifier, value) pairs of one call of QvdCreate, QvdOpen, QvdFind,
// QvdGet or QvdSet, read from its variable arguments up to the ending 0:
// each value with va_arg of its own type, a pointer when the identifier has
// bit 24 set (or when the call passes addresses, as QvdGet does), else an
// int. At most 30 pairs are read; a 31st identifier refuses the list.
//
//   va_list arguments;
//   va_start(arguments, parent);
//   QvdResourceList const resources(arguments, false);
//   va_end(arguments);
//   if (!resources.complete()) ...  // more than 30 pairs
class QvdResourceList {
 public:
  static constexpr int maxPairs = 30;

  struct Pair {
    int id = 0;
    int number = 0;           // the value of an int resource
    void* pointer = nullptr;  // the value of a pointer resource, or the address given to QvdGet
    // The value as a text (null for a null pointer).
    char const* text() const { return static_cast<char const*>(pointer); }
  };

  // Reads the pairs of arguments (addresses: every value is a pointer).
  QvdResourceList(va_list arguments, bool addresses);
  // False when more than 30 pairs were given (the first 30 are kept).
  bool complete() const { return myComplete; }

  // The pair of identifier id; null when absent.
  Pair const* find(int id) const;

  // Whether the identifier's value is passed as a pointer (bit 24), as a text (bit 25).
  static bool isPointer(int id) { return (id & (1 << 24)) != 0; }
  static bool isText(int id) { return (id & (1 << 25)) != 0; }
  // The resource's name ("QvdNmode"); "resource <index>" for one the client does not name.
  static std::string name(int id);
  // Whether the client knows the identifier (one of those in Qvd.h).
  static bool isKnown(int id);

  std::vector<Pair> pairs;

 private:
  bool myComplete = true;
};

#endif

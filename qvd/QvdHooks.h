#ifndef QVD_QVDHOOKS_H
#define QVD_QVDHOOKS_H

#include <cstdint>
#include <functional>
#include <string>

// What the Qvd client lets its embedder set and observe beyond the calls of
// Qvd.h: a fault hook on the three steps of every request (connecting,
// sending, receiving), the clock that dates replaced tables, and counters of
// QvdInit and QvdExit. Tests use them to make the client's transport
// failures and dates happen on demand; nothing needs them otherwise.
//
//   qvd::setFaultHook([](QvdFaultPoint point, std::string const& request) {
//     return point == QvdFaultPoint::send && request == "info";  // true: this step fails
//   });
enum class QvdFaultPoint { connect, send, receive };

namespace qvd {

// Consulted before each step of a request (request: "connect", "sites", "info",
// "list", "select", "maywrite", "replace", "delete"); a step fails when it answers
// true. An empty hook (the default) fails nothing.
void setFaultHook(std::function<bool(QvdFaultPoint point, std::string const& request)> hook);

// The time (seconds since 1970) given to the tables a replace sends; an empty
// clock (the default) reads the system clock.
void setClock(std::function<std::int64_t()> clock);

struct QvdCounters {
  int initCalls = 0;       // calls of QvdInit
  int rootsBuilt = 0;      // of them, those that built a root
  int exitCalls = 0;       // calls of QvdExit
  int rootsDiscarded = 0;  // of them, those that discarded a root
};
QvdCounters const& counters();

}  // namespace qvd

#endif

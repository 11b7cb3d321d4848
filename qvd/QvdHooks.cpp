/*
 * Each setter stores into, and counters reads from, the one QvdClient instance, where the client's
 * requests find the hook and clock.
 */
#include "qvd/QvdHooks.h"

#include "qvd/QvdClient.h"

namespace qvd {

void setFaultHook(std::function<bool(QvdFaultPoint point, std::string const& request)> hook) {
  QvdClient::instance().faultHook = std::move(hook);
}

void setClock(std::function<std::int64_t()> clock) { QvdClient::instance().clock = std::move(clock); }

QvdCounters const& counters() { return QvdClient::instance().counters; }

}  // namespace qvd

// The connection to the operator daemon's service port.
#include "baselib/comm/oc/OcConnect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/fs/SiteParameters.h"

namespace {

// Used only when PC_getport finds no "opdaemon" service and OPDAEMON_PORT is unset; the debug port
// has no default.
constexpr int32_t defaultPort = 1237;

// True after a connect failed, until one succeeds.
bool theDaemonDown = false;

// Clears the connection id first, so that every failure returns with connection 0.
int32_t connectTo(int32_t port, std::string const& host, int32_t& connection) {
  int32_t status = 0;
  connection = 0;
  // The connect is bounded as the request's other waits are.
  auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(OcDaemon::waitLimit()).count();
  // A wait limit below one millisecond is raised to 1, so the connect is still given a positive
  // bound.
  PC_rconnectWithin(port, host.c_str(), static_cast<int32_t>(std::max<long long>(bound, 1)), &connection, &status);
  // Any status other than success forces the id to 0, so callers may test the id alone.
  if (status != PcStatus::success) connection = 0;
  return status;
}

}  // namespace

int32_t OcConnect::port() {
  int32_t port = 0;
  // Debug mode takes the "opdebug" service only, with no warning and no fallback.
  if (oc_common_.debug != 0) {
    PC_getport("opdebug", &port);
  } else {
    PC_getport("opdaemon", &port);
    if (port == 0) {
      ErFacility::warn("OC_connect", 0, "Could not get opdaemon port from PC_getport");
      // The setting OPDAEMON_PORT, when present, replaces the default 1237; the port is then
      // printed whichever value wins.
      port = defaultPort;
      SiteParameters::integer("OPDAEMON_PORT", port);
      std::printf(" Opdaemon port is %d\n", static_cast<int>(port));
      std::fflush(stdout);
    }
  }
  // Also reached by an OPDAEMON_PORT of 0 or below: with a setting of "0", warning 0 and the
  // printed line come first, then error 1.
  if (port <= 0) {
    ErFacility::error("OC_connect", 1, "Could not get port number.");
    port = 0;
  }
  return port;
}

extern "C" {

void oc_connect_(int32_t* connection) {
  *connection = 0;
  // Returns with connection 0 when OC cannot start.
  if (!OcState::start()) return;
  int32_t base = oc_common_.base;
  std::string host = PcState::text(base, OcState::daemonHost);
  int32_t port = OcConnect::port();
  // No port counts as unreachable without any connect, yet the secondary test below also needs a
  // port, so no host is tried.
  int32_t status = port == 0 ? PcStatus::unreachable : connectTo(port, host, *connection);
  // The secondary is tried only when the primary was unreachable and an SS request has set
  // staySecondary while a secondary is configured; any other failure status goes straight to
  // warning 7.
  if (status == PcStatus::unreachable && port != 0 && PcState::word(base, OcState::staySecondary) != 0 &&
      PcState::word(base, OcState::secondaryConfigured) != 0) {
    std::string secondary = PcState::text(base, OcState::secondaryHost);
    if (connectTo(port, secondary, *connection) == PcStatus::success) {
      // Marks the secondary in use, so acceptDaemon checks the connect-back peer against the
      // secondary host.
      PcState::word(base, OcState::usingSecondary) = -1;
      ErFacility::warn("OC_connect", 13, "Primary opdaemon host %s is down, using %s.", host.c_str(),
                       secondary.c_str());
      // A connect to the secondary counts as the daemon being up, but it returns before warning 10
      // is reported.
      theDaemonDown = false;
      return;
    }
  }
  // Reached when the primary failed and the secondary was not tried or also failed; the warning
  // names the primary host.
  if (*connection == 0) {
    ErFacility::warn("OC_connect", 7, "Opdaemon not running on %s.", host.c_str());
    theDaemonDown = true;
    return;
  }
  // Warning 10 is given only on the first success after a failed connect, because the flag is
  // cleared right after.
  if (theDaemonDown) ErFacility::warn("OC_connect", 10, "Opdaemon running again.");
  theDaemonDown = false;
}

}  // extern "C"

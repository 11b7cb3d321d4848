/*
 * Holds the base channel's shared defaults: the sentinel descriptor and the unlimited time-out, a
 * readable name for each status, ten-second time-outs that the base only stores, and a
 * peer-address filter that the base ignores.
 */
#include "client/CommChan.h"

#include "utility/hString.h"

const int CommChan::UNUSED = -1;
const float CommChan::FOREVER = -1.0f;

char const* CommChan::status(StatusType status) {
  switch (status) {
    case OK:
      return "CommChan::OK";
    case INUSE:
      return "CommChan::INUSE";
    case BROKEN:
      return "CommChan::BROKEN";
    case CLOSED:
      return "CommChan::CLOSED";
    case INCOMPLETE:
      return "CommChan::INCOMPLETE";
    case NOTFOUND:
      return "CommChan::NOTFOUND";
    case TIMEOUT:
      return "CommChan::TIMEOUT";
  }
  // Reached for any value outside the listed statuses, which the enum's int base lets a caller
  // pass.
  return "CommChan::Unknown status";
}

CommChan::CommChan() : myReceiveTimeout(10.0f), mySendTimeout(10.0f), myMiscTimeout(10.0f) {}

CommChan::~CommChan() = default;

void CommChan::setReceiveTimeout(float seconds) { myReceiveTimeout = seconds; }

void CommChan::setSendTimeout(float seconds) { mySendTimeout = seconds; }

void CommChan::setMiscTimeout(float seconds) { myMiscTimeout = seconds; }

void CommChan::setPeerAddresses(std::vector<hString> const&) {}

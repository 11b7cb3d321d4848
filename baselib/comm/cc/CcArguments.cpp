// The parent's address from the program arguments: a process started with
// a connection back finds one extra argument naming its parent's socket,
// "CC(local:<path>)" or "CC(port:<n>,host:<name>,ipaddress:<a.b.c.d>,pid:<n>)"
// (often still in single quotes). The search runs once per process; the
// address goes into the base object and the argument leaves the argument
// list, so that the program never sees it.
#include <cctype>
#include <climits>
#include <string>

#include "baselib/base/FixedText.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"

namespace {

// The argument text as the argument routines hand it out.
constexpr int32_t argumentWidth = 128;

struct Parent {
  bool local = false;
  int32_t port = 0;
  std::string name;     // the socket path or the host name
  std::string address;  // the host's dotted address, when given
};

// The text between from and the next comma, or the end when none follows.
std::string field(std::string const& text, size_t from) {
  size_t comma = text.find(',', from);
  return text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
}

// Reads a connection argument (quotes and closing parenthesis already gone);
// false when it is not one or is malformed (no host or port field, a port
// that is not 1 to 11 digits of a 32-bit number).
bool parse(std::string const& text, Parent& parent) {
  if (text.compare(0, 3, "CC(") != 0) return false;
  // Only the local form begins with "local": a host name that holds the
  // word (localhost) is read as the host it is.
  if (text.compare(3, 5, "local") == 0) {
    parent.local = true;
    parent.name = text.size() > 9 ? text.substr(9) : std::string();
    return true;
  }
  size_t host = text.find("host:");
  size_t port = text.find("port:");
  if (host == std::string::npos || port == std::string::npos || port > host) return false;
  size_t comma = text.rfind(',', host);
  if (comma == std::string::npos || comma < port + 5) return false;
  std::string digits = text.substr(port + 5, comma - port - 5);
  if (digits.empty() || digits.size() > 11) return false;
  long long value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  parent.port = static_cast<int32_t>(value);
  parent.name = field(text, host + 5);
  size_t address = text.find("ipaddress:");
  if (address != std::string::npos) parent.address = field(text, address + 10);
  return true;
}

}  // namespace

extern "C" {

void cc_checkargs_(int32_t* status) {
  *status = 0;
  int32_t routine = CcRoutine::checkargs, no = 0;
  cc_init_(&routine, &no);
  int32_t base = CcState::base();
  int32_t& searched = CcState::word(base, CcState::argsSearched);
  int32_t& found = CcState::word(base, CcState::parentFound);
  if (searched != 0) {
    *status = found != 0 ? CcStatus::success : CcStatus::notFound;
    cc_finish_(&routine, status);
    return;
  }
  for (int32_t i = ut_iargc_(); i >= 1; --i) {
    char raw[argumentWidth];
    ut_getarg_(&i, raw, argumentWidth);
    std::string text = FixedText::trimmed(raw, argumentWidth);
    if (!text.empty() && text.front() == '\'') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.back() == '\'') text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The closing parenthesis is the last character of the argument.
    if (!text.empty()) text.pop_back();
    Parent parent;
    if (!parse(text, parent)) continue;
    CcState::word(base, CcState::parentPort) = parent.local ? 0 : parent.port;
    CcState::setText(base, CcState::parentName, parent.name);
    if (parent.local) {
      if (CcState::verbose()) CcState::trace("CC_checkargs: local%s", parent.name.c_str());
    } else {
      if (!parent.address.empty()) CcState::setText(base, CcState::parentAddress, parent.address);
      if (CcState::verbose()) {
        CcState::trace("CC_checkargs: host=%s", parent.name.c_str());
        CcState::trace("CC_checkargs: port=%d", parent.port);
        if (!parent.address.empty()) CcState::trace("CC_checkargs: ipaddress=%s", parent.address.c_str());
      }
    }
    found = CcState::yes;
    ut_delarg_(&i);
    *status = CcStatus::success;
  }
  searched = CcState::yes;
  if (*status == 0) *status = CcStatus::notFound;
  cc_finish_(&routine, status);
}
}

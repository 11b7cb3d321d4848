#include "client/UnreachableServers.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

// The moments: every call's start reads the counter, every failure moves it
// on, so a failure is later than a call's start exactly when its moment is
// greater. 0 means no call.
std::atomic<std::uint64_t> moments{1};
thread_local std::uint64_t callBegan = 0;

struct Failure {
  std::uint64_t moment;
  hString reason;
};

// Made on first use and never destroyed: a thread may still fail a call
// while the process ends.
std::mutex& failuresMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

std::map<hString, Failure>& failures() {
  static std::map<hString, Failure>* const byHost = new std::map<hString, Failure>;
  return *byHost;
}

}  // namespace

UnreachableServers::Call::Call() : myOutermost(callBegan == 0) {
  if (myOutermost) callBegan = moments.load();
}

UnreachableServers::Call::Call(std::uint64_t began) : myOutermost(callBegan == 0) {
  if (myOutermost) callBegan = began;
}

std::uint64_t UnreachableServers::Call::began() { return callBegan; }

UnreachableServers::Call::~Call() {
  if (myOutermost) callBegan = 0;
}

void UnreachableServers::record(hString const& host, hString const& reason) {
  std::lock_guard<std::mutex> lock(failuresMutex());
  failures()[host] = Failure{++moments, reason};
}

hString UnreachableServers::sinceCallBegan(hString const& host) {
  if (callBegan == 0) return hString();
  std::lock_guard<std::mutex> lock(failuresMutex());
  auto found = failures().find(host);
  if (found == failures().end() || found->second.moment <= callBegan) return hString();
  return found->second.reason;
}

#include "utility/RaiseError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "utility/ErrorHandler.h"
#include "utility/ExceptionErrorHandler.h"
#include "utility/PrintErrorHandler.h"
#include "utility/TracebackErrorHandler.h"
#include "utility/UtlExcept.h"
#include "utility/hString.h"
#include "utility/hUtl.h"

namespace {

// A message is being raised on this thread.
thread_local bool busy = false;
// The nesting of install() and uninstall() on this thread.
thread_local int installDepth = 0;
thread_local int uninstallDepth = 0;

// Sets a flag for the lifetime of the guard and clears it on every way out,
// an exception of any type included.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : myFlag(flag) { myFlag = true; }
  ~BusyGuard() { myFlag = false; }
  BusyGuard(BusyGuard const&) = delete;
  BusyGuard& operator=(BusyGuard const&) = delete;

 private:
  bool& myFlag;
};

// Counts the nesting of install() or uninstall(); a nested call does nothing.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : myDepth(depth) { ++myDepth; }
  ~DepthGuard() { --myDepth; }
  DepthGuard(DepthGuard const&) = delete;
  DepthGuard& operator=(DepthGuard const&) = delete;

 private:
  int& myDepth;
};

}  // namespace

RaiseError& RaiseError::getInstance() {
  static RaiseError* const instance = new RaiseError();
  return *instance;
}

RaiseError::RaiseError() : myTraceback(false) {
  hString value;
  myTraceback = hUtl::getenv("SP_UTL_TRACEBACK", value);
}

RaiseError::~RaiseError() = default;

bool RaiseError::isTracebackOn() const { return myTraceback; }

void RaiseError::install(ErrorHandler* h) {
  if (installDepth > 0 || h == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(myMutex);
  DepthGuard guard(installDepth);

  if (!myTraceback) {
    myHandlers.push_front(h);
    return;
  }
  if (h->isTraceback()) return;
  // The wrapper's own constructor calls install() again; that nested call
  // does nothing, so only the wrapper is pushed here.
  auto* wrapper = new TracebackErrorHandler(h);
  myWrappers[h] = wrapper;
  myHandlers.push_front(wrapper);
}

void RaiseError::uninstall(ErrorHandler* h) {
  if (uninstallDepth > 0 || h == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(myMutex);
  DepthGuard guard(uninstallDepth);

  ErrorHandler* element = h;
  if (myTraceback) {
    auto found = myWrappers.find(h);
    if (found != myWrappers.end()) {
      TracebackErrorHandler* wrapper = found->second;
      myWrappers.erase(found);
      // Detach h so that destroying the wrapper leaves h alone.
      wrapper->setNext(nullptr);
      delete wrapper;
      element = wrapper;
    }
  }
  auto at = std::find(myHandlers.begin(), myHandlers.end(), element);
  if (at != myHandlers.end()) myHandlers.erase(at);
}

ErrorHandler* RaiseError::myCurrentHandler() {
  if (myHandlers.empty()) {
    // The default chain: printing over exception. Both install themselves,
    // the printing handler last, so it is current. It is never destroyed.
    auto* exception = new ExceptionErrorHandler(nullptr);
    new PrintErrorHandler(exception);
  }
  return myHandlers.front();
}

void RaiseError::myReportRecursive(char const* level, char const* origin, int msgID, char const* text) {
  std::fprintf(stderr, "RECURSIVE %s:\nMethodName=%s  msgID=%d\nMessage=%s\n", level, origin ? origin : "", msgID,
               text ? text : "");
  std::fflush(stderr);
}

void RaiseError::fatal(char const* origin, int msgID, char const* text) {
  if (busy) {
    myReportRecursive("FATAL", origin, msgID, text);
    hUtl::printStack();
    std::abort();
  }
  {
    std::lock_guard<std::recursive_mutex> lock(myMutex);
    BusyGuard guard(busy);
    try {
      myCurrentHandler()->fatal(origin, msgID, text);
    } catch (UtlExcept const& e) {
      throw UtlExcept(e);
    }
  }
  // The chain returned without raising: a fatal message never returns.
  hUtl::printStack();
  std::abort();
}

void RaiseError::error(char const* origin, int msgID, char const* text) {
  if (busy) {
    myReportRecursive("ERROR", origin, msgID, text);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(myMutex);
  BusyGuard guard(busy);
  myCurrentHandler()->error(origin, msgID, text);
}

void RaiseError::info(char const* origin, int msgID, char const* text) {
  if (busy) {
    myReportRecursive("INFO", origin, msgID, text);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(myMutex);
  BusyGuard guard(busy);
  myCurrentHandler()->info(origin, msgID, text);
}

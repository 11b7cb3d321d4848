#ifndef QVD_QVDCLIENT_H
#define QVD_QVDCLIENT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qvd/QvdBackEnd.h"
#include "qvd/QvdDictionary.h"
#include "qvd/QvdHooks.h"
#include "qvd/QvdObjectRec.h"
#include "qvd/QvdSiteConfig.h"

// The state of the Qvd client beside its objects: the dictionary and the
// back end of the root (made by QvdInit, dropped by QvdExit), the main
// session, the hooks and counters (QvdHooks.h), and the building and
// discarding of the root that QvdInit and QvdExit do.
//
//   QvdClient& client = QvdClient::instance();
//   if (client.dictionary() == nullptr) ...  // no root
class QvdClient {
 public:
  static QvdClient& instance();

  // QvdInit and QvdExit.
  int init();
  int exit();
  // Frees the root and every object without any save pass (the end routine at exit).
  void discard();

  QvdDictionary* dictionary() { return myDictionary.get(); }
  QvdBackEnd* backEnd() { return myBackEnd.get(); }
  QvdObject mainSession() const { return myMainSession; }
  // Forgets object wherever the client keeps it (qvdSession, the main session, qvdRoot).
  void forget(QvdObject object);
  int debugLevel() const { return myDebug; }
  std::string const& serverRoot() const { return myServerRoot; }

  // The hooks of QvdHooks.h.
  bool fault(QvdFaultPoint point, std::string const& request) const;
  std::int64_t now() const;
  std::function<bool(QvdFaultPoint, std::string const&)> faultHook;
  std::function<std::int64_t()> clock;
  qvd::QvdCounters counters;

 private:
  QvdClient() = default;
  bool myBuildRoot();

  std::unique_ptr<QvdDictionary> myDictionary;
  std::unique_ptr<QvdBackEnd> myBackEnd;
  QvdObject myMainSession = nullptr;
  std::string myServerRoot;
  int myDebug = 0;
  bool myEndRegistered = false;
};

#endif

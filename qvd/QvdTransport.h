#ifndef QVD_QVDTRANSPORT_H
#define QVD_QVDTRANSPORT_H

#include <functional>
#include <string>

#include "qvd/QvdBackEnd.h"
#include "qvd/QvdObjectRec.h"

// The way a session's requests reach the back end: connecting the session
// when it is not connected, sending, the back end's serving, receiving. The
// fault hook (QvdHooks.h) may fail any step; a failed step writes its log
// line and gives its status: 9 connecting, 5 sending, 4 receiving.
//
//   QvdReply reply;
//   std::string why;
//   int status = QvdTransport::exchange(session, "select",
//       [&](QvdBackEnd& server, std::string& w) { return server.select(..., w); }, reply, why);
class QvdTransport {
 public:
  static constexpr int connectFailed = 9;
  static constexpr int sendFailed = 5;
  static constexpr int receiveFailed = 4;

  // Connects session unless it is connected: 0, or 9.
  static int connect(QvdObject session);
  // One request: 0 with the back end's reply and why, or the status of the failed step.
  static int exchange(QvdObject session, char const* request,
                      std::function<QvdReply(QvdBackEnd& server, std::string& why)> const& serve, QvdReply& reply,
                      std::string& why);
  // One further receiving step of request (a data frame, a final reply): 0, or 4.
  static int receive(char const* request);
};

#endif

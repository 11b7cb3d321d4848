/*
 * Carries one request of a session to the back end. connect marks the session connected once the
 * back end accepts it. exchange connects, logs the request when debugging, then sends, serves and
 * receives, and the client's fault hook may fail any of these steps.
 */
#include "qvd/QvdTransport.h"

#include <exception>

#include "qvd/QvdClient.h"
#include "qvd/QvdLog.h"

int QvdTransport::connect(QvdObject session) {
  // An already connected session skips both the fault check and the back end.
  if (session->connected) return 0;
  QvdClient& client = QvdClient::instance();
  // Stays "no answer" in the log line when the fault hook fails connecting, since the back end is
  // then never asked.
  std::string why = "no answer";
  if (!client.fault(QvdFaultPoint::connect, "connect") &&
      client.backEnd()->connect(session->project, why) == QvdReply::ok) {
    session->connected = true;
    return 0;
  }
  return QvdLog::write(connectFailed, "%%E Unable to connect to the server for project %s: %s",
                       session->project.c_str(), why.c_str());
}

int QvdTransport::exchange(QvdObject session, char const* request,
                           std::function<QvdReply(QvdBackEnd& server, std::string& why)> const& serve,
                           QvdReply& reply, std::string& why) {
  int const connected = connect(session);
  if (connected != 0) return connected;
  QvdClient& client = QvdClient::instance();
  if (client.debugLevel() > 0)
    QvdLog::write(QvdLog::info, "%%I Request %s for project %s", request, session->project.c_str());
  if (client.fault(QvdFaultPoint::send, request))
    return QvdLog::write(sendFailed, "%%E Unable to send the request %s to the server", request);
  // A thrown exception becomes a failed reply with its message in why. The status still comes from
  // receive, so it can be 0.
  try {
    reply = serve(*client.backEnd(), why);
  } catch (std::exception const& e) {  // the server ran out of memory, say
    reply = QvdReply::failed;
    why = e.what();
  }
  return receive(request);
}

int QvdTransport::receive(char const* request) {
  // 0 unless the fault hook fails receiving.
  if (!QvdClient::instance().fault(QvdFaultPoint::receive, request)) return 0;
  return QvdLog::write(receiveFailed, "%%E Unable to receive the reply to %s from the server", request);
}

/*
 * Carries out the send-and-check step shared by the data-server client's catalog, project and
 * attribute set: one round trip through the client object, a fatal report naming the channel
 * status when the transfer fails, then a check of the reply's leading code. Callers then read the
 * reply's results from the same Packer and call finish, which drops whatever they leave unread.
 */
#include "client/ClientExchange.h"

#include "client/COB.h"
#include "client/CommChan.h"
#include "model/Packer.h"
#include "utility/Message.h"

namespace ClientExchange {

void exchange(COB const& object, Packer& message, char const* origin, int expected, ProjectType::PROJECT_TYPE type,
              hString const& dataHost, Wording wording, Packer::ArrayTarget* target) {
  CommChan::StatusType const status = object.sendAndReceive(message, target);
  if (status != CommChan::OK) {
    hString const typeName = ProjectType::getProjectTypeName(type);
    if (wording == Wording::AttributeSet)
      Message::fatal(origin, 0,
                     "Could not communicate with the data server. Status was %s.Please include contents of "
                     "~/DataServer.%s on %s in a error report.",
                     CommChan::status(status), typeName.c_str(), dataHost.c_str());
    Message::fatal(origin, 0,
                   "Could not communicate with the data server. Status was %s. Please include contents of "
                   "~/DataServer.%s on %s in an error report.",
                   CommChan::status(status), typeName.c_str(), dataHost.c_str());
  }
  // The first value of every reply is its code; the results the caller reads come after it.
  int code = 0;
  message.unpack(code);
  if (code == expected) return;
  // The unread rest of the reply is dropped before the report.
  message.discard();
  // Only the catalog words a mismatch this way: getProjectList expects 1, so a reply code 0 ends
  // as "Unexpected code 0, expected 1."; under the project wording, expected 101 and got 0 read
  // "Did not get expected message 101 from data server, got 0 instead."
  if (wording == Wording::Catalog) Message::fatal(origin, 0, "Unexpected code %d, expected %d.", code, expected);
  Message::fatal(origin, 0, "Did not get expected message %d from data server, got %d instead.", expected, code);
}

void finish(Packer& message) { message.discard(); }

}  // namespace ClientExchange

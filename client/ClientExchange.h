#ifndef CLIENT_CLIENTEXCHANGE_H
#define CLIENT_CLIENTEXCHANGE_H

#include "framework/ProjectType.h"
#include "model/Packer.h"
#include "utility/hString.h"

class COB;

// The one exchange under every request of the data-server client's catalog,
// project and attribute set: send the request through the client object,
// check the channel status, then read and check the reply's code. A failure
// is fatal under the request's origin; the reporting texts differ between
// the three classes, so each names its own wording.
namespace ClientExchange {

enum class Wording { Catalog, Project, AttributeSet };

// Sends message through object and leaves it at the reply's results. A
// failed transfer names the status, the type's name and the data host; a
// reply code other than expected is fatal. The reply's large array may go
// to target's memory.
void exchange(COB const& object, Packer& message, char const* origin, int expected, ProjectType::PROJECT_TYPE type,
              hString const& dataHost, Wording wording, Packer::ArrayTarget* target = nullptr);

// Declares the reply read (the results not read are dropped).
void finish(Packer& message);

}  // namespace ClientExchange

#endif

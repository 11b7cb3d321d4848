#ifndef NAMING_NAMINGTESTSUPPORT_H
#define NAMING_NAMINGTESTSUPPORT_H

// Helpers of the naming tests: catching the report of a refused operation and
// reading a written message back as a message received from a peer.

#include <memory>
#include <string>

#include "model/Packer.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace namingtest {

struct Raised {
  std::string method;
  std::string reason;
};

// The UtlExcept that f raises (through the message facility, not printed).
template <class F>
Raised raisedBy(F f) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  try {
    f();
  } catch (UtlExcept const& e) {
    return {e.getMethod().c_str(), e.getReason().c_str()};
  }
  return {"<none>", "<nothing raised>"};
}

// The message written into packer, as a buffer received from outside.
inline std::unique_ptr<Packer> received(Packer& packer) {
  unsigned char const* buffer = nullptr;
  int length = 0;
  packer.getBuffer(&buffer, length, 0);
  return std::make_unique<Packer>(length, buffer);
}

}  // namespace namingtest

#endif

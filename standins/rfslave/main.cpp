// The remote-file slave stand-in program:
//   kelvo_rfslave <connection argument added by its starter>
// It connects back to the process that started it and serves its remote-file
// requests; the environment names its log file and any misbehaviour asked of
// it (RfSlave.h). KELVO_RFSLAVE_TAPEDIR names the directory of stand-in tape
// drives that tape opens reach (this machine has no tape drive).
#include <cstdlib>

#include "standins/rfslave/RfSlave.h"
#include "standins/tape/TapeStandin.h"

int main() {
  if (char const* tapes = std::getenv("KELVO_RFSLAVE_TAPEDIR")) TapeStandin::select(tapes);
  return RfSlave(RfSlave::Options::fromEnvironment()).run();
}

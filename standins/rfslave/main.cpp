// The remote-file slave stand-in program:
//   kelvo_rfslave <connection argument added by its starter>
// It connects back to the process that started it and serves its remote-file
// requests; the environment names its log file and any misbehaviour asked of
// it (RfSlave.h).
#include "standins/rfslave/RfSlave.h"

int main() { return RfSlave(RfSlave::Options::fromEnvironment()).run(); }

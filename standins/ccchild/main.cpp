// The program the command-execution tests start with a connection back:
//   kelvo_ccchild_standin [--never | --late <seconds, fractions too>] [other words]
// It logs "started <argument>" (its connection argument as it came, or
// "none"), finds the argument with cc_checkargs_, connects back to its
// parent with CC_PARENT (at once, after the seconds, or never: it then
// ends), logs "connected", and echoes every message, logging each, until
// the parent closes. Other words (a " 2>" the runner handed over) are
// ignored. The log is the file named by KELVO_CCCHILD_LOG.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "standins/ccservice/CcServiceStandin.h"
#include "utility/UtlExcept.h"

int main(int argc, char** argv) {
  bool never = false;
  double late = 0;
  std::string argument = "none";
  for (int k = 1; k < argc; ++k) {
    std::string word = argv[k];
    if (word == "--never") {
      never = true;
    } else if (word == "--late" && k + 1 < argc) {
      late = std::atof(argv[++k]);
    } else if (word.find("CC(") != std::string::npos) {
      argument = word;
    }
  }
  CcServiceStandin::Options options;
  char const* log = std::getenv("KELVO_CCCHILD_LOG");
  if (log != nullptr) options.log = log;
  CcServiceStandin child(options);
  child.log("started %s", argument.c_str());
  if (never) return 0;
  if (late > 0) std::this_thread::sleep_for(std::chrono::duration<double>(late));
  try {
    int32_t found = 0;
    cc_checkargs_(&found);
    if (found != CcStatus::success) {
      child.log("no parent %s", CcState::names(2, found, 128).c_str());
      return 1;
    }
    int32_t scope = CcScope::parent | CcScope::noTwin, port = 0, network = 0, connection = 0, status = 0;
    cc_connect_(&scope, " ", &port, &network, &connection, &status, 1);
    if (status != CcStatus::success) {
      child.log("connect failed %s", CcState::names(2, status, 128).c_str());
      return 1;
    }
    child.log("connected");
    child.echo(connection);
    int32_t none = 0, closed = 0;
    cc_close_(&connection, &none, &closed);
    return 0;
  } catch (UtlExcept const& e) {
    child.log("failed %s", e.getReason().c_str());
    return 1;
  }
}

// The CC service stand-in program:
//   kelvo_ccservice_standin (--local <path> | --remote <service>) [--answer <host>]
//       [--refuse <n>] [--messages <n>] [--late-ms <n>]
// It logs "listening" once the service is established, then every message
// it receives, to the file named by KELVO_CCSERVICE_LOG, and serves until it
// is killed or has echoed the messages asked for. A remote service finds
// its port in the service file of the site parameter CC_SERVICEFILE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standins/ccservice/CcServiceStandin.h"

int main(int argc, char** argv) {
  CcServiceStandin::Options o;
  for (int k = 1; k + 1 < argc; k += 2) {
    std::string option = argv[k], value = argv[k + 1];
    if (option == "--local") {
      o.service = value;
      o.local = true;
    } else if (option == "--remote") {
      o.service = value;
      o.local = false;
    } else if (option == "--answer") {
      o.answer = value;
    } else if (option == "--refuse") {
      o.refuse = std::atoi(value.c_str());
    } else if (option == "--messages") {
      o.messages = std::atoi(value.c_str());
    } else if (option == "--late-ms") {
      o.lateMs = std::atoi(value.c_str());
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (o.service.empty()) {
    std::fprintf(stderr, "a service is required (--local or --remote)\n");
    return 2;
  }
  char const* log = std::getenv("KELVO_CCSERVICE_LOG");
  if (log != nullptr) o.log = log;
  return CcServiceStandin(o).run();
}

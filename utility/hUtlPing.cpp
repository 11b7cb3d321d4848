// The ping and spawn commands of hUtl.
#include <sys/wait.h>

#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/SystemPropertyTable.h"
#include "utility/hUtl.h"

namespace {

// The template with each "%s" replaced by the word and "%%" by '%'; any other
// '%' stays as it is, so the template cannot ask for arguments that are not there.
hString fillTemplate(hString const& pattern, hString const& word) {
  hString line;
  char const* p = pattern.c_str();
  while (*p != '\0') {
    if (p[0] == '%' && p[1] == 's') {
      line += word;
      p += 2;
    } else if (p[0] == '%' && p[1] == '%') {
      line += '%';
      p += 2;
    } else {
      line += *p++;
    }
  }
  return line;
}

}  // namespace

namespace hUtl {

void vspawn(hString const& command) {
  hString line;
  if (SystemPropertyManager::hasSystemProperty("UTL", "HSPAWNSCRIPT")) {
    line = SystemPropertyManager::getSystemProperty("UTL", "HSPAWNSCRIPT").getValue(0);
    line += " ";
  }
  line += command;
  hUtl::system(line, hString(), 0);
}

bool ping(char const* host) {
  // Read on the first call and kept for the process.
  static hString* pattern = nullptr;
  if (pattern == nullptr) {
    SystemPropertyTable& table = SystemPropertyTable::instance();
    hString value("hping %s");
    if (table.hasSystemProperty("UTL", "PING")) value = table.getSystemProperty("UTL", "PING").getValue(0);
    pattern = new hString(value);
  }
  if (pattern->length() == 0)
    Message::fatal("hUtl::ping", 0, "The system property ping command (%s/%s) is empty!", "UTL", "PING");
  hString line = fillTemplate(*pattern, shellQuote(hString(host != nullptr ? host : "")));
  int status = hUtl::system(line, hString(), 0);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace hUtl

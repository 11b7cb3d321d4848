#include "tamsu/hQvdActivate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "tamsu/hQvdProject.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// The Qvd client's print hook: its log lines become messages of "CapiTam".
// Lines begin with a level marker ("%I ", "%W ", "%E "); routine lines are
// dropped, information stays information, warnings and errors are errors.
// The client's own format and arguments are formatted here, so that any form
// it prints (a banner takes several texts) is reported as printed.
int local_qvdMessage(char const* format, ...) {
  if (format == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  int const n = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);

  // The client prints "QVD <line>\n"; the level marker opens the line.
  // The text reported is the printed one with the marker cut out.
  std::string whole(text.data());
  std::size_t const at = whole.compare(0, 4, "QVD ") == 0 ? 4 : 0;
  std::string const marker = whole.substr(at, 2);
  bool const marked = marker == "%I" || marker == "%W" || marker == "%E";
  std::string shown = whole;
  if (marked) shown.erase(at, 2);
  auto holds = [&whole](char const* part) { return whole.find(part) != std::string::npos; };

  char const* const origin = "CapiTam";
  if (marker == "%I") {
    if (!holds("successfully") && !holds("No data selected in database")) Message::info(origin, 0, "%s", shown.c_str());
  } else if (marker == "%W") {
    Message::error(origin, 0, "%s", shown.c_str());
  } else if (marker == "%E") {
    if (!holds("Not existing version")) Message::error(origin, 0, "%s", shown.c_str());
  } else if (!holds("Deleting version : ")) {
    Message::error(origin, 0, "%s", shown.c_str());
  }
  return n;
}

bool isFolderName(hString const& server) {
  return server.search('/') < 0 && server != "." && server != "..";
}

}  // namespace

bool hQvdActivate::firstTime = true;
int hQvdActivate::current = -1;
int hQvdActivate::counter = 1;

int hQvdActivate::active() { return qvdRoot != nullptr ? current : -1; }

void hQvdActivate::project(hQvdProject& p) {
  if (firstTime) {
    firstTime = false;
    QvdPrintf = &local_qvdMessage;
  }
  if (p.myActivation == current && qvdRoot != nullptr) return;

  if (!isFolderName(p.myServer))
    Message::fatal("hQvdActivate::project", 0, "Invalid Qvd server name '%s': it must name a folder of CapiTam/",
                   p.myServer.c_str());

  if (current != -1) {
    int const status = QvdExit();
    // The client's root is gone whatever the status: nothing is active now.
    current = -1;
    if (status != 0)
      Message::fatal("hQvdActivate::project", 0, "Error closing down the project %s:%d %s", p.myProject.c_str(),
                     status, qvdErrorString);
  }

  hString root = hUtl::supportFilesDirectory();
  root += "CapiTam/";
  hString dictionary;
  if (!hUtl::getenv("QVDDICT", dictionary)) hUtl::putenv("QVDDICT", root + "/QvdDict.bin");
  root += p.myServer;
  hUtl::putenv("QVDROOT", root);
  hUtl::putenv("QVDPROJ", p.myProject);

  qvdErrorString[0] = '\0';
  qvdErrorNo = 0;
  int const status = QvdInit();
  int const number = counter++;
  p.myActivation = number;
  if (status != 0 && status != 6) {
    hString qvdRootValue;
    hUtl::getenv("QVDROOT", qvdRootValue);
    Message::fatal("QvdActivate::project", 0,
                   "Unable to initialise QVD:  Server='%s'  Project='%s'  error=%d '%s'  QVDROOT='%s'",
                   p.myServer.c_str(), p.myProject.c_str(), status, qvdErrorString, qvdRootValue.c_str());
    return;  // the client has no root: nothing counts as active
  }
  current = number;
}

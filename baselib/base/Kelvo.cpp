#include "baselib/base/Kelvo.h"

#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/MemoryPool.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/FsEntries.h"
#include "utility/hUtl.h"

namespace {

// True while the base library is not started.
bool firstTime = true;

// A fatal error of the base library: its block and the stack on standard
// output; the error facility then ends the process.
void fatal(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  std::string name = FixedText::whole(module, moduleLength), message = FixedText::whole(text, textLength);
  std::fputs("\nFATAL:", stdout);
  if (!name.empty()) std::fputs(name.c_str(), stdout);
  std::printf(" (%d)\n", mnemonic != nullptr ? *mnemonic : 0);
  if (!message.empty()) std::fputs(message.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  hUtl::printStack();
}

void addErrorIntercepts() {
  er_seterror_(ErFacility::messageErrorHook);
  er_setwarn_(ErFacility::messageInfoHook);
  er_setfatal_(fatal);
}

// Usage accounting is for the site's own programs, not for this library:
// both the site parameter and the system property say no.
void turnOffKelvoAccounting() {
  hUtl::putenv("SG_UT_ACCTLOGON", hString("no"));
  hUtl::putenv("SP_UT_ACCTLOGON", hString("no"));
}

}  // namespace

namespace Kelvo {

void initialise() {
  if (!firstTime) return;
  addErrorIntercepts();
  turnOffKelvoAccounting();
  UT_kelvo(" ");
  mp_init_();
  firstTime = false;
}

void closedown() {
  if (firstTime) return;
  int32_t status = 0;
  fs_unwind_(&status);
  firstTime = true;
}

void setNTEnvironment() {}

}  // namespace Kelvo

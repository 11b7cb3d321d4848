// The reset between the cases of the file system's test program. The cases
// run together in one process, and each meets the process as the first call
// of a new process would: when a case ends, whatever it left in the process
// goes back to the state the program started with.
//
// - The file system is shut down (fs_unwind_: every file closed, spools
//   ended, slaves told to end) and its root ended, so that the next call
//   starts it afresh from the environment of that moment (preset, site file,
//   re-initialisation). A shutdown that fails after a case fails the case.
// - Slave channels still open are closed, the test's slave threads joined,
//   their scripts and the slave starter dropped.
// - The site-parameter database is forgotten, the test hooks of the layer
//   (the lock loop's wait, the tape clock) and of the error facility are
//   removed, OC's start-up and modes go back to the program's.
// - Environment variables, the working directory and standard input are
//   those of the program's start; the caught reports are emptied.
// - Usage accounting, which the start-up calls and which is not the file
//   system's, is silent during a case (through the base library's seams).
//   The operator communications are the real ones: a test that meets the
//   operator puts them in fake mode (oc_fake_) and feeds the terminal's
//   answers (octest::feedInput).
// - The program names its own service file (processServiceFile) in
//   SG_CC_SERVICEFILE from the start, since that name is read once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FakeSlave.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/ScopedEnvironment.h"

namespace FsTest {
namespace {

void quietAccountingStart() {}
void quietAccountingEnd(int32_t*) {}

// The shutdown of the file system; the reason when it raised, else empty.
std::string shutDown() {
  if (FsRoot::find() == nullptr) return "";
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  try {
    int32_t status = 0;
    fs_unwind_(&status);
    return "";
  } catch (UtlExcept const& e) {
    return e.getReason().c_str();
  } catch (std::exception const& e) {
    return e.what();
  }
}

class CaseReset : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(testing::UnitTest const&) override {
    // The service file of the program, empty until a case names a daemon in it.
    std::ofstream(processServiceFile(), std::ios::trunc);
    ::setenv("SG_CC_SERVICEFILE", processServiceFile().c_str(), 1);
    myEnvironment.reset(new ScopedEnvironment);
    myInput = ::dup(0);
    myOc = oc_common_;
    mySleep = FsLock::sleepBetweenAttempts();
  }

  void OnTestProgramEnd(testing::UnitTest const&) override { ::unlink(processServiceFile().c_str()); }

  void OnTestStart(testing::TestInfo const&) override {
    reports().clear();
    mySeams = BaseSeams::current();
    BaseSeams::current().accountingStart = quietAccountingStart;
    BaseSeams::current().accountingEnd = quietAccountingEnd;
  }

  void OnTestEnd(testing::TestInfo const&) override {
    std::string failure = shutDown();
    if (!failure.empty()) ADD_FAILURE() << "The file system's shutdown after the case failed: " << failure;
    // Channels that the shutdown did not end are closed, so that the slave
    // threads of the test see the end.
    for (auto& slave : FsSlave::all()) {
      if (slave->channel == 0) continue;
      int32_t scope = 0, status = 0;
      cc_close_(&slave->channel, &scope, &status);
      slave->channel = 0;
    }
    FakeSlave::join();
    FakeSlave::scripts().clear();
    FsSlaves::setStarter(nullptr);
    FsRoot::discard();
    SiteParameters::forget();
    FsLock::sleepBetweenAttempts() = mySleep;
    FsTape::setClock(nullptr);
    BaseSeams::current() = mySeams;
    er_unseterror_();
    er_unsetwarn_();
    oc_common_ = myOc;
    myEnvironment->restore();
    if (myInput >= 0) ::dup2(myInput, 0);
    reports().clear();
  }

 private:
  std::unique_ptr<ScopedEnvironment> myEnvironment;  // the program's variables and working directory
  int myInput = -1;
  OcCommon myOc{};
  FsLock::Sleep mySleep = nullptr;
  BaseSeams mySeams = BaseSeams::real();
};

struct Registration {
  Registration() { testing::UnitTest::GetInstance()->listeners().Append(new CaseReset); }
};
Registration const theRegistration;

}  // namespace
}  // namespace FsTest

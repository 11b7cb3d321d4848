// The failures of the Tamsu catalog side as their callers see them: origin
// and text of each report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/testing/QvdTestHooks.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/hQvdActivate.h"
#include "tamsu/hQvdProject.h"
#include "tamsu/testing/TamsuTest.h"
#include "utility/testing/TestDirectory.h"

namespace {

using TamsuErrorTexts = TamsuTest;

// Replaces the root class's save hook; its status 3 shows up in the close-down text as ":3".
int failingSave(QvdObject) { return 3; }

struct Case {
  char const* what;
  std::function<void()> fail;
  std::function<std::string()> origin;
  std::function<std::string()> text;  // asked after the failure
};

TEST_F(TamsuErrorTexts, OriginsAndTexts) {
  server.addProject("alpha");
  // The translation file maps only "seismic 3d", so "horizon"/"twt" below is not found.
  std::ofstream(tree.release() + "SystemFiles/TamClassTranslations.txt") << "seismic 3d SEIS 3D\n";
  hQvdProject alpha("alpha", "main");
  // Names a server with no folder, so starting the client fails; the expected text ends with
  // QVDROOT pointing at it.
  hQvdProject lost("alpha", "missing");
  hQvdProject beta("beta", "main");
  TamProjectCatalog catalog("host1", "main");
  // Declared outside the cases so the record outlives the lambda that installs it into the active
  // root.
  _QvdClassRec failingRoot{};
  std::vector<Case> const cases = {
      {"the client does not start",
       [&] { hQvdActivate::project(lost); },
       [] { return "QvdActivate::project"; },
       [] {
         return "Unable to initialise QVD:  Server='missing'  Project='alpha'  error=1 '" + std::string(qvdErrorString) +
                "'  QVDROOT='" + capiTam() + "missing'";
       }},
      {"the client does not close",
       [&] {
         hQvdActivate::project(alpha);
         // Copies the active root's class record and swaps in the failing save, so activating beta
         // first closes alpha, and that close fails.
         failingRoot = *qvdRoot->objectClass;
         failingRoot.save = &failingSave;
         qvdRoot->objectClass = &failingRoot;
         hQvdActivate::project(beta);
       },
       [] { return "hQvdActivate::project"; },
       [] { return "Error closing down the project beta:3 " + std::string(qvdErrorString); }},
      {"the listing fails",
       [&] {
         QvdFaults faults;
         faults.fail(QvdFaultPoint::send, "sites");
         catalog.getProjectList();
       },
       [] { return "TamProjectCatalog::getProjectList"; },
       [] { return "Unable to get list of projects: error=5 msg='" + std::string(qvdErrorString) + "'"; }},
      {"an unknown store class",
       [] {
         hUCString type, domain;
         TamClassNamesTranslator::convertKelvoHToTam("horizon", "twt", type, domain);
       },
       [] { return "TamClassNamesTranslator::convertKelvoHToTam"; },
       [] { return "Class <horizon> and/or Sub Class <twt> not located"; }},
  };
  for (Case const& c : cases) {
    // Each text is built only after its failure, since it embeds the error string that failure
    // set.
    UtlExcept e = catchUtlExcept(c.fail);
    EXPECT_EQ(std::string(e.getMethod().c_str()), c.origin()) << c.what;
    EXPECT_EQ(std::string(e.getReason().c_str()), c.text()) << c.what;
  }
  // After the failed close nothing is active: the next activation starts the client.
  hQvdActivate::project(beta);
  EXPECT_NE(qvdRoot, nullptr);
  EXPECT_EQ(env("QVDPROJ"), "beta");
}

}  // namespace

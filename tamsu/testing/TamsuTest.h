#ifndef TAMSU_TESTING_TAMSUTEST_H
#define TAMSU_TESTING_TAMSUTEST_H

// Test support (GoogleTest): a release tree for the Tamsu classes. HREL
// points at a temporary release whose SupportFiles/CapiTam/ holds the
// dictionary and the server folder "main"; the database configuration makes
// "main" the default entry; QVDROOT, QVDPROJ and QVDDICT start unset and the
// server folders log their requests. The system-property table is empty.
// The Tamsu classes' process-wide state is as at load during each case and
// put back after it (TamsuProcessState).
//
//   TEST_F(TamsuTest, Something) {
//     server.addProject("line12");
//     hQvdProject p("line12", "");
//     hQvdActivate::project(p);
//   }

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdTestFixture.h"
#include "tamsu/testing/TamsuProcessState.h"
#include "utility/hDatabases.h"
#include "utility/hUtl.h"

class TamsuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char const* name : {"QVDROOT", "QVDPROJ", "QVDDICT", "KLITE", "alt_root", "HDATABASES_DATABASECONFIG"})
      unsetenv(name);
    std::string release = tree.release();
    release.pop_back();
    setenv("HREL", release.c_str(), 1);
    setenv("HESK_DOMAIN", "main", 1);
    std::ofstream(tree.release() + "SystemFiles/DatabaseConfig.ini") << "[main]\ndescription=The main centre\n";
    std::ofstream(tree.release() + "SystemFiles/SystemPropertyTable2.txt");
    hDatabases::clear();
    setenv("QVDREQUESTLOG", requestLog().c_str(), 1);
  }
  void TearDown() override { QvdExit(); }

  // The release's "SupportFiles/CapiTam/", as the library spells it.
  static std::string capiTam() { return std::string(hUtl::supportFilesDirectory().c_str()) + "CapiTam/"; }
  static std::string env(char const* name) {
    char const* value = getenv(name);
    return value == nullptr ? "(unset)" : value;
  }

  std::string requestLog() const { return tree.release() + "requests.log"; }
  // The requests the server folders logged so far.
  std::vector<std::string> requests() const { return qvdRequestLines(requestLog()); }

  TamsuProcessState state;
  QvdReleaseTree tree;
  QvdServerFolder server = tree.server("main");
};

#endif

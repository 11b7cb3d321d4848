#ifndef TAMSU_TESTING_TAMPROJECTTEST_H
#define TAMSU_TESTING_TAMPROJECTTEST_H

// Test support (GoogleTest): TamsuTest with the server "main" holding the
// project "line12", a class-name table, and helpers for Tamsu projects on a
// catalog of that server.
//
//   TEST_F(TamProjectTest, Something) {
//     server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v1", "top").table("HZ", "TIME"));
//     TamProject project(catalog());
//     project.open("line12");
//   }

#include <algorithm>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/testing/TamsuTest.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class TamProjectTest : public TamsuTest {
 protected:
  void SetUp() override {
    TamsuTest::SetUp();
    server.addProject("line12");
    std::ofstream(tree.release() + "SystemFiles/TamClassTranslations.txt")
        << "horizon time HZ TIME\nseismic 3d SEIS 3D\nseismic 2d SEIS 2D\n";
    TamClassNamesTranslator::dropTable();
  }

  // A new catalog of host "host1" on the server "main".
  static hHandle<TamProjectCatalog> catalog() { return hHandle<TamProjectCatalog>(new TamProjectCatalog("host1", "main")); }

  // The texts of a list of names.
  static std::vector<std::string> texts(std::list<hLCString> const& names) {
    std::vector<std::string> out;
    for (hLCString const& n : names) out.push_back(n.c_str());
    return out;
  }

  // How many requests the server logged that begin with head ("info", "list line12 SGD", ...).
  long requestCount(std::string const& head) const {
    std::vector<std::string> const lines = requests();
    return std::count_if(lines.begin(), lines.end(),
                         [&head](std::string const& l) { return l.compare(0, head.size(), head) == 0; });
  }
};

#endif

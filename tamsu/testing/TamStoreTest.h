#ifndef TAMSU_TESTING_TAMSTORETEST_H
#define TAMSU_TESTING_TAMSTORETEST_H

// Test support (GoogleTest): TamAdapterTest with the project "line12" held
// by a handle, as a Tamsu store needs it, and two plain tables on the
// server: "tst,v1,alice,2d" with the keys SHOT.POINT 1..4, ELEVATION 1.5 ..
// 4.5 and the texts of COMMENT; "tst,v2,alice,2d" with SHOT.POINT 5, 3, 5,
// 1 and ELEVATION 1 .. 4.
//
//   TEST_F(TamStoreTest, Something) {
//     std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
//     Attribute elevation = s->getAttribute("ELEVATION");
//     s->read(elevation, 1, 4);
//   }

#include <memory>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/KeyList.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamStoreQVD.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/hHandle.h"

class TamStoreTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    project.reset();
    tam = hHandle<TamProject>(new TamProject(catalog()));
    tam->open("line12");
    server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v1", "alice")
                             .table("TST", "2D")
                             .column("SP", {1, 2, 3, 4})
                             .column("ELEV", {1.5, 2.5, 3.5, 4.5})
                             .dataset());
    server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v2", "alice")
                             .table("TST", "2D")
                             .column("SP", {5, 3, 5, 1})
                             .column("ELEV", {1, 2, 3, 4})
                             .dataset());
    reopen();
  }
  void TearDown() override {
    TamStoreQVD::setDataConversion(Capi::eDataConversion(1));
    tam = hHandle<TamProject>();
    TamAdapterTest::TearDown();
  }

  // Closes and opens the project again, so that its dataset cache lists what the server holds now.
  void reopen() {
    tam->close();
    tam->open("line12");
  }

  std::unique_ptr<TamStoreQVD> store() { return std::make_unique<TamStoreQVD>(tam); }
  std::unique_ptr<TamStoreQVD> opened(char const* name) {
    std::unique_ptr<TamStoreQVD> s = store();
    s->open(name, 0, "", "", nullptr);
    return s;
  }
  std::unique_ptr<TamStoreQVD> updated(char const* name) {
    std::unique_ptr<TamStoreQVD> s = store();
    s->update(name, 0, "", "", nullptr);
    return s;
  }

  // The key list of the stores the tests create: SHOT.POINT.
  static KeyList shotPointKey() {
    KeyList keys;
    keys.addKey(Attribute("SHOT.POINT", "", hINT32, 1, 0.0, 0.0));
    return keys;
  }
  // An attribute of type holding values (one per instance).
  static Attribute holding(char const* name, DataType type, std::vector<double> const& values) {
    std::list<Attribute> list;
    add(list, name, type, values);
    Attribute a(list.back());
    a.copyData(list.back());
    return a;
  }
  // A text attribute of one text per instance.
  static std::vector<std::string> strings(Attribute const& a) {
    std::vector<std::string> out;
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) out.push_back(a.getString(i).c_str());
    return out;
  }

  hHandle<TamProject> tam;
};

#endif

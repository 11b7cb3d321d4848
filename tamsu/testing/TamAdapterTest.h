#ifndef TAMSU_TESTING_TAMADAPTERTEST_H
#define TAMSU_TESTING_TAMADAPTERTEST_H

// Test support (GoogleTest): TamProjectTest with the project "line12" open
// and helpers that drive an adapter as the Tamsu store does: open and init,
// load, then create and writeAll. Adapters are made with exposed(), which
// gives a test access to the open dataset.
//
//   TEST_F(TamAdapterTest, Something) {
//     server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "v1", "alice", rows));
//     auto adapter = opened<TamWDepthAdapter>("fd,v1,alice,3d");
//     loadInto(*adapter);
//   }

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/PropertyI.h"
#include "qvd/Qvd.h"
#include "qvd/QvdDictionary.h"
#include "tamsu/TamAdapterBase.h"
#include "tamsu/TamProject.h"
#include "tamsu/testing/TamProjectTest.h"
#include "utility/testing/TestSupport.h"

// An adapter of type A with its open dataset in reach of a test.
template <class A>
class Exposed : public A {
 public:
  using A::A;
  using A::myDataset;
  using A::myOpenForRead;
  using A::myOpenForWrite;
};

class TamAdapterTest : public TamProjectTest {
 protected:
  void SetUp() override {
    TamProjectTest::SetUp();
    project = std::make_unique<TamProject>(catalog());
  }
  void TearDown() override {
    project.reset();
    TamProjectTest::TearDown();
  }

  QvdDictionary const& dictionary() const { return tree.dictionary(); }

  // Writes the attribute definitions the horizon, velocity and mute adapters use.
  void defineAttributes() const {
    std::ofstream(tree.release() + "SystemFiles/AttributeDefTable4.txt")
        << "HORIZONINDEX HINT32 1\nRECUMBENCY HINT32 1\nDATAINDEX HINT32 variable\nHTIME HINT32 variable\n"
           "HORIZONFLOATVALUES HFLOAT32 variable\nCMP HINT32 1\nINLINE HINT32 1\nCROSSLINE HINT32 1\n"
           "TIMES.RMSVELS HINT32 variable\nVELOCITIES.RMS HFLOAT32 variable\n"
           "MUTEOFFSETS HFLOAT64 variable\nMUTETIMES HFLOAT32 variable\n";
  }

  // The project opened on "line12" (the datasets put so far are listed).
  TamProject& openProject() {
    if (!project->isOpen()) project->open("line12");
    return *project;
  }

  // Closes and opens the project again: its dataset cache reads the server afresh.
  TamProject& reopenProject() {
    project->close();
    return openProject();
  }

  // A new adapter of type A on the open project.
  template <class A>
  std::unique_ptr<Exposed<A>> exposed() {
    return std::make_unique<Exposed<A>>(openProject());
  }

  // A new adapter of type A opened on name and initialised into its own
  // keys and attributes and the test's properties.
  template <class A>
  std::unique_ptr<Exposed<A>> opened(char const* name) {
    std::unique_ptr<Exposed<A>> adapter = exposed<A>();
    adapter->open(name);
    adapter->init(adapter->getKeyList(), adapter->getAttributeList(), properties);
    return adapter;
  }

  // A new adapter of type A opened on name and initialised into its own
  // keys and attributes and the properties given; with load, loaded too.
  template <class A>
  std::unique_ptr<Exposed<A>> openedInto(char const* name, PropertyI& own, bool load = false) {
    std::unique_ptr<Exposed<A>> adapter = exposed<A>();
    adapter->open(name);
    adapter->init(adapter->getKeyList(), adapter->getAttributeList(), own);
    if (load) adapter->load(adapter->getKeyList(), adapter->getAttributeList(), own);
    return adapter;
  }

  // What loads the store name and writes it as target after removing the
  // new dataset's table of type and domain.
  template <class A>
  std::function<void()> writtenWithoutTable(char const* name, char const* target, char const* type,
                                            char const* domain) {
    return [=] {
      PropertyI own;
      auto a = openedInto<A>(name, own, true);
      a->create(target, a->getKeyList());
      a->myOpenForWrite();
      QvdRemove(QvdFind(a->myDataset, QvdNdomain, QvdDtDom(domain), QvdNtype, QvdDtTyp(type), 0));
      a->writeAll(a->getAttributeList(), own);
    };
  }

  // A failure that a test causes: what it is, how, its origin and the start of its text.
  struct Refusal {
    char const* what;
    std::function<void()> run;
    std::string method;
    std::string reason;
  };
  // Runs each refusal quietly and checks its origin and the start of its text.
  static void expectRefusals(std::vector<Refusal> const& refusals) {
    for (Refusal const& c : refusals) {
      Raised const r = quietlyRaisedBy(c.run);
      EXPECT_EQ(r.method, c.method) << c.what;
      EXPECT_EQ(r.reason.substr(0, c.reason.size()), c.reason) << c.what;
    }
  }

  // load into the adapter's own keys and attributes and the test's properties.
  void loadInto(TamAdapterBase& adapter) { adapter.load(adapter.getKeyList(), adapter.getAttributeList(), properties); }

  // create on name with the adapter's own keys, then writeAll of attributes and the test's properties.
  void writeAs(TamAdapterBase& adapter, char const* name, std::list<Attribute> const& attributes) {
    adapter.create(name, adapter.getKeyList());
    adapter.writeAll(attributes, properties);
  }

  // Appends an attribute of type holding values (attributes copy only their
  // description, so the values are set in place).
  static Attribute& add(std::list<Attribute>& list, char const* name, DataType type, std::vector<double> const& values) {
    list.push_back(Attribute(name, "", type, 1, 0.0, 0.0));
    Attribute& a = list.back();
    a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
    for (unsigned int i = 0; i < values.size(); ++i) a.setValue(i + 1, values[i]);
    return a;
  }

  // The names of a list of attributes, in order.
  static std::vector<std::string> names(std::list<Attribute> const& attributes) {
    std::vector<std::string> out;
    for (Attribute const& a : attributes) out.push_back(a.getName().c_str());
    return out;
  }
  // The values of an attribute as doubles.
  static std::vector<double> values(Attribute const& a) {
    std::vector<double> out;
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) out.push_back(a.getValue(i));
    return out;
  }

  std::unique_ptr<TamProject> project;
  PropertyI properties;
};

#endif

// Store descriptions: the text form written and read back for the three
// kinds, titles, full store names, equality and order; and the look-up of
// in-memory stores through the store handle and the address registry.
#include "naming/StoreDescription.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/InMemoryStore.h"
#include "framework/ProjectFactory.h"
#include "framework/testing/ProjectTestStub.h"
#include "framework/testing/StoreTestStub.h"
#include "naming/testing/NamingTables.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// This machine's host name, which a bare store name gets as its data host.
std::string self() { return testText(hUtl::gethostname()); }
std::string text(StoreDescription const& d) { return testText(d.toString()); }

// "store|version|attribute set|class|format|spec" of a description.
std::string storeFields(StoreDescription const& d) {
  // Joined with '|' in the order store, version, attribute set, class, format, specification.
  return testText(d.getStoreName()) + "|" + std::to_string(d.getVersion()) + "|" + testText(d.getAttributeSetName()) +
         "|" + testText(d.getStoreClass()) + "|" + testText(d.getFileFormat()) + "|" + testText(d.getFormatSpec());
}

// A stub whose name is mixed case, so the tests see that an in-memory description lowers it to
// "traces".
class NamedStore : public StoreTestStub {
 public:
  hLCString getName() const override { return hLCString("Traces"); }
};

// In a release whose system-property table is empty (full store names read
// their character set from it).
class StoreDescriptionTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  void SetUp() override {
    // The test release has no ini file and an empty system-property table; the test then works in
    // the "work" directory.
    useTestRelease(myDir, "missing.ini");
    myDir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    myDir.enter("work");
  }
  TestDirectory myDir;
};

TEST_F(StoreDescriptionTest, DefaultDescription) {
  StoreDescription d;
  EXPECT_TRUE(d.isEmpty());
  // All parts are empty, the version is 0, and "##" is the empty class.
  EXPECT_EQ(text(d), "NoType::::.0##");
  EXPECT_TRUE(d.getStore().isEmpty());
  std::ostringstream out;
  // The text is written although isEmpty is true, because the condition is on the text, not the
  // description.
  out << d;
  EXPECT_EQ(out.str(), "NoType::::.0##");
}

TEST_F(StoreDescriptionTest, ReadingTexts) {
  struct Case {
    char const* text;
    std::string fields;
    std::string written;
  };
  // Edge cases: a non-numeric or int-overflowing suffix stays in the name with version 0
  // ("line.x", "st.99999999999"); an unterminated "#cls" is dropped; a point after '/' belongs to
  // the attribute set; a bare name becomes NoType on this host; a flat-file format without its
  // closing '#' is lost, and format letters keep their case.
  Case const cases[] = {
      {"kelvo:srv:host1:proj:Stack.3/Traces#Seismic#", "stack|3|traces|seismic||",
       "Kelvo:srv:host1:proj:stack.3/traces#seismic#"},
      {"kelvo:srv:host1:proj:stack.3", "stack|3||||", "Kelvo:srv:host1:proj:stack.3##"},
      {"kelvo:srv:host1:proj:line.x", "line.x|0||||", "Kelvo:srv:host1:proj:line.x.0##"},
      {"kelvo:srv:host1:proj:st.1#cls", "st|1||||", "Kelvo:srv:host1:proj:st.1##"},
      {"kelvo:srv:host1:proj:st/as.b", "st|0|as.b|||", "Kelvo:srv:host1:proj:st.0/as.b##"},
      {"kelvo:srv:host1:proj:st.-2", "st|-2||||", "Kelvo:srv:host1:proj:st.-2##"},
      {"kelvo:srv:host1:proj:st.99999999999", "st.99999999999|0||||", "Kelvo:srv:host1:proj:st.99999999999.0##"},
      {"host1:proj:st.4", "st|4||||", "NoType::host1:proj:st.4##"},
      {"bare", "bare|0||||", "NoType::" + self() + "::bare.0##"},
      {"FlatFile:/d/a.sgy:#segy:spec#", "a.sgy|0|||segy|spec", "FlatFile:/d/a.sgy:#segy:spec#"},
      {"file:/d/a.sgy#segy", "a.sgy|0||||", "FlatFile:/d/a.sgy:"},
      {"f:/d/a.sgy:#SegY#", "a.sgy|0|||SegY|", "FlatFile:/d/a.sgy:#SegY#"},
      {"i:mystore.1234", "mystore|0||||", "InMemory:mystore.1234"},
      {"inmemory:my.store.77", "my.store|0||||", "InMemory:my.store.77"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    StoreDescription d{hString(c.text)};
    EXPECT_EQ(storeFields(d), c.fields);
    EXPECT_EQ(text(d), c.written);
    // Reading the written text and writing it again gives the same text.
    StoreDescription back{d.toString()};
    EXPECT_EQ(text(back), c.written);
    if (!d.isFlatFile()) {
      EXPECT_EQ(storeFields(back), c.fields);
    }
  }
  StoreDescription flat{hString("FlatFile:/d/a.sgy:#segy:spec#")};
  // The file name keeps its letters, and the project name is its directory.
  EXPECT_EQ(testText(flat.getFlatFileName().getFilename()), "/d/a.sgy");
  EXPECT_EQ(testText(flat.getProjectName()), "/d");
}

TEST_F(StoreDescriptionTest, InMemoryTextsNeedAnAddress) {
  // Reading rejects address 0, a missing address and a non-numeric one, though validateStoreName
  // accepts "inmemory:mystore".
  for (char const* t : {"InMemory:mystore.0", "inmemory:mystore", "i:mystore.abc"}) {
    SCOPED_TRACE(t);
    expectUtlExcept([&] { StoreDescription d{hString(t)}; }, "An InMemoryStore must have an address!",
                    "StoreDescription::StoreDescription");
  }
  StoreDescription d{hString("i:mystore.1234")};
  EXPECT_TRUE(d.isInMemory());
  // The title is the project text, the store and the version; the address is not part of it.
  EXPECT_EQ(testText(d.getTitle()), "InMemory::mystore.0");
  EXPECT_TRUE(d.getStore().isEmpty());  // nothing registered under 1234
}

TEST_F(StoreDescriptionTest, ConstructorsSettersAndTitles) {
  // Mixed-case name parts are lowered in the text.
  StoreDescription parts(ProjectType::KELVO, "srv", "host", "Proj", "Stack", "Seismic", 3, "Traces");
  EXPECT_EQ(text(parts), "Kelvo:srv:host:proj:stack.3/traces#seismic#");
  EXPECT_EQ(testText(parts.getTitle()), "Kelvo:srv:host:proj:stack.3/traces");
  FullStoreName full = parts.getFullStoreName();
  EXPECT_EQ(testText(full.getFullName()), "Kelvo:srv:host:proj:stack.3/traces");
  StoreDescription fromName(full);
  EXPECT_EQ(storeFields(fromName), "stack|3|traces|||");
  EXPECT_EQ(fromName.getProjectType(), ProjectType::KELVO);

  // An empty attribute set writes no slash.
  StoreDescription fromProject(ProjectDescription(ProjectType::RULM, "s", "h", "p"), "St", "C", 2, "");
  EXPECT_EQ(text(fromProject), "Rulm:s:h:p:st.2#c#");
  EXPECT_EQ(testText(fromProject.getTitle()), "Rulm:s:h:p:st.2");

  StoreDescription file{hFilename(hString("/Data/Line.SGY"))};
  EXPECT_EQ(storeFields(file), "line.sgy|0||||");
  file.setFormatSpec("Spec");
  // Without a format, the specification is not written.
  EXPECT_EQ(text(file), "FlatFile:/Data/Line.SGY:");  // no format: no specification either
  file.setFileFormat("SegY");
  EXPECT_EQ(text(file), "FlatFile:/Data/Line.SGY:#SegY:Spec#");
  EXPECT_EQ(testText(file.getTitle()), "/Data/Line.SGY");

  // setCapi and setFlatFile keep format and specification.
  file.setCapi(ProjectType::KELVO, "", "h", "P", "S", "K", 5, "A");
  EXPECT_EQ(storeFields(file), "s|5|a|k|SegY|Spec");
  file.setFlatFile(hFilename(hString("/x/y.dat")));
  // setFlatFile clears the class and the version but keeps the attribute set "a" along with format
  // and specification.
  EXPECT_EQ(storeFields(file), "y.dat|0|a||SegY|Spec");

  // A FLAT_FILE type is rejected by the catalog part of setCapi.
  expectUtlExcept([] { StoreDescription d(ProjectType::FLAT_FILE, "", "h", "p", "s", "", 0, ""); },
                  "ProjectType must be either HESK, KELVO or RULM", "ProjectCatalogDescription::setCapi()");
  StoreDescription named;
  named.setStoreName("MiXed");
  named.setStoreClass("CLS");
  named.setAttributeSetName("AS");
  named.setVersion(-4);
  EXPECT_EQ(storeFields(named), "mixed|-4|as|cls||");
  EXPECT_FALSE(named.isEmpty());
}

TEST_F(StoreDescriptionTest, EqualityAndOrder) {
  using D = StoreDescription;
  // Order runs by project, store, class, version and attribute set; versions compare as numbers,
  // so -1 orders before 1.
  D const a(ProjectType::KELVO, "", "h", "p", "a", "", 1, "");
  EXPECT_EQ(D(a), a);
  EXPECT_NE(D(ProjectType::KELVO, "", "h", "p", "b", "", 1, ""), a);
  EXPECT_TRUE(a < D(ProjectType::KELVO, "", "h", "p", "b", "", 1, ""));
  EXPECT_TRUE(a < D(ProjectType::KELVO, "", "h", "p", "a", "c", 1, ""));
  EXPECT_TRUE(a < D(ProjectType::KELVO, "", "h", "p", "a", "", 2, ""));
  EXPECT_FALSE(a < D(ProjectType::KELVO, "", "h", "p", "a", "", -1, ""));
  EXPECT_TRUE(a < D(ProjectType::KELVO, "", "h", "p", "a", "", 1, "x"));
  EXPECT_TRUE(a < D(ProjectType::KELVO, "", "h", "q", "a", "", 1, ""));
  EXPECT_FALSE(D(ProjectType::KELVO, "", "h", "q", "a", "", 1, "") < a);
  // Differing only in the format: unequal, and neither orders first.
  D f1{hFilename(hString("/d/x"))};
  D f2(f1);
  f2.setFileFormat("segy");
  EXPECT_NE(f1, f2);
  EXPECT_FALSE(f1 < f2);
  EXPECT_FALSE(f2 < f1);
}

TEST_F(StoreDescriptionTest, InMemoryStoresThroughTheirHandle) {
  hHandle<Store> store(new NamedStore);
  StoreDescription d(store);
  EXPECT_TRUE(d.isInMemory());
  EXPECT_EQ(testText(d.getStoreName()), "traces");
  EXPECT_EQ(d.getVersion(), 0);
  EXPECT_EQ(testText(d.getDataHost()), self());
  // The address is that of the local handle object store, not of the store it holds.
  EXPECT_EQ(text(d), "InMemory:traces." + std::to_string(reinterpret_cast<intptr_t>(&store)));
  EXPECT_EQ(store.getMasterReferenceCount(), 3);  // here, the description and its registration
  {
    hHandle<Store> found = d.getStore();
    EXPECT_EQ(found, store);
    // The handle that getStore returns adds one reference.
    EXPECT_EQ(store.getMasterReferenceCount(), 4);
    hLCString name("x");
    EXPECT_EQ(d.getAddressAndName(name), store);
    EXPECT_EQ(testText(name), "traces");
  }
  // Read back from text: no handle of its own, the store through the registry.
  StoreDescription back(d.toString());
  // The read-back description is equal because equality ignores the store handle.
  EXPECT_EQ(back, d);
  EXPECT_EQ(back.getStore(), store);
  // Once found is gone the count drops back; the registry lookup keeps no reference.
  EXPECT_EQ(store.getMasterReferenceCount(), 3);  // the read-back description holds nothing

  expectUtlExcept([] {
    hHandle<Store> empty;
    // An empty Store handle fails when the constructor reads the store's name.
    StoreDescription none(empty);
  }, "Trying to get a NULL pointer", "hHandle::get()");
}

TEST_F(StoreDescriptionTest, TheRegistryForgetsAStoreWhenItsDescriptionsAreGone) {
  hHandle<Store> store(new NamedStore);
  hString written;
  {
    StoreDescription d(store);
    StoreDescription copy;
    // Assignment shares the registration, so deleting early below leaves the store registered
    // while d and copy live.
    copy = d;
    written = d.toString();
    StoreDescription* early = new StoreDescription(d);
    delete early;
    EXPECT_EQ(StoreDescription(written).getStore(), store);  // copy and d still hold it
  }
  // With every description gone, the registration has released its reference.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
  hLCString name;
  // The name is still filled in from the text even though no store is found.
  EXPECT_TRUE(StoreDescription(written).getAddressAndName(name).isEmpty());
  EXPECT_EQ(testText(name), "traces");
  // An address that nobody registered gives nothing (it is never followed).
  EXPECT_TRUE(StoreDescription(hString("i:s.4096")).getStore().isEmpty());
  EXPECT_TRUE(StoreDescription(hString("i:s.-1")).getStore().isEmpty());
}

TEST_F(StoreDescriptionTest, AHandleDescribedAgainWithAnotherStore) {
  hHandle<Store> handle(new NamedStore);
  hHandle<Store> const first = handle;
  auto* older = new StoreDescription(handle);
  hString const written = older->toString();
  // The handle object is reused, so a description of the new store gets the same address as the
  // older one.
  handle = hHandle<Store>(new NamedStore);
  {
    StoreDescription newer(handle);
    EXPECT_EQ(newer.toString(), written);  // the same handle object, the same address
    // While newer lives, the address finds the store it registered.
    EXPECT_EQ(StoreDescription(written).getStore(), handle);
  }
  // After newer is gone, the address again finds the store older registered.
  EXPECT_EQ(StoreDescription(written).getStore(), first);  // the older one is still described
  delete older;
  EXPECT_TRUE(StoreDescription(written).getStore().isEmpty());
}

TEST_F(StoreDescriptionTest, InMemoryStoreHandlesWithAName) {
  hHandle<Project> project(new ProjectTestStub(ProjectType::UNITTEST));
  // An InMemoryStore is made for a project, here a UNITTEST stub.
  hHandle<InMemoryStore> store(new InMemoryStore(project));
  StoreDescription d(store, "Buffer");
  EXPECT_EQ(testText(d.getStoreName()), "buffer");
  // Compared by pointer, since getStore returns a Store handle.
  EXPECT_EQ(d.getStore().get(), store.get());
  EXPECT_EQ(StoreDescription(d.toString()).getStore().get(), store.get());

  hHandle<InMemoryStore> empty;
  StoreDescription none(empty, "Later");
  EXPECT_EQ(testText(none.getStoreName()), "later");
  EXPECT_TRUE(none.getStore().isEmpty());
  // Another kind that never held a store gives nothing either.
  StoreDescription capi(ProjectType::INMEMORY, "", "", "", "s", "", 0, "");
  EXPECT_TRUE(capi.getStore().isEmpty());
}

TEST_F(StoreDescriptionTest, ADescriptionKeepsItsStoreAlive) {
  StoreDescription d;
  {
    hHandle<Store> store(new NamedStore);
    // Assigning the temporary shares its handle and registration with d, so the store outlives the
    // local handle.
    d = StoreDescription(store);
  }
  hHandle<Store> kept = d.getStore();
  EXPECT_EQ(testText(kept->getName()), "traces");
  EXPECT_EQ(kept.getMasterReferenceCount(), 3);  // d, its registration and kept
}

}  // namespace

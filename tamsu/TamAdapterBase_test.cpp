/*
 * Tests TamAdapterBase through RecordingAdapter, whose hooks log each call with the dataset's
 * state then, closed, read or write. The fixture stores an FD water-depth dataset "v1"/"alice"
 * with two rows on project line12 and counts the server's requests. The tests follow which calls
 * open, close and replace the dataset, how names and counts come from the shared record, and the
 * method names and texts of fatal reports. They also cover a client restart after a project switch
 * and the timing lines.
 */
#include "tamsu/TamAdapterBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdTestHooks.h"
#include "tamsu/CapiTam.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamStoreAttributeSetInfo.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

// An adapter whose hooks record that they ran and whether the dataset was
// open and writable then; doWriteAll writes the attributes' rows into the
// dataset's "FD"/"3D" table.
class RecordingAdapter : public TamAdapterBase {
 public:
  using TamAdapterBase::TamAdapterBase;
  using TamAdapterBase::myDataset;
  using TamAdapterBase::myOpenForWrite;

  // The class name is held in a never-freed static, so the reference stays valid.
  hLCString const& getClass() const override {
    static hLCString const* const recorded = new hLCString("recorded");
    return *recorded;
  }

  std::vector<std::string> calls;

 protected:
  // Gives the record one float attribute, also used as the key, as a structure read would.
  void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI&) override {
    calls.push_back(std::string("init ") + state());
    Attribute depth("ATVAL", "", hFLOAT32, 1, 0.0, 0.0);
    attributes.push_back(depth);
    keys.addKey(depth);
  }
  // Two instances, matching the stored dataset's two rows.
  void doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) override {
    calls.push_back(std::string("load ") + state());
    attributes.front().resize(2, nullptr, nullptr, nullptr);
  }
  void doWriteAll(std::list<Attribute> const& attributes, PropertyI const&) override {
    calls.push_back(std::string("write ") + state());
    // When the dataset has no "3D" FD table or there are no attributes, nothing is written, so
    // close and replace run on an empty dataset.
    QvdObject table = QvdFind(myDataset, QvdNdomain, QvdDtDom("3D"), QvdNtype, QvdDtTyp("FD"), 0);
    if (table == nullptr || attributes.empty()) return;
    Attribute const& values = attributes.front();
    QvdObject array = QvdFind(table, QvdNtype, QvdDtAtt("FD"), 0);
    QvdSet(array, QvdNfmt, qvd::formatFLT, QvdNvalues, const_cast<float*>(values.getFloat32Pointer(1)), 0);
    // myWrite makes any short write a fatal report.
    myWrite(table, static_cast<int>(values.getNInstances()));
  }

 private:
  char const* state() const {
    if (myDataset == nullptr) return "closed";
    // Read from the Qvd object itself, so the log shows how the base really opened it.
    return myDataset->writable ? "write" : "read";
  }
};

class TamAdapterBaseTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "v1", "alice", {{1, 2, 30.5, 0}, {1, 3, 31.5, 0}}));
  }

  std::unique_ptr<RecordingAdapter> adapter() { return std::make_unique<RecordingAdapter>(openProject()); }
  // Each read open sends one select request for the stored dataset.
  long selects() const { return requestCount("select line12 FD v1 alice"); }
  long replaces() const { return requestCount("replace line12 FD"); }
};

TEST_F(TamAdapterBaseTest, InitRunsOnTheDatasetOpenedByOpenAndClosesIt) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  a->open("fd,v1,alice,3d");
  EXPECT_NE(a->myDataset, nullptr);
  a->init(a->getKeyList(), a->getAttributeList(), properties);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"init read"}));
  EXPECT_EQ(a->myDataset, nullptr);
  // init closed the dataset that open opened; the request count shows no second open happened.
  EXPECT_EQ(selects(), 1);
  // load reopens what init closed.
  loadInto(*a);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"init read", "load read"}));
  EXPECT_EQ(a->myDataset, nullptr);
  // load had nothing open, so it opened the dataset again.
  EXPECT_EQ(selects(), 2);
  // doLoad resized the first attribute to 2, and that attribute sets the record's count.
  EXPECT_EQ(a->getNInstances(), 2u);
  EXPECT_EQ(replaces(), 0);
}

TEST_F(TamAdapterBaseTest, LoadRightAfterOpenUsesTheOpenDataset) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  a->open("fd,v1,alice,3d");
  // Without init, doLoad needs an attribute to resize.
  a->getAttributeList().push_back(Attribute("ATVAL", "", hFLOAT32, 1, 0.0, 0.0));
  loadInto(*a);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"load read"}));
  EXPECT_EQ(selects(), 1);
}

TEST_F(TamAdapterBaseTest, WriteAllAfterCreateReplacesTheStoredDataset) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  std::list<Attribute> depth;
  add(depth, "ATVAL", hFLOAT32, {10, 20, 30});
  KeyList keys;
  keys.addKey(depth.front());
  a->create("fd,v2,alice,3d", keys);
  // create only records the name and keys; the write open waits for writeAll.
  EXPECT_EQ(a->myDataset, nullptr);  // create opens nothing
  EXPECT_EQ(a->getKeyList().getNKeys(), 1u);
  EXPECT_TRUE(a->getAttributeList().empty());
  a->writeAll(depth, properties);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"write write"}));
  EXPECT_EQ(a->myDataset, nullptr);
  // The write open is the "maywrite" request; closing in write mode then sends the replace.
  EXPECT_EQ(requestCount("maywrite line12 FD v2 alice"), 1);
  EXPECT_EQ(requestCount("replace line12 FD v2 alice"), 1);
  QvdStoredDataset const stored = server.get("line12", "FD", "v2", "alice");
  ASSERT_EQ(stored.tables.size(), 1u);
  EXPECT_EQ(stored.tables[0].records, 3u);
  // The write mode stays until the next open: a second writeAll replaces again.
  a->writeAll(depth, properties);
  EXPECT_EQ(requestCount("replace line12 FD v2 alice"), 2);
}

// init closed the read dataset, so writeAll opens for writing. open had cleared the write mode, so
// the close writes without replacing.
TEST_F(TamAdapterBaseTest, WriteAllAfterOpenWritesWithoutReplacing) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  a->open("fd,v1,alice,3d");
  a->init(a->getKeyList(), a->getAttributeList(), properties);
  a->getAttributeList().front().resize(2, nullptr, nullptr, nullptr);
  a->writeAll(a->getAttributeList(), properties);
  EXPECT_EQ(a->calls, (std::vector<std::string>{"init read", "write write"}));
  EXPECT_EQ(replaces(), 0);
  EXPECT_EQ(server.get("line12", "FD", "v1", "alice").tables[0].records, 2u);
}

TEST_F(TamAdapterBaseTest, OpeningAgainClosesTheOpenDatasetFirstReplacingItInWriteMode) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  a->create("fd,v3,alice,3d", KeyList());
  // Opens the v3 dataset for writing while the write mode set by create is on.
  a->myOpenForWrite();
  // open closes the writable dataset first, with the write mode still on, so it is replaced.
  a->open("fd,v1,alice,3d");
  EXPECT_EQ(requestCount("replace line12 FD v3 alice"), 1);
  EXPECT_NE(a->myDataset, nullptr);
  // Now in read mode: closing by another open replaces nothing.
  a->open("fd,v1,alice,3d");
  EXPECT_EQ(replaces(), 1);
}

TEST_F(TamAdapterBaseTest, DestructionClosesWithoutReplacingOrReporting) {
  std::vector<std::string> log;
  // Reports are recorded instead of printed, so an empty log shows that the destructor reported
  // nothing.
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  std::unique_ptr<RecordingAdapter> a = adapter();
  a->create("fd,v3,alice,3d", KeyList());
  a->myOpenForWrite();
  ASSERT_NE(a->myDataset, nullptr);
  a.reset();
  // The destructor closes without replacing, even after create.
  EXPECT_EQ(replaces(), 0);
  EXPECT_TRUE(log.empty()) << log.front();
}

// The client frees every object when another project becomes the active
// one: an adapter still holding a dataset of before drops the handle
// instead of closing an object that is gone.
TEST_F(TamAdapterBaseTest, ADatasetOfAProjectSwitchedAwayIsDroppedNotClosed) {
  server.addProject("line13");
  std::vector<std::string> log;
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  std::unique_ptr<RecordingAdapter> reading = adapter();
  reading->open("fd,v1,alice,3d");
  std::unique_ptr<RecordingAdapter> writing = adapter();
  writing->create("fd,v3,alice,3d", KeyList());
  writing->myOpenForWrite();
  TamProject other(catalog());
  other.open("line13");
  // Making the other project's session current starts the client again, so both adapters now hold
  // stale handles.
  other.setSession();
  reading.reset();
  EXPECT_TRUE(log.empty()) << log.front();
  // A later write opens the dataset afresh on its own project.
  std::list<Attribute> depth;
  add(depth, "ATVAL", hFLOAT32, {4, 5});
  writing->writeAll(depth, properties);
  // The writing adapter reopens the dataset on line12. This close is the first replace, since the
  // stale handle was never closed.
  EXPECT_EQ(requestCount("replace line12 FD v3 alice"), 1);
  EXPECT_EQ(server.get("line12", "FD", "v3", "alice").tables[0].records, 2u);
  writing.reset();
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(TamAdapterBaseTest, NamesListsAndCounts) {
  server.put("line12", QvdDatasetBuilder::grid(dictionary(), "Rev3", "Grid5", {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  std::unique_ptr<RecordingAdapter> a = adapter();
  EXPECT_EQ(a->getSubClass(), hLCString("generic"));
  EXPECT_EQ(a->getNInstances(), 0u);
  // No open or create has set NameDetails yet, so dereferencing the empty handle raises.
  EXPECT_TRUE(quietlyRaisedBy([&] { a->getNameDetails(); }).raised);
  // Mixed case in the name comes out lower-cased.
  a->open("FD,V1,Alice,3d");
  EXPECT_EQ(std::string(a->getAttributeSetName().c_str()), "fd,v1,alice,3d");
  EXPECT_EQ(std::string(a->getPrimaryAttributeSetName().c_str()), "fd,v1,alice,3d");
  // The entries already in the list must be cleared, not kept.
  std::list<hLCString> names{hLCString("stale"), hLCString("more")};
  a->getAttributeSetList(names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(std::string(names.front().c_str()), "fd,v1,alice,3d");
  EXPECT_EQ(a->getAttributeSetList().size(), 1u);
  // A grid has no domain: the name still ends with its comma.
  a->open("sgd,rev3,grid5");
  EXPECT_EQ(std::string(a->getAttributeSetName().c_str()), "sgd,rev3,grid5,");
  // The count is the first attribute's, whatever the others hold.
  std::list<Attribute>& attributes = a->getAttributeList();
  attributes.push_back(Attribute("A", "", hINT32, 1, 0.0, 0.0));
  attributes.push_back(Attribute("B", "", hINT32, 1, 0.0, 0.0));
  // Only the first attribute's count matters, so resizing the second leaves the record at 0.
  attributes.back().resize(7, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->getNInstances(), 0u);
  attributes.front().resize(4, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->getNInstances(), 4u);
  EXPECT_EQ(a->getAttributeSetInfo()->getNInstances(), 4u);
}

TEST_F(TamAdapterBaseTest, AGridTheProjectDoesNotListIsStillOpened) {
  // The adapter's project is opened before the grid is stored, so its list of datasets lacks the
  // grid.
  std::unique_ptr<RecordingAdapter> a = adapter();  // the project lists its datasets now
  server.put("line12", QvdDatasetBuilder::grid(dictionary(), "v7", "late", {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  a->open("sgd,v7,late");
  EXPECT_NE(a->myDataset, nullptr);
  EXPECT_EQ(requestCount("select line12 SGD v7 late"), 1);
  // Any other dataset must be listed.
  server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "v7", "late", {{1, 1, 1, 0}}));
  // An FD dataset is checked against the project's list, so a dataset stored later is not found.
  // The name shows type and domain upper-cased.
  EXPECT_EQ(quietlyRaisedBy([&] { a->open("fd,v7,late,3d"); }).reason, "Store not found FD,v7,late,3D");
}

TEST_F(TamAdapterBaseTest, TheRecordIsSharedAndKeepsOneNameDetails) {
  TamStoreAttributeSetInfo empty;
  // A default record holds an empty NameDetails handle and counts 0 instances.
  EXPECT_TRUE(empty.getNameDetails().isEmpty());
  EXPECT_EQ(empty.getNInstances(), 0u);
  TamStoreAttributeSetInfo named(openProject(), "fd,v1,alice,3d");
  EXPECT_EQ(std::string(named.myName.c_str()), "fd,v1,alice,3d");
  hHandle<NameDetails> details = named.getNameDetails();
  EXPECT_EQ(std::string(details->ident.c_str()), "alice");
  named.setNameDetails(details);
  EXPECT_EQ(named.getNameDetails(), details);
  hHandle<NameDetails> other(new NameDetails(openProject(), "fd,v2,bob,3d", false));
  named.setNameDetails(other);
  EXPECT_EQ(named.getNameDetails(), other);

  std::unique_ptr<RecordingAdapter> a = adapter();
  a->open("fd,v1,alice,3d");
  hHandle<TamStoreAttributeSetInfo> shared = a->getAttributeSetInfo();
  a->init(a->getKeyList(), a->getAttributeList(), properties);
  EXPECT_EQ(shared->myAttributes.size(), 1u);
  // Same address: the adapter and the handed-out record share one NameDetails.
  EXPECT_EQ(&shared->getNameDetails()->ident, &a->getNameDetails().ident);
}

TEST_F(TamAdapterBaseTest, FailuresAndTheirTexts) {
  struct Case {
    char const* what;
    std::function<void(RecordingAdapter&)> run;
    char const* method;
    std::string reason;
  };
  QvdFaults faults;
  std::vector<Case> const cases = {
      {"unknown store", [](RecordingAdapter& a) { a.open("fd,v9,alice,3d"); }, "TamAdapterBase::open",
       "Store not found FD,v9,alice,3D"},
      {"an unlisted grid goes on to the open",
       [](RecordingAdapter& a) { a.open("sgd,v9,none"); }, "TamAdapterBase::myOpenForRead",
       "Requested Store 'SGD,v9,none' does not exist."},
      {"refused read",
       [&faults](RecordingAdapter& a) {
         // Refusing the select makes TamQvd::openDataset return null, and the open is reported as
         // a missing store.
         faults.fail(QvdFaultPoint::receive, "select");
         a.open("fd,v1,alice,3d");
       },
       "TamAdapterBase::myOpenForRead", "Requested Store 'FD,v1,alice,3D' does not exist."},
      {"refused write",
       [&faults](RecordingAdapter& a) {
         faults.fail(QvdFaultPoint::receive, "maywrite");
         a.create("fd,v1,alice,3d", KeyList());
         a.myOpenForWrite();
       },
       "TamAdapterBase::myOpenForWrite", "Requested Store 'FD,v1,alice,3D' could not be created."},
      {"refused replace",
       [&faults](RecordingAdapter& a) {
         faults.fail(QvdFaultPoint::receive, "replace");
         a.create("fd,v1,alice,3d", KeyList());
         // With no attributes doWriteAll writes nothing, and the refused replace becomes the
         // report from myClose.
         a.writeAll({}, PropertyI());
       },
       "TamAdapterBase::myClose", "Error replacing store v1:"},
      {"short write",
       [](RecordingAdapter& a) {
         a.open("fd,v1,alice,3d");
         std::list<Attribute> depth;
         add(depth, "ATVAL", hFLOAT32, {1, 2});
         // open left a dataset open for reading, so writeAll does not reopen it and QvdWrite falls
         // short. The message carries the count QvdWrite returned.
         a.writeAll(depth, PropertyI());  // into the dataset open for reading
       },
       "TamAdapterBase::myWrite", "Error writing data 8 v1:%E Table FD is open for reading only"},
  };
  for (Case const& c : cases) {
    // A fresh adapter per case, so no dataset or write mode carries over.
    std::unique_ptr<RecordingAdapter> a = adapter();
    Raised const r = quietlyRaisedBy([&] { c.run(*a); });
    EXPECT_EQ(r.method, c.method) << c.what;
    // Only the prefix is compared, since client error text follows it.
    EXPECT_EQ(r.reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << r.reason;
    // The client's log text ends the messages of refused requests.
    if (c.reason.back() == '.' && c.reason.rfind("Store not found", 0) != 0) {
      EXPECT_NE(r.reason.find("%E", c.reason.size()), std::string::npos) << c.what << ": " << r.reason;
    }
  }
}

TEST_F(TamAdapterBaseTest, TimingLinesFollowTheSwitch) {
  std::unique_ptr<RecordingAdapter> a = adapter();
  CapiTam::enableTimers(true);
  testing::internal::CaptureStdout();
  a->open("fd,v1,alice,3d");
  a->init(a->getKeyList(), a->getAttributeList(), properties);
  std::string const printed = testing::internal::GetCapturedStdout();
  std::vector<std::string> heads;
  for (std::size_t at = 0; at < printed.size();) {
    std::size_t const end = printed.find('\n', at);
    std::string const line = printed.substr(at, end - at);
    // Keeps only this class's lines, cut at ": " to the origin and checkpoint number.
    if (line.rfind("TamAdapterBase::", 0) == 0) heads.push_back(line.substr(0, line.find(": ")));
    at = end == std::string::npos ? printed.size() : end + 1;
  }
  // open's three read checkpoints come first. init's third checkpoint follows all four of
  // myClose's, which prints its third even with no replace.
  EXPECT_EQ(heads, (std::vector<std::string>{"TamAdapterBase::myOpenForRead 1", "TamAdapterBase::myOpenForRead 2",
                                             "TamAdapterBase::myOpenForRead 3", "TamAdapterBase::init 1",
                                             "TamAdapterBase::init 2", "TamAdapterBase::myClose 1",
                                             "TamAdapterBase::myClose 2", "TamAdapterBase::myClose 3",
                                             "TamAdapterBase::myClose 4", "TamAdapterBase::init 3"}));
  CapiTam::enableTimers(false);
  testing::internal::CaptureStdout();
  loadInto(*a);
  // With the timers off, a full load prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace

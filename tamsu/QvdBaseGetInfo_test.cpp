/*
 * Tests that QvdBaseGetInfoRead turns a byte buffer of fixed-width records into linked dataset,
 * table and attribute records, and that QvdBaseGetInfo fills the same tree from a test server.
 * Buffers come from the BaseInfoBuffer builder, and each result lives in an Info whose destructor
 * hands it to QvdHelper::free. A buffer that reads cleanly gives 0 and records in buffer order. A
 * buffer that does not fit gives 1, a reason through why, and an empty root.
 */
#include "tamsu/QvdBaseGetInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdTestHooks.h"
#include "tamsu/QvdHelper.h"
#include "tamsu/testing/BaseInfoBuffer.h"
#include "tamsu/testing/TamsuTest.h"

namespace {

// Frees the list whatever the test's outcome; the sanitizers check the rest.
struct Info {
  // Zero-initialised, so count is 0 and first is null, and the destructor has nothing to walk if a
  // read never fills the root.
  _S_geninfo root{};
  ~Info() { QvdHelper::free(&root); }
};

// why may stay null; the reader is also called with a null why directly in the empty-buffer test.
int read(BaseInfoBuffer const& buffer, Info& info, char const** why = nullptr) {
  return QvdBaseGetInfoRead(buffer.data(), buffer.size(), &info.root, why);
}

// The last argument of dataset is the table count and the last of table is the attribute count,
// both as text. The reader pulls exactly that many following records into the parent.
TEST(QvdBaseGetInfoRead, LinksDatasetsTablesAndAttributesInBufferOrder) {
  BaseInfoBuffer b;
  b.dataset("SEIS", "rev2", "line12", "2")
      .table("3D", "100", "line12", "1700000000", "2")
      .attribute("INL")
      .attribute("CRL")
      .table("2D", "7", "other", "5", "0")
      .dataset("HZ", "v1", "top", "0")
      .dataset("MU", "v9", "m", " +1")
      .table("TIME", "3", "m", "0", "1")
      .attribute("OFF");
  Info info;
  ASSERT_EQ(read(b, info), 0);
  ASSERT_EQ(info.root.count, 3);
  // Siblings are reached through next pointers in the order the records stand in the buffer.
  _S_vr const* seis = info.root.first;
  EXPECT_STREQ(seis->type, "SEIS");
  EXPECT_STREQ(seis->version, "rev2");
  EXPECT_STREQ(seis->ident, "line12");
  ASSERT_EQ(seis->nTables, 2);
  _S_tab const* t3d = seis->first;
  EXPECT_STREQ(t3d->domain, "3D");
  // type, name and key are not passed to table, so these are the fixed values the record carries
  // anyway.
  EXPECT_STREQ(t3d->type, "TYP");
  EXPECT_STREQ(t3d->name, "name");
  EXPECT_STREQ(t3d->nInstances, "100");
  EXPECT_STREQ(t3d->text, "line12");
  EXPECT_STREQ(t3d->key, "KEY");
  EXPECT_STREQ(t3d->date, "1700000000");
  ASSERT_EQ(t3d->nAttributes, 2);
  EXPECT_STREQ(t3d->first->code, "INL");
  EXPECT_STREQ(t3d->first->name, "Name");
  EXPECT_STREQ(t3d->first->format, "INT");
  EXPECT_STREQ(t3d->first->key, "1");
  EXPECT_STREQ(t3d->first->next->code, "CRL");
  // The "2D" table has a count of "0", so no attributes are taken before the "HZ" dataset record
  // is read.
  _S_tab const* t2d = t3d->next;
  EXPECT_STREQ(t2d->domain, "2D");
  EXPECT_EQ(t2d->nAttributes, 0);
  EXPECT_EQ(t2d->first, nullptr);
  // A dataset of no tables is a record of its own.
  _S_vr const* hz = seis->next;
  EXPECT_STREQ(hz->type, "HZ");
  EXPECT_EQ(hz->nTables, 0);
  EXPECT_EQ(hz->first, nullptr);
  // Counts are read as atoi reads them.
  _S_vr const* mu = hz->next;
  ASSERT_EQ(mu->nTables, 1);
  EXPECT_STREQ(mu->first->first->code, "OFF");
}

TEST(QvdBaseGetInfoRead, AnEmptyBufferGivesNoRecords) {
  Info info;
  // A stale count shows that the reader resets the root instead of appending to it.
  info.root.count = 5;
  EXPECT_EQ(QvdBaseGetInfoRead(nullptr, 0, &info.root, nullptr), 0);
  EXPECT_EQ(info.root.count, 0);
  EXPECT_EQ(info.root.first, nullptr);
  // A size of 0 is what makes the buffer empty; a non-null pointer changes nothing.
  EXPECT_EQ(QvdBaseGetInfoRead("x", 0, &info.root, nullptr), 0);
  EXPECT_EQ(info.root.count, 0);
}

// A field filled to its full width keeps one byte fewer, so a NUL always fits. For example,
// "SEISMICS" (8 bytes) reads as "SEISMIC" and 32 'v' read as 31.
TEST(QvdBaseGetInfoRead, AFieldWithoutANulIsCutToItsWidth) {
  BaseInfoBuffer b;
  b.dataset("SEISMICS", std::string(32, 'v'), std::string(16, 'i'), "1")
      .table("ABCDEFGH", "12", std::string(16, 't'), "0", "0");
  Info info;
  ASSERT_EQ(read(b, info), 0);
  EXPECT_STREQ(info.root.first->type, "SEISMIC");
  EXPECT_EQ(std::string(info.root.first->version), std::string(31, 'v'));
  EXPECT_EQ(std::string(info.root.first->ident), std::string(15, 'i'));
  EXPECT_STREQ(info.root.first->first->domain, "ABCDEFG");
  EXPECT_EQ(std::string(info.root.first->first->text), std::string(15, 't'));
}

// Every case must fail with 1, set why, and leave count at 0 and first null. Records parsed before
// the fault must therefore not stay linked.
TEST(QvdBaseGetInfoRead, ABufferThatDoesNotFitIsRefusedWholeWithNothingKept) {
  struct Case {
    char const* what;
    BaseInfoBuffer buffer;
  };
  std::vector<Case> cases = {
      {"ends inside a dataset record", BaseInfoBuffer().dataset("HZ", "v", "i", "0").cut(1)},
      {"ends inside the second dataset record",
       BaseInfoBuffer().dataset("HZ", "v", "i", "0").dataset("HZ", "w", "i", "0").cut(30)},
      {"announces a table it does not hold", BaseInfoBuffer().dataset("HZ", "v", "i", "1")},
      {"ends inside a table record", BaseInfoBuffer().dataset("HZ", "v", "i", "1").table("2D", "1", "i", "0", "0").cut(1)},
      {"announces more tables than bytes are left",
       BaseInfoBuffer().dataset("HZ", "v", "i", "3").table("2D", "1", "i", "0", "0").table("3D", "1", "i", "0", "0")},
      {"a second table after attributes that took its bytes",
       BaseInfoBuffer()
           .dataset("HZ", "v", "i", "2")
           .table("2D", "1", "i", "0", "1")
           .attribute("CDP")
           .field("3D", 48)},
      {"announces more attributes than bytes are left",
       BaseInfoBuffer().dataset("HZ", "v", "i", "1").table("2D", "1", "i", "0", "2").attribute("CDP")},
      {"a negative table count", BaseInfoBuffer().dataset("HZ", "v", "i", "-1")},
      {"a negative attribute count", BaseInfoBuffer().dataset("HZ", "v", "i", "1").table("2D", "1", "i", "0", "-2")},
      {"a count of sixteen digits without a NUL", BaseInfoBuffer().dataset("HZ", "v", "i", "9999999999999999")},
  };
  // A fresh Info per case keeps one case's leftovers from hiding another's, and frees whatever a
  // case leaves behind.
  for (Case const& c : cases) {
    Info info;
    char const* why = nullptr;
    EXPECT_EQ(read(c.buffer, info, &why), 1) << c.what;
    EXPECT_EQ(info.root.count, 0) << c.what;
    EXPECT_EQ(info.root.first, nullptr) << c.what;
    EXPECT_NE(why, nullptr) << c.what;
  }
}

using QvdBaseGetInfoTest = TamsuTest;

// The server holds two datasets: TST with one table of three rows and two columns, and HZ with no
// tables. The "*" arguments ask for every dataset of the current project.
TEST_F(QvdBaseGetInfoTest, ReadsTheCurrentProjectsDatasets) {
  server.addProject("line12");
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "TST", "v1", "alice")
                           .table("TST", "2D", "", "", 1234)
                           .column("SP", {1, 2, 3})
                           .column("ELEV", {1, 2, 3}));
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v2", "top"));
  tree.useServer("main", "line12", requestLog());
  // The client must be started after the server and project are chosen, and before any request.
  ASSERT_EQ(QvdInit(), 0);
  Info info;
  ASSERT_EQ(QvdBaseGetInfo("*", "*", "*", &info.root), 0);
  ASSERT_EQ(info.root.count, 2);
  _S_vr const* hz = info.root.first;
  EXPECT_STREQ(hz->type, "HZ");
  EXPECT_EQ(hz->nTables, 0);
  _S_vr const* tst = hz->next;
  EXPECT_STREQ(tst->type, "TST");
  ASSERT_EQ(tst->nTables, 1);
  // Three values per column give the instance count. The date is the table's 1234, the text is the
  // dataset's "alice", and the two columns give two attributes.
  EXPECT_STREQ(tst->first->nInstances, "3");
  EXPECT_STREQ(tst->first->date, "1234");
  EXPECT_STREQ(tst->first->text, "alice");
  EXPECT_EQ(tst->first->nAttributes, 2);
}

TEST_F(QvdBaseGetInfoTest, AFailedRequestLeavesNothing) {
  server.addProject("line12");
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v2", "top"));
  tree.useServer("main", "line12", requestLog());
  ASSERT_EQ(QvdInit(), 0);
  QvdLogCapture log;
  QvdFaults faults;
  // The reply to the "info" request fails on receipt, so the reader never sees a buffer and the
  // root must stay empty.
  faults.fail(QvdFaultPoint::receive, "info");
  Info info;
  EXPECT_NE(QvdBaseGetInfo("*", "*", "*", &info.root), 0);
  EXPECT_EQ(info.root.count, 0);
  EXPECT_EQ(info.root.first, nullptr);
}

}  // namespace

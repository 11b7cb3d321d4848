// The requests that reach the server folders: base information, the grid
// listing through the dataset class's list slot, the site listing, deletion
// by domain, and every transport fault reaching its caller.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdBaseInfo.h"
#include "qvd/testing/QvdTestFixture.h"

namespace {

using Row = QvdDatasetBuilder::Row;

class QvdServerTest : public QvdTest {
 protected:
  // Two table datasets and one grid dataset under project line12; the tests below count on their
  // types, versions and record counts.
  void twoDatasets() {
    server.put("line12", QvdDatasetBuilder(dictionary(), "SEIS", "rev2", "alice")
                             .table("SEIS", "3D", "", "", 1700000000)
                             .column("INL", {5, 6})
                             .table("SEIS", "2D", "", "", 1700000001)
                             .column("CDP", {1})
                             .dataset());
    server.put("line12", QvdDatasetBuilder(dictionary(), "HZ", "v1", "bob")
                             .table("HZ", "TIME", "Top", "bob", 1600000000)
                             .column("TIME", {0.5, 0.6, 0.7})
                             .dataset());
    server.put("line12", QvdDatasetBuilder::grid(dictionary(), "g1", "carl", {}));
  }
  // Pads text with zero bytes to width, the form each fixed field takes in the base information
  // buffer; width must be at least text.size().
  static std::string field(std::string const& text, std::size_t width) { return text + std::string(width - text.size(), '\0'); }
};

TEST_F(QvdServerTest, BaseInformationBuffer) {
  twoDatasets();
  start();
  char* buffer = nullptr;
  int length = -1;
  ASSERT_EQ(QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length), 0) << qvdErrorString;
  ASSERT_NE(buffer, nullptr);
  std::string const got(buffer, static_cast<std::size_t>(length));
  std::free(buffer);
  // Each dataset gives its type (8), version (32), ident (16) and table count (16), followed by
  // each table's fields and then that table's attributes. For example, the HZ table shows 3
  // records for its three TIME values. The grid dataset adds nothing to this buffer.
  std::string const expected =
      field("HZ", 8) + field("v1", 32) + field("bob", 16) + field("1", 16) +
      field("TIME", 8) + field("HZ", 8) + field("Top", 32) + field("3", 16) + field("bob", 16) + field("", 8) +
      field("1600000000", 16) + field("1", 16) +
      field("TIME", 8) + field("Time", 32) + field("FLT", 16) + field("0", 16) +
      field("SEIS", 8) + field("rev2", 32) + field("alice", 16) + field("2", 16) +
      field("3D", 8) + field("SEIS", 8) + field("SEIS", 32) + field("2", 16) + field("alice", 16) + field("INL", 8) +
      field("1700000000", 16) + field("1", 16) +
      field("INL", 8) + field("Inline", 32) + field("INT", 16) + field("1", 16) +
      field("2D", 8) + field("SEIS", 8) + field("SEIS", 32) + field("1", 16) + field("alice", 16) + field("CDP", 8) +
      field("1700000001", 16) + field("1", 16) +
      field("CDP", 8) + field("Cdp", 32) + field("INT", 16) + field("1", 16);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(requests().back(), "info line12 * * *");

  // The selection texts are cut to 7 and 15 characters.
  buffer = nullptr;
  // SEISMICS (8 characters) reaches the server as SEISMIC, and the 20-character ident as its first
  // 15; nothing matches, so length is 0 and buffer stays null.
  ASSERT_EQ(QvdBaseGetInfoBuf("SEISMICS", "rev2", "alice-and-others-too", &buffer, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(requests().back(), "info line12 SEISMIC rev2 alice-and-other");
}

TEST_F(QvdServerTest, UnknownProjectHasNoBaseInformation) {
  twoDatasets();
  start("dummy");
  // The buffer points at itself as a marker, so any write to it would show.
  char* buffer = reinterpret_cast<char*>(&buffer);
  char* const before = buffer;
  int length = -1;
  // An unknown project is no failure: the status is 0 and the length 0.
  ASSERT_EQ(QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer, before);  // nothing allocated
}

TEST_F(QvdServerTest, GridListingThroughTheClassSlot) {
  server.put("line12", QvdDatasetBuilder::grid(dictionary(), "g1", "alice", {}));
  server.put("line12", QvdDatasetBuilder::grid(dictionary(), "rev-two", "a-longer-id-15c", {}));
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v", "alice", "2D", {{1, 0, 0, 1}}));
  start();
  // A wildcard domain, version and ident select every SGD dataset; the velocity dataset has
  // another type and is not listed.
  QvdObject d = QvdCreate(qvdSession, QvdNtype, qvd::packCode("SGD"), QvdNdomain, qvd::wildcardCode, QvdNversion, "*",
                          QvdNident, "*", 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->objectClass->list(d), 0);
  // Each listed record takes 40 bytes, with the ident at offset 0 and the version at offset 24, so
  // the second record's fields sit at 40 and 64.
  ASSERT_EQ(d->listCount, 2);
  EXPECT_STREQ(d->listRecords, "alice");  // in the order of the datasets' file names
  EXPECT_STREQ(d->listRecords + 24, "g1");
  EXPECT_STREQ(d->listRecords + 40, "a-longer-id-15c");
  EXPECT_STREQ(d->listRecords + 64, "rev-two");
  EXPECT_EQ(requests().back(), "list line12 SGD * * *");
  QvdObject none = QvdCreate(qvdSession, QvdNtype, qvd::packCode("SGD"), QvdNdomain, qvd::wildcardCode, QvdNversion,
                             "nothing", QvdNident, "*", 0);
  // A version that matches nothing still returns 0, with no records allocated and an information
  // line in the log.
  ASSERT_EQ(none->objectClass->list(none), 0);
  EXPECT_EQ(none->listCount, 0);
  EXPECT_EQ(none->listRecords, nullptr);
  EXPECT_EQ(lastLine(), "%I No data selected in database");
  EXPECT_EQ(QvdRemove(d), 0);
}

TEST_F(QvdServerTest, SiteListingInTheServersOrder) {
  // Six entries in an unsorted order, with alpha at three sites, so the listing can be checked
  // against the server's own order.
  server.addProject("zeta", "oslo").addProject("alpha", "bergen").addProject("alpha", "oslo").addProject("beta", "x");
  server.addProject("gamma", "x").addProject("alpha", "rome");
  start("dummy");
  int count = 0;
  char** names = nullptr;
  // The names array and each of its entries are allocated, and the caller frees them with free.
  ASSERT_EQ(QvdListProjectSite(0, "*", &count, &names), 0);
  ASSERT_EQ(count, 6);
  std::vector<std::string> listed(names, names + count);
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
  EXPECT_EQ(listed, (std::vector<std::string>{"zeta", "alpha@bergen", "alpha@oslo", "beta", "gamma", "alpha"}));
  names = nullptr;
  // Mode 1 with pattern a* keeps the three alpha entries, the third one with its site.
  ASSERT_EQ(QvdListProjectSite(1, "a*", &count, &names), 0);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(names[2], "alpha@rome");
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
  // Nothing listed: nothing allocated, the names pointer left as it was.
  char** const untouched = reinterpret_cast<char**>(&count);
  names = untouched;
  ASSERT_EQ(QvdListProjectSite(0, "none*", &count, &names), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names, untouched);
  // Each listing connects and closes its own connection again.
  EXPECT_EQ(requests(), (std::vector<std::string>{"connect dummy", "sites *", "connect dummy", "sites a*",
                                                  "connect dummy", "sites none*"}));
  QvdExit();
  // After QvdExit there is no session, and the listing fails with -1.
  EXPECT_EQ(QvdListProjectSite(0, "*", &count, &names), -1);
}

TEST_F(QvdServerTest, LongEntriesAreCutToTheirRecord) {
  server.addProject(std::string(100, 'p'), "s");
  start("dummy");
  int count = 0;
  char** names = nullptr;
  ASSERT_EQ(QvdListProjectSite(1, "*", &count, &names), 0);
  ASSERT_EQ(count, 1);
  // The 100-character project name comes back as its first 79 characters.
  EXPECT_EQ(std::string(names[0]), std::string(79, 'p'));
  std::free(names[0]);
  std::free(names);
}

TEST_F(QvdServerTest, DeletionByDomain) {
  server.put("line12", QvdDatasetBuilder(dictionary(), "MU", "m", "alice")
                           .table("MU", "2D").column("CDP", {1})
                           .table("MU", "3D").column("INL", {1})
                           .dataset());
  start();
  auto deleteDomain = [](int domain) {
    QvdObject d = QvdCreate(qvdSession, QvdNtype, QvdDtTyp("MU"), QvdNdomain, domain, QvdNversion, "m", QvdNident,
                            "alice", 0);
    int const status = QvdDelete(d);
    QvdRemove(d);
    return status;
  };
  // TIME is not one of the dataset's domains: the status is 8, and both the deletion and the
  // failure are logged.
  EXPECT_EQ(deleteDomain(QvdDtDom("TIME")), 8);
  EXPECT_EQ(log.logLines(), (std::vector<std::string>{"Deleting version : MU m alice",
                                                      "%E Not existing version : MU m alice"}));
  // Deleting domain 2D removes that table alone and leaves the 3D table.
  EXPECT_EQ(deleteDomain(QvdDtDom("2D")), 0);
  EXPECT_EQ(qvdErrorNo, 0);
  ASSERT_EQ(server.get("line12", "MU", "m", "alice").tables.size(), 1u);
  EXPECT_EQ(deleteDomain(QvdDtDom("")), 0);  // domain 0: every domain
  // With every domain deleted, the dataset itself no longer exists.
  EXPECT_FALSE(server.has("line12", "MU", "m", "alice"));
  // Nothing is left, so a further deletion gives 8; the request is still sent, with domain 0.
  EXPECT_EQ(deleteDomain(0), 8);
  EXPECT_EQ(requests().back(), "delete line12 MU 0 m alice");
  // Deleting the session object itself also gives 8.
  EXPECT_EQ(QvdDelete(qvdSession), 8);
}

// Every request, at every step the fault hook fails, gives its status to the caller.
TEST_F(QvdServerTest, EveryFaultReachesItsCaller) {
  twoDatasets();
  server.addProject("line12");
  start();
  // Each request by the name the fault hook knows it under, with a call that issues that request
  // and returns the status its caller sees.
  struct Call {
    char const* request;
    std::function<int()> run;  // the status the caller sees
  };
  // Opens an existing version in mode 1 or a new one in mode 2; a null object makes qvdErrorNo the
  // status.
  auto statusOfOpen = [](int mode, char const* version) {
    QvdObject d = QvdOpen(qvdSession, QvdNident, "alice", QvdNtype, QvdDtTyp("SEIS"), QvdNversion, version, QvdNmode,
                          mode, 0);
    int const status = d == nullptr ? qvdErrorNo : 0;
    if (d != nullptr) QvdRemove(d);
    return status;
  };
  std::vector<Call> const calls = {
      {"sites",
       [] {
         int count = 0;
         char** names = nullptr;
         int const status = QvdListProjectSite(0, "*", &count, &names);
         for (int i = 0; i < count; ++i) std::free(names[i]);
         // names is allocated only when something was listed.
         if (count > 0) std::free(names);
         return status;
       }},
      {"info",
       [] {
         char* buffer = nullptr;
         int length = 0;
         int const status = QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length);
         std::free(buffer);
         return status;
       }},
      {"select", [&] { return statusOfOpen(1, "rev2"); }},
      {"maywrite", [&] { return statusOfOpen(2, "new"); }},
      {"list",
       [] {
         QvdObject d = QvdCreate(qvdSession, QvdNtype, QvdDtTyp("SGD"), QvdNdomain, qvd::wildcardCode, QvdNversion,
                                 "*", QvdNident, "*", 0);
         // The list slot is called directly, as in the grid listing test.
         int const status = d->objectClass->list(d);
         QvdRemove(d);
         return status;
       }},
      {"replace",
       [] {
         // Builds a dataset with one 2D table of one record and one attribute, so that QvdReplace
         // has something to send.
         QvdObject d = QvdCreate(qvdSession, QvdNtype, QvdDtTyp("TST"), QvdNversion, "r", QvdNident, "alice", 0);
         QvdObject t = QvdCreate(d, QvdNtype, QvdDtTyp("TST"), QvdNdomain, QvdDtDom("2D"), QvdNlength, 1, 0);
         QvdCreate(t, QvdNtype, QvdDtAtt("SP"), 0);
         int const status = QvdReplace(d);
         QvdRemove(d);
         return status;
       }},
      {"delete",
       [] {
         // A version that does not exist: without faults, the deletion finds nothing and returns
         // 8.
         QvdObject d = QvdCreate(qvdSession, QvdNtype, QvdDtTyp("HZ"), QvdNversion, "nothing", QvdNident, "x", 0);
         int const status = QvdDelete(d);
         QvdRemove(d);
         return status;
       }},
  };
  for (Call const& call : calls) {
    // Without faults the call succeeds (delete: finds nothing).
    EXPECT_EQ(call.run(), std::string(call.request) == "delete" ? 8 : 0) << call.request;
    struct Fault {
      QvdFaultPoint point;
      int status;
    };
    // A failure at sending gives 5 and one at receiving gives 4, and qvdErrorNo holds the same
    // value.
    for (Fault const f : {Fault{QvdFaultPoint::send, 5}, Fault{QvdFaultPoint::receive, 4}}) {
      QvdFaults faults;
      faults.fail(f.point, call.request);
      EXPECT_EQ(call.run(), f.status) << call.request;
      EXPECT_EQ(qvdErrorNo, f.status) << call.request;
    }
    // A lost connection: the next request connects again, and that fails.
    QvdExit();
    ASSERT_EQ(QvdInit(), 0);
    QvdFaults faults;
    faults.fail(QvdFaultPoint::connect);
    // Only the first 48 characters of the logged line are compared, enough to reach the start of
    // the project name.
    EXPECT_EQ(call.run(), 9) << call.request;
    EXPECT_EQ(lastLine().substr(0, 48), "%E Unable to connect to the server for project l") << call.request;
  }
}

TEST_F(QvdServerTest, BaseInformationFramesAndTheReplyAfterAFailure) {
  // Enough datasets for two data frames of 4096 bytes.
  for (int i = 0; i < 15; ++i)  // 408 bytes each
    server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v" + std::to_string(i), "a", "2D", {{1, 0, 0, 1}}));
  // Fifteen datasets of 408 bytes make 6120 bytes, more than one 4096-byte frame but less than
  // two.
  start();
  {
    // With no fault armed, the hook only records the steps: one connect, one send and four
    // receives for this reply.
    QvdFaults faults;
    char* buffer = nullptr;
    int length = 0;
    ASSERT_EQ(QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length), 0);
    EXPECT_GT(length, 4096);
    EXPECT_LE(length, 2 * 4096);
    std::free(buffer);
    EXPECT_EQ(faults.steps(), (std::vector<std::string>{"connect connect", "send info", "receive info", "receive info",
                                                        "receive info", "receive info"}));
  }
  QvdFaults faults;
  // The third receive of info fails, yet the steps still show four receives, so reading goes on
  // past the failed frame before the call returns 4. No connect appears, since the connection from
  // the first request is still open.
  faults.fail(QvdFaultPoint::receive, "info", 3);  // the second data frame
  char* buffer = nullptr;
  int length = 0;
  EXPECT_EQ(QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length), 4);
  // The failure leaves no buffer and a length of 0.
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(faults.steps(), (std::vector<std::string>{"send info", "receive info", "receive info", "receive info",
                                                      "receive info"}));
}

}  // namespace

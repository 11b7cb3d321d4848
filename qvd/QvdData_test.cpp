// Datasets on the server folders: the open modes, reading and writing with
// conversions, round trips of every table kind through replace and a fresh
// QvdInit, the parameter sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/testing/QvdTestFixture.h"

namespace {

using Row = QvdDatasetBuilder::Row;

// Helpers over QvdTest that turn the texts the tests use into dictionary codes and wrap the open,
// find, bind and save steps.
class QvdDataTest : public QvdTest {
 protected:
  // QvdOpen takes pairs of a resource and its value, ended by 0. The type goes through QvdDtTyp,
  // while the version and ident stay strings.
  QvdObject open(char const* type, char const* version, char const* ident, int mode) {
    return QvdOpen(qvdSession, QvdNident, ident, QvdNtype, QvdDtTyp(type), QvdNversion, version, QvdNmode, mode, 0);
  }
  // Matches both the domain and the type, each turned into a code by the dictionary.
  QvdObject table(QvdObject dataset, char const* type, char const* domain) {
    return QvdFind(dataset, QvdNdomain, QvdDtDom(domain), QvdNtype, QvdDtTyp(type), 0);
  }
  QvdObject array(QvdObject table, char const* attribute) { return QvdFind(table, QvdNtype, QvdDtAtt(attribute), 0); }
  template <class T>
  void bind(QvdObject table, char const* attribute, char const* format, std::vector<T>& values) {
    // Sets the array's format and value buffer in one QvdSet. Later reads and writes fill or take
    // values.data(), so the vector must stay alive and unresized until they are done. ASSERT_EQ
    // here only leaves this helper, not the calling test.
    ASSERT_EQ(QvdSet(array(table, attribute), QvdNfmt, code(format), QvdNvalues, values.data(), 0), 0) << attribute;
  }
  // Closes, replaces and removes a dataset as the Tamsu adapters do.
  void save(QvdObject dataset) {
    // Closes before the replace and removes after it. The first failing step ends the helper, and
    // a failed replace prints qvdErrorString.
    ASSERT_EQ(QvdClose(dataset), 0);
    ASSERT_EQ(QvdReplace(dataset), 0) << qvdErrorString;
    ASSERT_EQ(QvdRemove(dataset), 0);
  }
  void restart() {
    // Exit and a fresh QvdInit drop the session's objects, so the next opens read what the server
    // stored.
    QvdExit();
    ASSERT_EQ(QvdInit(), 0);
  }
};

TEST_F(QvdDataTest, OpenModeOneReadsTheStoredDataset) {
  // Three velocity rows are stored on the server before start(), so the first select finds them.
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "rev2", "alice", "3D",
                                                   {{10, 20, 100.4, 1500}, {10, 20, 200, 1600}, {10, 21, 100, 1550}}));
  start();
  QvdObject d = open("VI", "rev2", "alice", 1);
  ASSERT_NE(d, nullptr) << qvdErrorString;
  // The name joins type, version and ident with spaces.
  EXPECT_STREQ(QvdName(d), "VI rev2 alice");
  int mode = 0;
  QvdGet(d, QvdNmode, &mode, 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(open("VI", "rev2", "alice", 1), d);  // the session's own copy
  // There are two opens but only one select: the second open returns the session's object without
  // asking the server.
  EXPECT_EQ(requests(), (std::vector<std::string>{"connect line12", "select line12 VI rev2 alice"}));
  QvdObject t = table(d, "TV", "3D");
  ASSERT_NE(t, nullptr);
  int n = 0;
  ASSERT_EQ(QvdGet(t, QvdNlength, &n, 0), 0);
  ASSERT_EQ(n, 3);
  std::vector<int> inl(3), crl(3), time(3);
  std::vector<double> vel(3);
  bind(t, "INL", "INT", inl);
  bind(t, "CRL", "INT", crl);
  bind(t, "TIME", "INT", time);
  bind(t, "VEL", "DBL", vel);
  // Returns the count read, 3, with all four bound arrays filled.
  ASSERT_EQ(QvdRead(t, n), 3);
  EXPECT_EQ(inl, (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(crl, (std::vector<int>{20, 20, 21}));
  EXPECT_EQ(time, (std::vector<int>{100, 200, 100}));  // stored FLT, read to the nearest INT
  EXPECT_EQ(vel, (std::vector<double>{1500, 1600, 1550}));
  // CRL is a key array, and VEL keeps FLT as its stored format while it is read as DBL.
  EXPECT_NE(QvdIsKey(array(t, "CRL")), 0);
  EXPECT_EQ(array(t, "VEL")->storedFormat, code("FLT"));
  // Read-only: writing is refused with the log line's status.
  EXPECT_EQ(QvdWrite(t, 1), 8);
  EXPECT_EQ(lastLine(), "%E Table TV is open for reading only");
}

TEST_F(QvdDataTest, OpenModeOneOfAMissingDataset) {
  start();
  // Mode 1 of a version the server lacks returns null and logs the missing version.
  EXPECT_EQ(open("VI", "rev9", "alice", 1), nullptr);
  EXPECT_EQ(lastLine(), "%E Not existing version : VI rev9 alice");
  EXPECT_EQ(QvdFirst(qvdSession), nullptr);  // the object is gone
}

TEST_F(QvdDataTest, OpenRefusals) {
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v1", "alice", "2D", {{1, 0, 10, 1500}}));
  start();
  struct Case {
    QvdObject made;
    char const* line;
  };
  // Made first, so the later mode-2 open of the same name is refused as already local.
  QvdObject const local = open("VI", "v2", "alice", 2);
  ASSERT_NE(local, nullptr);
  // The cases are built in order, and each open must fail and log exactly one line, matched one by
  // one against the log below.
  Case const cases[] = {
      {open("VI", "v2", "alice", 2), "%E Dataset already exists locally: VI v2 alice"},
      {open("VI", "v1", "alice", 4), "%E resource QvdNmode is mandatory in QvdOpen() call"},
      {QvdOpen(qvdSession, QvdNident, "alice", QvdNtype, code("QQ"), QvdNversion, "v1", QvdNmode, 1, 0),
       "%E The type QQ is unknown in the dictionnary"},
      {open("VI", "0123456789abcdef", "alice", 1), "ERROR : Version - Ident are limited to 15 characters"},
      {QvdOpen(qvdSession, QvdNtype, code("VI"), QvdNmode, 1, 0),
       "%E resource QvdNversion is mandatory at creation of Dataset object"},
      {QvdOpen(qvdSession, QvdNversion, "v1", 0), "%E resource QvdNtype is mandatory at creation of Dataset object"},
      {QvdOpen(qvdSession, QvdNtype, code("VI"), QvdNversion, "v1", QvdNlength, 2, 0),
       "%E resource QvdNlength is not valid in QvdOpen() call"},
      {QvdOpen(qvdRoot, QvdNtype, code("VI"), QvdNversion, "v1", 0), "%E QvdOpen() needs a session object, not main"},
      {QvdOpen(qvdSession, QvdNtype, code("VI"), QvdNversion, "v1", QvdNident, "alice", QvdNdomain, code("TIME"),
               QvdNmode, 1, 0),
       "%E Request failed due to a constraint with data already saved"},
      {QvdOpen(qvdSession, QvdNtype, code("VI"), QvdNversion, "v3", QvdNident, "alice", QvdNdomain, code("TIME"),
               QvdNmode, 2, 0),
       "%E Request failed due to a constraint with data already saved"},
  };
  for (Case const& c : cases) EXPECT_EQ(c.made, nullptr) << c.line;
  std::vector<std::string> const lines = log.logLines();
  // One log line per case, so no refusal logged twice or stayed silent.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
  EXPECT_EQ(QvdNext(local), nullptr);  // every refused dataset was discarded

  // Once the server protects v1, even a mode-2 open of it is refused.
  server.protect("line12", "VI", "v1", "alice");
  EXPECT_EQ(open("VI", "v1", "alice", 2), nullptr);
  EXPECT_EQ(lastLine(), "%E Dataset may not be replaced on Server : VI v1 alice");
}

TEST_F(QvdDataTest, OpenModeTwoLaysTheDatasetOut) {
  start();
  // Mode 2 without a domain lays out one table per domain, 2D before 3D, each carrying the ident
  // given.
  QvdObject all = open("VI", "v1", "alice", 2);
  ASSERT_NE(all, nullptr);
  QvdObject t2 = QvdFirst(all);
  QvdObject t3 = QvdNext(t2);
  ASSERT_NE(t3, nullptr);
  EXPECT_EQ(t2->domain, code("2D"));
  EXPECT_EQ(t3->domain, code("3D"));
  EXPECT_EQ(t3->ident, "alice");
  EXPECT_EQ(QvdType(QvdFirst(t3)), code("INL"));
  // INL is the first array of the 3D table and a key.
  EXPECT_NE(QvdIsKey(QvdFirst(t3)), 0);
  // With a domain, only that domain's table is made, so the dataset has a single child.
  QvdObject one = QvdOpen(qvdSession, QvdNident, "bob", QvdNtype, code("VI"), QvdNversion, "v1", QvdNdomain,
                          code("3D"), QvdNmode, 2, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(QvdType(QvdFirst(one)), code("TV"));
  EXPECT_EQ(QvdFirst(one)->domain, code("3D"));
  EXPECT_EQ(QvdNext(QvdFirst(one)), nullptr);
  QvdObject grid = open("SGD", "g", "alice", 2);
  QvdObject set = QvdFirst(QvdFirst(grid));
  ASSERT_NE(set, nullptr);
  // The SGD table's first child is of class 'P'.
  EXPECT_EQ(set->objectClass->id, 'P');
  // Without an ident the session's default ident is taken.
  QvdSet(qvdSession, QvdNident, "carl", 0);
  QvdObject byDefault = QvdOpen(qvdSession, QvdNtype, code("MU"), QvdNversion, "m", QvdNmode, 2, 0);
  ASSERT_NE(byDefault, nullptr);
  EXPECT_STREQ(QvdName(byDefault), "MU m carl");
}

TEST_F(QvdDataTest, OpenModeThreeOpensOrPrepares) {
  server.put("line12", QvdDatasetBuilder::mute(dictionary(), "m1", "alice", "2D", {{5, 0, 100, 40}}));
  start();
  // Mode 3 of a stored dataset reads it: one record, not writable.
  QvdObject existing = open("MU", "m1", "alice", 3);
  ASSERT_NE(existing, nullptr);
  int n = 0;
  QvdGet(table(existing, "MU", "2D"), QvdNlength, &n, 0);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(existing->writable);
  // Mode 3 of a missing dataset logs the miss, then asks maywrite and returns a writable dataset,
  // as the request list below shows.
  QvdObject fresh = open("MU", "m2", "alice", 3);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->writable);
  EXPECT_EQ(lastLine(), "%E Not existing version : MU m2 alice");
  EXPECT_EQ(requests(), (std::vector<std::string>{"connect line12", "select line12 MU m1 alice",
                                                  "select line12 MU m2 alice", "maywrite line12 MU m2 alice"}));
}

TEST_F(QvdDataTest, ReadingCountsPositionsAndBadLengths) {
  // Five records. DEPT holds halves, a negative and 1e12, so reading it as INT shows rounding and
  // clamping.
  server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v", "i")
                           .table("TST", "2D")
                           .column("SP", {1, 2, 3, 4, 5})
                           .column("DEPT", {0.5, 1.5, 2.5, -2.5, 1e12})
                           .dataset());
  start();
  QvdObject d = open("TST", "v", "i", 1);
  ASSERT_NE(d, nullptr);
  QvdObject t = QvdFirst(d);
  std::vector<int> sp(5, -1);
  std::vector<int> depth(5, -1);
  // Only DEPT is bound for now; reads still advance through every record.
  bind(t, "DEPT", "INT", depth);
  // A count below 1 is refused with 1 and a log line, and it does not move the position, as the
  // later reads show.
  EXPECT_EQ(QvdRead(t, 0), 1);
  EXPECT_EQ(lastLine(), "bad argument length : 0 to routine QvdRead");
  EXPECT_EQ(QvdRead(t, -3), 1);
  // Reads records 1 and 2; sp is unbound and stays untouched.
  ASSERT_EQ(QvdRead(t, 2), 2);
  EXPECT_EQ(sp, (std::vector<int>(5, -1)));  // an unbound array is skipped
  bind(t, "SP", "INT", sp);
  // From record 3 only three remain. SP gets 3, 4 and 5, and DEPT's 2.5, -2.5 and 1e12 become 3,
  // -3 and 2147483647: halves round away from zero and the overflow is clamped.
  ASSERT_EQ(QvdRead(t, 10), 3);  // fewer at the end, into the start of the buffers
  EXPECT_EQ(sp, (std::vector<int>{3, 4, 5, -1, -1}));
  EXPECT_EQ(depth, (std::vector<int>{3, -3, 2147483647, -1, -1}));
  EXPECT_EQ(QvdRead(t, 1), 0);  // past the end
  ASSERT_EQ(QvdClose(d), 0);
  // One array alone, from its own position.
  std::vector<float> elevation(5, -1);
  // The array keeps its own position: after the table reached its end, the array still starts at
  // record 1.
  QvdObject sparray = array(t, "SP");
  ASSERT_EQ(QvdSet(sparray, QvdNfmt, code("FLT"), QvdNvalues, elevation.data(), 0), 0);
  ASSERT_EQ(QvdRead(sparray, 4), 4);
  // The second read finds only record 5 and writes it into elevation[0], leaving 2, 3 and 4 from
  // the first read.
  ASSERT_EQ(QvdRead(sparray, 4), 1);
  EXPECT_EQ(elevation, (std::vector<float>{5, 2, 3, 4, -1}));
  // Formats that do not convert fail the read.
  ASSERT_EQ(QvdSet(sparray, QvdNfmt, code("CH16"), 0), 0);
  // INT has no conversion to CH16, so the whole table read fails with -1 and the message names the
  // array.
  EXPECT_EQ(QvdRead(t, 1), -1);
  EXPECT_EQ(lastLine(), "%E QvdRead : array Shot Point of table TST: format INT cannot be converted to CH16");
  // A session cannot be read: -1.
  EXPECT_EQ(QvdRead(qvdSession, 1), -1);
}

TEST_F(QvdDataTest, ATableWithoutDataCannotBeRead) {
  start();
  QvdObject d = open("VI", "v", "i", 2);
  std::vector<int> cdp(2);
  QvdObject t = table(d, "TV", "2D");
  bind(t, "CDP", "INT", cdp);
  // A mode-2 table that was never written has no data, so both the table and the array read return
  // -1.
  EXPECT_EQ(QvdRead(t, 2), -1);
  EXPECT_EQ(lastLine(), "A Table with no data cannot be read");
  EXPECT_EQ(QvdRead(array(t, "CDP"), 2), -1);
}

TEST_F(QvdDataTest, WritingAppendsRecordsAndFillsArrays) {
  start();
  QvdObject d = open("TST", "v", "i", 2);
  QvdObject t = QvdFirst(d);
  std::vector<double> sp{1.4, 2.6};
  bind(t, "SP", "DBL", sp);
  // QvdWrite answers a zero count with -1, where QvdRead answered 1.
  EXPECT_EQ(QvdWrite(t, 0), -1);
  EXPECT_EQ(lastLine(), "bad argument length : 0 to routine QvdWrite");
  // Writes append: 2 and then 1 make 3 records, the second write taking sp[0] again.
  ASSERT_EQ(QvdWrite(t, 2), 2);
  ASSERT_EQ(QvdWrite(t, 1), 1);
  int n = 0;
  QvdGet(t, QvdNlength, &n, 0);
  EXPECT_EQ(n, 3);
  // Writing one array fills the records the table has, no more.
  std::vector<float> elevation{7.5f, 8.5f, 9.5f};
  QvdObject e = array(t, "ELEV");
  ASSERT_EQ(QvdSet(e, QvdNvalues, elevation.data(), 0), 0);
  // An array write may only fill records the table already has, so 4 of 3 is refused.
  EXPECT_EQ(QvdWrite(e, 4), -1);
  EXPECT_EQ(lastLine(), "bad argument length : 4 to routine QvdWrite");
  // Fills records 1 and 2, then record 3 from elevation[0]. All records are then filled, so a
  // further write is refused.
  ASSERT_EQ(QvdWrite(e, 2), 2);
  ASSERT_EQ(QvdWrite(e, 1), 1);
  EXPECT_EQ(QvdWrite(e, 1), -1);
  std::vector<int> back(3);
  std::vector<double> elevationBack(3);
  bind(t, "SP", "INT", back);
  bind(t, "ELEV", "DBL", elevationBack);
  ASSERT_EQ(QvdRead(t, 3), 3);
  // SP values 1.4, 2.6 and 1.4 read as INT round to 1, 3 and 1.
  EXPECT_EQ(back, (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(elevationBack, (std::vector<double>{7.5, 8.5, 7.5}));  // each write starts at the buffer's start
  // The root is neither a table nor an array: -1.
  EXPECT_EQ(QvdWrite(qvdRoot, 1), -1);
}

// Arrays of every format, written in their own format, replaced and read after a fresh QvdInit.
TEST_F(QvdDataTest, EveryFormatRoundTrips) {
  start();
  QvdObject d = open("TST", "v", "i", 2);
  QvdObject t = QvdFirst(d);
  std::vector<int> sp{1, 2};
  std::vector<float> elevation{1.5f, -2.5f};
  std::vector<double> depth{1e-300, 123456.789};
  // Each buffer holds two records: 8 bytes each for CHAR, 16, 32 and 64 for the CHn formats, and
  // 80 for STR.
  std::vector<char> name(16), label(32), note(64), description(128), comment(160);
  std::strcpy(name.data(), "abcdefgh");  // a full field, no zero
  // Overwrites the zero that strcpy left at index 8, so the first field holds no zero.
  std::strcpy(name.data() + 8, "xy");
  std::strcpy(label.data(), "label one");
  std::strcpy(label.data() + 16, "label two");
  std::strcpy(note.data() + 32, "note");
  std::strcpy(description.data(), "described");
  std::strcpy(comment.data() + 80, "comment text");
  bind(t, "SP", "INT", sp);
  bind(t, "ELEV", "FLT", elevation);
  bind(t, "DEPT", "DBL", depth);
  bind(t, "NAME", "CHAR", name);
  bind(t, "LBL", "CH16", label);
  bind(t, "NOTE", "CH32", note);
  bind(t, "DESC", "CH64", description);
  bind(t, "COMM", "STR", comment);
  ASSERT_EQ(QvdWrite(t, 2), 2);
  save(d);
  restart();
  QvdObject r = open("TST", "v", "i", 1);
  ASSERT_NE(r, nullptr);
  QvdObject rt = QvdFirst(r);
  std::vector<int> sp2(2);
  std::vector<float> elevation2(2);
  std::vector<double> depth2(2);
  // Filled with 'z' so that equality proves the read writes every byte, zero padding included.
  std::vector<char> name2(16, 'z'), label2(32, 'z'), note2(64, 'z'), description2(128, 'z'), comment2(160, 'z');
  bind(rt, "SP", "INT", sp2);
  bind(rt, "ELEV", "FLT", elevation2);
  bind(rt, "DEPT", "DBL", depth2);
  bind(rt, "NAME", "CHAR", name2);
  bind(rt, "LBL", "CH16", label2);
  bind(rt, "NOTE", "CH32", note2);
  bind(rt, "DESC", "CH64", description2);
  bind(rt, "COMM", "STR", comment2);
  ASSERT_EQ(QvdRead(rt, 2), 2);
  EXPECT_EQ(sp2, sp);
  EXPECT_EQ(elevation2, elevation);
  EXPECT_EQ(depth2, depth);
  EXPECT_EQ(name2, name);
  EXPECT_EQ(label2, label);
  EXPECT_EQ(note2, note);
  EXPECT_EQ(description2, description);
  EXPECT_EQ(comment2, comment);
  // SP comes back as a key and COMM does not.
  EXPECT_NE(QvdIsKey(array(rt, "SP")), 0);
  EXPECT_EQ(QvdIsKey(array(rt, "COMM")), 0);
}

// The velocity and mute tables as the adapters write them: mode 2 without a
// domain, one domain written, the other domain's stored tables kept.
TEST_F(QvdDataTest, VelocityAndMuteRoundTripsKeepTheOtherDomain) {
  // Both domains are stored. Only 3D is rewritten, and the 2D table must survive the replace.
  server.put("line12", QvdDatasetBuilder(dictionary(), "VI", "v", "i")
                           .table("TV", "2D").column("CDP", {7}).column("TIME", {0}).column("VEL", {1480})
                           .table("TV", "3D").column("INL", {1}).column("CRL", {1}).column("TIME", {0})
                           .column("VEL", {1})
                           .dataset());
  start();
  QvdObject d = open("VI", "v", "i", 2);
  QvdObject t = table(d, "TV", "3D");
  std::vector<int> inl{5, 5, 6}, crl{7, 7, 8}, time{0, 1000, 0};
  std::vector<float> vel{1500, 2500, 1600};
  bind(t, "INL", "INT", inl);
  bind(t, "CRL", "INT", crl);
  bind(t, "TIME", "INT", time);
  bind(t, "VEL", "FLT", vel);
  ASSERT_EQ(QvdWrite(t, 3), 3);
  // A fixed clock, so the stored date can be checked after the reload.
  qvd::setClock([] { return std::int64_t(1234567890); });
  save(d);
  restart();
  QvdObject r = open("VI", "v", "i", 1);
  ASSERT_NE(r, nullptr);
  QvdObject r2 = table(r, "TV", "2D");
  QvdObject r3 = table(r, "TV", "3D");
  ASSERT_NE(r2, nullptr);
  ASSERT_NE(r3, nullptr);
  // 2D stays first, as it was stored.
  EXPECT_EQ(QvdFirst(r), r2);  // the stored order stays
  EXPECT_EQ(r3->date, 1234567890);
  std::vector<int> inl2(3), crl2(3), time2(3), cdp(1);
  std::vector<float> vel2(3);
  bind(r3, "INL", "INT", inl2);
  bind(r3, "CRL", "INT", crl2);
  bind(r3, "TIME", "INT", time2);
  bind(r3, "VEL", "FLT", vel2);
  ASSERT_EQ(QvdRead(r3, 3), 3);
  EXPECT_EQ(inl2, inl);
  EXPECT_EQ(crl2, crl);
  EXPECT_EQ(time2, time);
  EXPECT_EQ(vel2, vel);
  bind(r2, "CDP", "INT", cdp);
  ASSERT_EQ(QvdRead(r2, 1), 1);
  EXPECT_EQ(cdp[0], 7);

  // A mute dataset, new on the server, in 2D.
  QvdObject m = open("MU", "m", "i", 2);
  QvdObject mt = table(m, "MU", "2D");
  std::vector<int> mcdp{3, 3};
  std::vector<double> off{100.125, 2000.5};
  std::vector<float> mut{12.5f, 80};
  bind(mt, "CDP", "INT", mcdp);
  bind(mt, "OFF", "DBL", off);
  bind(mt, "MUT", "FLT", mut);
  ASSERT_EQ(QvdWrite(mt, 2), 2);
  save(m);
  QvdStoredDataset const stored = server.get("line12", "MU", "m", "i");
  ASSERT_EQ(stored.tables.size(), 1u);  // the untouched 3D layout table is not stored
  restart();
  QvdObject rm = table(open("MU", "m", "i", 1), "MU", "2D");
  std::vector<double> off2(2);
  bind(rm, "OFF", "DBL", off2);
  ASSERT_EQ(QvdRead(rm, 2), 2);
  EXPECT_EQ(off2, off);
}

// Horizons: one table per horizon, the first renamed and the others duplicated from it.
TEST_F(QvdDataTest, HorizonTablesRoundTrip) {
  start();
  QvdObject d = open("HZ", "h", "i", 2);
  QvdObject first = table(d, "HZ", "3D");
  // Renames the first horizon table before it is written.
  ASSERT_EQ(QvdSet(first, QvdNname, "Top", 0), 0);
  std::vector<int> inl{1, 2}, crl{3, 4};
  std::vector<float> time{0.5f, 0.75f};
  bind(first, "INL", "INT", inl);
  bind(first, "CRL", "INT", crl);
  bind(first, "TIME", "FLT", time);
  ASSERT_EQ(QvdWrite(first, 2), 2);
  // The duplicate, named Base, is never bound itself. Writing it takes the buffers bound to the
  // first table, so the changed inl values reach it.
  QvdObject second = QvdDup(first, "i", "Base");
  ASSERT_NE(second, nullptr);
  inl[0] = 9;
  inl[1] = 9;
  ASSERT_EQ(QvdWrite(second, 1), 1);
  save(d);
  restart();
  QvdObject r = open("HZ", "h", "i", 1);
  ASSERT_NE(r, nullptr);
  std::vector<std::string> names;
  for (QvdObject t = QvdFirst(r); t != nullptr; t = QvdNext(t)) names.push_back(QvdName(t));
  // Both tables come back in write order with their names.
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Base"}));
  QvdObject base = QvdFind(r, QvdNname, "Base", 0);
  std::vector<int> inl2(1);
  bind(base, "INL", "INT", inl2);
  ASSERT_EQ(QvdRead(base, 1), 1);
  EXPECT_EQ(inl2[0], 9);
  // The server holds one table per horizon.
  EXPECT_EQ(server.get("line12", "HZ", "h", "i").tables.size(), 2u);
}

TEST_F(QvdDataTest, GridParametersRoundTrip) {
  start();
  QvdObject d = open("SGD", "g", "i", 2);
  double x = 1000.5, y = 2000.25, azx = 0.5, azy = 2.0707963;
  float dx = 12.5f, dy = 25;
  int finl = 1, linl = 100, fcrl = 1, lcrl = 50;
  // Values pass by pointer. The round trip compares exactly, so they must come back without loss,
  // dx and dy as float.
  ASSERT_EQ(SetParamSGD(d, &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 0);
  save(d);
  restart();
  QvdObject r = open("SGD", "g", "i", 1);
  ASSERT_NE(r, nullptr);
  double x2 = 0, y2 = 0, azx2 = 0, azy2 = 0;
  float dx2 = 0, dy2 = 0;
  int finl2 = 0, linl2 = 0, fcrl2 = 0, lcrl2 = 0;
  ASSERT_EQ(GetParamSGD(r, &x2, &y2, &azx2, &azy2, &dx2, &dy2, &finl2, &linl2, &fcrl2, &lcrl2), 0);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
  EXPECT_EQ(azx2, azx);
  EXPECT_EQ(azy2, azy);
  EXPECT_EQ(dx2, dx);
  EXPECT_EQ(dy2, dy);
  EXPECT_EQ(finl2, finl);
  EXPECT_EQ(linl2, linl);
  EXPECT_EQ(fcrl2, fcrl);
  EXPECT_EQ(lcrl2, lcrl);
  // Read-only datasets keep their parameters.
  EXPECT_EQ(SetParamSGD(r, &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 8);
  EXPECT_EQ(lastLine(), "%E Table SGD is open for reading only");
}

TEST_F(QvdDataTest, MissingParametersLeaveTheOutputsAlone) {
  // Only XOR and LCRL are stored. The second dataset has the table but no parameters.
  server.put("line12", QvdDatasetBuilder(dictionary(), "SGD", "g", "i")
                           .table("SGD", "")
                           .parameters("SGD", {{"XOR", 5}, {"LCRL", 7.6}})
                           .dataset());
  server.put("line12", QvdDatasetBuilder(dictionary(), "SGD", "empty", "i").table("SGD", "").dataset());
  start();
  QvdObject d = open("SGD", "g", "i", 1);
  double x = -1, y = -1, azx = -1, azy = -1;
  float dx = -1, dy = -1;
  int finl = -1, linl = -1, fcrl = -1, lcrl = -1;
  ASSERT_EQ(GetParamSGD(d, &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 0);
  // Stored values are copied; absent ones leave the -1 in place.
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(dx, -1);
  EXPECT_EQ(finl, -1);
  // The stored 7.6 comes back rounded to the nearest int.
  EXPECT_EQ(lcrl, 8);
  QvdObject empty = open("SGD", "empty", "i", 1);
  // A dataset with no parameter set at all gives 8 and a log line.
  EXPECT_EQ(GetParamSGD(empty, &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 8);
  EXPECT_EQ(lastLine(), "%E Dataset SGD empty i has no SGD parameter set");
  // A table argument gives 1, as does a session for SetParamSGD.
  EXPECT_EQ(GetParamSGD(QvdFirst(d), &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 1);
  EXPECT_EQ(lastLine(), "Arguement must be a dataset.");
  EXPECT_EQ(SetParamSGD(qvdSession, &x, &y, &azx, &azy, &dx, &dy, &finl, &linl, &fcrl, &lcrl), 1);
}

// The SEIS parameters of the first table; they stay when another domain's table is replaced.
TEST_F(QvdDataTest, SeismicParametersStayThroughAReplace) {
  // A 2D table with 1001 for nt and 0.004 for sze; the site text is longer than 16 characters.
  QvdStoredDataset seismic = QvdDatasetBuilder::seismic(dictionary(), "s", "i", "2D", 1001, 0.004, "final",
                                                        "oslo-with-a-long-site-name", {{10, 0, 0, 0}});
  server.put("line12", seismic);
  start();
  QvdObject d = open("SEIS", "s", "i", 2);
  QvdObject t3 = table(d, "SEIS", "3D");
  std::vector<int> inl{1}, crl{2};
  bind(t3, "INL", "INT", inl);
  bind(t3, "CRL", "INT", crl);
  // Writes only the 3D table; the stored 2D table carrying the parameters is kept.
  ASSERT_EQ(QvdWrite(t3, 1), 1);
  save(d);
  restart();
  QvdObject r = open("SEIS", "s", "i", 1);
  ASSERT_NE(r, nullptr);
  int nt = 0;
  double sze = 0;
  char status[QvdParamTextMax];
  char site[QvdParamTextMax];
  // Filled with 'x' so STREQ proves a terminator is written after the 16 characters.
  std::memset(site, 'x', sizeof site);
  ASSERT_EQ(GetParamSEIS(r, &nt, &sze, status, site), 0);
  EXPECT_EQ(nt, 1001);
  EXPECT_EQ(sze, 0.004);
  EXPECT_STREQ(status, "final");
  EXPECT_STREQ(site, "oslo-with-a-long");  // the CH16 field holds the first 16 characters
  // The new 3D table follows the stored 2D one.
  EXPECT_EQ(QvdNext(QvdFirst(r))->domain, code("3D"));
}

TEST_F(QvdDataTest, ReplaceOfAProtectedDataset) {
  start();
  QvdObject d = open("FD", "w", "i", 2);
  QvdObject t = table(d, "FD", "3D");
  std::vector<float> depth{30};
  bind(t, "FD", "FLT", depth);
  ASSERT_EQ(QvdWrite(t, 1), 1);
  // The server copy is stored and protected after the local write, so only QvdReplace meets the
  // protection.
  server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "w", "i", {{1, 1, 10, 0}}));
  server.protect("line12", "FD", "w", "i");
  // Refused with 8, and the message names the protection.
  EXPECT_EQ(QvdReplace(d), 8);
  EXPECT_EQ(lastLine(), "%E Dataset may not be replaced on Server : FD w i (the dataset is write-protected on the server)");
  // Replacing a session also gives 8.
  EXPECT_EQ(QvdReplace(qvdSession), 8);
  // Setting the local table's length to 0 still succeeds after the refused replace.
  ASSERT_EQ(QvdSet(t, QvdNlength, 0, 0), 0);
}

}  // namespace

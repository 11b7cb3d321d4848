// The data-server client's attribute set against the stand-in serving real
// projects: the requests of opening, updating and closing, the cache, reads
// and writes of every selection, properties, failures and the replay after
// a lost connection.
#include "client/ClientAttributeSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/testing/DataServerTestSupport.h"
#include "framework/StoreOpenOptions.h"
#include "model/Property.h"

namespace {

using dataservertest::DataServerTest;
using dataservertest::described;
using portaltest::fatalOf;
using ::testing::ElementsAre;

// Fills a in place (attribute copies carry no values) with n instances of
// length values each.
void fillValues(Attribute& a, std::vector<double> const& values) {
  int const length = a.getLength();
  // The instance count is the value count divided by the length, truncated: 9 values of length 3
  // give 3 instances, and any remainder is dropped.
  unsigned int const n = static_cast<unsigned int>(values.size() / static_cast<size_t>(length));
  a.resize(n, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= n; ++i)
    for (int k = 0; k < length; ++k) {
      double const v = values[(i - 1) * size_t(length) + size_t(k)];
      // Only hFLOAT32 is written as float; every other type is written through the int32 pointer.
      if (a.getDataType() == hFLOAT32)
        a.getFloat32Pointer(i)[k] = float(v);
      else
        a.getInt32Pointer(i)[k] = int(v);
    }
}

// An inclusive range in steps of 1: range(4, 9) gives six values, 4 to 9.
std::vector<double> range(double first, double last) {
  std::vector<double> v;
  for (double x = first; x <= last; ++x) v.push_back(x);
  return v;
}

// Two keys, INLINE then CROSSLINE, used both as the store's key list and, once filled, as a
// selection by key values.
KeyList lineKeys() {
  KeyList keys;
  keys.addKey(described("INLINE"));
  keys.addKey(described("CROSSLINE"));
  return keys;
}

// Names in list order, for matching with ElementsAre.
std::vector<std::string> names(std::list<Attribute> const& list) {
  std::vector<std::string> out;
  for (Attribute const& a : list) out.push_back(a.getName().c_str());
  return out;
}

class ClientAttributeSetTest : public DataServerTest {
 protected:
  // Each test uses the catalog and project that the DataServerTest fixture serves.
  ClientAttributeSetTest() : myCatalog(catalog()), myProject(project(myCatalog)) {}

  // The store "lines" (class "seismic", subclass "3d", keyed by INLINE and
  // CROSSLINE) with 6 instances and a TRACE of 3 samples an instance.
  void makeLines() {
    ClientAttributeSet set(myProject);
    set.create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), lineKeys(), nullptr);
    // The instances must exist before the range writes of 1 to 6.
    set.addInstances(6);
    set.addAttribute(described("TRACE", hFLOAT32, 3));
    Attribute inlines = described("INLINE");
    fillValues(inlines, {1, 1, 1, 2, 2, 2});
    set.write(inlines, 1, 6);
    Attribute crosslines = described("CROSSLINE");
    fillValues(crosslines, {10, 20, 30, 10, 20, 30});
    set.write(crosslines, 1, 6);
    Attribute trace = described("TRACE", hFLOAT32, 3);
    // TRACE gets values 1 to 18, three per instance, so instance i holds 3i-2 to 3i.
    fillValues(trace, range(1, 18));
    set.write(trace, 1, 6);
    // The writeable close sends the properties and then the close, leaving a saved store for the
    // tests that reopen it.
    set.close();
  }

  hHandle<ClientProjectCatalog> myCatalog;
  hHandle<ClientProject> myProject;
};

// Checks the exact request codes. Create sends 202 and then 205 for the version, each addInstances
// sends 214, and the count is summed locally.
TEST_F(ClientAttributeSetTest, OpenUpdateAndCloseSendExactlyTheirRequests) {
  ClientAttributeSet set(myProject);
  int const id = set.getID();
  set.create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), lineKeys(), nullptr);
  EXPECT_EQ(set.getNInstances(), 0u);
  set.addInstances(2);
  set.addInstances(3);
  EXPECT_EQ(set.getNInstances(), 5u);
  set.close();
  // A writeable close sends 229 before 209.
  EXPECT_EQ(requests(id), (std::vector<int>{202, 205, 214, 214, 229, 209}));

  size_t mark = requests(id).size();
  set.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  // Opening is 212, then properties 228, count 201, version 205, class 206 and subclass 207.
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{212, 228, 201, 205, 206, 207}));
  mark = requests(id).size();
  set.close();
  set.close();  // a closed set still sends its close
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{209, 209}));

  mark = requests(id).size();
  set.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  set.close();
  // Update repeats the fetches of open and, being writeable, sends 229 before 209 at close.
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{213, 228, 201, 205, 206, 207, 229, 209}));
}

// After open, name, class, subclass, version and count cost no request; keys and attributes cost
// one request each, only once.
TEST_F(ClientAttributeSetTest, OpenFillsTheCacheAndCachedItemsCostNoRequest) {
  makeLines();
  ClientAttributeSet set(myProject);
  int const id = set.getID();
  // Opened as LINES, the set reports its name as lines.
  set.open(hLCString("LINES"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  size_t mark = requests(id).size();
  EXPECT_EQ(std::string(set.getName().c_str()), "lines");
  EXPECT_EQ(std::string(set.getClass().c_str()), "seismic");
  EXPECT_EQ(std::string(set.getSubClass().c_str()), "3d");
  set.getVersion();
  EXPECT_EQ(set.getNInstances(), 6u);
  EXPECT_TRUE(requestsSince(id, mark).empty());

  KeyList keys = set.getKeyList();
  EXPECT_EQ(std::distance(keys.begin(), keys.end()), 2);
  EXPECT_THAT(names(set.getAttributeList()), ElementsAre("INLINE", "CROSSLINE", "TRACE"));
  EXPECT_EQ(set.getNAttributes(), 3u);
  EXPECT_TRUE(set.hasAttribute(hUCString("TRACE")));
  EXPECT_FALSE(set.hasAttribute(hUCString("NOPE")));
  EXPECT_EQ(set.getAttribute(hUCString("TRACE")).getLength(), 3);
  set.getKeyList(keys);
  // hasAttribute, getAttribute and the second key query are answered from the caches, so only 208
  // and 210 were sent.
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{208, 210}));

  // A name missing from the cached list drops it and asks the server.
  mark = requests(id).size();
  // The server's refusal arrives as a fatal message with the server prefix, and getNAttributes
  // then refetches the dropped list with 210.
  EXPECT_EQ(fatalOf([&] { set.getAttribute(hUCString("NOPE")); }).rfind("COBPortal::myMessage:Server said:- ", 0), 0u);
  EXPECT_EQ(set.getNAttributes(), 3u);
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{221, 210}));
  // The class filter always asks.
  EXPECT_EQ(set.getAttributeList(hUCString(""), AttributeMatch::AttributeMatchType(0)).size(), 3u);
  EXPECT_EQ(requestsSince(id, mark), (std::vector<int>{221, 210, 220}));
}

// Each read form is checked against the values its selection returns; then each write form changes
// TRACE, and a fresh open reads the whole store back.
TEST_F(ClientAttributeSetTest, ReadsAndWritesOfEverySelectionRoundTrip) {
  makeLines();
  ClientAttributeSet set(myProject);
  set.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  Attribute trace = described("TRACE", hFLOAT32, 3);
  // Instances 2 and 3 hold TRACE values 4 to 9.
  set.read(trace, 2, 3);
  EXPECT_EQ(attributeValues(trace), range(4, 9));

  // The list order is kept: instance 6 comes before instance 1.
  set.read(trace, std::vector<unsigned int>{6, 1});
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{16, 17, 18, 1, 2, 3}));

  Attribute group = described("INLINE");
  fillValues(group, {2});
  // The group INLINE 2 selects instances 4 to 6.
  set.read(trace, group, 1, 1);
  EXPECT_EQ(attributeValues(trace), range(10, 18));

  KeyList keys = lineKeys();
  KeyList::iterator key = keys.begin();
  fillValues(*key++, {2, 1});
  fillValues(*key, {30, 20});
  set.read(trace, keys);
  // Key rows (2, 30) and (1, 20) select instances 6 and 2, in that order.
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{16, 17, 18, 4, 5, 6}));

  Attribute values = described("TRACE", hFLOAT32, 3);
  fillValues(values, {0, 0, 0, 9, 9, 9});
  // Writes zeros to instance 6 and nines to instance 2.
  set.write(values, keys);
  fillValues(values, {7, 7, 7});
  // Instance 1 becomes 7s.
  set.write(values, std::vector<unsigned int>{1});
  Attribute one = described("INLINE");
  fillValues(one, {1});
  fillValues(values, {5, 5, 5, 5, 5, 5, 5, 5, 5});
  set.write(values, one, 1, 1);  // the instances of INLINE 1
  fillValues(values, {8, 8, 8});
  // Instance 4 becomes 8s.
  set.write(values, 4, 4);
  set.close();

  ClientAttributeSet again(myProject);
  again.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  Attribute all = described("TRACE", hFLOAT32, 3);
  again.read(all, 1, 6);
  // Instances 1 to 3 are 5s from the group write, which overwrote the 7s and 9s; 4 is 8s, 5 keeps
  // 13 to 15, and 6 holds the zeros.
  EXPECT_EQ(attributeValues(all), (std::vector<double>{5, 5, 5, 5, 5, 5, 5, 5, 5, 8, 8, 8, 13, 14, 15, 0, 0, 0}));

  Attribute unique = described("INLINE");
  again.getUnique(unique, hUtlSort::SortOrder::SortOrderType(0));
  // INLINE has the two distinct values 1 and 2.
  EXPECT_EQ(unique.getNInstances(), 2u);
  std::vector<unsigned int> sizes{99};
  Attribute groups = described("INLINE");
  again.getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::SortOrderType(0));
  // The 99 placed in sizes is cleared, and each inline group has 3 instances.
  EXPECT_EQ(sizes, (std::vector<unsigned int>{3, 3}));
}

// Properties added to a writeable set survive a close done by the destructor and come back at the
// next open.
TEST_F(ClientAttributeSetTest, PropertiesAreFetchedAtOpenAndSentAtAWriteableClose) {
  makeLines();
  {
    ClientAttributeSet set(myProject);
    set.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
    set.addProperty(Property("UNITS", "ms"));
    set.addProperty(Property("UNITS", "s"));  // replaces the first
    set.addProperty(Property("SCALE", 4));
    // Two names, UNITS and SCALE, give two properties.
    EXPECT_EQ(set.getNProperties(), 2u);
  }  // the destructor closes: properties, then close
  ClientAttributeSet set(myProject);
  int const id = set.getID();
  set.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_EQ(set.getNProperties(), 2u);
  ASSERT_TRUE(set.hasProperty(hUCString("UNITS")));
  // The replacing value s is the one kept.
  EXPECT_EQ(std::string(set.findProperty(hUCString("UNITS"))->getString(1).c_str()), "s");
  EXPECT_EQ(fatalOf([&] { set.addProperty(Property("X", 1)); }),
            "ClientAttributeSet::addProperty():AttributeSet lines is not open for writing.");
  EXPECT_EQ(fatalOf([&] { set.clearProperties(); }),
            "ClientAttributeSet::clearProperties():AttributeSet lines is not open for writing.");
  // setPropertyList is fatal on any set, whatever its mode.
  EXPECT_EQ(fatalOf([&] { set.setPropertyList(set); }), "setproplist:Needcode");
  set.close();
  // A read-only close sends no 229, and the refused edits sent nothing.
  EXPECT_EQ(requests(id), (std::vector<int>{212, 228, 201, 205, 206, 207, 209}));
}

// Server refusals are fatal with the server prefix and leave the channel usable for the next
// request.
TEST_F(ClientAttributeSetTest, ServerFailuresComeBackAsServerMessagesAndTheNextRequestWorks) {
  makeLines();
  ClientAttributeSet set(myProject);
  set.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  Attribute nope = described("NOPE");
  EXPECT_EQ(fatalOf([&] { set.read(nope, 1, 2); }).rfind("COBPortal::myMessage:Server said:- ", 0), 0u);
  Attribute trace = described("TRACE", hFLOAT32, 3);
  // Asking past the 6 instances is refused by the server.
  EXPECT_EQ(fatalOf([&] { set.read(trace, 5, 9); }).rfind("COBPortal::myMessage:Server said:- ", 0), 0u);
  set.read(trace, 6, 6);
  // A following read still gets instance 6.
  EXPECT_EQ(attributeValues(trace), range(16, 18));
  ClientAttributeSet missing(myProject);
  EXPECT_EQ(fatalOf([&] { missing.open(hLCString("nosuch"), -1, hLCString(), hLCString(), nullptr); })
                .rfind("COBPortal::myMessage:Server said:- ", 0),
            0u);
  // A failed open leaves the set closed.
  EXPECT_FALSE(missing.isOpen());
}

TEST_F(ClientAttributeSetTest, WrongReplyCodeAndTransportFailureTexts) {
  myProject->close();  // nothing to replay but the registrations
  ClientAttributeSet set(myProject);
  killStandins();
  // The reply comes with code 0, so myGetOK reports it against the expected 204.
  script("reply:0");
  EXPECT_EQ(fatalOf([&] { set.getName(); }),
            "ClientAttributeSet::getName:Did not get expected message 204 from data server, got 0 instead.");
  killStandins();
  // A closed channel gives the communication failure text, with the origin first and the host name
  // near the end.
  script("close");
  std::string const text = fatalOf([&] { set.getClass(); });
  EXPECT_THAT(text, ::testing::StartsWith("ClientAttributeSet::getClass:Could not communicate with the data server. "
                                          "Status was CommChan::"));
  EXPECT_THAT(text, ::testing::EndsWith(".Please include contents of ~/DataServer.Kelvo on " + std::string(hUtl::gethostname().c_str()) + " in a error report."));
}

// Update, then the server is killed: the destructor's close fails and is logged as an ERROR
// message while the test carries on.
TEST_F(ClientAttributeSetTest, AFailedCloseInTheDestructorIsReportedNotRaised) {
  makeLines();
  {
    ClientAttributeSet set(myProject);
    set.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
    script("close");
    killStandins();
  }
  bool reported = false;
  // The logged text starts with the destructor's origin and the failure prefix.
  for (std::string const& m : messages)
    reported = reported || m.rfind("ERROR:ClientAttributeSet::~ClientAttributeSet:Closing the attribute set failed: ", 0) == 0;
  EXPECT_TRUE(reported);
}

TEST_F(ClientAttributeSetTest, EqualityComparesStateCountsAttributesAndProperties) {
  makeLines();
  ClientAttributeSet a(myProject);
  ClientAttributeSet b(myProject);
  // Two closed sets are equal.
  EXPECT_TRUE(a == b);
  a.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  b.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  // A read-only and a writeable set on the same store compare equal, since the mode is not
  // compared.
  EXPECT_TRUE(a == b);
  b.addProperty(Property("UNITS", "ms"));
  // One extra local property makes the property counts differ.
  EXPECT_FALSE(a == b);
  // No comparison logged any message.
  EXPECT_TRUE(messages.empty());
}

// Two open sets and a closed one exist when the server is killed; the next request brings the
// replay.
TEST_F(ClientAttributeSetTest, OpenAndWriteableSetsReplayAfterTheServerWasKilled) {
  makeLines();
  ClientAttributeSet reading(myProject);
  StoreOpenOptions options;
  options.setAutoDecompress(true);
  reading.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), &options);
  ClientAttributeSet writing(myProject);
  writing.update(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  writing.addInstances(2);  // not yet saved: the restarted server counts 6
  ClientAttributeSet closed(myProject);
  killStandins();
  Attribute trace = described("TRACE", hFLOAT32, 3);
  reading.read(trace, 1, 1);
  EXPECT_EQ(attributeValues(trace), range(1, 3));
  // The writeable set's count is 8 again, after the replay added the 2 unsaved instances.
  EXPECT_EQ(writing.getNInstances(), 8u);
  std::vector<std::string> lines = log();
  // The replay is the part of the log after the second start line.
  auto second = std::find_if(lines.begin() + 1, lines.end(), [](std::string const& l) { return l.rfind("start ", 0) == 0; });
  ASSERT_NE(second, lines.end());
  std::vector<std::string> replay(second + 1, lines.end());
  auto sent = [&](ClientAttributeSet const& s) {
    std::vector<int> codes;
    std::string const prefix = "request " + std::to_string(s.getID()) + " ";
    for (std::string const& l : replay)
      if (l.rfind(prefix, 0) == 0) codes.push_back(std::stoi(l.substr(prefix.size())));
    return codes;
  };
  // The reading set replays its open and then sends the pending read, 224.
  EXPECT_EQ(sent(reading), (std::vector<int>{212, 228, 201, 205, 206, 207, 224}));
  // The writing set replays update and sends one 214 for the 2 missing instances.
  EXPECT_EQ(sent(writing), (std::vector<int>{213, 228, 201, 205, 206, 207, 214}));
  // A closed set replays nothing.
  EXPECT_TRUE(sent(closed).empty());
  writing.close();
  ClientAttributeSet check(myProject);
  check.open(hLCString("lines"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  // Closing the writing set saved all 8 instances.
  EXPECT_EQ(check.getNInstances(), 8u);
}

}  // namespace

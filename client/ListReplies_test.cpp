// The data server's list replies: container frames read element by element
// into the client's lists through unpack(packer, inserter, scratch).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "client/testing/MemoryCommChan.h"
#include "model/Packer.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "utility/MessageHandling.h"
#include "utility/hDate.h"
#include "utility/hLCString.h"
#include "utility/testing/TestSupport.h"

namespace {

using ::testing::ElementsAre;

// The reply as the client receives it: sent by the server's buffer over a
// channel and received into the client's.
class Reply {
 public:
  // myReceived starts false, so the destructor discards nothing from the client's buffer when
  // received() was never called.
  Reply() : myServer(100), myClient(100), myReceived(false) {}
  // A reply is dropped once looked at, read to its end or not.
  ~Reply() {
    if (myReceived) myClient.discard();
  }
  Packer& server() { return myServer; }
  // Sends what the server packed; the client's buffer is ready for reading.
  Packer& received() {
    EXPECT_EQ(myServer.send(&myChannel, 5), CommChan::OK);
    // The channel is looped back between the send and the receive, so the client's receive on the
    // same channel gets the message that the server's buffer just wrote under tag 5.
    myChannel.loopBack();
    EXPECT_EQ(myClient.receive(myChannel), CommChan::OK);
    // This is set only after the receive, so the destructor discards only a buffer that was
    // filled.
    myReceived = true;
    return myClient;
  }

 private:
  MemoryCommChan myChannel;
  Packer myServer;
  Packer myClient;
  bool myReceived;
};

// Turns the list into std::string so that ElementsAre can compare it with string literals.
std::vector<std::string> texts(std::list<hLCString> const& list) {
  std::vector<std::string> out;
  for (hLCString const& s : list) out.push_back(s.c_str());
  return out;
}

// The fatal report of f as "origin:text", in a quiet scope.
template <class F>
std::string fatalOf(F f) {
  // Under optionException a fatal raised inside f reaches failure, which joins the origin and the
  // text with ':', as in "Packer::unpack(STL):Bad element count -1."; the tests treat "<nothing
  // raised>" as the result when f does not fail.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  return failure(f, ":");
}

TEST(ListRepliesTest, StoreNamesComeOutLowerCaseInTheServersOrder) {
  Reply reply;
  std::vector<hString> names = {hString("Alpha"), hString("BETA"), hString("gamma")};
  pack(reply.server(), names.begin(), names.end());
  Packer& in = reply.received();
  std::list<hLCString> list = {hLCString("x"), hLCString("y")};
  hLCString scratch;
  // The inserter starts before "y" and moves on with each insert, so the three names land between
  // "x" and "y" in the order they were sent, not reversed.
  auto at = unpack(in, std::inserter(list, std::next(list.begin())), scratch);
  EXPECT_THAT(texts(list), ElementsAre("x", "alpha", "beta", "gamma", "y"));
  // The iterator given back stands after the last element inserted.
  *at = hLCString("Z");
  // Writing "Z" through the returned iterator stores "z", because hLCString lowers case, and the
  // new element lands just before "y".
  EXPECT_THAT(texts(list), ElementsAre("x", "alpha", "beta", "gamma", "z", "y"));
}

TEST(ListRepliesTest, EmptyFrameInsertsNothingAndReadsTheFrameEnd) {
  Reply reply;
  reply.server().packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
  reply.server().pack(0);
  reply.server().endFrame();
  // The 99 after the frame end shows, once read, that unpack used up the frame end as well as the
  // zero count.
  reply.server().pack(99);
  Packer& in = reply.received();
  std::list<hLCString> list;
  hLCString scratch;
  unpack(in, std::back_inserter(list), scratch);
  EXPECT_TRUE(list.empty());
  int after = 0;
  in.unpack(after);
  EXPECT_EQ(after, 99);
}

// magic, version and count go straight into the frame that the test builds; report is the exact
// fatal text expected.
struct BadFrame {
  char const* name;
  short magic;
  short version;
  int count;
  char const* report;
};

void PrintTo(BadFrame const& c, std::ostream* out) { *out << c.name; }

class BadFrames : public ::testing::TestWithParam<BadFrame> {};

TEST_P(BadFrames, AreFatalAndInsertNothing) {
  BadFrame const& c = GetParam();
  Reply reply;
  reply.server().packFrame(c.magic, c.version);
  reply.server().pack(c.count);
  // With a negative count the loop packs no elements at all.
  for (int i = 0; i < c.count; ++i) reply.server().pack(hString("name"));
  reply.server().endFrame();
  Packer& in = reply.received();
  std::list<hLCString> list;
  hLCString scratch;
  EXPECT_EQ(fatalOf([&] { unpack(in, std::back_inserter(list), scratch); }), c.report);
  EXPECT_TRUE(list.empty());
}

// The reports show the reader wants magic 67 and version 1; the last case keeps both right so that
// only the count is at fault.
INSTANTIATE_TEST_SUITE_P(
    ListReplies, BadFrames,
    ::testing::Values(BadFrame{"Magic66", 66, 1, 1, "Packer::unpack(STL):Bad magic number 66, expected 67."},
                      BadFrame{"Version2", 67, 2, 1, "Packer::unpack(STL):Bad version number 2, expected 1."},
                      BadFrame{"NegativeCount", 67, 1, -1, "Packer::unpack(STL):Bad element count -1."}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ListRepliesTest, ElementThatDoesNotReadKeepsTheOnesBefore) {
  Reply reply;
  reply.server().packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
  reply.server().pack(3);
  reply.server().pack(hString("First"));
  // The second element is an int, so "First" is already inserted as "first" when the text read
  // fails; "third" is never reached.
  reply.server().pack(2);  // not a text
  reply.server().pack(hString("third"));
  reply.server().endFrame();
  Packer& in = reply.received();
  std::list<hLCString> list;
  hLCString scratch;
  std::string report = fatalOf([&] { unpack(in, std::back_inserter(list), scratch); });
  EXPECT_THAT(report, ::testing::StartsWith("Packer::unpack(hString):"));
  EXPECT_THAT(texts(list), ElementsAre("first"));
}

TEST(ListRepliesTest, CountBeyondTheReplyEndsInTheBuffersFailure) {
  Reply reply;
  reply.server().packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
  // Only one of the two thousand million announced elements is there: "only" is inserted, and the
  // next read fails in the buffer, whose exact text the test leaves open.
  reply.server().pack(2000000000);
  reply.server().pack(hString("only"));
  reply.server().endFrame();
  Packer& in = reply.received();
  std::vector<hLCString> list;
  hLCString scratch;
  EXPECT_NE(fatalOf([&] { unpack(in, std::back_inserter(list), scratch); }), "<nothing raised>");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].c_str(), "only");
}

TEST(ListRepliesTest, StoreDetailsListKeepsEveryElementAndItsOrder) {
  std::vector<StoreDetails> sent = {StoreDetails(hLCString("Line7"), 3, hLCString("seismic"), hLCString("raw"), 1200,
                                                 hString("data1"), hString("first pass"), hDate(1000000000L, false),
                                                 hString("D"), 123456789012LL, 7, ProjectType::KELVO),
                                    StoreDetails(ProjectType::RULM, hString("data2"), hLCString("alpha"), 1),
                                    StoreDetails()};
  Reply reply;
  // A reply code comes before the list, as in a real reply, and is read first.
  reply.server().pack(104);
  pack(reply.server(), sent.begin(), sent.end());
  Packer& in = reply.received();
  int code = 0;
  in.unpack(code);
  EXPECT_EQ(code, 104);
  std::list<StoreDetails> list;
  StoreDetails scratch;
  unpack(in, std::back_inserter(list), scratch);
  ASSERT_EQ(list.size(), 3u);
  auto it = list.begin();
  // All three constructors, the default one included, must come back equal under ==, in the same
  // order.
  for (StoreDetails const& expected : sent) EXPECT_TRUE(*it++ == expected);
}

TEST(ListRepliesTest, AttributeSetDetailsListKeepsEveryElementAndItsOrder) {
  std::vector<AttributeSetDetails> sent = {AttributeSetDetails(hLCString("Headers"), 500),
                                           AttributeSetDetails(hLCString("picks"), 0),
                                           AttributeSetDetails(hLCString("velocities"), 4294967295u)};
  Reply reply;
  reply.server().pack(109);
  pack(reply.server(), sent.begin(), sent.end());
  Packer& in = reply.received();
  int code = 0;
  in.unpack(code);
  std::vector<AttributeSetDetails> list;
  AttributeSetDetails scratch;
  unpack(in, std::back_inserter(list), scratch);
  ASSERT_EQ(list.size(), 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_STREQ(list[i].getName().c_str(), sent[i].getName().c_str());
    EXPECT_EQ(list[i].getNInstances(), sent[i].getNInstances());
  }
  // "Headers" comes back as "headers", since the name is held as hLCString.
  EXPECT_STREQ(list[0].getName().c_str(), "headers");
}

TEST(ListRepliesTest, ElementFrameOfAnotherKindKeepsTheOnesBefore) {
  Reply reply;
  reply.server().packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
  reply.server().pack(2);
  reply.server().pack(AttributeSetDetails(hLCString("kept"), 3));
  // A StoreDetails frame where an AttributeSetDetails is expected fails the second read, while
  // "kept" stays in the list.
  reply.server().pack(StoreDetails());  // not an attribute-set frame
  reply.server().endFrame();
  Packer& in = reply.received();
  std::vector<AttributeSetDetails> list;
  AttributeSetDetails scratch;
  EXPECT_NE(fatalOf([&] { unpack(in, std::back_inserter(list), scratch); }), "<nothing raised>");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].getName().c_str(), "kept");
}

}  // namespace

// The data-server client against a raw data server of the test's own (not
// the stand-in), over a socket file and over TCP, in this host's byte order
// and in the other one: honest replies are read, large ones straight into
// the caller's attribute; a reply of fewer instances, shorter instances or
// another type fails the read and leaves the channel usable; a stray reply
// or a server message the client does not know closes the channel, and the
// next request is answered on a new connection with its own reply; a server
// that stops answering fails the read at the receive time-out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
#include "client/testing/PortalTestSupport.h"
#include "client/testing/RawDataServer.h"

namespace {

using portaltest::fatalOf;
using rawserver::Answer;
using rawserver::RawDataServer;
using rawserver::Request;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Channel {
  char const* name;
  bool tcp;
  bool swapped;
};

void PrintTo(Channel const& c, std::ostream* out) { *out << c.name; }

// A catalog, project and open set served by the raw server: 8 instances of
// a TRACE of 2048 Float32 samples (a read of all of them is 64 KiB, so it
// goes straight into the caller's attribute).
class DataServerReplies : public portaltest::PortalTest, public ::testing::WithParamInterface<Channel> {
 protected:
  static constexpr unsigned int kInstances = 8;
  static constexpr int kSamples = 2048;

  DataServerReplies()
      : myConnectTimeout(COBPortal::getConnectTimeout()),
        myServer(myRelease.dir().file("addresses"), GetParam().swapped, kInstances, kSamples) {
    ::setenv("SP_CAPI_DATASERVER", myServer.propertyValue().c_str(), 1);
    ::unsetenv("HSERVER");
  }
  ~DataServerReplies() override { COBPortal::setConnectTimeout(myConnectTimeout); }

  // Catalog, project "alpha" and set "big", open; the catalog's own output
  // (its "Executing" lines) is not looked at.
  void open() {
    StdoutCapture capture;
    myCatalog = hHandle<ClientProjectCatalog>(
        new ClientProjectCatalog(GetParam().tcp ? hString("") : hUtl::gethostname(), ProjectType::KELVO, hString()));
    myProject = hHandle<ClientProject>(new ClientProject(myCatalog));
    myProject->open(hLCString("alpha"));
    mySet.reset(new ClientAttributeSet(myProject));
    mySet->open(hLCString("big"), 1, hLCString("seismic"), hLCString("3d"), nullptr);
  }
  // The read of instances first to last, with its values checked.
  void expectHonestRead(unsigned int first, unsigned int last) {
    Attribute values = rawserver::traces(kSamples, 1, 0);
    {
      StdoutCapture capture;
      mySet->read(values, first, last);
    }
    ASSERT_EQ(values.getNInstances(), last - first + 1);
    EXPECT_EQ(values.getFloat32Pointer(1)[0], float(100 * first));
    EXPECT_EQ(values.getFloat32Pointer(last - first + 1)[kSamples - 1], float(100 * last + kSamples - 1));
  }

  // The data host of the catalog.
  static std::string host() { return GetParam().tcp ? "" : hUtl::gethostname().c_str(); }
  // The read requests (224) the server received so far.
  long reads() const {
    std::vector<std::string> const requests = myServer.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](std::string const& r) { return r.size() > 4 && r.compare(r.size() - 4, 4, " 224") == 0; });
  }

  // The fatal report of a read of instances first to last.
  std::string failedRead(unsigned int first, unsigned int last, Attribute& values) {
    StdoutCapture capture;
    return fatalOf([&] { mySet->read(values, first, last); });
  }

  // Lets the read requests (224) be answered by read; every other request
  // honestly.
  void onRead(std::function<Answer(Request const&)> read) {
    myServer.answer([this, read](Request const& r) { return r.code == 224 ? read(r) : myServer.honest(r); });
  }

  float myConnectTimeout;
  RawDataServer myServer;
  hHandle<ClientProjectCatalog> myCatalog;
  hHandle<ClientProject> myProject;
  std::unique_ptr<ClientAttributeSet> mySet;
};

TEST_P(DataServerReplies, HonestRepliesAreReadAndALargeOneGoesStraightIntoTheAttribute) {
  open();
  expectHonestRead(2, 4);
  // All 8 instances: 64 KiB of values, received into the attribute's own
  // buffer, which a second read of the same size keeps.
  Attribute values = rawserver::traces(kSamples, 1, 0);
  mySet->read(values, 1, kInstances);
  float const* buffer = values.getFloat32Pointer(1);
  EXPECT_EQ(buffer[kSamples + 1], 201.0f);
  mySet->read(values, 1, kInstances);
  EXPECT_EQ(values.getFloat32Pointer(1), buffer);
  EXPECT_EQ(values.getFloat32Pointer(kInstances)[kSamples - 1], float(100 * kInstances + kSamples - 1));
  EXPECT_EQ(myServer.connections(), 1);
  EXPECT_TRUE(messages.empty());
}

TEST_P(DataServerReplies, ARepliedAttributeOfAnotherShapeFailsTheReadAndTheChannelGoesOn) {
  open();
  struct Case {
    char const* name;
    Attribute reply;
    char const* report;
  } const cases[] = {
      {"fewer instances", rawserver::traces(kSamples, 2, 3),
       "ClientAttributeSet::read(range):The data server sent 2 instances of attribute TRACE where 3 were asked for."},
      {"more instances", rawserver::traces(kSamples, 2, 5),
       "ClientAttributeSet::read(range):The data server sent 4 instances of attribute TRACE where 3 were asked for."},
      {"shorter instances", rawserver::traces(kSamples - 1, 2, 4),
       "ClientAttributeSet::read(range):The data server sent attribute TRACE with 2047 values an instance where "
       "2048 were asked for."},
      {"another type", Attribute("TRACE", "", hINT32, kSamples, 0.0, 0.0),
       "ClientAttributeSet::read(range):The data server sent attribute TRACE as hINT32 where hFLOAT32 was asked for."},
  };
  for (Case const& c : cases) {
    Attribute reply(c.reply);
    if (reply.getDataType() == hINT32) reply.resize(3, nullptr, nullptr, nullptr);
    if (reply.getDataType() == hFLOAT32) reply.copyData(c.reply);
    onRead([&reply](Request const& r) {
      Answer a;
      a.messages.push_back(RawDataServer::readReply(r.tag, reply));
      return a;
    });
    Attribute values = rawserver::traces(kSamples, 1, 0);
    EXPECT_EQ(failedRead(2, 4, values), c.report) << c.name;
    // Nothing of the reply stays with the caller.
    EXPECT_EQ(values.getNInstances(), 0u) << c.name;
    EXPECT_EQ(values.getDataType(), hFLOAT32) << c.name;
    EXPECT_EQ(values.getLength(), kSamples) << c.name;
  }
  // The reply was whole: the channel is in step and the next read is its own.
  onRead([this](Request const& r) { return myServer.honest(r); });
  expectHonestRead(5, 6);
  EXPECT_EQ(myServer.connections(), 1);
  EXPECT_TRUE(messages.empty());
}

// A message the read did not expect comes before its reply: the read fails,
// and the reply still in the stream is never taken for the next request's.
TEST_P(DataServerReplies, AStrayReplyOrAnUnknownServerMessageClosesTheChannel) {
  open();
  struct Case {
    char const* name;
    int tag;
    int code;
    char const* report;
  } const cases[] = {
      {"stray", 0, 103, "COBPortal::sendAndReceive():Received message for PortalID %d, expected one for %d."},
      {"unknown code", -1, 77, "COBPortal::myMessage:Unexpected message code 77 from the server."},
      {"unknown severity", -1, 100, "COBPortal::myMessage:Unexpected exception code 9 from the server."},
  };
  int connections = 1;
  for (Case const& c : cases) {
    onRead([&c](Request const& r) {
      unsigned int first = 0, last = 0;
      RawDataServer::rangeOf(r, first, last);
      Answer a;
      int const tag = c.tag == -1 ? -1 : r.tag + 1;
      a.messages.push_back(rawserver::message(tag, [&](Packer& p) {
        p.pack(c.code);
        if (c.code == 100) {
          p.pack(9);
          p.pack(hString("who knows"));
        }
      }));
      a.messages.push_back(RawDataServer::readReply(r.tag, rawserver::traces(kSamples, first, last)));
      return a;
    });
    Attribute values = rawserver::traces(kSamples, 1, 0);
    std::string report = failedRead(1, 2, values);
    int const id = mySet->getID();
    char expected[256];
    std::snprintf(expected, sizeof expected, c.report, id + 1, id);
    EXPECT_EQ(report, expected) << c.name;
    // The next read reconnects (the server is started again and the
    // catalog, project and set registered again) and reads its own reply.
    onRead([this](Request const& r) { return myServer.honest(r); });
    expectHonestRead(3, 5);
    EXPECT_EQ(myServer.connections(), ++connections) << c.name;
    EXPECT_THAT(messages, ElementsAre(HasSubstr("was lost."))) << c.name;
    messages.clear();
  }
}

// The caller's memory for a reply's large array: it counts the times it is
// offered an array and hands out its own buffer.
class CountingTarget : public Packer::ArrayTarget {
 public:
  explicit CountingTarget(std::size_t floats) : buffer(floats, -7.0f) {}
  void* place(int type, std::int64_t count) override {
    ++offers;
    return type == int(hFLOAT32) && count == std::int64_t(buffer.size()) ? buffer.data() : nullptr;
  }
  std::vector<float> buffer;
  int offers = 0;
};

// A stray reply that is itself a large read reply (another object's, as
// large as this read's) is never offered to the caller's memory: only the
// reply under the request's own tag is.
TEST_P(DataServerReplies, AStrayReplysValuesNeverReachTheCallersMemory) {
  open();
  onRead([](Request const& r) {
    unsigned int first = 0, last = 0;
    RawDataServer::rangeOf(r, first, last);
    Answer a;
    a.messages.push_back(RawDataServer::readReply(r.tag + 1, rawserver::traces(kSamples, first, last)));
    a.messages.push_back(RawDataServer::readReply(r.tag, rawserver::traces(kSamples, first, last)));
    return a;
  });
  auto request = [] {
    Packer message(30);
    message.pack(224);
    message.pack(hString("TRACE"));
    message.pack(1u);
    message.pack(kInstances);
    return message;
  };
  CountingTarget target(std::size_t(kSamples) * kInstances);
  {
    Packer message = request();
    StdoutCapture capture;
    EXPECT_THAT(fatalOf([&] { mySet->sendAndReceive(message, &target); }),
                HasSubstr("Received message for PortalID"));
  }
  EXPECT_EQ(target.offers, 0);
  EXPECT_EQ(std::count(target.buffer.begin(), target.buffer.end(), -7.0f), std::ptrdiff_t(target.buffer.size()));
  // The request's own reply, on the new connection, is offered and lands.
  onRead([this](Request const& r) { return myServer.honest(r); });
  Packer message = request();
  {
    StdoutCapture capture;
    ASSERT_EQ(mySet->sendAndReceive(message, &target), CommChan::OK);
  }
  EXPECT_EQ(target.offers, 1);
  EXPECT_EQ(target.buffer[kSamples], 200.0f);
  EXPECT_EQ(myServer.connections(), 2);
  messages.clear();
}

// A server that stops answering: the read fails when no byte has come for
// the receive time-out, without asking again; the channel is closed, and
// the next read starts afresh.
TEST_P(DataServerReplies, AServerThatStopsAnsweringFailsTheReadAtTheReceiveTimeOut) {
  COBPortal::setConnectTimeout(1.0f);
  open();
  struct Case {
    char const* name;
    std::vector<unsigned char> bytes;
  } const cases[] = {
      {"nothing", {}},
      {"a header announcing 10^9 bytes", PeerWriter::inHostOrder(false).message(0, 1000000000)},
      {"a part of a reply", PeerWriter::inHostOrder(false).u8(hINT32).n32(224).message(0, 100)},
  };
  for (Case const& c : cases) {
    std::vector<unsigned char> const bytes = c.bytes;
    onRead([&bytes](Request const& r) {
      Answer a;
      if (!bytes.empty()) {
        std::vector<unsigned char> m = bytes;
        std::memcpy(&m[12], &r.tag, 4);
        a.messages.push_back(m);
      }
      return a;
    });
    int const before = myServer.connections();
    long const readsBefore = reads();
    Attribute values = rawserver::traces(kSamples, 1, 0);
    EXPECT_THAT(failedRead(1, 2, values), HasSubstr("Could not communicate with the data server. Status was "
                                                    "CommChan::TIMEOUT."))
        << c.name;
    // One attempt: the request went out once, on the same connection.
    EXPECT_EQ(myServer.connections(), before) << c.name;
    EXPECT_EQ(reads(), readsBefore + 1) << c.name;
    EXPECT_THAT(messages, ElementsAre("ERROR:COBPortal::sendAndReceive():The data server on " + host() +
                                      " did not answer within 1 seconds."))
        << c.name;
    messages.clear();
    // Answered again, the next read is read (on a new connection).
    onRead([this](Request const& r) { return myServer.honest(r); });
    expectHonestRead(1, 2);
    EXPECT_THAT(messages, ElementsAre(HasSubstr("was lost."))) << c.name;
    messages.clear();
  }
}

// A server that connects and never answers the announcement: the catalog
// cannot be made, within the attempts' time-outs.
TEST_P(DataServerReplies, AServerSilentFromTheStartFailsTheCatalog) {
  COBPortal::setConnectTimeout(1.0f);
  myServer.answer([](Request const&) { return Answer(); });
  std::string report;
  {
    StdoutCapture capture;
    report = fatalOf([&] {
      ClientProjectCatalog catalog(GetParam().tcp ? hString("") : hUtl::gethostname(), ProjectType::KELVO, hString());
    });
  }
  EXPECT_THAT(report, HasSubstr("Status was CommChan::TIMEOUT."));
  // The announcement is not sent again; the catalog that could not be made
  // drops its PortalID afterwards, on a second connection.
  EXPECT_EQ(myServer.connections(), 2);
  messages.clear();
}

INSTANTIATE_TEST_SUITE_P(Client, DataServerReplies,
                         ::testing::Values(Channel{"SocketFileNativeOrder", false, false},
                                           Channel{"SocketFileOtherOrder", false, true},
                                           Channel{"TcpNativeOrder", true, false},
                                           Channel{"TcpOtherOrder", true, true}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace

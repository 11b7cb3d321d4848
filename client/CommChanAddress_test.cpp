/*
 * Checks CommChanAddress against a table of text forms, then the port-and-host constructor, then
 * the fatal cases. Each parsed case is compared on its kind, the part that kind allows, and the
 * text form rebuilt from it. Fatal cases are caught as UtlExcept and compared on the reporting
 * method and the reason.
 */
#include "client/CommChanAddress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/hUtl.h"
#include "utility/testing/TestDirectory.h"

namespace {

std::string str(hString const& s) { return s.c_str(); }

// One row per text: the expected kind, the parts that kind allows, and the rebuilt text form.
struct Parsed {
  char const* text;
  bool remote;
  int port;          // remote only
  char const* host;  // getHost(): the host name, else the IP address
  char const* file;  // local only
  char const* form;  // the text form made again
};

TEST(CommChanAddress, ParsesEveryForm) {
  // This host's IP, from a blank name, which is also what a port-only address resolves to.
  std::string self = hUtl::getIPAddress(hString()).c_str();
  std::vector<Parsed> cases = {
      {"Address:4001:10.1.2.3:dhost", true, 4001, "dhost", "", "Address:4001:10.1.2.3:dhost"},
      {"Address:7000:10.0.0.5", true, 7000, "10.0.0.5", "", "Address:7000:10.0.0.5"},
      {"Address:7000:10.0.0.5:", true, 7000, "10.0.0.5", "", "Address:7000:10.0.0.5"},
      {"Address:7000::localhost", true, 7000, "localhost", "", "Address:7000:127.0.0.1:localhost"},
      {"Address:7000:localhost", true, 7000, "localhost", "", "Address:7000:127.0.0.1:localhost"},
      {"Address:4001:127.0.0.1:my host", true, 4001, "my host", "", "Address:4001:127.0.0.1:myhost"},
      {"Address:/tmp/Socket_123.1", false, 0, "", "/tmp/Socket_123.1", "Address:/tmp/Socket_123.1"},
      {"Address:/tmp/a b:c", false, 0, "", "/tmp/a b", "Address:/tmp/a b"},
      {"/tmp/sock", false, 0, "", "/tmp/sock", "Address:/tmp/sock"},
      {"address:/tmp/sock", false, 0, "", "address:/tmp/sock", "Address:address:/tmp/sock"},
  };
  for (Parsed const& c : cases) {
    CommChanAddress a{hString(c.text)};
    EXPECT_EQ(a.isRemote(), c.remote) << c.text;
    if (c.remote) {
      EXPECT_EQ(a.getPort(), c.port) << c.text;
      EXPECT_EQ(str(a.getHost()), c.host) << c.text;
    } else {
      EXPECT_EQ(str(a.getFilename()), c.file) << c.text;
    }
    EXPECT_EQ(str(a.getAddress()), c.form) << c.text;
  }
  // A port alone stands for this host.
  CommChanAddress here{hString("Address:7000")};
  EXPECT_EQ(str(here.getHost()), self);
  EXPECT_EQ(str(here.getAddress()), "Address:7000:" + self);
}

TEST(CommChanAddress, RemoteAddressesOfThisAndOtherHosts) {
  hString host = hUtl::gethostname();
  std::string ip = hUtl::getIPAddress(host).c_str();
  CommChanAddress mine(4001, nullptr);
  EXPECT_EQ(str(mine.getAddress()), "Address:4001:" + ip + ":" + host.c_str());
  hString blank(" ");
  // A blank host gives the same address as a null one.
  EXPECT_EQ(str(CommChanAddress(4001, &blank).getAddress()), str(mine.getAddress()));
  // Made again from its text, it is the same address.
  CommChanAddress back(mine.getAddress());
  EXPECT_TRUE(back.isRemote());
  EXPECT_EQ(back.getPort(), 4001);
  EXPECT_EQ(str(back.getHost()), host.c_str());
  EXPECT_EQ(str(back.getAddress()), str(mine.getAddress()));

  hString local("localhost");
  CommChanAddress other(80, &local);
  EXPECT_EQ(str(other.getAddress()), "Address:80:127.0.0.1:localhost");

  CommChanAddress copy(other);
  EXPECT_EQ(str(copy.getAddress()), str(other.getAddress()));
  CommChanAddress assigned{hString("/tmp/x")};
  // Assigning a remote address over a local one replaces every field, so the port is now
  // available.
  assigned = other;
  EXPECT_EQ(assigned.getPort(), 80);
  CommChanAddress& same = assigned;
  // Self-assignment leaves the address unchanged.
  assigned = same;
  EXPECT_EQ(str(assigned.getHost()), "localhost");
}

TEST(CommChanAddress, WrongKindAndMalformedTextsAreFatal) {
  MessageHandling quiet(16, nullptr);
  struct Case {
    std::function<void()> f;
    char const* origin;
    char const* reason;
  };
  CommChanAddress local{hString("Address:/tmp/Socket_123.1")};
  CommChanAddress remote{hString("Address:7000:10.0.0.5")};
  std::vector<Case> cases = {
      {[&] { local.getPort(); }, "CommChanAddress::getPort", "Address is not a remote address."},
      {[&] { local.getHost(); }, "CommChanAddress::getHost", "Address is not a remote address."},
      {[&] { remote.getFilename(); }, "CommChanAddress::getFilename", "Address is not a local address."},
      {[] { CommChanAddress a{hString("Address:")}; }, "CommChanAddress::CommChanAddress",
       "Invalid local filename:Address:."},
      {[] { CommChanAddress a{hString("Address: :x")}; }, "CommChanAddress::CommChanAddress",
       "Invalid local filename:Address: :x."},
      {[] { CommChanAddress a{hString("Address:99999999999:10.0.0.5")}; }, "CommChanAddress::CommChanAddress",
       "Invalid remote host:Address:99999999999:10.0.0.5."},
      {[] { CommChanAddress a{hString("Address:7000:no-such-host.invalid")}; }, "hUtl::getIPAddress",
       "Unable to get host no-such-host.invalid's IP Address. Check host spelling, watch out for l instead of 1 in "
       "host name."},
  };
  for (Case const& c : cases) {
    // Each fatal call comes back as the exception raised for it, carrying the reporting method and
    // the reason.
    UtlExcept e = catchUtlExcept(c.f);
    EXPECT_EQ(str(e.getMethod()), c.origin) << c.reason;
    EXPECT_EQ(str(e.getReason()), c.reason);
  }
}

}  // namespace

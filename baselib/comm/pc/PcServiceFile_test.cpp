// Service ports: lines of the service file read with bounded widths, the
// file named by CC_SERVICEFILE, and the services database without it.
#include "baselib/comm/pc/PcServiceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/comm/pc/testing/PcTestSupport.h"
#include "utility/testing/TestDirectory.h"

namespace {

using commtest::Outcome;
using commtest::say;

// The last two cases sit at the width bound: 121 w's, a blank and "4242" make 126 characters and
// match, one more w makes 127 and matches nothing; "opdaemonx 1" fails because the whole first
// word must equal the name.
TEST(PcServiceFile, Lines) {
  struct Case {
    std::string line;
    std::string service;
    bool matches;
    int32_t port;
  } const cases[] = {
      {"opdaemon 1237", "opdaemon", true, 1237},
      {"  opdaemon\t\t4000  trailing words", "opdaemon", true, 4000},
      {"opdaemon", "opdaemon", false, 0},
      {"opdaemon port", "opdaemon", false, 0},
      {"opdebug 1238", "opdaemon", false, 0},
      {"opdaemonx 1", "opdaemon", false, 0},
      {"", "opdaemon", false, 0},
      {std::string(126 - 5, 'w') + " 4242", std::string(121, 'w'), true, 4242},
      {std::string(127 - 5, 'w') + " 4242", std::string(122, 'w'), false, 0},
  };
  for (Case const& c : cases) {
    int32_t port = 0;
    EXPECT_EQ(PcServiceFile::portOf(c.line, c.service, port), c.matches) << c.line;
    EXPECT_EQ(port, c.port) << c.line;
  }
}

// A port outside 1 to 65535 is refused with its line (it would reach another
// port once cut to 16 bits); a later good line of the service still serves.
TEST(PcServiceFile, PortsOutsideTheTcpRangeAreRefusedWithTheLine) {
  // Run under runPc so that the error reports of the refused lines can be collected and counted.
  Outcome o = pctest::runPc({}, [] {
    std::string text = "opdaemon 70000\nopdaemon 0\nopdaemon -5\nopdaemon 99999999999999999999\nopdaemon 65536\n"
                       "opdaemon 65535\n";
    FILE* stream = fmemopen(&text[0], text.size(), "r");
    say("port %d", PcServiceFile::find(stream, "opdaemon"));
    std::fclose(stream);
    return 0;
  });
  EXPECT_TRUE(o.saw("port 65535\n")) << o.describe();
  std::vector<std::string> reports = o.reportsFrom("PC_getport");
  // One report for each of the five refused lines; the 65535 line after them still gives the port.
  ASSERT_EQ(reports.size(), 5u) << o.describe();
  for (char const* number : {"70000", "0", "-5", "99999999999999999999", "65536"})
    EXPECT_TRUE(o.reported(std::string("error:PC_getport:0:Port outside 1 to 65535 refused in the service file line "
                                       "\"opdaemon ") + number + "\"."))
        << number << o.describe();
}

TEST(PcServiceFile, TheFirstMatchingLineOfAFileGivesThePort) {
  std::string longWord(300, 'x');
  // The 300-x line is longer than 126 characters and so is cut; the line of 126 x's followed by "
  // opdaemon 2" is too, so its name is never read, and the first good line gives 3 rather than 4.
  std::string text = "# services\n" + longWord + " 1\n" + longWord.substr(0, 126) + " opdaemon 2\n" +
                     "opdaemon 3\nopdaemon 4\n" + "last 5";
  FILE* stream = fmemopen(&text[0], text.size(), "r");
  EXPECT_EQ(PcServiceFile::find(stream, "opdaemon"), 3);
  std::rewind(stream);
  EXPECT_EQ(PcServiceFile::find(stream, "last"), 5) << "a last line without its newline";
  std::rewind(stream);
  // The x's left over after the cut are not read as a line of their own.
  EXPECT_EQ(PcServiceFile::find(stream, "x"), 0) << "the rest of a long line is no line of its own";
  std::rewind(stream);
  EXPECT_EQ(PcServiceFile::find(stream, longWord), 0) << "a longer word matches nothing";
  std::fclose(stream);
  EXPECT_EQ(PcServiceFile::find(nullptr, "opdaemon"), 0);
}

// The cases without the file rely on the system's services database, which lists ftp at port 21.
TEST(PcServiceFile, PortsFromTheFileOrTheDatabase) {
  TestDirectory directory;
  std::string file = directory.write("services", "opdaemon 1237\nopdebug 1238\n");
  struct Case {
    commtest::Settings settings;
    char const* service;
    int32_t port;
  } const cases[] = {
      {{{"CC_SERVICEFILE", file}}, "opdaemon", 1237},
      {{{"CC_SERVICEFILE", file}}, "opdebug", 1238},
      {{{"CC_SERVICEFILE", file}}, "ftp", 0},  // the file answers alone
      {{{"CC_SERVICEFILE", directory.file("missing")}}, "ftp", 21},
      {{}, "ftp", 21},
      {{}, "no-such-service", 0},
  };
  for (Case const& c : cases) {
    Outcome o = pctest::runPc(c.settings, [&c] {
      int32_t port = -1;
      PC_getport(c.service, &port);
      // The field imitates a fixed-length text argument: 20 bytes, the name followed by blanks and
      // no terminator, which pc_getport_ trims before the look-up.
      char field[20];
      std::memset(field, ' ', sizeof field);
      std::memcpy(field, c.service, std::strlen(c.service));
      int32_t byReference = -1;
      pc_getport_(field, &byReference, sizeof field);
      say("%d %d", port, byReference);
      return 0;
    });
    std::string expected = std::to_string(c.port) + " " + std::to_string(c.port) + "\n";
    EXPECT_TRUE(o.saw(expected)) << c.service << o.describe();
  }
}

}  // namespace

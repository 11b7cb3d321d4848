// The names of CC codes, forward and back, over all scopes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::say;
using namespace cctest;

struct ForwardCase {
  int32_t scope;
  int32_t code;
  int32_t width;
  char const* text;  // the field without its trailing blanks
};

// The narrow widths check cutting: width 8 gives "CC_SUCCE", and width 11 shows the "+" written
// before the second name is dropped.
ForwardCase const kForward[] = {
    {2, 1, 40, "CC_SUCCESS"},
    {2, 6, 40, "CC_CLOSED+CC_BROKEN"},
    {2, 1 | 0x400000, 40, "CC_SUCCESS+Unknown(400000x)"},
    {2, 1 | 0x400000, 20, "CC_SUCCESS+Unknown(4"},
    {2, 2 | static_cast<int32_t>(0x80000000u), 40, "CC_CLOSED+Unknown(80000000x)"},
    {2, 2097152, 40, "CC_HOSTDOWN"},
    {2, 3, 8, "CC_SUCCE"},
    {2, 3, 10, "CC_SUCCESS"},
    {2, 3, 11, "CC_SUCCESS+"},
    {1, CcScope::local | CcScope::end, 40, "CC_LOCAL+CC_END"},
    {1, CcScope::usesS8, 40, "CC_USES8"},
    {1, 0x10000000, 40, "Unknown(10000000x)"},
    {3, CcNet::loop | CcNet::web, 40, "CC_LOOP+CC_WEB"},
    {3, -1, 80, "CC_SLOWNET+CC_FASTNET+CC_LOOP+CC_CHAIN+CC_WEB+Unknown(FFFFFFE0x)"},
    {4, 6, 40, "CC_SOCKETSIZE"},
    {4, 1, 40, "CC_NETID"},
    {4, 7, 40, "CC_SWITCHED"},
    {4, 9, 40, "Unknown(9)"},
    {4, -2, 40, "Unknown(-2)"},
    {4, 6, 5, "CC_SO"},
    {5, 4096, 40, "Unknown"},
    {5, CcExec::useSystem | CcExec::background, 40, "CC_USESYSTEM+CC_BACKGROUND"},
    {5, CcExec::connection, 40, "CC_CONNECTION"},
    {5, 1 << 17, 40, "Unknown(20000x)"},
    {7, CcKind::socket | CcKind::ccd, 40, "CC_O_SOCKET+CC_O_CCD"},
    {7, CcKind::member, 40, "CC_O_MEMBER"},
    {7, 1 << 18, 40, "Unknown(40000x)"},
};

TEST(CcTranslate, CodesToNames) {
  for (ForwardCase const& c : kForward) {
    std::string field = forward(c.scope, c.code, c.width);
    std::string expected = c.text;
    // The field comes back blank-padded to its width, so the expected text is padded the same way.
    expected.resize(static_cast<size_t>(c.width), ' ');
    EXPECT_EQ(expected, field) << "scope " << c.scope << " code " << c.code;
  }
}

struct BackCase {
  int32_t scope;
  char const* text;
  int32_t code;
};

// Matching ignores case and finds names anywhere in the text, except in scope 4, which needs the
// whole text after trailing blanks are trimmed.
BackCase const kBack[] = {
    {2, "cc_closed and cc_broken", 6},
    {2, "CC_SUCCESS+CC_HOSTDOWN", 1 | 2097152},
    {2, "nothing at all", 0},
    {1, "CC_LOCAL CC_END", CcScope::local | CcScope::end},
    {1, "cc_queue", CcScope::queue},
    {5, "cc_queue", CcExec::queue},
    {5, "Unknown CC_WAIT", CcExec::wait},
    {3, "CC_FASTNET", CcNet::fast},
    {4, "CC_PEER", CcAbout::peer},
    {4, "cc_peer      ", CcAbout::peer},
    {4, "CC_PEER and more", 0},
    {4, "CC_NETIDS", CcAbout::netIds},
    {6, "Deleted cc_o_twin", CcKind::twin},
    {6, "CC_O_CONTROL", CcKind::control},
    {6, "no kind", 0},
};

TEST(CcTranslate, NamesToCodes) {
  for (BackCase const& c : kBack) {
    std::string text = c.text;
    EXPECT_EQ(c.code, back(c.scope, text)) << "scope " << c.scope << " text " << c.text;
  }
  // The text itself is left as it was.
  std::string text = "cc_closed";
  int32_t scope = 2, code = 0;
  // The text is only read in this direction: the code gets CC_CLOSED while the lower-case text
  // stays as it was.
  cc_translate_(&scope, &code, &text[0], static_cast<int32_t>(text.size()));
  EXPECT_EQ("cc_closed", text);
  EXPECT_EQ(CcStatus::closed, code);
}

TEST(CcTranslate, NamesOfEveryBitComeBack) {
  for (int32_t scope : {1, 2, 3}) {
    for (int32_t bit = 0; bit < 28; ++bit) {
      int32_t code = 1 << bit;
      std::string name = names(scope, code);
      // Bits with no table name come back as Unknown and are skipped, since they have no name to
      // read back.
      if (name.rfind("Unknown", 0) == 0) continue;
      EXPECT_EQ(code, back(scope, name)) << scope << " " << name;
    }
  }
}

TEST(CcTranslate, ObjectsByTheirKind) {
  Outcome o = commtest::runChild([] {
    start();
    int32_t socket = newone(CcKind::socket), group = newone(CcKind::group);
    say("[%s]", names(6, socket).c_str());
    say("[%s]", names(6, group).c_str());
    // Word 4 holds the kind. A negated single bit reads as deleted; 3 and -3 are not single bits,
    // so both are bad.
    CcState::word(socket, 4) = -CcKind::socket;
    say("[%s]", names(6, socket).c_str());
    CcState::word(group, 4) = 3;
    say("[%s]", names(6, group).c_str());
    CcState::word(group, 4) = -3;
    say("[%s]", names(6, group).c_str());
    // Neither value is an object id, so both read as kind 0.
    say("[%s]", names(6, 2000000000).c_str());
    say("[%s]", names(6, -7).c_str());
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ("[CC_O_SOCKET]\n[CC_O_GROUP]\n[Deleted CC_O_SOCKET]\n[Bad object(3)]\n[Bad object(-3)]\n[Bad object(0)]\n"
            "[Bad object(0)]\n",
            o.out);
}

TEST(CcTranslate, UnknownScopesFail) {
  struct Case {
    int32_t scope;
    int32_t code;
    char const* report;
  };
  for (Case c : {Case{8, 1, "fatal:CC_translate:1:Unknown scope (8) flag."},
                 Case{0, 1, "fatal:CC_translate:1:Unknown scope (0) flag."},
                 Case{7, 0, "fatal:CC_translate:1:Unknown scope (7) flag."}}) {
    Outcome o = commtest::runChild([c] {
      forward(c.scope, c.code, 20);
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
    EXPECT_TRUE(o.reported(c.report)) << o.describe();
  }
}

TEST(CcTranslate, ValueEntryEndsTheTextWithNuls) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  int32_t code = CcStatus::closed;
  // "CC_CLOSED" is nine characters, so the last three bytes of the 12-byte field become NULs, and
  // the bytes after it keep their 'x'.
  CC_translate(2, &code, buffer, 12);
  EXPECT_EQ(0, std::memcmp(buffer, "CC_CLOSED\0\0\0xxxx", 16));
  // Names that fill the field leave no NUL inside it.
  std::memset(buffer, 'x', sizeof buffer);
  CC_translate(2, &code, buffer, 9);
  EXPECT_EQ(0, std::memcmp(buffer, "CC_CLOSEDxxxxxxx", 16));
}

}  // namespace

/*
 * Exercises Packer, a buffer that turns each pack, packBool, packFrame or packAddressOf call into
 * an entry made of a type byte and its value. A message is a 16-byte header (magic 40506070,
 * version 1, payload length, message tag) followed by those entries. The tests pin exact bytes,
 * then read messages back from the writing Packer itself, from the byte-array constructors and
 * over MemoryCommChan channels, including peers of the other byte order. A state machine
 * (PACKINIT, PACKPACKING, PACKSENT, PACKUNPACKING, PACKUNPACKED) decides which calls are legal.
 * Refusals surface as UtlExcept, and the tests compare the method and reason of each word for
 * word.
 */
#include "model/Packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/testing/MemoryCommChan.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/ErrorHandler.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hDate.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/testing/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Records the notices that reach it.
class Recorder : public ErrorHandler {
 public:
  // Keeps a reference to the caller's vector, so the log must outlive the recorder. The tests
  // declare it outside the MessageHandling scope that installs the recorder and read it after that
  // scope closes.
  explicit Recorder(std::vector<std::string>& log) : ErrorHandler(nullptr), myLog(log) {}

 protected:
  // Fatal and error notices are dropped, so only info notices reach the log. The destruction and
  // out-of-memory notices expected below arrive at that level.
  void doFatal(char const*, int, char const*) override {}
  void doError(char const*, int, char const*) override {}
  // Each entry is stored as origin, colon, text. The expected log lines are written in that same
  // form, e.g. "Packer::mySetMyState:Packer object deleted while in PACKPACKING state."
  void doInfo(char const* origin, int, char const* text) override { myLog.push_back(std::string(origin) + ":" + text); }

 private:
  std::vector<std::string>& myLog;
};

// Parses a whole message, header included, through the constructor that takes a length and a const
// byte pointer. The tests expect this constructor to check the header and, for a message of the
// other byte order, to walk every entry. It reports any failure from Packer::Packer.
std::unique_ptr<Packer> fromBytes(Bytes const& b) {
  return std::make_unique<Packer>(static_cast<int>(b.size()), b.data());
}

class PackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The golden bytes and header words below are written as a little-endian host lays them out.
    // On a big-endian host every test of the fixture is skipped rather than failed.
    if (!littleEndianHost()) GTEST_SKIP() << "golden bytes are those of a little-endian host";
  }
};

// --- entries ---------------------------------------------------------------------

struct GoldenCase {
  // A label printed when the case fails, a lambda that writes into a fresh Packer, and the payload
  // bytes expected after the 16-byte header.
  char const* name;
  std::function<void(Packer&)> write;
  Bytes bytes;
};

TEST_F(PackerTest, EveryEntryHasItsGoldenBytes) {
  // Static so that the capture-less lambdas below can name them without capturing.
  static char const chars[] = {'a', 'b'};
  static signed char const int8s[] = {-2, 3};
  static unsigned char const uint8s[] = {200, 1};
  static short const int16s[] = {-2, 258};
  static unsigned short const uint16s[] = {0x1234};
  static int const int32s[] = {7};
  static unsigned int const uint32s[] = {0x01020304u, 0xFFFFFFFFu};
  static long long const int64s[] = {-2};
  static unsigned long long const uint64s[] = {0x0102030405060708ull};
  static float const floats[] = {1.5f, -2.0f};
  static double const doubles[] = {1.5};
  static bool const bools[] = {true, false, true};
  static hString const texts[] = {hString("A"), hString("")};

  // A scalar is one type byte followed by its value in host order; int 7 is 05 07 00 00 00, char
  // is 0x0E and bool is one byte, 0 or 1. An array uses the scalar's byte plus 0x80, then a 32-bit
  // count and the elements, so an empty int array is 85 00 00 00 00. Text goes out as a char array
  // whose count includes the NUL: "AB" is count 3 then 41 42 00. Empty text is count 0 with no
  // bytes at all.
  std::vector<GoldenCase> cases = {
      {"char", [](Packer& p) { p.pack('A'); }, {0x0E, 0x41}},
      {"signed char", [](Packer& p) { p.pack(static_cast<signed char>(-2)); }, {0x01, 0xFE}},
      {"unsigned char", [](Packer& p) { p.pack(static_cast<unsigned char>(200)); }, {0x02, 0xC8}},
      {"short", [](Packer& p) { p.pack(static_cast<short>(-2)); }, {0x03, 0xFE, 0xFF}},
      {"unsigned short", [](Packer& p) { p.pack(static_cast<unsigned short>(0x1234)); }, {0x04, 0x34, 0x12}},
      {"int", [](Packer& p) { p.pack(7); }, {0x05, 0x07, 0x00, 0x00, 0x00}},
      {"unsigned int", [](Packer& p) { p.pack(0x01020304u); }, {0x06, 0x04, 0x03, 0x02, 0x01}},
      {"long long", [](Packer& p) { p.pack(-2LL); }, {0x07, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"unsigned long long",
       [](Packer& p) { p.pack(0x0102030405060708ULL); },
       {0x08, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"float", [](Packer& p) { p.pack(1.5f); }, {0x0B, 0x00, 0x00, 0xC0, 0x3F}},
      {"double", [](Packer& p) { p.pack(1.5); }, {0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},
      {"bool true", [](Packer& p) { p.packBool(true); }, {0x10, 0x01}},
      {"bool false", [](Packer& p) { p.packBool(false); }, {0x10, 0x00}},
      {"text", [](Packer& p) { p.pack(hString("AB")); }, {0x8E, 0x03, 0x00, 0x00, 0x00, 0x41, 0x42, 0x00}},
      {"empty text", [](Packer& p) { p.pack(hString("")); }, {0x8E, 0x00, 0x00, 0x00, 0x00}},
      {"date", [](Packer& p) { p.pack(hDate(1000, false)); }, {0x12, 0x00, 0xE8, 0x03, 0x00, 0x00}},
      {"invalid date", [](Packer& p) { p.pack(hDate(-5, false)); }, {0x12, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"date marked invalid",
       [](Packer& p) {
         // A date is 0x12, then a byte that is 0 when valid and 1 when not, then 32-bit seconds
         // (1000 is E8 03 00 00). Marking the date invalid changes only the flag byte. A negative
         // time such as -5 goes out flagged invalid with seconds -1, FF FF FF FF.
         hDate d(1000, false);
         d.setInvalid();
         p.pack(d);
       },
       {0x12, 0x01, 0xE8, 0x03, 0x00, 0x00}},
      {"frame and frame end",
       [](Packer& p) {
         // A frame opening is 0x7F followed by the magic and version as 16-bit values (1241 is D9
         // 04). Its end is the single byte 0x7E, which carries no value.
         p.packFrame(1241, 5);
         p.endFrame();
       },
       {0x7F, 0xD9, 0x04, 0x05, 0x00, 0x7E}},
      {"char array", [](Packer& p) { p.pack(chars, 2); }, {0x8E, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
      {"signed char array", [](Packer& p) { p.pack(int8s, 2); }, {0x81, 0x02, 0x00, 0x00, 0x00, 0xFE, 0x03}},
      {"unsigned char array", [](Packer& p) { p.pack(uint8s, 2); }, {0x82, 0x02, 0x00, 0x00, 0x00, 0xC8, 0x01}},
      {"short array", [](Packer& p) { p.pack(int16s, 2); }, {0x83, 0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x02, 0x01}},
      {"unsigned short array", [](Packer& p) { p.pack(uint16s, 1); }, {0x84, 0x01, 0x00, 0x00, 0x00, 0x34, 0x12}},
      {"int array", [](Packer& p) { p.pack(int32s, 1); }, {0x85, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
      {"empty int array", [](Packer& p) { p.pack(static_cast<int const*>(nullptr), 0); }, {0x85, 0, 0, 0, 0}},
      {"unsigned int array",
       [](Packer& p) { p.pack(uint32s, 2); },
       {0x86, 0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"long long array",
       [](Packer& p) { p.pack(int64s, 1); },
       {0x87, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"unsigned long long array",
       [](Packer& p) { p.pack(uint64s, 1); },
       {0x88, 0x01, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"float array",
       [](Packer& p) { p.pack(floats, 2); },
       {0x8B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
      {"double array",
       [](Packer& p) { p.pack(doubles, 1); },
       {0x8C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},
      {"bool array", [](Packer& p) { p.packBool(bools, 3); }, {0x90, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01}},
      {"text array", [](Packer& p) { p.pack(texts, 2); }, {0x91, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00}},
      {"text array, NUL inside a text",
       [](Packer& p) {
         // A text array (0x91) holds the number of texts and then each text's characters followed
         // by one NUL, with no per-text count. Writing stops at the first NUL, so this string
         // contributes only 61 00.
         hString withNul(3, "a");  // "a" and two NULs
         p.pack(&withNul, 1);
       },
       {0x91, 0x01, 0x00, 0x00, 0x00, 0x61, 0x00}},
      {"date array",
       [](Packer& p) {
         // Every date in a 0x92 array carries its own validity byte: 1 second is 00 01 00 00 00,
         // and -1 second is written flagged invalid.
         hDate dates[2] = {hDate(1, false), hDate(-1, false)};
         p.pack(dates, 2);
       },
       {0x92, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // Each case gets a new Packer of capacity 0, so no entry from one case leaks into the next. The
  // comparison covers only the payload, not the header.
  for (GoldenCase const& c : cases) {
    Packer p(0);
    c.write(p);
    EXPECT_EQ(payloadBytes(p), c.bytes) << c.name;
  }
}

TEST_F(PackerTest, HeaderWordsAndLength) {
  Packer p(64);
  p.pack(7);
  // 21 bytes: the 16 header bytes plus the 5-byte int entry. The four 32-bit header words are the
  // magic 40506070, version 1, payload length 5 and the tag given here, 12.
  Bytes m = messageBytes(p, 12);
  ASSERT_EQ(m.size(), 21u);
  std::int32_t words[4];
  // Copied out with memcpy rather than read through a cast, since the byte vector gives no int
  // alignment.
  std::memcpy(words, m.data(), 16);
  EXPECT_EQ(words[0], 40506070);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(words[2], 5);
  EXPECT_EQ(words[3], 12);
  // Preparing the message records its tag, which makes getMessageTag legal afterwards.
  EXPECT_EQ(p.getMessageTag(), 12);
  // Nothing new written: the header stays, tag included.
  EXPECT_EQ(messageBytes(p, 99), m);
}

TEST_F(PackerTest, EveryTypeReadsBack) {
  Packer p(0);
  short s2[] = {-3, 4};
  unsigned short us2[] = {65535, 1};
  int i2[] = {-5, 6};
  unsigned int ui2[] = {4000000000u, 1};
  long long ll2[] = {-7000000000LL, 8};
  unsigned long long ull2[] = {18000000000000000000ULL, 9};
  float f2[] = {0.25f, -1e30f};
  double d2[] = {1e300, -0.5};
  char c2[] = {'x', 'y'};
  signed char sc2[] = {-128, 127};
  unsigned char uc2[] = {0, 255};
  bool b2[] = {false, true};
  hString t2[] = {hString("one"), hString(""), hString("three")};
  hDate dt2[] = {hDate(86400, false), hDate(-1, false)};

  // One entry of every scalar and array kind is written inside a frame with magic 9 and version 2.
  // The reads below must open the frame first and close it after the last array, in the same
  // order.
  p.packFrame(9, 2);
  p.pack('c');
  p.pack(static_cast<signed char>(-100));
  p.pack(static_cast<unsigned char>(250));
  p.pack(static_cast<short>(-30000));
  p.pack(static_cast<unsigned short>(60000));
  p.pack(-2000000000);
  p.pack(3000000000u);
  p.pack(-9000000000000000000LL);
  p.pack(17000000000000000000ULL);
  p.pack(3.25f);
  p.pack(-2.125);
  p.packBool(true);
  p.pack(hString("text"));
  p.pack(hString(""));
  p.pack(hDate(123456, false));
  p.pack(c2, 2);
  p.pack(sc2, 2);
  p.pack(uc2, 2);
  p.pack(s2, 2);
  p.pack(us2, 2);
  p.pack(i2, 2);
  p.pack(ui2, 2);
  p.pack(ll2, 2);
  p.pack(ull2, 2);
  p.pack(f2, 2);
  p.pack(d2, 2);
  p.packBool(b2, 2);
  p.pack(t2, 3);
  p.pack(dt2, 2);
  p.endFrame();

  // Tag 3 prepares the message and leaves p in PACKSENT. The state table shows that an unpack
  // there moves p to PACKUNPACKING over its own buffer.
  Bytes m = messageBytes(p, 3);
  // Read the local buffer itself, and a copy of its bytes as a peer would.
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<Packer> copy;
    Packer* r = &p;
    // Round 0 reads the Packer that wrote the data; round 1 reads a Packer parsed from the
    // prepared bytes. Both paths must give back every value the same.
    if (round == 1) {
      copy = fromBytes(m);
      r = copy.get();
    }
    short magic = 0, version = 0;
    r->unpackFrame(magic, version);
    // unpackFrame hands back the magic and version as packFrame wrote them.
    EXPECT_EQ(magic, 9);
    EXPECT_EQ(version, 2);
    char c;
    signed char sc;
    unsigned char uc;
    short s;
    unsigned short us;
    int i;
    unsigned int ui;
    long long ll;
    unsigned long long ull;
    float f;
    double d;
    // Starts false so that the true checked below must have come from the message.
    bool b = false;
    hString t, e;
    // A placeholder date; the read overwrites both its seconds and its validity.
    hDate dt(0, false);
    r->unpack(c);
    r->unpack(sc);
    r->unpack(uc);
    r->unpack(s);
    r->unpack(us);
    r->unpack(i);
    r->unpack(ui);
    r->unpack(ll);
    r->unpack(ull);
    r->unpack(f);
    r->unpack(d);
    r->unpackBool(b);
    r->unpack(t);
    r->unpack(e);
    r->unpack(dt);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(sc, -100);
    EXPECT_EQ(uc, 250);
    EXPECT_EQ(s, -30000);
    EXPECT_EQ(us, 60000);
    EXPECT_EQ(i, -2000000000);
    EXPECT_EQ(ui, 3000000000u);
    EXPECT_EQ(ll, -9000000000000000000LL);
    EXPECT_EQ(ull, 17000000000000000000ULL);
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(d, -2.125);
    EXPECT_TRUE(b);
    EXPECT_STREQ(t.c_str(), "text");
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(dt.getSeconds(), 123456);
    EXPECT_TRUE(dt.isValid());

    char rc2[2];
    signed char rsc2[2];
    unsigned char ruc2[2];
    short rs2[2];
    unsigned short rus2[2];
    int ri2[2];
    unsigned int rui2[2];
    long long rll2[2];
    unsigned long long rull2[2];
    float rf2[2];
    double rd2[2];
    bool rb2[2];
    hString rt2[3];
    // Starts at 5 seconds, so the invalid flag checked on the second element can only have come
    // from the message.
    hDate rdt2[2] = {hDate(5, false), hDate(5, false)};
    // getNElements peeks at the count of the next entry without consuming it: 2 for the char array
    // now, and 3 before the text array.
    EXPECT_EQ(r->getNElements(), 2);
    // Each array read returns the element count it took from the message. Every destination here
    // is sized to what was written.
    EXPECT_EQ(r->unpack(rc2), 2);
    EXPECT_EQ(r->unpack(rsc2), 2);
    EXPECT_EQ(r->unpack(ruc2), 2);
    EXPECT_EQ(r->unpack(rs2), 2);
    EXPECT_EQ(r->unpack(rus2), 2);
    EXPECT_EQ(r->unpack(ri2), 2);
    EXPECT_EQ(r->unpack(rui2), 2);
    EXPECT_EQ(r->unpack(rll2), 2);
    EXPECT_EQ(r->unpack(rull2), 2);
    EXPECT_EQ(r->unpack(rf2), 2);
    EXPECT_EQ(r->unpack(rd2), 2);
    EXPECT_EQ(r->unpackBool(rb2), 2);
    EXPECT_EQ(r->getNElements(), 3);
    EXPECT_EQ(r->unpack(rt2), 3);
    EXPECT_EQ(r->unpack(rdt2), 2);
    // endFrame consumes the frame's 0x7E and has to come after the frame's last entry.
    r->endFrame();
    // memcmp compares bit patterns, so even -1e30f and 1e300 must come back exactly.
    EXPECT_EQ(0, std::memcmp(rc2, c2, sizeof c2));
    EXPECT_EQ(0, std::memcmp(rsc2, sc2, sizeof sc2));
    EXPECT_EQ(0, std::memcmp(ruc2, uc2, sizeof uc2));
    EXPECT_EQ(0, std::memcmp(rs2, s2, sizeof s2));
    EXPECT_EQ(0, std::memcmp(rus2, us2, sizeof us2));
    EXPECT_EQ(0, std::memcmp(ri2, i2, sizeof i2));
    EXPECT_EQ(0, std::memcmp(rui2, ui2, sizeof ui2));
    EXPECT_EQ(0, std::memcmp(rll2, ll2, sizeof ll2));
    EXPECT_EQ(0, std::memcmp(rull2, ull2, sizeof ull2));
    EXPECT_EQ(0, std::memcmp(rf2, f2, sizeof f2));
    EXPECT_EQ(0, std::memcmp(rd2, d2, sizeof d2));
    EXPECT_FALSE(rb2[0]);
    EXPECT_TRUE(rb2[1]);
    EXPECT_STREQ(rt2[0].c_str(), "one");
    EXPECT_TRUE(rt2[1].isEmpty());
    EXPECT_STREQ(rt2[2].c_str(), "three");
    EXPECT_EQ(rdt2[0].getSeconds(), 86400);
    EXPECT_TRUE(rdt2[0].isValid());
    // hDate(-1) was written flagged invalid, so it reads back invalid.
    EXPECT_FALSE(rdt2[1].isValid());
    EXPECT_EQ(r->getNextDataType(), 0);  // all read
  }
}

TEST_F(PackerTest, BooleanIsTrueOnlyForOne) {
  // Bytes are written as a peer would, bypassing pack: a scalar bool holding 2, then a bool array
  // holding 1, 0, 7. Only the byte 1 reads as true, so 2 and 7 read as false.
  Bytes m = PeerWriter(false).u8(0x10).u8(2).u8(0x90).n32(3).u8(1).u8(0).u8(7).message(0);
  auto p = fromBytes(m);
  // The initial values are the opposite of the expected results, so a read that left them
  // untouched would fail.
  bool b = true;
  bool a[3] = {false, true, true};
  p->unpackBool(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(p->unpackBool(a), 3);
  EXPECT_TRUE(a[0]);
  EXPECT_FALSE(a[1]);
  EXPECT_FALSE(a[2]);
}

TEST_F(PackerTest, DateMarkedInvalidKeepsItsSecondsThroughTheBuffer) {
  Packer p(0);
  hDate d(1000, false);
  d.setInvalid();
  p.pack(d);
  // With a null channel, send only prepares the message and moves p to PACKSENT. From there,
  // unpack reads the local buffer.
  p.send(nullptr, 0);
  hDate r(5, false);
  p.unpack(r);
  EXPECT_FALSE(r.isValid());
  // The seconds survive because invalidity lives only in the flag byte, as the golden bytes 12 01
  // E8 03 00 00 show.
  EXPECT_EQ(r.getSeconds(), 1000);
}

TEST_F(PackerTest, TextIsBoundedByItsCount) {
  // A text of count 2 without its NUL, then an Int32: the text ends with
  // its count and the next entry is read where the count says.
  Bytes m = PeerWriter(false).u8(0x8E).n32(2).u8('A').u8('B').u8(0x05).n32(9).message(0);
  // The text has no NUL, so the read has to stop at the count of 2 rather than search for a
  // terminator. Running on would take the Int32's type byte into the text.
  auto p = fromBytes(m);
  hString t;
  int i = 0;
  p->unpack(t);
  p->unpack(i);
  EXPECT_STREQ(t.c_str(), "AB");
  EXPECT_EQ(i, 9);
}

TEST_F(PackerTest, TextIntoUpperCaseNameIsFolded) {
  Packer p(0);
  p.pack(hString("Depth"));
  p.send(nullptr, 0);
  hUCString name;
  // Reading into an hUCString folds the text to upper case, so "Depth" arrives as "DEPTH".
  p.unpack(name);
  EXPECT_STREQ(name.c_str(), "DEPTH");
}

// --- refusals while reading ------------------------------------------------------------

struct ReadFault {
  // Each case writes one entry, prepares the message and reads it back through a byte-array Packer
  // using the read lambda. The last two fields are the method and reason the raised UtlExcept must
  // carry.
  char const* name;
  std::function<void(Packer&)> write;
  std::function<void(Packer&)> read;
  char const* origin;
  char const* reason;
};

TEST_F(PackerTest, ReadsOfTheWrongKindAreRefused) {
  static int const one[] = {7};
  // The type must match exactly: an array of one int is not an int, and an int is neither widened
  // nor converted. myGetData names the types (hINT32, ArrayOfhINT32). The text and frame checks
  // print raw codes instead: 5 for int, 127 for a frame opening, 126 for a frame end.
  std::vector<ReadFault> cases = {
      {"array of one read as scalar", [](Packer& p) { p.pack(one, 1); },
       [](Packer& p) {
         int v;
         p.unpack(v);
       },
       "Packer::myGetData", "Mismatched data type. Data is ArrayOfhINT32, asked for hINT32."},
      {"scalar read as array", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         int v[1];
         p.unpack(v);
       },
       "Packer::myGetData", "Mismatched data type. Data is hINT32, asked for ArrayOfhINT32."},
      {"int read as float", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         float v;
         p.unpack(v);
       },
       "Packer::myGetData", "Mismatched data type. Data is hINT32, asked for hFLOAT32."},
      {"int read as text", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         hString t;
         p.unpack(t);
       },
       "Packer::unpack(hString)", "Mismatched data type. Data is 5, should be hARRAYOF|hCHAR8."},
      {"text read as text array", [](Packer& p) { p.pack(hString("x")); },
       [](Packer& p) {
         hString t[1];
         p.unpack(t);
       },
       "Packer::unpack(string array)", "Mismatched data type. Data is ArrayOfhCHAR8, asked for hSTRING|ARRAYOF."},
      {"int read as date array", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         hDate d[1] = {hDate(0, false)};
         p.unpack(d);
       },
       "Packer::unpack(date array)", "Mismatched data type. Data is hINT32, asked for hDATE|ARRAYOF."},
      {"int read as date", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         hDate d(0, false);
         p.unpack(d);
       },
       "Packer::myGetData", "Mismatched data type. Data is hINT32, asked for hDATE."},
      {"int read as frame", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         short m, v;
         p.unpackFrame(m, v);
       },
       "Packer::unpackFrame", "Mismatched data type. Data is 5, asked for 127."},
      {"int read as frame end", [](Packer& p) { p.pack(7); }, [](Packer& p) { p.endFrame(); }, "Packer::endFrame",
       "Mismatched data type. Data is 5, asked for 126."},
      {"reading on after the end", [](Packer& p) { p.pack(7); },
       [](Packer& p) {
         // The first unpack takes the only int. The second finds nothing left and is refused by
         // mySetMyState.
         int i;
         p.unpack(i);
         p.unpack(i);
       },
       "Packer::mySetMyState", "No more data to unpack."},
      {"end frame while sent", [](Packer& p) { p.pack(7); },
       [](Packer&) {
         // This case ignores the Packer it is given. endFrame on a Packer in PACKSENT is refused,
         // because it is allowed only while packing or unpacking.
         Packer q(0);
         q.pack(7);
         q.send(nullptr, 0);
         q.endFrame();
       },
       "Packer::endFrame", "State must be packing or unpacking"},
  };
  for (ReadFault const& c : cases) {
    Packer p(0);
    c.write(p);
    Bytes m = messageBytes(p);
    auto r = fromBytes(m);
    // quietlyRaisedBy runs the lambda and returns the method and reason of what it raised, or
    // "<nothing raised>" when nothing was raised.
    Raised f = quietlyRaisedBy([&] { c.read(*r); });
    EXPECT_EQ(f.method, c.origin) << c.name;
    EXPECT_EQ(f.reason, c.reason) << c.name;
  }
}

TEST_F(PackerTest, FrameOpenAtTheLastEntryIsRefused) {
  Packer p(0);
  p.packFrame(1, 1);
  p.pack(7);
  p.endFrame();
  // Byte 8 starts the third header word, the payload length, and on this little-endian host it is
  // that word's low byte. Lowering it by one keeps the header consistent with the trailing 0x7E
  // that is dropped, so the constructor accepts the bytes.
  Bytes m = messageBytes(p);
  m.pop_back();  // drop the frame end
  m[8] -= 1;     // and shorten the payload length
  auto r = fromBytes(m);
  short magic, version;
  r->unpackFrame(magic, version);
  // Reading the int consumes the last entry while frame 1 is still open, so the read raises the
  // frame imbalance.
  Raised f = quietlyRaisedBy([&] {
    int i;
    r->unpack(i);
  });
  EXPECT_EQ(f.method, "Packer::myGetData");
  EXPECT_EQ(f.reason, "Number of packframes does not match endframes");

  // A fresh reader shows that next, which steps over entries without reading them, reports the
  // same imbalance when it reaches the end.
  auto n = fromBytes(m);
  f = quietlyRaisedBy([&] {
    while (n->next()) {
    }
  });
  EXPECT_EQ(f.method, "Packer::next");
  EXPECT_EQ(f.reason, "Number of packframes does not match endframes");
}

TEST_F(PackerTest, SendingWithAFrameOpenIsRefused) {
  // send, getBuffer (reached here through messageBytes) and dumpBytes each finish the message.
  // Each refuses while a frame is open and names itself as the origin.
  for (char const* origin : {"Packer::send", "Packer::getBuffer", "Packer::dumpBytes"}) {
    Packer p(0);
    p.packFrame(1, 1);
    p.pack(1);
    Raised f = quietlyRaisedBy([&] {
      std::string o = origin;
      if (o == "Packer::send") p.send(nullptr, 0);
      if (o == "Packer::getBuffer") messageBytes(p);
      if (o == "Packer::dumpBytes") {
        std::ostringstream out;
        p.dumpBytes(out);
      }
    });
    EXPECT_EQ(f.method, origin);
    EXPECT_EQ(f.reason, "Number of packframes does not match endframes");
  }
}

TEST_F(PackerTest, AfterTheLastEntryNothingMoreIsRead) {
  Packer p(0);
  p.pack(1);
  p.pack(2);
  Bytes m = messageBytes(p);
  auto r = fromBytes(m);
  int a, b;
  r->unpack(a);
  // getNextDataType is 5 for the int still waiting. After the last entry it is 0, getNElements is
  // 0 and next returns false.
  EXPECT_EQ(r->getNextDataType(), 5);
  r->unpack(b);
  EXPECT_EQ(r->getNextDataType(), 0);  // PACKUNPACKED
  EXPECT_EQ(r->getNElements(), 0);
  EXPECT_FALSE(r->next());
  Raised f = quietlyRaisedBy([&] { r->unpack(a); });
  EXPECT_EQ(f.reason, "No more data to unpack.");
  // first rewinds to the start of the payload and moves the reader from PACKUNPACKED back to
  // PACKUNPACKING, so the first int is read again.
  r->first();
  r->unpack(a);
  EXPECT_EQ(a, 1);
}

// --- next and skipFrame ------------------------------------------------------------------

TEST_F(PackerTest, NextVisitsEveryEntry) {
  Packer p(0);
  int values[] = {1, 2, 3};
  p.packFrame(5629, 1);
  p.pack(values, 3);
  p.pack(hString("name"));
  p.endFrame();
  Bytes m = messageBytes(p);
  auto r = fromBytes(m);
  std::vector<int> tags;
  std::vector<bool> results;
  // The type is recorded before each next: 127 frame opening, 133 int array (0x85), 142 text
  // (0x8E), 126 frame end. next steps over one entry and returns false once the entry it passed
  // was the last. The bound of 6 stops the loop if next never returns false.
  for (int i = 0; i < 6; ++i) {
    tags.push_back(r->getNextDataType());
    bool more = r->next();
    results.push_back(more);
    if (!more) break;
  }
  EXPECT_EQ(tags, (std::vector<int>{127, 133, 142, 126}));
  EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
  EXPECT_FALSE(r->next());
}

TEST_F(PackerTest, NextWalksTextArraysAndDates) {
  Packer p(0);
  hString texts[] = {hString("a"), hString("bc"), hString("")};
  hDate dates[] = {hDate(1, false), hDate(2, false)};
  p.pack(texts, 3);
  p.pack(dates, 2);
  p.pack(hDate(3, false));
  p.pack(7);
  Bytes m = messageBytes(p);
  auto r = fromBytes(m);
  // The three nexts pass the text array, the date array and the single date. next must size these
  // from the texts' NULs and the 5-byte dates, and landing exactly on the int 7 shows each step
  // was right.
  EXPECT_TRUE(r->next());
  EXPECT_TRUE(r->next());
  EXPECT_TRUE(r->next());
  int i = 0;
  r->unpack(i);
  EXPECT_EQ(i, 7);
}

// A frame with a nested frame: {1, {2, {3}}, 4}, then 5.
Bytes nestedMessage() {
  Packer p(0);
  // Magics 10, 11 and 12 tell the three frames apart for the tests that check where unpackFrame
  // and skipFrame land.
  p.packFrame(10, 1);
  p.pack(1);
  p.packFrame(11, 1);
  p.pack(2);
  p.packFrame(12, 1);
  p.pack(3);
  p.endFrame();
  p.endFrame();
  p.pack(4);
  p.endFrame();
  p.pack(5);
  return messageBytes(p);
}

TEST_F(PackerTest, SkipFrameAfterTheFirstFieldLandsBehindTheFrame) {
  auto r = fromBytes(nestedMessage());
  short m, v;
  int i;
  r->unpackFrame(m, v);
  r->unpack(i);
  EXPECT_EQ(i, 1);
  // Frame 10 is open and its first field has been read. skipFrame moves past the rest of frame 10,
  // its nested frames and its end included, so the next read is the 5 that follows.
  r->skipFrame();
  r->unpack(i);
  EXPECT_EQ(i, 5);
}

TEST_F(PackerTest, SkipFrameOfAnInnerFrame) {
  auto r = fromBytes(nestedMessage());
  short m, v;
  int i;
  r->unpackFrame(m, v);
  r->unpack(i);
  r->unpackFrame(m, v);  // 11
  EXPECT_EQ(m, 11);
  r->skipFrame();  // last tag is the frame opening: skips {2, {3}}
  r->unpack(i);
  EXPECT_EQ(i, 4);
  // Frame 10 is still open after frame 11 was skipped, so its end has to be read before the 5.
  r->endFrame();
  r->unpack(i);
  EXPECT_EQ(i, 5);
}

TEST_F(PackerTest, SkipFrameBeforeAnythingIsReadSkipsTheFirstFrame) {
  auto r = fromBytes(nestedMessage());
  // Nothing has been read yet, so the skip takes the whole first frame, 10 with everything inside
  // it.
  r->skipFrame();
  int i;
  r->unpack(i);
  EXPECT_EQ(i, 5);
}

// After a nested frame's end the outer frame is still open: the skip goes on
// to the outer frame's end, not only over the next entry.
TEST_F(PackerTest, SkipFrameAfterANestedFrameEndSkipsTheRestOfTheOuterFrame) {
  auto r = fromBytes(nestedMessage());
  short m, v;
  int i;
  r->unpackFrame(m, v);
  r->unpack(i);
  r->unpackFrame(m, v);
  r->unpack(i);
  r->unpackFrame(m, v);
  r->unpack(i);
  r->endFrame();
  r->endFrame();   // frame 10 is still open
  r->skipFrame();  // skips 4 and the end of frame 10
  r->unpack(i);
  EXPECT_EQ(i, 5);
}

// A copy or an assignment made in the middle of a frame carries the reader's
// place: the frames open at that point, so skipFrame ends where it would in
// the original.
TEST_F(PackerTest, CopiesMadeInsideAFrameSkipLikeTheOriginal) {
  auto r = fromBytes(nestedMessage());
  short m, v;
  int i;
  r->unpackFrame(m, v);
  r->unpack(i);
  r->unpackFrame(m, v);  // frames 10 and 11 are open
  // Both the copy constructor and assignment are checked. Each must carry the count of open frames
  // as well as the byte position, or skipFrame would stop at the wrong frame end.
  Packer copy(*r);
  Packer assigned(0);
  assigned = *r;
  // In each Packer, skipFrame ends frame 11 and leaves frame 10 open, so the reads give 4, close
  // frame 10 and then give 5.
  for (Packer* p : {&copy, &assigned}) {
    p->skipFrame();  // the rest of frame 11
    p->unpack(i);
    EXPECT_EQ(i, 4);
    p->endFrame();
    p->unpack(i);
    EXPECT_EQ(i, 5);
  }
}

TEST_F(PackerTest, SkipFrameAfterAWholeFrameSkipsTheNextEntry) {
  Packer p(0);
  p.packFrame(10, 1);
  p.pack(1);
  p.endFrame();
  p.pack(4);
  p.pack(5);
  auto r = fromBytes(messageBytes(p));
  short m, v;
  int i;
  r->unpackFrame(m, v);
  r->unpack(i);
  r->endFrame();   // nothing open
  r->skipFrame();  // skips the one entry that follows, 4
  r->unpack(i);
  EXPECT_EQ(i, 5);
}

TEST_F(PackerTest, SkipFramePastTheEndStopsSilently) {
  Packer p(0);
  p.packFrame(1, 1);
  p.pack(1);
  p.endFrame();
  Bytes m = messageBytes(p);
  m.pop_back();
  m[8] -= 1;
  auto r = fromBytes(m);
  short magic, version;
  r->unpackFrame(magic, version);
  // Unlike unpack and next, skipFrame that reaches the end with frame 1 still open raises nothing.
  // It leaves the reader past the last entry, where getNextDataType is 0.
  MessageHandling quiet(16, nullptr);
  EXPECT_NO_THROW(r->skipFrame());
  EXPECT_EQ(r->getNextDataType(), 0);
}

// --- state machine ----------------------------------------------------------------------------

enum Start { sINIT, sPACKING, sSENT, sUNPACKING, sUNPACKED };

// Two ints under tag 4 make 26 bytes: the 16-byte header plus two 5-byte entries. This serves
// wherever a small valid message is needed.
Bytes twoInts() {
  Packer p(0);
  p.pack(1);
  p.pack(2);
  return messageBytes(p, 4);
}

// Each state is reached through legal calls only. A parsed message starts in PACKUNPACKING and
// discard takes it to PACKUNPACKED. A new Packer starts in PACKINIT, packing moves it to
// PACKPACKING, and send with a null channel moves it to PACKSENT.
std::unique_ptr<Packer> packerIn(Start s) {
  std::unique_ptr<Packer> p;
  if (s == sUNPACKING || s == sUNPACKED) {
    p = fromBytes(twoInts());
    if (s == sUNPACKED) p->discard();
    return p;
  }
  p = std::make_unique<Packer>(16);
  if (s == sPACKING || s == sSENT) {
    p->pack(1);
    p->pack(2);
  }
  if (s == sSENT) p->send(nullptr, 4);
  return p;
}

// Applies one operation code; empty when it was accepted, else the fatal text.
std::string apply(Packer& p, int op) {
  MessageHandling quiet(16, nullptr);
  try {
    unsigned char const* b;
    int n, i;
    MemoryCommChan chan;
    switch (op) {
      case 100:
        p.pack(3);
        break;
      case 101:
        p.getBuffer(&b, n, 4);
        break;
      case 102:
        // The channel supplies one whole valid message, so whether receive succeeds depends only
        // on the state.
        chan.feed(twoInts());
        p.receive(chan);
        break;
      case 103:
        p.unpack(i);
        break;
      case 104:
        p.discard();
        break;
      case 106:
        p.first();
        break;
      case 107:
        p.getMessageTag();
        break;
    }
  } catch (UtlExcept const& e) {
    return e.getReason().c_str();
  }
  return "";
}

// The state of p, told by which operations a copy of it accepts.
std::string stateOf(Packer const& p) {
  // Each operation is tried on a new copy, so probing never changes p; this relies on copying
  // keeping the state. An accepted call, or one refused for any other reason, counts as y, "No
  // more data to unpack." as e, and an "Illegal operation" text as n. PACKINIT accepts only pack
  // and receive, for example, which gives ynynnnn.
  std::string signature;
  for (int op : {100, 101, 102, 103, 104, 106, 107}) {
    Packer copy(p);
    std::string r = apply(copy, op);
    signature += r.empty() ? 'y' : r == "No more data to unpack." ? 'e' : r.rfind("Illegal", 0) == 0 ? 'n' : 'y';
  }
  if (signature == "ynynnnn") return "PACKINIT";
  if (signature == "yynnnnn") return "PACKPACKING";
  if (signature == "yyyynny") return "PACKSENT";
  if (signature == "nynyyyy") return "PACKUNPACKING";
  if (signature == "yyyeyyy") return "PACKUNPACKED";
  return "unknown signature " + signature;
}

TEST_F(PackerTest, StateMachineTransitions) {
  struct Row {
    Start from;
    int op;
    char const* result;  // the state after, or the fatal text
  };
  // Read across, the table says: PACKINIT allows only pack and receive, and PACKPACKING allows
  // pack and getBuffer, which leads to PACKSENT. PACKSENT can start a new message, receive, or
  // unpack its own buffer. PACKUNPACKING refuses pack and receive until discard reaches
  // PACKUNPACKED. PACKUNPACKED accepts every call but answers unpack with "No more data to
  // unpack."
  std::vector<Row> rows = {
      {sINIT, 100, "PACKPACKING"},
      {sINIT, 101, "Illegal operation 101 for state PACKINIT."},
      {sINIT, 102, "PACKUNPACKING"},
      {sINIT, 103, "Illegal operation 103 for state PACKINIT."},
      {sINIT, 104, "Illegal operation 104 for state PACKINIT."},
      {sINIT, 106, "Illegal operation 106 for state PACKINIT."},
      {sINIT, 107, "Illegal operation 107 for state PACKINIT."},
      {sPACKING, 100, "PACKPACKING"},
      {sPACKING, 101, "PACKSENT"},
      {sPACKING, 102, "Illegal operation 102 for state PACKPACKING."},
      {sPACKING, 103, "Illegal operation 103 for state PACKPACKING."},
      {sPACKING, 104, "Illegal operation 104 for state PACKPACKING."},
      {sPACKING, 106, "Illegal operation 106 for state PACKPACKING."},
      {sPACKING, 107, "Illegal operation 107 for state PACKPACKING."},
      {sSENT, 100, "PACKPACKING"},
      {sSENT, 101, "PACKSENT"},
      {sSENT, 102, "PACKUNPACKING"},
      {sSENT, 103, "PACKUNPACKING"},
      {sSENT, 104, "Illegal operation 104 for state PACKSENT."},
      {sSENT, 106, "Illegal operation 106 for state PACKSENT."},
      {sSENT, 107, "PACKSENT"},
      {sUNPACKING, 100, "Illegal operation 100 for state PACKUNPACKING."},
      {sUNPACKING, 101, "PACKUNPACKING"},
      {sUNPACKING, 102, "Illegal operation 102 for state PACKUNPACKING."},
      {sUNPACKING, 103, "PACKUNPACKING"},
      {sUNPACKING, 104, "PACKUNPACKED"},
      {sUNPACKING, 106, "PACKUNPACKING"},
      {sUNPACKING, 107, "PACKUNPACKING"},
      {sUNPACKED, 100, "PACKPACKING"},
      {sUNPACKED, 101, "PACKUNPACKED"},
      {sUNPACKED, 102, "PACKUNPACKING"},
      {sUNPACKED, 103, "No more data to unpack."},
      {sUNPACKED, 104, "PACKUNPACKED"},
      {sUNPACKED, 106, "PACKUNPACKING"},
      {sUNPACKED, 107, "PACKUNPACKED"},
  };
  for (Row const& row : rows) {
    auto p = packerIn(row.from);
    std::string r = apply(*p, row.op);
    // A refusal is compared as its text; an accepted call is compared by the state stateOf reads
    // from the Packer afterwards.
    std::string got = r.empty() ? stateOf(*p) : r;
    EXPECT_EQ(got, row.result) << "state " << row.from << " operation " << row.op;
  }
}

TEST_F(PackerTest, IllegalOperationNamesTheStateMachine) {
  Packer p(0);
  // A new Packer refuses getMessageTag, and refusals of this kind name mySetMyState as their
  // method.
  Raised f = quietlyRaisedBy([&] { p.getMessageTag(); });
  EXPECT_EQ(f.method, "Packer::mySetMyState");
  EXPECT_EQ(f.reason, "Illegal operation 107 for state PACKINIT.");
}

TEST_F(PackerTest, DestroyingAHalfDoneMessageIsANotice) {
  struct Case {
    Start from;
    char const* notice;
  };
  std::vector<Case> cases = {
      {sINIT, nullptr},     {sPACKING, "Packer::mySetMyState:Packer object deleted while in PACKPACKING state."},
      {sSENT, nullptr},     {sUNPACKING, "Packer::mySetMyState:Packer object deleted while in PACKUNPACKING state."},
      {sUNPACKED, nullptr},
  };
  // Only PACKPACKING and PACKUNPACKING, where a message is partly written or partly read, leave an
  // info notice when the Packer is destroyed. INIT, SENT and UNPACKED go silently. reset destroys
  // the Packer while the Recorder's scope is still open, so the notice reaches the log.
  for (Case const& c : cases) {
    std::vector<std::string> log;
    {
      auto p = packerIn(c.from);
      MessageHandling scope(16, new Recorder(log));
      p.reset();
    }
    if (c.notice)
      EXPECT_EQ(log, std::vector<std::string>{c.notice}) << c.from;
    else
      EXPECT_TRUE(log.empty()) << c.from;
  }
}

TEST_F(PackerTest, WritingAfterASendStartsANewMessage) {
  Packer p(0);
  p.pack(1);
  p.pack(2);
  p.send(nullptr, 0);
  // Packing in PACKSENT starts a new message: the two earlier ints are gone, and the payload holds
  // only the 3.
  p.pack(3);
  EXPECT_EQ(payloadBytes(p), (Bytes{0x05, 0x03, 0x00, 0x00, 0x00}));
}

TEST_F(PackerTest, ReceiveWhileStillUnpackingIsRefused) {
  auto p = fromBytes(twoInts());
  MemoryCommChan chan;
  chan.feed(twoInts());
  // A reader still inside its message cannot receive another. The table shows receive becomes
  // legal again once discard reaches PACKUNPACKED.
  Raised f = quietlyRaisedBy([&] { p->receive(chan); });
  EXPECT_EQ(f.method, "Packer::mySetMyState");
  EXPECT_EQ(f.reason, "Illegal operation 102 for state PACKUNPACKING.");
}

// --- capacity and growth ---------------------------------------------------------------------

TEST_F(PackerTest, CapacityIsRoundedAndGrowsByHalfTheNeed) {
  // The capacity is the room after the 16-byte header, rounded up to a multiple of 4. When an
  // entry does not fit, the whole need plus half of it becomes the new capacity, rounded again:
  // 1021 + 510 = 1531 rounds to 1532, a buffer of 1548.
  Packer p(4);
  EXPECT_EQ(p.getCapacity(), 4);  // a 20-byte buffer
  Bytes big(1000, 1);
  p.pack(big.data(), 1000);
  // 16 + 1000 + 5 = 1021 needed, 1021 + 510 asked: a buffer of 1548 bytes.
  EXPECT_EQ(p.getCapacity(), 1548 - 16);
  p.pack(1);  // fits
  EXPECT_EQ(p.getCapacity(), 1548 - 16);

  Packer q(5);
  EXPECT_EQ(q.getCapacity(), 8);  // 21 rounded up to 24
}

TEST_F(PackerTest, GrowthStepIsAtMostOneHundredThousandBytes) {
  Packer p(0);
  Bytes big(1000000, 2);
  // Half the need would be about 500010, but the extra room is capped at 100000. That gives
  // 1100021, rounded to a capacity of 1100024.
  p.pack(big.data(), unsigned(big.size()));
  // needed 1000021, plus 100000: a buffer of 1100040 bytes.
  EXPECT_EQ(p.getCapacity(), 1100040 - 16);
  Bytes m = messageBytes(p);
  ASSERT_EQ(m.size(), 16u + 5u + 1000000u);
  // The bytes follow the 16-byte header and the 5 bytes of type and count, so they start at offset
  // 21.
  EXPECT_TRUE(std::equal(big.begin(), big.end(), m.begin() + 21));
}

TEST_F(PackerTest, GrowthKeepsEveryEntry) {
  Packer p(0);
  // 50000 five-byte entries force the buffer to grow many times. Reading them back in order checks
  // that each growth kept the bytes already written.
  for (int i = 0; i < 50000; ++i) p.pack(i);
  auto r = fromBytes(messageBytes(p));
  for (int i = 0; i < 50000; ++i) {
    int v = -1;
    r->unpack(v);
    ASSERT_EQ(v, i);
  }
}

TEST_F(PackerTest, CapacityRefusals) {
  Raised f = quietlyRaisedBy([] { Packer p(-1); });
  EXPECT_EQ(f.method, "Packer::setCapacity");
  EXPECT_EQ(f.reason, "Capacity cannot be negative, -1 was supplied.");

  Packer p(100);
  int values[10] = {};
  p.pack(values, 10);  // 16 + 45 bytes in use
  // "Used" counts the header (16 + 45 = 61), but the supplied capacity excludes it. So 44 is
  // refused, while 45 is accepted and rounded to 48.
  f = quietlyRaisedBy([&] { p.setCapacity(44); });
  EXPECT_EQ(f.reason, "Cannot set capacity to less than already used.Used=61 Supplied=44.");
  EXPECT_EQ(quietlyRaisedBy([&] { p.setCapacity(45); }).reason, "<nothing raised>");
  EXPECT_EQ(p.getCapacity(), 48);

  // The allocation is refused and the old buffer stays, keeping its capacity of 48.
  f = quietlyRaisedBy([&] { p.setCapacity(2100000001); });
  EXPECT_EQ(f.method, "Packer::setCapacity");
  EXPECT_EQ(f.reason, "Cannot allocate buffer of size 2100000001.");
  EXPECT_EQ(p.getCapacity(), 48);  // unchanged
}

TEST_F(PackerTest, MessageAsSentIsLimited) {
  // Address-of entries are not read before sending, so their size can be
  // anything; the message as sent may not pass the limit.
  static unsigned char small[1];
  Packer p(0);
  // The address-of entry takes 17 buffer bytes, hence "Has 33" with the header, yet counts
  // 1200000000 toward the size as sent. A second such entry would pass the two-gigabyte limit
  // named in the reason, and so would a plain array of 1000000000. myCheckCapacity refuses both.
  p.packAddressOf(small, 1200000000u);
  Raised f = quietlyRaisedBy([&] { p.packAddressOf(small, 1200000000u); });
  EXPECT_EQ(f.method, "Packer::myCheckCapacity");
  EXPECT_EQ(f.reason, "Packer cannot handle >2gig. Has 33, wanted another 1200000000.");
  f = quietlyRaisedBy([&] { p.pack(small, 1000000000u); });
  EXPECT_EQ(f.method, "Packer::myCheckCapacity");
}

TEST_F(PackerTest, ArrayCountBeyondTheSignedRangeIsRefused) {
  static int one[1];
  Packer p(0);
  // 3000000000 does not fit a signed 32-bit count. myAddData sees 3000000000 - 4294967296 =
  // -1294967296 and refuses it.
  Raised f = quietlyRaisedBy([&] { p.pack(one, 3000000000u); });
  EXPECT_EQ(f.method, "Packer::myAddData");
  EXPECT_EQ(f.reason, "Requested array count (-1294967296) was invalid.");
}

// --- dump ----------------------------------------------------------------------------------------

TEST_F(PackerTest, DumpBytesPrintsTenALine) {
  Packer p(0);
  p.pack(7);
  std::ostringstream out;
  // dumpBytes prints the whole message, header first, as hex without leading zeros, each group of
  // ten on a new line after a newline and a space. It returns the stream, so the 255 follows the
  // last comma. The first four bytes are 40506070 in little-endian order, then come version 1,
  // length 5, tag 0 and the entry 05 07 00 00 00.
  p.dumpBytes(out) << 255;
  EXPECT_EQ(out.str(),
            "\n 0xd6, 0x12, 0x6a, 0x2, 0x1, 0x0, 0x0, 0x0, 0x5, 0x0,"
            "\n 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x5, 0x7, 0x0, 0x0,"
            "\n 0x0,255");
}

// --- channel --------------------------------------------------------------------------------------

TEST_F(PackerTest, SendAndReceiveOverAChannel) {
  Packer p(0);
  double values[] = {1.5, 2.5, 3.5};
  p.packFrame(1301, 1);
  p.pack(hString("DEPTH"));
  p.pack(values, 3);
  p.endFrame();
  MemoryCommChan chan;
  // The bytes written equal what messageBytes builds for the same tag, 77.
  EXPECT_EQ(p.send(&chan, 77), CommChan::OK);
  EXPECT_EQ(chan.sendCalls(), 1);  // one write for a message without address-of entries
  EXPECT_EQ(chan.sent(), messageBytes(p, 77));

  // After loopBack, r receives the bytes that were just sent.
  chan.loopBack();
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  EXPECT_EQ(r.getMessageTag(), 77);
  short magic, version;
  hString name;
  double got[3];
  r.unpackFrame(magic, version);
  r.unpack(name);
  EXPECT_EQ(r.unpack(got), 3);
  r.endFrame();
  EXPECT_EQ(magic, 1301);
  EXPECT_STREQ(name.c_str(), "DEPTH");
  EXPECT_EQ(got[2], 3.5);

  // A second send of an unchanged message sends the same bytes.
  EXPECT_EQ(p.send(&chan, 5), CommChan::OK);
  EXPECT_EQ(chan.sent(), messageBytes(p, 77));
}

TEST_F(PackerTest, NullChannelOnlyPrepares) {
  Packer p(0);
  p.pack(1);
  // With no channel, send returns 1 and only prepares the message, recording tag 9.
  EXPECT_EQ(p.send(nullptr, 9), 1);
  EXPECT_EQ(p.getMessageTag(), 9);
}

TEST_F(PackerTest, ChannelFailuresArePassedBack) {
  Packer p(0);
  p.pack(1);
  MemoryCommChan chan;
  // failSend makes the channel write chosen by the index fail. send passes the channel's status
  // back instead of raising.
  chan.failSend(0, CommChan::BROKEN);
  EXPECT_EQ(p.send(&chan, 0), CommChan::BROKEN);

  // A header that does not come: the status, and the buffer can receive again.
  MemoryCommChan in;
  in.failReceive(0, CommChan::TIMEOUT);
  in.feed(twoInts());
  Packer r(0);
  // After a header that timed out, the reader has no entries and messageBytes yields nothing, yet
  // the next receive on the same channel works.
  EXPECT_EQ(r.receive(in), CommChan::TIMEOUT);
  EXPECT_EQ(r.getNextDataType(), 0);
  Bytes nothing = messageBytes(r);  // nothing was ever packed: null and 0
  EXPECT_TRUE(nothing.empty());
  EXPECT_EQ(r.receive(in), CommChan::OK);
  int a;
  r.unpack(a);
  EXPECT_EQ(a, 1);

  // A payload that does not come.
  MemoryCommChan cut;
  Bytes m = twoInts();
  cut.feed(Bytes(m.begin(), m.end() - 1));
  Packer s(0);
  // A payload one byte short returns INCOMPLETE and leaves nothing to read.
  EXPECT_EQ(s.receive(cut), CommChan::INCOMPLETE);
  Raised f = quietlyRaisedBy([&] { s.unpack(a); });
  EXPECT_EQ(f.reason, "No more data to unpack.");
}

TEST_F(PackerTest, ReceiveRefusesABadHeader) {
  struct Case {
    char const* name;
    Bytes header;
    char const* reason;
  };
  std::vector<Case> cases = {
      {"magic", PeerWriter(false).n32(12345).n32(1).n32(0).n32(0).payload(),
       "Bad message received. Magic was 12345 expected 40506070."},
      {"version", PeerWriter(false).n32(40506070).n32(2).n32(0).n32(0).payload(), "Bad version received."},
      {"negative length", PeerWriter(false).n32(40506070).n32(1).n32(0xFFFFFFF0u).n32(0).payload(),
       "Bad message received. Payload length was -16."},
      {"length beyond the message's 32-bit size", PeerWriter(false).n32(40506070).n32(1).n32(0x7FFFFFFFu).n32(0).payload(),
       "Bad message received. Payload length was 2147483647."},
  };
  for (Case const& c : cases) {
    MemoryCommChan chan;
    chan.feed(c.header);
    chan.feed(twoInts());
    Packer r(0);
    Raised f = quietlyRaisedBy([&] { r.receive(chan); });
    EXPECT_EQ(f.method, "Packer::receive") << c.name;
    EXPECT_EQ(f.reason, c.reason) << c.name;
    // The buffer is left able to receive the next message.
    EXPECT_EQ(r.receive(chan), CommChan::OK) << c.name;
  }
}

TEST_F(PackerTest, EmptyReceivedMessageHasNothingToRead) {
  MemoryCommChan chan;
  // A message with only a header: receive succeeds and the tag can be read, but the first unpack
  // finds nothing.
  chan.feed(PeerWriter(false).message(3));
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  EXPECT_EQ(r.getMessageTag(), 3);
  EXPECT_EQ(r.getNextDataType(), 0);
  int a;
  EXPECT_EQ(quietlyRaisedBy([&] { r.unpack(a); }).reason, "No more data to unpack.");
}

TEST_F(PackerTest, LargePayloadIsReceivedInGrowingPieces) {
  const int payload = 40 << 20;
  MemoryCommChan chan;
  Bytes body(size_t(payload), 0);
  body[0] = 0x82;  // an unsigned char array filling the payload
  // The count is the payload size minus 5, so the one array entry, 1 type byte plus 4 count bytes
  // plus count elements, fills the payload exactly.
  int count = payload - 5;
  std::memcpy(&body[1], &count, 4);
  body[payload - 1] = 0xAB;
  chan.feed(PeerWriter(false).message(1, payload));
  chan.feed(body);
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  // Header, then 16 MiB, 16 MiB (doubling to 32) and the last 8 MiB.
  EXPECT_EQ(chan.receiveCalls(), 4);
  // The buffer ends exactly at the payload: 40 MiB is already a multiple of 4.
  EXPECT_EQ(r.getCapacity(), payload);
  EXPECT_EQ(r.getNElements(), count);
  std::vector<unsigned char> values(static_cast<size_t>(count));
  EXPECT_EQ(r.unpack(values.data()), count);
  EXPECT_EQ(values.back(), 0xAB);
}

TEST_F(PackerTest, ReceivedBufferHoldsExactlyTheMessage) {
  Packer big(0);
  Bytes values(3000000, 7);
  big.pack(values.data(), unsigned(values.size()));
  MemoryCommChan chan;
  big.send(&chan, 0);
  Packer small(0);
  small.pack(1);
  small.send(&chan, 0);
  chan.loopBack();
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  EXPECT_EQ(r.getCapacity(), 3000008);  // 3000005 rounded up with the header
  r.discard();
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  // The small message that follows shrinks the buffer to a capacity of 8 for its 5 payload bytes,
  // instead of keeping the 3 MB buffer.
  EXPECT_EQ(r.getCapacity(), 8);
  int one = 0;
  r.unpack(one);
  EXPECT_EQ(one, 1);
}

TEST_F(PackerTest, LyingLengthDoesNotCommitItsSize) {
  MemoryCommChan chan;
  // The header claims 2000000000 payload bytes but only 5 arrive. Receiving grows the buffer piece
  // by piece as data comes, so it ends INCOMPLETE with a capacity within the first 16 MiB piece
  // rather than the size claimed.
  chan.feed(PeerWriter(false).u8(0x05).n32(1).message(0, 2000000000));
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::INCOMPLETE);
  EXPECT_LE(r.getCapacity(), 16 << 20);
}

TEST_F(PackerTest, PayloadBeyondTheLimitIsDrained) {
  const int payload = 2100000001;
  MemoryCommChan chan;
  chan.feed(PeerWriter(false).message(0, payload));
  // 2100000001 bytes is more than the Packer will allocate. receive gives an info notice and
  // raises, yet still reads the payload off the channel, so the next message starts where it
  // should and nothing is left unread.
  chan.feedZeros(payload);
  chan.feed(twoInts());
  std::vector<std::string> log;
  Packer r(0);
  {
    MessageHandling scope(16, new Recorder(log));
    EXPECT_THROW(r.receive(chan), UtlExcept);
  }
  EXPECT_EQ(log, std::vector<std::string>{"Packer::receive:Ran out of memory allocating buffer of 2100000001 bytes. "
                                          "Press OK, but it might take a while to tidy up, be patient."});
  // The channel is usable: the next message is read normally.
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  int a, b;
  r.unpack(a);
  r.unpack(b);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(chan.unread(), 0);
}

// --- address-of entries ----------------------------------------------------------------------------

TEST_F(PackerTest, AddressOfEntriesGoOutAsArrays) {
  int ints[] = {1, 2, 3};
  double doubles[] = {0.5};
  Packer p(0);
  p.pack(7);
  p.packAddressOf(ints, 3);
  p.pack(hString("x"));
  p.packAddressOf(doubles, 1);
  ints[2] = 30;  // values are read when the message is sent

  // The expected wire form is built from ordinary arrays. On the wire an address-of entry is the
  // array of the values at its address when the message goes out.
  Packer expected(0);
  int sentInts[] = {1, 2, 30};
  expected.pack(7);
  expected.pack(sentInts, 3);
  expected.pack(hString("x"));
  expected.pack(doubles, 1);
  Bytes wire = messageBytes(expected, 6);

  MemoryCommChan chan;
  EXPECT_EQ(p.send(&chan, 6), CommChan::OK);
  EXPECT_EQ(chan.sent(), wire);

  // Read back locally: the values come from their addresses.
  int a;
  int got[3];
  p.unpack(a);
  EXPECT_EQ(p.unpack(got), 3);
  EXPECT_EQ(got[2], 30);

  // A second send sends the same message again.
  chan.sent().clear();
  EXPECT_EQ(p.send(&chan, 6), CommChan::OK);
  EXPECT_EQ(chan.sent(), wire);

  // getBuffer hands out the message as sent.
  EXPECT_EQ(messageBytes(p, 6), wire);

  // And the receiver reads ordinary arrays.
  chan.loopBack();
  Packer r(0);
  r.receive(chan);
  r.unpack(a);
  EXPECT_EQ(r.unpack(got), 3);
  EXPECT_EQ(got[2], 30);
}

TEST_F(PackerTest, CopyOfAMessageWithAddressOfEntriesSendsTheSame) {
  int ints[] = {4, 5};
  Packer p(0);
  p.packAddressOf(ints, 2);
  p.pack(1);
  Packer copy(p);
  Packer assigned(0);
  assigned = p;
  MemoryCommChan a, b, c;
  p.send(&a, 1);
  copy.send(&b, 1);
  assigned.send(&c, 1);
  EXPECT_EQ(b.sent(), a.sent());
  EXPECT_EQ(c.sent(), a.sent());
  // 34 bytes: the header, the address-of entry sent as an int array (1 + 4 + 8) and the int (5).
  // Copy and assignment must send the same values as the original.
  EXPECT_EQ(a.sent().size(), 16u + 5u + 8u + 5u);
}

TEST_F(PackerTest, MoveTakesTheMessageWhereTheReaderStandsAndLeavesNothing) {
  MemoryCommChan chan(true);  // a peer of the other byte order: the message is converted
  chan.feed(PeerWriter(true).u8(5).n32(1).u8(5).n32(2).u8(5).n32(3).message(9));
  Packer received(0);
  ASSERT_EQ(received.receive(chan), CommChan::OK);
  int first = 0;
  received.unpack(first);
  Packer request(10);
  request.pack(77);
  request.send(nullptr, 9);
  std::vector<std::string> log;
  {
    MessageHandling scope(16, new Recorder(log));
    // request takes the received message at the reader's place, so the next reads give the second
    // and third ints and the tag 9. The move leaves no notice for the state request or received
    // were in, as the empty log shows.
    request = std::move(received);
    int second = 0;
    int third = 0;
    request.unpack(second);
    request.unpack(third);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(request.getMessageTag(), 9);
    request.discard();
    // The one moved from is empty: its end says nothing, and it serves again.
    EXPECT_EQ(received.getNextDataType(), 0);
    received.pack(5);
    MemoryCommChan out;
    EXPECT_EQ(received.send(&out, 1), CommChan::OK);
    // A new one-int message, 16 + 5 bytes, shows the moved-from Packer works from scratch.
    EXPECT_EQ(out.sent().size(), 16u + 5u);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(PackerTest, AddressOfSendFailuresArePassedBack) {
  int ints[] = {4, 5};
  // Per the single-write check above, a message with an address-of entry takes more than one
  // channel write. Each of the first four writes is failed in turn, and send must return CLOSED
  // for each.
  for (int call = 0; call < 4; ++call) {
    Packer p(0);
    p.pack(1);
    p.packAddressOf(ints, 2);
    p.pack(2);
    MemoryCommChan chan;
    chan.failSend(call, CommChan::CLOSED);
    EXPECT_EQ(p.send(&chan, 0), CommChan::CLOSED) << call;
  }
}

TEST_F(PackerTest, TextReadOfAnAddressOfEntryIsRefused) {
  char chars[] = {'a', 0};
  Packer p(0);
  // Reading address-of chars as text is refused in myPrepareNextEntry, because a text read
  // supplies no holder for the address.
  p.packAddressOf(chars, 2);
  p.send(nullptr, 0);
  Raised f = quietlyRaisedBy([&] {
    hString t;
    p.unpack(t);
  });
  EXPECT_EQ(f.method, "Packer::myPrepareNextEntry");
  EXPECT_EQ(f.reason, "Address of element found but no address holder supplied");
}

// --- messages from outside -------------------------------------------------------------------------

struct BadMessage {
  char const* name;
  Bytes payload;
  std::function<void(Packer&)> read;
  char const* reason;
};

// Used by cases whose message is refused before any element would fill v.
void readInt(Packer& p) {
  int v[4];
  p.unpack(v);
}

std::vector<BadMessage> badMessages() {
  // An address laid out as a peer would write it. A message from outside is refused for holding an
  // address-of entry, whatever the address.
  std::uintptr_t address = 0x1000;
  Bytes addressBytes(sizeof address);
  std::memcpy(addressBytes.data(), &address, sizeof address);
  // Byte positions count from the start of the message, so the first entry is at 16, and the sizes
  // quoted include the header. The array case needs 1 + 4 + 16 bytes but has 9. The double array
  // of 0x7FFFFFFF elements needs far more than the 13 bytes present. Types 0x80 and 0xFE are
  // arrays of a type with no element size.
  return {
      {"address-of entry", PeerWriter(false).u8(0xC5).n32(1).raw(addressBytes).n32(4).payload(), readInt,
       "Bad message: address-of entry at byte 16 of a message of 33 bytes."},
      {"array count past the end", PeerWriter(false).u8(0x85).n32(4).n32(1).payload(), readInt,
       "Bad message: entry at byte 16 runs past the end of the message (25 bytes)."},
      {"huge array count", PeerWriter(false).u8(0x8C).n32(0x7FFFFFFF).n64(1).payload(), [](Packer& p) { p.next(); },
       "Bad message: entry at byte 16 runs past the end of the message (29 bytes)."},
      {"negative array count", PeerWriter(false).u8(0x85).n32(0xFFFFFFFEu).n32(1).payload(), readInt,
       "Bad message: negative count -2 at byte 16."},
      {"count cut off", PeerWriter(false).u8(0x85).u8(1).u8(0).payload(), readInt,
       "Bad message: entry at byte 16 runs past the end of the message (19 bytes)."},
      {"scalar cut off", PeerWriter(false).u8(0x05).u8(1).u8(0).payload(),
       [](Packer& p) {
         int v;
         p.unpack(v);
       },
       "Bad message: entry at byte 16 runs past the end of the message (19 bytes)."},
      {"text past the end", PeerWriter(false).u8(0x8E).n32(10).u8('a').u8(0).payload(),
       [](Packer& p) {
         hString t;
         p.unpack(t);
       },
       "Bad message: entry at byte 16 runs past the end of the message (23 bytes)."},
      {"text array without terminator", PeerWriter(false).u8(0x91).n32(2).u8('a').u8(0).u8('b').payload(),
       [](Packer& p) {
         hString t[2];
         p.unpack(t);
       },
       "Bad message: entry at byte 16 runs past the end of the message (24 bytes)."},
      {"text array count past the end", PeerWriter(false).u8(0x91).n32(1000000).u8(0).payload(),
       [](Packer& p) { p.next(); }, "Bad message: entry at byte 16 runs past the end of the message (22 bytes)."},
      {"frame opening cut off", PeerWriter(false).u8(0x7F).u8(1).u8(0).u8(1).payload(),
       [](Packer& p) {
         short m, v;
         p.unpackFrame(m, v);
       },
       "Bad message: entry at byte 16 runs past the end of the message (20 bytes)."},
      {"date array past the end", PeerWriter(false).u8(0x92).n32(2).u8(0).n32(1).payload(),
       [](Packer& p) {
         hDate d[2] = {hDate(0, false), hDate(0, false)};
         p.unpack(d);
       },
       "Bad message: entry at byte 16 runs past the end of the message (26 bytes)."},
      {"array of a type without size", PeerWriter(false).u8(0x80).n32(200000000).payload(),
       [](Packer& p) { p.getNElements(); }, "Bad message: array of 200000000 elements of a type without size at byte 16."},
      {"array of frame ends", PeerWriter(false).u8(0xFE).n32(1).payload(), [](Packer& p) { p.next(); },
       "Bad message: array of 1 elements of a type without size at byte 16."},
      {"unknown type", PeerWriter(false).u8(0x19).payload(), [](Packer& p) { p.next(); }, "Unknown DataType 25."},
      {"second entry past the end", PeerWriter(false).u8(0x05).n32(1).u8(0x86).n32(1).payload(),
       [](Packer& p) {
         p.next();
         p.next();
       },
       "Bad message: entry at byte 21 runs past the end of the message (26 bytes)."},
  };
}

TEST_F(PackerTest, BadMessagesFromBytesAreRefused) {
  for (BadMessage const& c : badMessages()) {
    // In host order, neither the byte-array constructor nor receive checks the entries up front:
    // construction succeeds and receive returns OK. The refusal comes when the read reaches the
    // bad entry.
    Bytes m = PeerWriter(false).raw(c.payload).message(0);
    auto p = fromBytes(m);
    Raised f = quietlyRaisedBy([&] { c.read(*p); });
    EXPECT_EQ(f.reason, c.reason) << c.name;
  }
}

TEST_F(PackerTest, BadMessagesReceivedAreRefused) {
  for (BadMessage const& c : badMessages()) {
    MemoryCommChan chan;
    chan.feed(PeerWriter(false).raw(c.payload).message(0));
    Packer p(0);
    ASSERT_EQ(p.receive(chan), CommChan::OK) << c.name;
    Raised f = quietlyRaisedBy([&] { c.read(p); });
    EXPECT_EQ(f.reason, c.reason) << c.name;
  }
}

TEST_F(PackerTest, BadMessagesOfTheOtherByteOrderAreRefusedByTheWalk) {
  struct Case {
    char const* name;
    Bytes payload;
    char const* reason;
  };
  std::vector<Case> cases = {
      {"address-of entry", PeerWriter(true).u8(0xC5).n32(1).n64(0).n32(4).payload(),
       "Bad message: address-of entry at byte 16 of a message of 33 bytes."},
      {"array past the end", PeerWriter(true).u8(0x85).n32(4).n32(1).payload(),
       "Bad message: entry at byte 16 runs past the end of the message (25 bytes)."},
      {"count cut off", PeerWriter(true).u8(0x83).u8(0).payload(),
       "Bad message: entry at byte 16 runs past the end of the message (18 bytes)."},
      {"negative count", PeerWriter(true).u8(0x83).n32(0x80000000u).payload(),
       "Bad message: negative count -2147483648 at byte 16."},
      {"array of a type without size", PeerWriter(true).u8(0x80).n32(7).payload(),
       "Bad message: array of 7 elements of a type without size at byte 16."},
  };
  for (Case const& c : cases) {
    // A message of the other byte order is converted on arrival, which walks every entry. A
    // malformed entry is therefore refused inside the constructor or inside receive, before any
    // read.
    Bytes m = PeerWriter(true).raw(c.payload).message(0);
    Raised f = quietlyRaisedBy([&] { fromBytes(m); });
    EXPECT_EQ(f.method, "Packer::Packer") << c.name;
    EXPECT_EQ(f.reason, c.reason) << c.name;

    MemoryCommChan chan(true);
    chan.feed(m);
    chan.feed(twoInts());
    Packer p(0);
    f = quietlyRaisedBy([&] { p.receive(chan); });
    EXPECT_EQ(f.method, "Packer::receive") << c.name;
    EXPECT_EQ(f.reason, c.reason) << c.name;
  }
}

TEST_F(PackerTest, AssignedReceivedMessageStillRefusesAddressOfEntries) {
  // The address points into this process. The refusal of address-of entries in a received message
  // must survive assignment to another Packer.
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(&address);
  Bytes addressBytes(sizeof address);
  std::memcpy(addressBytes.data(), &address, sizeof address);
  MemoryCommChan chan;
  chan.feed(PeerWriter(false).u8(0xC5).n32(1).raw(addressBytes).n32(4).message(0));
  Packer reply(0);
  reply.receive(chan);
  Packer caller(0);
  caller = reply;
  Raised f = quietlyRaisedBy([&] { readInt(caller); });
  EXPECT_EQ(f.reason.rfind("Bad message: address-of entry", 0), 0u) << f.reason;
}

TEST_F(PackerTest, ByteArrayConstructorsCheckTheHeader) {
  Bytes ok = twoInts();
  struct Case {
    char const* name;
    Bytes bytes;
    char const* reason;
  };
  Bytes longer = ok;
  // Adding one to the low byte of the length word announces 11 payload bytes where 10 follow.
  longer[8] += 1;
  Bytes badMagic = ok;
  // Flipping the lowest bit of the magic's first byte turns 40506070 into 40506071.
  badMagic[0] ^= 1;
  std::vector<Case> cases = {
      {"short", Bytes(ok.begin(), ok.begin() + 15), "Bad message: 15 bytes cannot hold a message header (16 bytes)."},
      {"magic", badMagic, "Bad message received. Magic was 40506071 expected 40506070."},
      {"length", longer, "Bad message: the header announces 11 bytes of entries but 10 follow."},
  };
  for (Case const& c : cases) {
    Raised f = quietlyRaisedBy([&] { fromBytes(c.bytes); });
    EXPECT_EQ(f.method, "Packer::Packer") << c.name;
    EXPECT_EQ(f.reason, c.reason) << c.name;
    // The adopting constructor frees the buffer it was given also when it fails.
    unsigned char* adopted = new unsigned char[c.bytes.size() + 1];
    std::memcpy(adopted, c.bytes.data(), c.bytes.size());
    f = quietlyRaisedBy([&] { Packer p(int(c.bytes.size()), adopted); });
    EXPECT_EQ(f.reason, c.reason) << c.name;
  }
}

TEST_F(PackerTest, AdoptedBufferIsReadAndGrown) {
  Bytes m = twoInts();
  unsigned char* adopted = new unsigned char[m.size()];
  std::memcpy(adopted, m.data(), m.size());
  // After the two ints are read, packing in PACKUNPACKED starts a new message. Its 5005-byte entry
  // needs more room than the 26-byte buffer given.
  Packer p(int(m.size()), adopted);
  int a, b;
  p.unpack(a);
  p.unpack(b);
  EXPECT_EQ(a + b, 3);
  Bytes big(5000, 9);
  p.pack(big.data(), 5000);  // a new message in a grown buffer
  EXPECT_EQ(payloadBytes(p).size(), 5005u);
}

// --- a peer of the other byte order ------------------------------------------------------------------

// Every numeric width, dates, frames, counts and texts as a big-endian peer
// writes them.
Bytes bigEndianPeerPayload() {
  PeerWriter w(true);
  // Written in the other byte order, mirroring the native layouts: a frame with 16-bit magic and
  // version, scalars, signed char and bool as single bytes, a date's flag and seconds, and arrays
  // with 32-bit counts.
  w.u8(0x7F).n16(1241).n16(5);
  w.u8(0x03).n16(0xFFFE);                 // short -2
  w.u8(0x04).n16(0x1234);                 // unsigned short
  w.u8(0x05).n32(0xFFFFFFF9u);            // int -7
  w.u8(0x06).n32(0x01020304u);            // unsigned int
  w.u8(0x07).n64(0xFFFFFFFFFFFFFFFEull);  // long long -2
  w.u8(0x08).n64(0x0102030405060708ull);
  w.u8(0x0B).f32(1.5f);
  w.u8(0x0C).f64(-2.25);
  w.u8(0x01).u8(0xFE);  // signed char -2
  w.u8(0x10).u8(1);
  w.u8(0x12).u8(0).n32(86400);
  // Edge values check that sign bits and zero counts survive conversion: -32768 through 0x8000,
  // the smallest long long through 0x8000000000000000, and an empty int array.
  w.u8(0x83).n32(2).n16(1).n16(0x8000);
  w.u8(0x84).n32(1).n16(0xABCD);
  w.u8(0x85).n32(2).n32(5).n32(0xFFFFFFFFu);
  w.u8(0x86).n32(1).n32(0xDEADBEEFu);
  w.u8(0x87).n32(1).n64(0x8000000000000000ull);
  w.u8(0x88).n32(1).n64(3);
  w.u8(0x8B).n32(2).f32(0.5f).f32(-4.0f);
  w.u8(0x8C).n32(1).f64(1e-300);
  w.u8(0x82).n32(3).u8(1).u8(2).u8(3);
  w.u8(0x8E).n32(3).text("AB");
  w.u8(0x91).n32(2).text("xy").text("");
  w.u8(0x92).n32(2).u8(0).n32(1).u8(1).n32(0xFFFFFFFFu);
  w.u8(0x90).n32(2).u8(0).u8(1);
  w.u8(0x85).n32(0);
  w.u8(0x7E);
  return w.payload();
}

// Shared by the constructor and channel tests, so every way of converting is held to the same
// values.
void expectPeerValues(Packer& r) {
  short magic, version;
  r.unpackFrame(magic, version);
  EXPECT_EQ(magic, 1241);
  EXPECT_EQ(version, 5);
  short s;
  unsigned short us;
  int i;
  unsigned int ui;
  long long ll;
  unsigned long long ull;
  float f;
  double d;
  signed char sc;
  bool b;
  hDate date(0, false);
  r.unpack(s);
  r.unpack(us);
  r.unpack(i);
  r.unpack(ui);
  r.unpack(ll);
  r.unpack(ull);
  r.unpack(f);
  r.unpack(d);
  r.unpack(sc);
  r.unpackBool(b);
  r.unpack(date);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0x1234);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(ui, 0x01020304u);
  EXPECT_EQ(ll, -2);
  EXPECT_EQ(ull, 0x0102030405060708ull);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(sc, -2);
  EXPECT_TRUE(b);
  EXPECT_EQ(date.getSeconds(), 86400);

  short s2[2];
  unsigned short us1[1];
  int i2[2];
  unsigned int ui1[1];
  long long ll1[1];
  unsigned long long ull1[1];
  float f2[2];
  double d1[1];
  unsigned char uc3[3];
  hString text;
  hString texts[2];
  hDate dates[2] = {hDate(0, false), hDate(0, false)};
  bool b2[2];
  int none[1];
  EXPECT_EQ(r.getNElements(), 2);
  EXPECT_EQ(r.unpack(s2), 2);
  EXPECT_EQ(r.unpack(us1), 1);
  EXPECT_EQ(r.unpack(i2), 2);
  EXPECT_EQ(r.unpack(ui1), 1);
  EXPECT_EQ(r.unpack(ll1), 1);
  EXPECT_EQ(r.unpack(ull1), 1);
  EXPECT_EQ(r.unpack(f2), 2);
  EXPECT_EQ(r.unpack(d1), 1);
  EXPECT_EQ(r.unpack(uc3), 3);
  r.unpack(text);
  EXPECT_EQ(r.unpack(texts), 2);
  EXPECT_EQ(r.unpack(dates), 2);
  EXPECT_EQ(r.unpackBool(b2), 2);
  // An empty array returns 0 and leaves none untouched.
  EXPECT_EQ(r.unpack(none), 0);
  r.endFrame();
  EXPECT_EQ(s2[0], 1);
  EXPECT_EQ(s2[1], -32768);
  EXPECT_EQ(us1[0], 0xABCD);
  EXPECT_EQ(i2[0], 5);
  EXPECT_EQ(i2[1], -1);
  EXPECT_EQ(ui1[0], 0xDEADBEEFu);
  EXPECT_EQ(ll1[0], (-9223372036854775807LL - 1));
  EXPECT_EQ(ull1[0], 3u);
  EXPECT_EQ(f2[0], 0.5f);
  EXPECT_EQ(f2[1], -4.0f);
  EXPECT_EQ(d1[0], 1e-300);
  EXPECT_EQ(uc3[2], 3);
  EXPECT_STREQ(text.c_str(), "AB");
  EXPECT_STREQ(texts[0].c_str(), "xy");
  EXPECT_TRUE(texts[1].isEmpty());
  EXPECT_EQ(dates[0].getSeconds(), 1);
  EXPECT_TRUE(dates[0].isValid());
  EXPECT_FALSE(dates[1].isValid());
  EXPECT_FALSE(b2[0]);
  EXPECT_TRUE(b2[1]);
}

TEST_F(PackerTest, PeerOfTheOtherByteOrderThroughTheConstructors) {
  // A tag of four different bytes shows whether the header words were converted.
  Bytes m = PeerWriter(true).raw(bigEndianPeerPayload()).message(0x01020304);
  auto r = fromBytes(m);
  EXPECT_EQ(r->getMessageTag(), 0x01020304);
  expectPeerValues(*r);

  unsigned char* adopted = new unsigned char[m.size()];
  std::memcpy(adopted, m.data(), m.size());
  Packer a(int(m.size()), adopted);
  expectPeerValues(a);
}

TEST_F(PackerTest, PeerOfTheOtherByteOrderThroughAChannel) {
  Bytes m = PeerWriter(true).raw(bigEndianPeerPayload()).message(42);
  MemoryCommChan chan(true);
  chan.feed(m);
  Packer r(0);
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  EXPECT_EQ(r.getMessageTag(), 42);
  expectPeerValues(r);
}

TEST_F(PackerTest, MessageInTheOrderTheChannelDidNotExpectIsConverted) {
  // The channel believes the peer is of our order, but the magic says not.
  Bytes m = PeerWriter(true).raw(bigEndianPeerPayload()).message(42);
  MemoryCommChan chan(false);
  chan.feed(m);
  Packer r(0);
  // The magic, read in the wrong order, is what makes receive convert, whatever the channel
  // assumed.
  EXPECT_EQ(r.receive(chan), CommChan::OK);
  EXPECT_EQ(r.getMessageTag(), 42);
  expectPeerValues(r);
}

TEST_F(PackerTest, ConvertedMessageIsHandedOnInOurOrder) {
  Bytes big = PeerWriter(true).raw(bigEndianPeerPayload()).message(42);
  auto r = fromBytes(big);
  // After conversion the Packer's bytes are in host order. messageBytes therefore gives a native
  // message of the same size, which a plain reader parses again.
  Bytes native = messageBytes(*r, 0);
  EXPECT_EQ(native.size(), big.size());
  // The header and the numbers are ours now; a reader of our order gets the values.
  std::int32_t magic;
  std::memcpy(&magic, native.data(), 4);
  EXPECT_EQ(magic, 40506070);
  auto again = fromBytes(native);
  EXPECT_EQ(again->getMessageTag(), 42);
  expectPeerValues(*again);
}

// --- container frame ------------------------------------------------------------------------------

class Point : public Packable {
 public:
  Point() = default;
  Point(int x, int y) : myX(x), myY(y) {}
  // A container reads each element back through unpack, so pack and unpack must write and read the
  // same entries in the same order.
  void pack(Packer& p) const override {
    p.packFrame(7, 1);
    p.pack(myX);
    p.pack(myY);
    p.endFrame();
  }
  void unpack(Packer& p) override {
    short m, v;
    p.unpackFrame(m, v);
    p.unpack(myX);
    p.unpack(myY);
    p.endFrame();
  }
  bool operator==(Point const& o) const { return myX == o.myX && myY == o.myY; }

 private:
  int myX = 0;
  int myY = 0;
};

TEST_F(PackerTest, ContainerFrameBytes) {
  std::vector<int> values = {5, 6};
  Packer p(0);
  pack(p, values.begin(), values.end());
  // A container goes out as a frame with magic 67 (0x43) and version 1, then an int count, then
  // the elements, then 0x7E.
  EXPECT_EQ(payloadBytes(p), (Bytes{0x7F, 0x43, 0x00, 0x01, 0x00, 0x05, 0x02, 0x00, 0x00, 0x00, 0x05,
                                    0x05, 0x00, 0x00, 0x00, 0x05, 0x06, 0x00, 0x00, 0x00, 0x7E}));
}

TEST_F(PackerTest, ContainerFrameRoundTrips) {
  std::vector<int> ints = {1, -2, 3};
  std::list<hString> texts = {hString("a"), hString(""), hString("ccc")};
  std::vector<Point> points = {Point(1, 2), Point(3, 4)};
  std::vector<double> none;
  std::vector<bool> flags = {true, false};
  Packer p(0);
  // Each container, the empty one included, is framed on its own. unpack appends through
  // back_inserter, and the unpack calls must come in the order the containers were written.
  pack(p, ints.begin(), ints.end());
  pack(p, texts.begin(), texts.end());
  pack(p, points.begin(), points.end());
  pack(p, none.begin(), none.end());
  pack(p, flags.begin(), flags.end());
  auto r = fromBytes(messageBytes(p));
  std::vector<int> ints2;
  std::list<hString> texts2;
  std::vector<Point> points2;
  std::vector<double> none2;
  std::vector<bool> flags2;
  unpack(*r, std::back_inserter(ints2));
  unpack(*r, std::back_inserter(texts2));
  unpack(*r, std::back_inserter(points2));
  unpack(*r, std::back_inserter(none2));
  unpack(*r, std::back_inserter(flags2));
  EXPECT_EQ(ints2, ints);
  EXPECT_EQ(texts2, texts);
  EXPECT_EQ(points2, points);
  EXPECT_TRUE(none2.empty());
  EXPECT_EQ(flags2, flags);
}

TEST_F(PackerTest, ContainerFrameRefusals) {
  std::vector<int> values = {1, 2};
  Raised f = quietlyRaisedBy([&] {
    Packer p(0);
    // Passing end before begin is refused as iterators in the wrong order.
    pack(p, values.end(), values.begin());
  });
  EXPECT_EQ(f.method, "Packer::pack(STL)");
  EXPECT_EQ(f.reason, "InputIterators appear to be in the wrong order.");

  struct Case {
    short magic, version;
    int count;
    char const* reason;
  };
  std::vector<Case> cases = {
      {68, 1, 0, "Bad magic number 68, expected 67."},
      {67, 2, 0, "Bad version number 2, expected 1."},
      {67, 1, -1, "Bad element count -1."},
  };
  // Hand-built frames with a wrong magic, a wrong version or a negative count are refused by
  // unpack(STL). It expects magic 67, version 1 and a count that is not negative.
  for (Case const& c : cases) {
    Packer p(0);
    p.packFrame(c.magic, c.version);
    p.pack(c.count);
    p.endFrame();
    auto r = fromBytes(messageBytes(p));
    std::vector<int> out;
    f = quietlyRaisedBy([&] { unpack(*r, std::back_inserter(out)); });
    EXPECT_EQ(f.method, "Packer::unpack(STL)");
    EXPECT_EQ(f.reason, c.reason);
  }
}

// --- arrays placed in the receiver's memory -----------------------------------------------------

// A target that gives its own memory for arrays of the type and records
// every offer.
class VectorTarget : public Packer::ArrayTarget {
 public:
  explicit VectorTarget(bool accepts = true) : myAccepts(accepts) {}
  // Offered an array's type and count while a message is received. Returning memory moves the
  // array out of the buffer into that memory; returning nullptr leaves it in the message. This
  // target accepts only float arrays.
  void* place(int type, std::int64_t count) override {
    offers.push_back(std::to_string(type) + "x" + std::to_string(count));
    if (!myAccepts || type != hFLOAT32) return nullptr;
    // Filled with -1, so any element that receive failed to write would show.
    values.assign(size_t(count), -1.0f);
    return values.data();
  }
  std::vector<std::string> offers;
  std::vector<float> values;

 private:
  bool myAccepts;
};

// The message: a code, a small float array (not offered), a large one, a
// text and a code after it.
Bytes messageWithALargeArray(size_t n) {
  // Ten floats are 40 bytes, below the smallest size ever offered to a target. Only the large
  // array is offered.
  std::vector<float> small(10, 0.5f);
  std::vector<float> large(n);
  for (size_t i = 0; i < n; ++i) large[i] = float(i) * 0.25f;
  return packedMessage([&](Packer& p) {
    p.pack(224);
    p.pack(small.data(), unsigned(small.size()));
    p.pack(large.data(), unsigned(large.size()));
    p.pack(hString("after"));
    p.pack(7);
  });
}

void expectLargeArrayMessage(Packer& r, size_t n, float const* placed) {
  int code = 0;
  r.unpack(code);
  EXPECT_EQ(code, 224);
  float small[10];
  EXPECT_EQ(r.unpack(small), 10);
  // hFLOAT32 | 128 is the float array type.
  EXPECT_EQ(r.getNextDataType(), hFLOAT32 | 128);
  EXPECT_EQ(r.getNElements(), int(n));
  // What is left counts the array's bytes as they were in the message.
  EXPECT_EQ(r.getNRemainingBytes(), int(5 + 4 * n + 5 + 6 + 5));
  // Gives the target's memory when the array was placed there, and nullptr when it stayed in the
  // buffer.
  EXPECT_EQ(r.getNextPlacedArray(), static_cast<void const*>(placed));
  std::vector<float> copy(n);
  EXPECT_EQ(r.unpack(copy.data()), int(n));
  EXPECT_EQ(copy[1], 0.25f);
  EXPECT_EQ(copy[n - 1], float(n - 1) * 0.25f);
  hString text;
  r.unpack(text);
  EXPECT_STREQ(text.c_str(), "after");
  int last = 0;
  r.unpack(last);
  EXPECT_EQ(last, 7);
}

TEST_F(PackerTest, ALargeArrayIsPlacedInTheTargetsMemoryAndReadsAsTheArray) {
  struct Case {
    char const* name;
    size_t n;          // elements of the large array
    bool otherOrder;   // the peer writes in the other byte order
  } const cases[] = {
      {"inside the first piece", 20000, false},
      {"beyond the first piece", 300000, false},
      {"other order, inside the first piece", 20000, true},
      {"other order, beyond the first piece", 300000, true},
      {"exactly the smallest placed", size_t(Packer::placedArrayBytes / 4), true},
  };
  for (Case const& c : cases) {
    Bytes const native = messageWithALargeArray(c.n);
    MemoryCommChan chan(c.otherOrder);
    chan.feed(c.otherOrder ? inOtherOrder(native) : native);
    VectorTarget target;
    Packer r(0);
    ASSERT_EQ(r.receive(chan, &target), CommChan::OK) << c.name;
    // Only the large array is offered, as type 11 (hFLOAT32) together with its count.
    EXPECT_EQ(target.offers, std::vector<std::string>{"11x" + std::to_string(c.n)}) << c.name;
    ASSERT_EQ(target.values.size(), c.n) << c.name;
    EXPECT_EQ(target.values[3], 0.75f) << c.name;
    EXPECT_EQ(target.values[c.n - 1], float(c.n - 1) * 0.25f) << c.name;
    // The buffer holds the rest, not the array.
    EXPECT_LT(r.getCapacity(), 1000) << c.name;
    // A copy reads the same.
    Packer copy(r);
    expectLargeArrayMessage(copy, c.n, target.values.data());
    // Read into the placed memory itself: nothing is copied.
    int code = 0;
    float small[10];
    r.unpack(code);
    r.unpack(small);
    // Element 2 held 2 × 0.25 = 0.5. If unpack copied from anywhere else, the 99 set after receive
    // would be overwritten.
    target.values[2] = 99;
    EXPECT_EQ(r.unpack(target.values.data()), int(c.n));
    EXPECT_EQ(target.values[2], 99.0f) << c.name;
    // The message goes on as it came, in this order: sent, and as bytes.
    target.values[2] = 0.5f;
    MemoryCommChan out;
    EXPECT_EQ(r.send(&out, 0), CommChan::OK);
    EXPECT_EQ(out.sent(), native) << c.name;
    EXPECT_EQ(messageBytes(r, 0), native) << c.name;
  }
}

TEST_F(PackerTest, AnArrayTheTargetDeclinesStaysInTheMessage) {
  Bytes const native = messageWithALargeArray(30000);
  for (bool otherOrder : {false, true}) {
    MemoryCommChan chan(otherOrder);
    chan.feed(otherOrder ? inOtherOrder(native) : native);
    VectorTarget target(false);
    Packer r(0);
    ASSERT_EQ(r.receive(chan, &target), CommChan::OK);
    // Declined, the array stays in the buffer, and getNextPlacedArray gives nullptr.
    EXPECT_EQ(target.offers, std::vector<std::string>{"11x30000"});
    expectLargeArrayMessage(r, 30000, nullptr);
  }
  // Without a target, a message of the other order is converted all the same.
  MemoryCommChan chan(true);
  chan.feed(inOtherOrder(native));
  Packer r(0);
  ASSERT_EQ(r.receive(chan), CommChan::OK);
  expectLargeArrayMessage(r, 30000, nullptr);
}

TEST_F(PackerTest, AMessageThatEndsInsideAPlacedArrayIsAFailedReceive) {
  Bytes native = messageWithALargeArray(300000);
  // Cutting the message in half ends it inside the large array. receive reports INCOMPLETE and
  // leaves nothing to read.
  native.resize(native.size() / 2);
  MemoryCommChan chan;
  chan.feed(native);
  VectorTarget target;
  Packer r(0);
  EXPECT_EQ(r.receive(chan, &target), CommChan::INCOMPLETE);
  EXPECT_EQ(r.getNextDataType(), 0);
}

TEST_F(PackerTest, RemainingBytes) {
  Packer p(0);
  p.pack(1);
  p.pack(hString("abc"));
  EXPECT_EQ(p.getNRemainingBytes(), 0);  // being written
  auto r = fromBytes(messageBytes(p));
  // 14 = the int entry (5) plus the text "abc" with its NUL (1 + 4 + 4); after the int, 9 remain.
  EXPECT_EQ(r->getNRemainingBytes(), 14);
  int a;
  r->unpack(a);
  EXPECT_EQ(r->getNRemainingBytes(), 9);
}

TEST_F(PackerTest, CopiesReadIndependently) {
  auto r = fromBytes(twoInts());
  int a;
  r->unpack(a);
  // The copy starts at r's place, after the first int, and reading the copy leaves r's place
  // unchanged.
  Packer copy(*r);
  int b;
  copy.unpack(b);
  EXPECT_EQ(b, 2);
  r->unpack(b);
  EXPECT_EQ(b, 2);
  Packer assigned(0);
  assigned = copy;  // PACKUNPACKED: nothing left
  EXPECT_EQ(quietlyRaisedBy([&] { assigned.unpack(b); }).reason, "No more data to unpack.");
  assigned.first();
  assigned.unpack(b);
  EXPECT_EQ(b, 1);
  // Self-assignment must keep the state and the place: after first and one read, the next read is
  // 2.
  assigned = assigned;
  assigned.unpack(b);
  EXPECT_EQ(b, 2);
}

}  // namespace

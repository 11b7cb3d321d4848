/*
 * Checks StoreDetails through its printed line, its comparisons and its Packer frames. fullRecord
 * sets every field to a non-default value, and printed turns a record into its line. writeFrame
 * builds frames of any version by hand, so the reader is tested against older and newer writers.
 * The read-back tests read past the frame afterwards to show that unpack stopped in the right
 * place. Refused frames are checked for the method and reason they report.
 */
#include "naming/StoreDetails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

const long kSeconds = 31536000;  // 1971-01-01 00:00:00 UTC
// A second date, used for the receiving record and for one of the unequal records.
const long kOtherSeconds = 1000000000;

hDate utc(long seconds) { return hDate(seconds, false); }

// Name, class and subclass are given in mixed case; as hLCString fields they print in lower case,
// as "seis:stack:migrated".
StoreDetails fullRecord() {
  return StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                      hString("a remark"), utc(kSeconds), hString("X"), 4096, 17, ProjectType::KELVO);
}

std::string printed(StoreDetails const& d) {
  std::ostringstream out;
  out << d;
  return out.str();
}

// A frame of the given version as an older or newer writer sends it: the
// fields of fullRecord, the count as an Int64, then an Int32 99 after the frame.
void writeFrame(Packer& p, short version, bool countAsUInt32 = false) {
  // The magic number is written as a literal here, so a change to StoreDetails::Magic shows up as
  // refused frames.
  p.packFrame(6654, version);
  p.pack(hString("Seis"));
  p.pack(3);
  p.pack(hString("Stack"));
  p.pack(hString("Migrated"));
  if (countAsUInt32)
    p.pack(1200u);
  else
    p.pack(1200LL);
  p.pack(hString("hostA"));
  p.pack(hString("a remark"));
  if (version >= 2) p.pack(int(kSeconds));
  if (version >= 3) p.pack(hString("X"));
  if (version >= 5) {
    p.pack(4096LL);
    p.pack(17);
  }
  if (version >= 6) p.pack(int(ProjectType::KELVO));
  // 0 is the flag value for a valid date.
  if (version >= 7) p.pack(static_cast<signed char>(0));
  // These entries, a string and a nested frame, stand for fields the reader does not know;
  // skipFrame has to pass over both.
  if (version >= 8) {
    p.pack(hString("newer"));
    p.packFrame(2, 2);
    p.pack(1.0);
    p.endFrame();
  }
  p.endFrame();
  // The trailing 99 lets a test check that unpack stopped exactly at the end of the frame.
  p.pack(99);
}

TEST(StoreDetails, Constructors) {
  // Host, remark and the invalid date print nothing, so the default record shows only bare colons,
  // 0, 0, D, -1, -1 and NoType.
  EXPECT_EQ(printed(StoreDetails()), ":::0:0::::D:-1:-1:NoType");
  EXPECT_EQ(printed(StoreDetails(ProjectType::TAM, hString("h1"), hLCString("Abc"), 2)),
            "abc:::2:0:h1:::D:-1:-1:Tamsu");
  // The eleven-argument constructor has to give NOTYPE; utc(0) prints as 01-Jan-70 00:00:00.
  StoreDetails noType(hLCString("s"), 1, hLCString("c"), hLCString("sc"), 5, hString("h"), hString("r"), utc(0),
                      hString("D"), 10, 1);
  EXPECT_EQ(printed(noType), "s:c:sc:1:5:h:r:01-Jan-70 00:00:00:D:1:10:NoType");
}

TEST(StoreDetails, PrintedLine) {
  // The 17 before the 4096 shows that print puts the auxiliary number ahead of the size.
  EXPECT_EQ(printed(fullRecord()), "seis:stack:migrated:3:1200:hostA:a remark:01-Jan-71 00:00:00:X:17:4096:Kelvo");
}

TEST(StoreDetails, CopyAssignmentAndEquality) {
  StoreDetails a = fullRecord();
  StoreDetails b(a);
  EXPECT_TRUE(a == b);
  StoreDetails c;
  c = a;
  EXPECT_TRUE(c == a);
  StoreDetails& same = c;
  // Assigning c to itself through a reference exercises the self-assignment guard.
  c = same;
  EXPECT_TRUE(c == a);

  // Records that differ in one field only are not equal.
  std::vector<StoreDetails> others = {
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                   hString("a remark"), utc(kSeconds), hString("X"), 4096, 18, ProjectType::KELVO),
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                   hString("a remark"), utc(kSeconds), hString("X"), 4096LL + (1LL << 40), 17, ProjectType::KELVO),
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                   hString("a remark"), utc(kOtherSeconds), hString("X"), 4096, 17, ProjectType::KELVO),
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                   hString("a remark"), utc(kSeconds), hString("X"), 4096, 17, ProjectType::RULM),
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1201, hString("hostA"),
                   hString("a remark"), utc(kSeconds), hString("X"), 4096, 17, ProjectType::KELVO),
      StoreDetails(hLCString("Seis"), 3, hLCString("Stack"), hLCString("Migrated"), 1200, hString("hostA"),
                   hString("A remark"), utc(kSeconds), hString("X"), 4096, 17, ProjectType::KELVO),
  };
  // Each record changes one field of fullRecord: the auxiliary number, the size by 2^40 (so all 64
  // bits count), the date, the project type, the count, or the case of the remark, which as an
  // hString keeps its case. Both != and == are checked.
  for (StoreDetails const& o : others) {
    EXPECT_TRUE(o != a) << o;
    EXPECT_FALSE(o == a) << o;
  }
}

TEST(StoreDetails, OrderByNameThenVersion) {
  // Built with the four-field constructor, so only name and version differ.
  StoreDetails a1(ProjectType::NOTYPE, hString(""), hLCString("a"), 5);
  StoreDetails b0(ProjectType::NOTYPE, hString(""), hLCString("b"), -3);
  StoreDetails b_1(ProjectType::NOTYPE, hString(""), hLCString("b"), -1);
  StoreDetails b00(ProjectType::NOTYPE, hString(""), hLCString("b"), 0);
  // The name decides first: a with version 5 sorts before b with version -3.
  EXPECT_TRUE(a1 < b0);
  EXPECT_FALSE(b0 < a1);
  // Versions compare as signed ints, so -1 sorts before 0.
  EXPECT_TRUE(b_1 < b00);
  EXPECT_FALSE(b00 < b_1);
  // The order is strict: no record is less than itself.
  EXPECT_FALSE(b00 < b00);
}

TEST(StoreDetails, RoundTrips) {
  // The default record checks that an empty record with an invalid date survives the trip.
  for (StoreDetails const& sent : {StoreDetails(), fullRecord()}) {
    Packer p(0);
    sent.pack(p);
    auto in = received(p);
    // Unpacking into a full record shows that every field is overwritten, including a date made
    // invalid by the flag.
    StoreDetails back = fullRecord();
    in->unpack(back);
    EXPECT_TRUE(back == sent) << back << " / " << sent;
    // No bytes remain, so unpack consumed everything pack wrote.
    EXPECT_EQ(in->getNRemainingBytes(), 0);
  }
}

TEST(StoreDetails, FrameEntries) {
  Packer p(0);
  fullRecord().pack(p);
  auto in = received(p);
  short magic = 0, version = 0;
  // Reads the entries one by one in pack's order and checks the numbers; the texts are read only
  // to move past them.
  in->unpackFrame(magic, version);
  EXPECT_EQ(magic, 6654);
  EXPECT_EQ(version, 7);
  hString text;
  int i = 0;
  long long wide = 0;
  in->unpack(text);
  in->unpack(i);
  EXPECT_EQ(i, 3);
  in->unpack(text);
  in->unpack(text);
  in->unpack(wide);  // the count as an Int64
  EXPECT_EQ(wide, 1200);
  in->unpack(text);
  in->unpack(text);
  in->unpack(i);
  EXPECT_EQ(i, kSeconds);
  in->unpack(text);
  in->unpack(wide);
  EXPECT_EQ(wide, 4096);
  in->unpack(i);
  EXPECT_EQ(i, 17);
  in->unpack(i);
  EXPECT_EQ(i, int(ProjectType::KELVO));
  signed char invalid = 9;
  in->unpack(invalid);
  EXPECT_EQ(invalid, 0);
  in->endFrame();
}

// Older versions give the fields their writers lacked fixed defaults; a
// version 1 frame leaves the receiving record's date alone.
TEST(StoreDetails, ReadsOlderAndNewerVersions) {
  // Date of the receiving record. Versions 0 and 1 carry no date, so their expected records keep
  // it.
  hDate before = utc(kOtherSeconds);
  struct Case {
    short version;
    StoreDetails expected;
  };
  // Version 4 shows the short code arriving while size and auxiliary number still default to -1;
  // version 5 adds those two but not the project type.
  std::vector<Case> cases = {
      {0, StoreDetails(hLCString("seis"), 3, hLCString("stack"), hLCString("migrated"), 1200, hString("hostA"),
                       hString("a remark"), before, hString("D"), -1, -1, ProjectType::NOTYPE)},
      {1, StoreDetails(hLCString("seis"), 3, hLCString("stack"), hLCString("migrated"), 1200, hString("hostA"),
                       hString("a remark"), before, hString("D"), -1, -1, ProjectType::NOTYPE)},
      {2, StoreDetails(hLCString("seis"), 3, hLCString("stack"), hLCString("migrated"), 1200, hString("hostA"),
                       hString("a remark"), utc(kSeconds), hString("D"), -1, -1, ProjectType::NOTYPE)},
      {4, StoreDetails(hLCString("seis"), 3, hLCString("stack"), hLCString("migrated"), 1200, hString("hostA"),
                       hString("a remark"), utc(kSeconds), hString("X"), -1, -1, ProjectType::NOTYPE)},
      {5, StoreDetails(hLCString("seis"), 3, hLCString("stack"), hLCString("migrated"), 1200, hString("hostA"),
                       hString("a remark"), utc(kSeconds), hString("X"), 4096, 17, ProjectType::NOTYPE)},
      {6, fullRecord()},
      {7, fullRecord()},
      {8, fullRecord()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.version);
    Packer p(0);
    writeFrame(p, c.version);
    auto in = received(p);
    // The receiving record starts with values unlike both the defaults and fullRecord, so any
    // field unpack fails to set shows up.
    StoreDetails back(hLCString("old"), 9, hLCString("c"), hLCString("s"), 1, hString("h"), hString("r"), before,
                      hString("Q"), 5, 5, ProjectType::TAM);
    in->unpack(back);
    EXPECT_TRUE(back == c.expected) << back << " / " << c.expected;
    int after = 0;
    // Reading 99 shows the frame, including version 8's extras, was skipped to its end.
    in->unpack(after);
    EXPECT_EQ(after, 99);
  }
}

TEST(StoreDetails, CountAsUInt32OrInt64) {
  Packer p(0);
  // The count goes out as a UInt32 entry here, which unpack reads directly.
  writeFrame(p, 7, true);
  auto in = received(p);
  StoreDetails back;
  in->unpack(back);
  EXPECT_TRUE(back == fullRecord()) << back;

  // An Int64 above 32 bits keeps its low 32 bits.
  Packer r(0);
  r.packFrame(6654, 7);
  r.pack(hString("n"));
  r.pack(1);
  r.pack(hString(""));
  r.pack(hString(""));
  // A count above 32 bits, of which only the low value 7 survives.
  r.pack(0x100000007LL);
  r.pack(hString(""));
  r.pack(hString(""));
  r.pack(0);
  r.pack(hString("D"));
  r.pack(0LL);
  r.pack(0);
  r.pack(0);
  r.pack(static_cast<signed char>(0));
  r.endFrame();
  auto in2 = received(r);
  in2->unpack(back);
  EXPECT_TRUE(back == StoreDetails(hLCString("n"), 1, hLCString(""), hLCString(""), 7, hString(""), hString(""), utc(0),
                                   hString("D"), 0, 0))
      << back;
}

TEST(StoreDetails, RefusedFrames) {
  struct Case {
    short magic;
    short version;
    char const* reason;
  };
  // One frame has a magic number one below 6654 and the other a negative version; both are
  // otherwise empty.
  Case const cases[] = {
      {6653, 7, "Expected 6654 as a magic number, but found 6653. Not a StoreDetails object here."},
      {6654, -1, "Expected a version number >= 0 ... not -1!"},
  };
  for (Case const& c : cases) {
    Packer p(0);
    p.packFrame(c.magic, c.version);
    p.endFrame();
    auto in = received(p);
    StoreDetails back;
    // quietlyRaisedBy gives back the method and reason of the fatal message; the record stays
    // equal to a default one because the checks come before every read.
    auto r = quietlyRaisedBy([&] { in->unpack(back); });
    EXPECT_EQ(r.method, "StoreDetails::unpack");
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_TRUE(back == StoreDetails());  // nothing read
  }
}

}  // namespace

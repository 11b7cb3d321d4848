/*
 * Exercises SegyFormatFile by writing format files through the SegyRelease fixture, into the
 * working directory or the system files, and loading them. Each test first sets a binary header,
 * which loadFormat requires. The tests then check the attribute list order: the file's lines, then
 * the added TRACE and CMP. They also check the offset and storage type answered for each name, the
 * parsed line specs, and the text and origin of every fatal report, caught by failure or raisedBy.
 */
#include "stores/trace/SegyFormatFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Names;

class SegyFormatFileTest : public QuietTest {
 protected:
  SegyFormatFileTest() {
    segytest::BinaryHeaderBytes bytes(true);
    // Binary-header offsets 20, 16 and 24 hold the samples per trace, the sample interval and the
    // sample format. The TRACE attribute's length 500 and sample rate 4.0 come from the first two.
    bytes.set(20, 2, 500).set(16, 2, 4000).set(24, 2, 5);
    // Set before any load: loadFormat is fatal without a binary header, as
    // BinaryHeaderBytesComesFirst checks at the end.
    layout.setBinaryHeader(hHandle<SegyBinaryHeader>(new SegyBinaryHeader(bytes.data())));
  }

  // Writes name.syf into the working directory and loads it.
  bool load(std::string const& text, std::string const& name = "layout") {
    // The name is passed without ".syf"; loadFormat adds the extension itself.
    release.local(name + ".syf", text);
    return layout.loadFormat(name.c_str());
  }
  // "origin: text" of the fatal report of loading text.
  std::string loadFailure(std::string const& text) {
    return failure([&] { load(text); });
  }
  Names attributeNames() const { return elementNames(layout.getAttributeList()); }

  segytest::SegyRelease release;
  SegyFormatFile layout;
};

TEST_F(SegyFormatFileTest, FormatLineAloneGivesTraceAndCmp) {
  // The keyword in any case, a file with no final newline, and a file of nothing but a comment all
  // give just the two added attributes.
  for (char const* text : {"FORMAT RULM\n", "format rulm\n", "Format Rulm", "\n# nothing but a comment\n"}) {
    // A fresh layout for each text, so nothing from an earlier load is carried over; it shares the
    // fixture's header through getHeader.
    SegyFormatFile fresh;
    fresh.setBinaryHeader(layout.getHeader());
    release.local("alone.syf", text);
    ASSERT_TRUE(fresh.loadFormat("alone")) << text;
    std::list<Attribute> attributes = fresh.getAttributeList();
    EXPECT_EQ(elementNames(attributes), (Names{"TRACE", "CMP"})) << text;
    EXPECT_EQ(attributes.front().getLength(), 500);
    EXPECT_DOUBLE_EQ(attributes.front().getSampleRate(), 4.0);
    // Names are looked up in any case: "trace" answers as TRACE.
    EXPECT_EQ(fresh.getAttributeOffset("trace"), 240);
    EXPECT_EQ(fresh.getSegyType("TRACE"), hFLOAT32);
    EXPECT_EQ(fresh.getAttributeOffset("CMP"), 20);
    EXPECT_EQ(fresh.getSegyType("CMP"), hINT32);
  }
}

TEST_F(SegyFormatFileTest, FieldLine) {
  // The names cdp_x and stn_y go through the fixed table, and Ffid through the Rulm translations.
  // The location column is read in any case, a leading "+" is accepted on the position, and
  // trailing blanks are stripped from the description. A "#" ends the description.
  ASSERT_TRUE(load("FORMAT RULM\n"
                   "cdp_x  xcoord  trace  181  int4    CMP x coordinate, metres  \n"
                   "Ffid   rec     TRACE  9    int2\n"
                   "stn_y  ycoord  Trace  +89  ieee4 # the receiver's y\n"));
  EXPECT_EQ(attributeNames(), (Names{"CMP.X", "RULM.FFID", "RCVR.RW.Y", "TRACE", "CMP"}));
  // The offset is the 1-based position minus one: 181 gives 180.
  EXPECT_EQ(layout.getAttributeOffset("cmp.x"), 180);
  EXPECT_EQ(layout.getSegyType("CMP.X"), hINT32);
  EXPECT_EQ(layout.getAttributeOffset("RULM.FFID"), 8);
  EXPECT_EQ(layout.getSegyType("RULM.FFID"), hINT16);
  EXPECT_EQ(layout.getAttributeOffset("RCVR.RW.Y"), 88);
  EXPECT_EQ(layout.getSegyType("RCVR.RW.Y"), hFLOAT32);

  auto const& lines = layout.getSpecs().lines;
  // Three field lines plus the added TRACE and CMP.
  ASSERT_EQ(lines.size(), 5u);
  SegyFormatFile::linespec const& cdp = *lines.front();
  EXPECT_EQ(testText(cdp.name), "CMP.X");
  EXPECT_EQ(testText(cdp.name2), "XCOORD");
  EXPECT_EQ(cdp.location, SegyFormatFile::LOCATION_TRACE);
  EXPECT_EQ(testText(cdp.description), "CMP x coordinate, metres");
  EXPECT_EQ(testText(cdp.attribute->getName()), "CMP.X");
  // A line with nothing after its type gets an empty description.
  EXPECT_EQ(testText((*std::next(lines.begin()))->description), "");
  EXPECT_EQ(testText(lines.back()->name), "CMP");
  EXPECT_EQ(testText(layout.getFileName().getName()), "layout.syf");

  // The old names are no longer asked for.
  EXPECT_EQ(failure([&] { layout.getAttributeOffset("CDP_X"); }),
            "SegyFormatFile::doGetAttributeOffset: Attribute 'CDP_X' is not defined in format file '" +
                testText(layout.getFileName().getFilename()) + "'.");
}

TEST_F(SegyFormatFileTest, RulmNames) {
  // REEL_TRACE is renamed by the fixed table to SEGY.REEL.COUNT. LINE_TRACE has no entry there and
  // keeps its name as written.
  ASSERT_TRUE(load("REEL_TRACE a trace 5 int4\nLINE_TRACE a trace 1 int4\nCDP_X a trace 181 int4\n"
                   "CDP_Y a trace 185 int4\nSHOT_X a trace 73 int4\nSHOT_Y a trace 77 int4\n"
                   "MIDX a trace 201 int4\nMIDY a trace 205 int4\nMCDP_X a trace 209 int4\n"
                   "MCDP_Y a trace 213 int4\nSTN_X a trace 81 int4\nSTN_Y a trace 85 int4\n"
                   // translated, untranslated but defined, untranslated and undefined
                   "OFFS a trace 37 int4\nSTAT a trace 99 int2\nCMP a trace 21 int4\n"
                   "NSAMP a trace 115 int2\nNSAMP a trace 117 int2\nWEIGHT a trace 169 ieee4\n"));
  EXPECT_EQ(attributeNames(),
            (Names{"SEGY.REEL.COUNT", "LINE_TRACE", "CMP.X", "CMP.Y", "SHOT.RW.X", "SHOT.RW.Y", "MID.X", "MID.Y",
                   "CMP.MEAN.X", "CMP.MEAN.Y", "RCVR.RW.X", "RCVR.RW.Y", "OFFSET", "STATIC", "RULM.CMP", "NSAMP",
                   "NSAMP", "WEIGHT", "TRACE", "CMP"}));
  std::list<Attribute> attributes = layout.getAttributeList();
  // The data type of the attribute at list position i.
  auto type = [&](std::size_t i) {
    auto a = attributes.begin();
    std::advance(a, i);
    return a->getDataType();
  };
  EXPECT_EQ(type(1), hINT32);     // LINE_TRACE, made directly
  // The attribute's type comes from the CMP.X definition, not from the int4 storage column.
  EXPECT_EQ(type(2), hFLOAT64);   // CMP.X by its definition
  EXPECT_EQ(type(12), hFLOAT32);  // OFFSET through the translation
  // 2-byte results are offered as 4-byte integers (STATIC through the
  // translation, the first NSAMP untranslated), unless the list holds one of
  // that name already (the second NSAMP).
  EXPECT_EQ(type(13), hINT32);
  EXPECT_EQ(type(15), hINT32);
  EXPECT_EQ(type(16), hINT16);
  EXPECT_EQ(type(17), hFLOAT32);
  // A second line of a name keeps the first one's offset and type.
  EXPECT_EQ(layout.getAttributeOffset("NSAMP"), 114);
  EXPECT_EQ(layout.getSegyType("NSAMP"), hINT16);
  // The file's CMP line becomes RULM.CMP at position 21, so offset 20. The added CMP also sits at
  // 20.
  EXPECT_EQ(layout.getAttributeOffset("RULM.CMP"), 20);
  EXPECT_EQ(layout.getAttributeOffset("CMP"), 20);
}

TEST_F(SegyFormatFileTest, RepeatedNames) {
  // Two lines of one name both add an attribute; the first keeps offset and type.
  ASSERT_TRUE(load("SHOT a trace 17 int4\nCDP_X a trace 181 int4\nCDP_X b trace 21 int2\n"));
  EXPECT_EQ(attributeNames(), (Names{"SHOT", "CMP.X", "CMP.X", "TRACE", "CMP"}));
  // The first CDP_X line's 180 and int4 answer, not the second's 20 and int2.
  EXPECT_EQ(layout.getAttributeOffset("CMP.X"), 180);
  EXPECT_EQ(layout.getSegyType("CMP.X"), hINT32);
}

// A line written under another line's new name keeps that name's entry
// from being lost: every listed attribute answers.
TEST_F(SegyFormatFileTest, EveryListedAttributeAnswers) {
  // The second line is written under CMP.X, the first line's new name, and is translated on to
  // RULM.CMP.X. That gives each of the two its own entry in traceSpecs.
  ASSERT_TRUE(load("CDP_X a trace 181 int4\nCMP.X b trace 21 int2\n"));
  EXPECT_EQ(attributeNames(), (Names{"CMP.X", "RULM.CMP.X", "TRACE", "CMP"}));
  EXPECT_EQ(layout.getAttributeOffset("CMP.X"), 180);
  EXPECT_EQ(layout.getSegyType("CMP.X"), hINT32);
  EXPECT_EQ(layout.getAttributeOffset("RULM.CMP.X"), 20);
  EXPECT_EQ(layout.getSegyType("RULM.CMP.X"), hINT16);
}

// A file that maps a field to CMP gets no second CMP; TRACE is still added.
TEST_F(SegyFormatFileTest, CmpFromTheFileStays) {
  // Appends a translation that maps CDP to CMP to the system's Rulm table.
  release.system("RulmAttributeTranslations3.txt",
                 std::string(segytest::rulmTranslations()) + "CMP Hesk(int32()) Local(int32()) CDP HINT32 1\n");
  // Reset after the table is written, so the load below names by the changed table.
  NamingTables::resetNaming();
  ASSERT_TRUE(load("CDP a trace 25 int4\n"));
  // The file's CDP line already yields CMP, so only TRACE is added after it.
  EXPECT_EQ(attributeNames(), (Names{"CMP", "TRACE"}));
  EXPECT_EQ(layout.getAttributeOffset("CMP"), 24);
  // The CDP line plus the added TRACE line; no CMP line is added.
  EXPECT_EQ(layout.getSpecs().lines.size(), 2u);
}

TEST_F(SegyFormatFileTest, KeywordLines) {
  // Keywords are read in any case, and the store class and subclass come out lowercase. Key names
  // are translated: ILINE through the fixed table, channel through the Rulm table.
  ASSERT_TRUE(load("storeclass Seismic\nSTORESUBCLASS Gathers\nKeyNames ILINE channel\nFORMAT RULM\n"));
  EXPECT_EQ(testText(layout.getStoreClass()), "seismic");
  EXPECT_EQ(testText(layout.getStoreSubClass()), "gathers");
  std::vector<std::string> keys;
  for (hUCString const& k : layout.getKeyNames()) keys.push_back(testText(k));
  EXPECT_EQ(keys, (std::vector<std::string>{"INLINE", "RULM.CHANNEL"}));
}

TEST_F(SegyFormatFileTest, BinaryFieldsGiveNoAttribute) {
  // Position 3201 gives offset 3200; the line is kept in the specs but gives no attribute.
  ASSERT_TRUE(load("JOBID job binary 3201 int4\n"));
  EXPECT_EQ(attributeNames(), (Names{"TRACE", "CMP"}));
  EXPECT_EQ(layout.getSpecs().lines.front()->location, SegyFormatFile::LOCATION_BINARY);
  EXPECT_EQ(layout.getSpecs().lines.front()->offset, 3200);
  EXPECT_TRUE(layout.getSpecs().lines.front()->attribute.isEmpty());
  std::string const file = testText(layout.getFileName().getFilename());
  // With no attribute, a binary field's name is unknown to the trace lookups and is fatal like any
  // other name.
  EXPECT_EQ(failure([&] { layout.getSegyType("JOBID"); }),
            "SegyFormatFile::doGetSegyType: Attribute 'JOBID' is not defined in format file '" + file + "'.");
}

TEST_F(SegyFormatFileTest, CommentsBlankLinesAndLastLine) {
  // Blank, whitespace-only and CR-ended lines are skipped, "#ILINE" is a whole-line comment, and
  // the last line has no newline. So INLINE appears only once.
  ASSERT_TRUE(load("# a layout\n\n   \t\r\n#ILINE a trace 189 int4\nILINE a trace 189 int4 # inline\r\n"
                   "XLINE a trace 193 int4"));
  EXPECT_EQ(attributeNames(), (Names{"INLINE", "CROSSLINE", "TRACE", "CMP"}));
  EXPECT_EQ(layout.getAttributeOffset("CROSSLINE"), 192);
}

// A line is read whole whatever its length: the rest of a long comment is
// comment however it reads, and lines are counted whole.
TEST_F(SegyFormatFileTest, LongLinesAreReadWhole) {
  std::string const dashes(1100, '-');
  // The first line is "#" plus 1022 dashes, 1023 characters, and the ILINE text after them is
  // still comment. In the third line the part before "#" is 25 + 990 = 1015 characters, within the
  // limit.
  ASSERT_TRUE(load("#" + dashes.substr(0, 1022) + "ILINE ILINE trace 189 int4\n" +
                   "XLINE a trace 193 int4 # " + dashes + " ILINE ILINE trace 189 int4\n" +
                   "stn_y a trace 89 ieee4   " + dashes.substr(0, 990) + "# " + dashes + "\n"));
  EXPECT_EQ(attributeNames(), (Names{"CROSSLINE", "RCVR.RW.Y", "TRACE", "CMP"}));
  // The first listed line is XLINE, since the first file line was all comment. Its comment starts
  // right after the type.
  EXPECT_EQ(testText(layout.getSpecs().lines.front()->description), "");
  EXPECT_EQ(testText((*std::next(layout.getSpecs().lines.begin()))->description), dashes.substr(0, 990));

  // A field line longer than is read of it is refused, not cut.
  struct Case {
    std::string text;
    std::string message;
  };
  Case const cases[] = {
      {"# " + dashes + "\nXLINE a trace 193 int4 " + dashes + "\n",
       "Error on line 2: longer than 1023 characters."},
      // 1023 characters are read; the comment begins one after them.
      {"# " + dashes + "\n#\nILINE a trace 189 int4 " + dashes.substr(0, 1000) + "\n" +
           "XLINE a trace 193 int4 " + dashes.substr(0, 1000) + "# comment\n",
       "Error on line 4: longer than 1023 characters."},
      {"# " + dashes + "\n# " + dashes + "\nILINE a trace 189 int", "Error on line 3: Unknown format 'int'."},
  };
  for (Case const& c : cases) {
    Raised r = raisedBy([&] {
      SegyFormatFile fresh;
      fresh.setBinaryHeader(layout.getHeader());
      release.local("long.syf", c.text);
      fresh.loadFormat("long");
    });
    EXPECT_EQ(r.reason, c.message) << c.text.substr(0, 40);
    EXPECT_EQ(r.method, "SegyFileFormat::myLoadFormat");
  }
}

TEST_F(SegyFormatFileTest, SyntaxErrorsNameTheLine) {
  struct Case {
    char const* line;
    std::string message;
  };
  Case const cases[] = {
      {"FORMAT SEGY", "The FORMAT line (3) must be followed by RULM or HESK, not SEGY."},
      {"FORMAT", "The FORMAT line (3) must be followed by RULM or HESK, not ."},
      {"ILINE", "Error on line 3: column 1 cannot be blank."},
      {"ILINE a header 189 int4", "Error on line 3: segy location must be binary or trace, not header."},
      {"ILINE a", "Error on line 3: segy location must be binary or trace, not ."},
      {"ILINE a TRACE x189 int4", "Error on line 3: position must an integer, not x189."},
      {"ILINE a TRACE", "Error on line 3: position must an integer, not ."},
      {"ILINE a TRACE 189", "Error on line 3: format cannot be blank."},
      {"ILINE a TRACE 189 INT4", "Error on line 3: Unknown format 'INT4'."},
      {"ILINE a TRACE 189 float", "Error on line 3: Unknown format 'float'."},
      // Positions before the record, or beyond what an offset can hold, would
      // have the store read outside the record.
      {"ILINE a TRACE 0 int4", "Error on line 3: position must be between 1 and 2147483647, not 0."},
      {"ILINE a TRACE -4 int4", "Error on line 3: position must be between 1 and 2147483647, not -4."},
      {"ILINE a TRACE + int4", "Error on line 3: position must be between 1 and 2147483647, not +."},
      {"ILINE a TRACE 99999999999999999999 int4",
       "Error on line 3: position must be between 1 and 2147483647, not 99999999999999999999."},
      {"KEYNAMES ILINE", "Error on line 3: KEYNAMES must be followed by two key names."},
  };
  for (Case const& c : cases) {
    std::string const text = std::string("# header\nFORMAT RULM\n") + c.line + "\nXLINE a trace 193 int4\n";
    Raised r = raisedBy([&] {
      SegyFormatFile fresh;
      fresh.setBinaryHeader(layout.getHeader());
      release.local("bad.syf", text);
      fresh.loadFormat("bad");
    });
    EXPECT_EQ(r.reason, c.message) << c.line;
    EXPECT_EQ(r.method, "SegyFileFormat::myLoadFormat") << c.line;
  }
}

// The HESK file is parsed completely before it is refused, when the attributes are made.
TEST_F(SegyFormatFileTest, HeskFlavourIsRefusedAfterParsing) {
  EXPECT_EQ(loadFailure("FORMAT HESK\nILINE a trace 189 int4\n"),
            "SegyFormatFile::local_createAttributes: hesk format specifier not impelmented yet.");
  // The parsed line stays in the specs although the load failed.
  EXPECT_EQ(layout.getSpecs().lines.size(), 1u);
  // Of several FORMAT lines the last counts.
  SegyFormatFile fresh;
  fresh.setBinaryHeader(layout.getHeader());
  // HESK followed by RULM loads, since the last FORMAT line decides the flavour.
  release.local("twice.syf", "FORMAT HESK\nFORMAT RULM\n");
  EXPECT_TRUE(fresh.loadFormat("twice"));
}

TEST_F(SegyFormatFileTest, WhereTheFileIsFound) {
  // No file: false, nothing loaded.
  EXPECT_FALSE(layout.loadFormat("missing"));
  EXPECT_TRUE(layout.getAttributeList().empty());
  EXPECT_EQ(testText(layout.getFileName().getFilename()), "");

  // The extension becomes "syf"; the system files are looked in last.
  release.system("shared.syf", "ILINE a trace 189 int4\n");
  SegyFormatFile system;
  system.setBinaryHeader(layout.getHeader());
  // The given extension ".txt" is replaced by "syf", and the file is found in the system
  // directory.
  ASSERT_TRUE(system.loadFormat("shared.txt"));
  EXPECT_EQ(testText(system.getFileName().getFilename()), release.systemFilesDirectory() + "shared.syf");
  EXPECT_EQ(elementNames(system.getAttributeList()), (Names{"INLINE", "TRACE", "CMP"}));

  // A working-directory file of the same name is found before the system one.
  release.local("shared.syf", "XLINE a trace 193 int4\n");
  SegyFormatFile local;
  local.setBinaryHeader(layout.getHeader());
  ASSERT_TRUE(local.loadFormat("shared"));
  EXPECT_EQ(elementNames(local.getAttributeList()), (Names{"CROSSLINE", "TRACE", "CMP"}));
}

TEST_F(SegyFormatFileTest, BinaryHeaderComesFirst) {
  SegyFormatFile bare;
  release.local("layout.syf", "FORMAT RULM\n");
  // Without a binary header the load is fatal before the file is read.
  EXPECT_EQ(failure([&] { bare.loadFormat("layout"); }),
            "SegyFormatFile::loadFormat: Requires that a BinaryHeader has been supplied first.");
}

}  // namespace

/*
 * Exercises OffloadAttributeFile on files it creates itself and on files built or altered byte by
 * byte through RawOffloadFile. It covers header and record layout, native, byte-swapped and FSCP
 * copies, refusals of damaged headers and tables, generated INLINE, CROSSLINE, CMP.FOLD and
 * OFFSET.BIN values, stored-to-hesk conversion, mute restoring, dummy grids, fold-map flushing and
 * polygonal files. The fixture clears the environment switches, and make() defines and creates a
 * file through define(); each test then reopens it by path in READONLY or UPDATE mode. The header
 * is read only on the first query, such as getNInstances, so tests call one to trigger the checks
 * and catch the message with failure(). Probe reaches the object's header words, stored (kelvo)
 * list, fold array and conversion cache so tests can inspect or change them directly.
 */
#include "stores/offload/OffloadAttributeFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "model/KeyList.h"
#include "model/PropertyList.h"
#include "stores/offload/testing/OffloadFileTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

using Probe = OffloadAttributeFileProbe;

// Converts an hString through testText so it can be compared with std::string literals inside
// EXPECT_EQ.
std::string str(hString const& s) { return testText(s); }

// Copies the float's bit pattern into an integer with memcpy rather than a cast, so a header word
// can be set to float bits, as the version 2 offset bin and the polygonal file's two 25.0 words
// need.
int32_t floatWord(float value) {
  int32_t word;
  std::memcpy(&word, &value, 4);
  return word;
}

// Settings that define() turns into a file's attribute list, grid and compression; with an empty
// attributes vector, make() substitutes keyedAttributes(), so the defaults give 1000 samples at
// 4.0 on a 20 by 10 grid, uncompressed.
struct Spec {
  int samples = 1000;
  double sampleRate = 4.0;
  double firstTime = 0.0;
  int crosslines = 20;
  int inlines = 10;
  bool compressed = false;
  // Hesk attributes besides TRACE.
  std::vector<Attribute> attributes;
};

// Keyed attributes, TRACE of that many samples at 4 ms, that grid.
Spec sized(int samples, int crosslines, int inlines) {
  Spec spec;
  spec.samples = samples;
  spec.crosslines = crosslines;
  spec.inlines = inlines;
  return spec;
}

// One int32 value per trace, with an empty second argument and zero sample rate and first time;
// every table attribute in these tests has this shape.
Attribute int32Attribute(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

// ILINE (stored as SUBLINE), CDP (stored as CDP_NUMBER), OFFSET (float32,
// stored as a 32-bit integer).
std::vector<Attribute> exampleAttributes() {
  return {int32Attribute("ILINE"), int32Attribute("CDP"), Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0)};
}

// Those and the two keys.
std::vector<Attribute> keyedAttributes() {
  std::vector<Attribute> a = exampleAttributes();
  a.push_back(int32Attribute("INLINE"));
  a.push_back(int32Attribute("CROSSLINE"));
  return a;
}

class OffloadAttributeFileTest : public QuietTest {
 protected:
  // Clears the four switches the class reads from the environment, so each test starts from the
  // defaults even if an earlier test set one and failed before its own unsetenv.
  OffloadAttributeFileTest() {
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS");
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP");
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEDUMMYGRID");
    unsetenv("SP_OFFLOADATTRIBUTEFILE_DUMPPOLYGONINFO");
  }

  // Defines and creates a file (left open for update in the object).
  static void define(OffloadAttributeFile& file, Spec const& spec) {
    // Hesk attributes are added before TRACE; the expected name lists and table orders in later
    // tests follow this order.
    for (Attribute const& a : spec.attributes) file.addAttribute(a);
    file.addAttribute(Attribute("TRACE", "", hFLOAT32, spec.samples, spec.sampleRate, spec.firstTime));
    file.setGrid(offloadTestGrid(spec.crosslines, spec.inlines));
    file.setCompression(spec.compressed ? OffloadAttributeFile::INT16 : OffloadAttributeFile::NONE);
  }
  hFilename make(std::string const& name, Spec spec = Spec()) {
    // Only an empty list is replaced, so a spec with its own attributes keeps them; the file
    // object ends with this call and callers reopen the file by its path.
    if (spec.attributes.empty()) spec.attributes = keyedAttributes();
    hFilename const path = OffloadFileSystemFiles::at(name);
    OffloadAttributeFile file(path, AttributeFile::CREATE);
    define(file, spec);
    file.create();
    return path;
  }

  // Names come in the order getAttributeList yields them, so comparisons check order as well as
  // content.
  static std::vector<std::string> heskNames(OffloadAttributeFile& file) {
    std::vector<std::string> names;
    for (Attribute const& a : file.getAttributeList()) names.push_back(str(hString(a.getName().c_str())));
    return names;
  }
  // Gives the property's first value as text, values being indexed from 1, or the marker <absent>
  // when the list has no such property.
  static std::string property(OffloadAttributeFile& file, char const* name) {
    PropertyList& list = file.getProperties();
    auto it = list.findProperty(hUCString(name));
    if (it == list.endProperty()) return "<absent>";
    return str(it->getString(1));
  }

  OffloadFileSystemFiles files;
};

}  // namespace

// --- creation -------------------------------------------------------------------------

TEST_F(OffloadAttributeFileTest, CreationWritesTheHeaderWordsAndSizesTheFile) {
  Spec spec;
  spec.attributes = exampleAttributes();
  hFilename const name = OffloadFileSystemFiles::at("example.dat");
  {
    OffloadAttributeFile file(name, AttributeFile::CREATE);
    define(file, spec);
    file.create();
    // The record length is in bytes: 1000 samples plus three table words make 1003 words, 4012
    // bytes.
    EXPECT_EQ(file.getRecordLength(), 4012);
    // Reopened for update: no longer extensible.
    EXPECT_EQ(failure([&] { file.setGrid(offloadTestGrid(2, 2)); }),
              "OffloadAttributeFile::setGrid: File " + str(name.getFilename()) +
                  " cannot be extended once data has been written to it.");
    // Word 0 is the 100-word header length, 1 the value myCheckHeader requires, 2 the 1000
    // samples, 4 holds 4000 for the 4.0 sample rate, 5 the table size 3*23 = 69 words, 7 the
    // record length of 1003 words, 9 and 10 the 20 crosslines and 10 inlines, 31, 33 and 34 the
    // first records of table, fold map and traces, 59 the version, 60 the creating process id.
    std::vector<int32_t> const& w = Probe::header(file);
    std::vector<std::pair<int, int32_t>> const expected = {{0, 100}, {1, 77479}, {2, 1000}, {3, 3},   {4, 4000},
                                                           {5, 69},  {6, 3},     {7, 1003}, {8, 1000}, {9, 20},
                                                           {10, 10}, {17, 0},    {18, 0},  {31, 2},  {33, 3},
                                                           {34, 4},  {59, 1},    {60, hUtl::getpid()}};
    for (auto const& [k, value] : expected) EXPECT_EQ(w[k], value) << "word " << k;
    // 200 traces, one per bin of the 20 by 10 grid, each with fold 0 in a new file.
    EXPECT_EQ(file.getNInstances(), 200u);
    for (unsigned int k = 0; k < 200; ++k) ASSERT_EQ(file.getFold()[k], 0) << k;
  }
  // Read back without the class: record 1 holds the header, record 2 the table, record 3 the fold
  // map and records 4 to 203 the 200 traces.
  RawOffloadFile raw(name);
  EXPECT_EQ(raw.recordLength, 4012);
  EXPECT_EQ(raw.records(), 203);
  // The table: value kind, type code, length, blank-padded name.
  std::vector<std::string> names;
  // Each table entry is 23 words, three words of kind, type code and length followed by an 80-byte
  // name, so entry r starts at word 23*r of record 2; OFFSET is stored with the same int32 code 1
  // as the other two.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(raw.word(raw.at(2, 23 * r)), 1);
    EXPECT_EQ(raw.word(raw.at(2, 23 * r + 1)), 1);
    EXPECT_EQ(raw.word(raw.at(2, 23 * r + 2)), 1);
    names.push_back(raw.bytes.substr(static_cast<std::size_t>(raw.at(2, 23 * r + 3)) * 4, 80));
  }
  EXPECT_EQ(names[0], "SUBLINE" + std::string(73, ' '));
  EXPECT_EQ(names[1], "CDP_NUMBER" + std::string(70, ' '));
  EXPECT_EQ(names[2], "OFFSET" + std::string(74, ' '));
}

TEST_F(OffloadAttributeFileTest, CompressedCreationAndWhereTheTableGoes) {
  Spec spec;
  spec.attributes = exampleAttributes();
  spec.samples = 1001;
  spec.compressed = true;
  hFilename const name = make("compressed.dat", spec);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  // The header is not read at construction; the getAttribute call below is the first query and
  // reads it.
  EXPECT_EQ(Probe::header(file).size(), 0u);  // not opened yet
  EXPECT_EQ(file.getAttribute(hUCString("TRACE")).getLength(), 1001);
  // 1001 samples become 1002 int16 values, 501 words at two per word, and the total of 502 is one
  // word more than that.
  EXPECT_EQ(Probe::header(file)[8], 502);
  // The stored list keeps the three table attributes and replaces TRACE with a scaler and the
  // int16 samples, while getAttribute still presents TRACE with 1001 values.
  std::vector<Attribute> const& kelvo = Probe::kelvo(file);
  ASSERT_EQ(kelvo.size(), 5u);
  EXPECT_EQ(str(hString(kelvo[3].getName().c_str())), "TRACE.I16.SCALER");
  EXPECT_EQ(str(hString(kelvo[4].getName().c_str())), "TRACE.I16");
  EXPECT_EQ(kelvo[4].getLength(), 1002);
  EXPECT_EQ(kelvo[4].getDataType(), hINT16);
  EXPECT_EQ(property(file, "COMPRESSED"), "yes");

  // Record length 30 words (3 + 27 samples): the table at record 14;
  // 100 words or more: record 2.
  struct Case {
    int samples;
    int tableRecord;
  } const cases[] = {{27, 14}, {97, 2}, {96, 6}};
  // Each case uses a 4 by 3 grid of 12 bins and records of samples + 3 words; 96 and 97 samples
  // give records of 99 and 100 words, on either side of the 100-word threshold.
  for (Case const& c : cases) {
    Spec small;
    small.attributes = exampleAttributes();
    small.samples = c.samples;
    small.crosslines = 4;
    small.inlines = 3;
    OffloadAttributeFile made(make("small" + std::to_string(c.samples) + ".dat", small), AttributeFile::READONLY);
    std::vector<int32_t> const& w = Probe::header(made);
    (void)made.getNInstances();
    // The fold map follows the 69-word table: with 30-word records (27 samples) the table takes
    // (69-1)/30+1 = 3 records, so 14 + 3 = 17.
    EXPECT_EQ(w[31], c.tableRecord) << c.samples;
    EXPECT_EQ(w[33], w[31] + (w[5] - 1) / w[7] + 1) << c.samples;
    // The 12-word fold map fits in one record of each size here, so traces start one record later,
    // at 18 for 27 samples.
    EXPECT_EQ(w[34], w[33] + 12 / w[7] + 1) << c.samples;
    // 12 traces starting at record w[34] end at w[34]+11, the file's record count, 29 for 27
    // samples.
    EXPECT_EQ(RawOffloadFile(made.getName()).records(), w[34] + 12 - 1) << c.samples;
  }
}

TEST_F(OffloadAttributeFileTest, CreationRefusals) {
  hFilename const name = OffloadFileSystemFiles::at("refused.dat");
  std::string const file = str(name.getFilename());
  {
    // No SUBLINE in the stored form: refused before anything is written.
    OffloadAttributeFile f(name, AttributeFile::CREATE);
    Spec spec;
    // CDP alone is stored as CDP_NUMBER, so create finds no SUBLINE and throws before the file
    // exists on disk.
    spec.attributes = {int32Attribute("CDP")};
    define(f, spec);
    EXPECT_EQ(failure([&] { f.create(); }),
              "OffloadAttributeFile::create: The attributes of file " + file + " hold no SUBLINE in their stored form.");
    EXPECT_FALSE(std::filesystem::exists(name.c_str()));
  }
  {
    OffloadAttributeFile f(name, AttributeFile::CREATE);
    f.addAttribute(int32Attribute("ILINE"));
    // Names are compared without regard to case, so iline collides with the ILINE added just
    // before.
    EXPECT_EQ(failure([&] { f.addAttribute(int32Attribute("iline")); }),
              "OffloadAttributeFile::addAttribute: Attribute ILINE already exists in the file.");
    // Only NONE and INT16 are accepted, and the value 2 is neither.
    EXPECT_EQ(failure([&] { f.setCompression(static_cast<OffloadAttributeFile::CompressionType>(2)); }),
              "OffloadAttributeFile::setCompression: Unexpected CompressionType 2.");
    // The fourth argument is the count of offsets and must be at least 1; the third, the sequence,
    // must lie in 1..count, so 0 and 6 fail for a count of 5.
    EXPECT_EQ(failure([&] { f.setOffset(100.0, 50.0, 1, 0); }),
              "OffloadAttributeFile::setOffset: Number of offsets must be >=1, got 0.");
    for (int sequence : {0, 6})
      EXPECT_EQ(failure([&] { f.setOffset(100.0, 50.0, sequence, 5); }),
                "OffloadAttributeFile::setOffset: Offset sequence " + std::to_string(sequence) +
                    " must be >0 and <=5.");
    Spec spec;
    spec.attributes = {};
    // With no extra attributes define adds only TRACE, but the ILINE added above supplies SUBLINE,
    // so this create succeeds.
    define(f, spec);
    f.create();
    // Once created, the object refuses a second create and any further attribute.
    EXPECT_EQ(failure([&] { f.create(); }), "OffloadAttributeFile::create: File " + file + " has already been created.");
    EXPECT_EQ(failure([&] { f.addAttribute(int32Attribute("CDP")); }),
              "OffloadAttributeFile::addAttribute: File " + file +
                  " cannot be extended once data has been written to it.");
  }
  // An existing file opened read-only or for update refuses each of the three definition calls
  // below.
  for (AttributeFile::OpenOptions option : {AttributeFile::READONLY, AttributeFile::UPDATE}) {
    OffloadAttributeFile f(name, option);
    EXPECT_EQ(failure([&] { f.create(); }),
              "OffloadAttributeFile::create: This file " + file + " was not opened with the CREATE option.");
    EXPECT_EQ(failure([&] { f.setOffset(1.0, 1.0, 1, 1); }),
              "OffloadAttributeFile::setOffset: Cannot add things to an existing file." + file);
    EXPECT_EQ(failure([&] { f.addAttribute(int32Attribute("X")); }),
              "OffloadAttributeFile::addAttribute: Cannot add things to an existing file." + file);
  }
}

TEST_F(OffloadAttributeFileTest, OffsetsAreWrittenInTheVersionsEncoding) {
  hFilename const name = OffloadFileSystemFiles::at("offsets.dat");
  {
    OffloadAttributeFile f(name, AttributeFile::CREATE);
    define(f, Spec{1000, 4.0, 0.0, 20, 10, false, keyedAttributes()});
    // Sequence 3 of 5 offsets, starting at 100 with a spacing of 50.
    f.setOffset(100.0, 50.0, 3, 5);
    f.create();
  }
  RawOffloadFile raw(name);
  // Word 21 holds the sequence and word 22 that sequence's offset, 100 + (3-1)*50 = 200.
  EXPECT_EQ(raw.word(21), 3);
  EXPECT_EQ(raw.word(22), 200);
  // Words 61 to 64 hold the first offset 100, the spacing 50, the last offset 100 + (5-1)*50 = 300
  // and the count 5.
  EXPECT_EQ(raw.word(61), 100);
  EXPECT_EQ(raw.word(62), 50);
  EXPECT_EQ(raw.word(63), 300);
  EXPECT_EQ(raw.word(64), 5);
  OffloadAttributeFile f(name, AttributeFile::READONLY);
  // With version word 1 the reader takes word 22 as an integer and presents it as the float64
  // OFFSET_BIN property.
  EXPECT_EQ(f.getOffsetBin(), 200.0);
  EXPECT_EQ(f.getProperties().findProperty(hUCString("OFFSET_BIN"))->getFloat64(1), 200.0);
  EXPECT_EQ(f.getProperties().findProperty(hUCString("OFFSET_SEQUENCE"))->getInt32(1), 3);

  // Version 2 stores the offsets as floats.
  raw.setWord(59, 2);
  // Word 22 now holds float bits, so reading 212.5 back depends on word 59 saying version 2.
  raw.setWord(22, floatWord(212.5f));
  raw.write();
  OffloadAttributeFile v2(name, AttributeFile::READONLY);
  EXPECT_EQ(v2.getOffsetBin(), 212.5);
  EXPECT_EQ(property(v2, "OFFLOAD_VERSION"), "2");
}

// --- opening ----------------------------------------------------------------------------

TEST_F(OffloadAttributeFileTest, OpenPresentsTheHeskFormsKeysPropertiesAndGrid) {
  hFilename const name = make("open.dat");
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  // Table attributes appear under their hesk names in table order, then TRACE, then the generated
  // CMP.FOLD and OFFSET.BIN, eight in all.
  EXPECT_EQ(heskNames(file), (std::vector<std::string>{"ILINE", "CDP", "OFFSET", "INLINE", "CROSSLINE", "TRACE",
                                                       "CMP.FOLD", "OFFSET.BIN"}));
  EXPECT_EQ(file.getNAttributes(), 8u);
  // OFFSET is stored as int32 but presented as float32; the generated OFFSET.BIN is float64.
  EXPECT_EQ(file.getAttribute(hUCString("OFFSET")).getDataType(), hFLOAT32);
  EXPECT_EQ(file.getAttribute(hUCString("OFFSET.BIN")).getDataType(), hFLOAT64);
  Attribute const trace = file.getAttribute(hUCString("TRACE"));
  EXPECT_EQ(trace.getLength(), 1000);
  EXPECT_EQ(trace.getSampleRate(), 4.0);
  // Lookup ignores case, also works by name ID, and does not see stored names such as CDP_NUMBER.
  EXPECT_TRUE(file.hasAttribute(hUCString("cdp")));
  EXPECT_FALSE(file.hasAttribute(hUCString("CDP_NUMBER")));
  EXPECT_TRUE(file.hasAttribute(Attribute::getNameID(hUCString("CMP.FOLD"))));
  EXPECT_EQ(failure([&] { file.getAttribute(hUCString("SHOT")); }),
            "OffloadAttributeFile::getAttribute: Attribute 'SHOT' does not exist in file '" +
                str(name.getFilename()) + "'.");

  KeyList keys = file.getKeyList();
  std::vector<std::string> keyNames;
  for (auto it = keys.beginKey(); it != keys.endKey(); ++it) keyNames.push_back(str(hString(it->getName().c_str())));
  EXPECT_EQ(keyNames, (std::vector<std::string>{"INLINE", "CROSSLINE"}));

  // Record positions: table attributes after the 1000 sample words.
  EXPECT_EQ(file.getOffset(trace), 0);
  // Byte offsets within a record: TRACE at 0 and the five table words after the 1000 samples at
  // 4000 to 4016; a generated attribute has no place in the record and gives -1.
  EXPECT_EQ(file.getOffset(file.getAttribute(hUCString("OFFSET.BIN"))), -1);
  EXPECT_EQ(file.getOffset(file.getAttribute(hUCString("ILINE"))), 4000);
  EXPECT_EQ(file.getOffset(file.getAttribute(hUCString("CROSSLINE"))), 4016);
  EXPECT_EQ(failure([&] { file.getOffset(int32Attribute("SHOT")); }),
            "OffloadAttributeFile::myGetAttributeOffset: Attribute SHOT was not found in list.");
  // The stored name reaches the second table word, 4004 bytes into the record.
  EXPECT_EQ(Probe::kelvoOffset(file, int32Attribute("CDP_NUMBER")), 4004);
  Attribute stored;
  // kelvoOf maps a hesk attribute to its stored form, so OFFSET comes back int32; CMP.FOLD has no
  // stored form and raises the error below.
  Probe::kelvoOf(file, file.getAttribute(hUCString("OFFSET")), stored);
  EXPECT_EQ(stored.getDataType(), hINT32);
  EXPECT_EQ(failure([&] { Probe::kelvoOf(file, file.getAttribute(hUCString("CMP.FOLD")), stored); }),
            "OffloadAttributeFile::myGetKelvoAttribute: Internal inconsistency error, Kelvo attribute 'CMP.FOLD' "
            "not found!");

  struct Row {
    char const* name;
    std::string value;
  } const rows[] = {{"OFFLOAD_REGISTRATION", "4"}, {"OFFLOAD_VERSION", "1"},    {"MOFFLD_SHAPE", "unknown"},
                    {"CMP_INCREMENT", "1"},        {"FIRST_CMP", "1"},          {"CROSSLINE_INCREMENT", "1"},
                    {"FIRST_CROSSLINE", "1"},      {"INLINE_INCREMENT", "1"},   {"FIRST_INLINE", "1"},
                    {"NUM_CROSSLINES", "20"},      {"NUM_INLINES", "10"},       {"UNITS", "METERS"},
                    {"CMP_ORDERING", "ALONG_INLINES"}, {"LAST_INLINE", "10"},   {"LAST_CROSSLINE", "20"},
                    {"OFFSET_SEQUENCE", "0"},      {"DISK_VERSION", "1"},       {"ENDIAN", hUtl::isLittleEndian() ? "little" : "big"},
                    {"COMPRESSED", "no"},          {"MUTE_LENGTH", "0"},        {"HAS_BEEN_FSCP", "no"}};
  // Values come from header words and the grid; OFFSET_SEQUENCE is 0 because make() sets no
  // offsets, and ENDIAN names the machine's own order for a native file.
  for (Row const& r : rows) EXPECT_EQ(property(file, r.name), r.value) << r.name;
  PropertyList& properties = file.getProperties();
  // Only the float64 type of the five geometry properties in the loop is checked, not their
  // values.
  EXPECT_EQ(properties.findProperty(hUCString("CROSSLINE_INTERVAL"))->getFloat32(1), 25.0f);
  EXPECT_EQ(properties.findProperty(hUCString("INLINE_INTERVAL"))->getFloat32(1), 12.5f);
  for (char const* zero : {"X_STORAGE_BIAS", "ROTATION_ANGLE", "X_REALWORLD_ORIGIN", "Y_SURVEY_ORIGIN", "OFFSET_BIN"})
    EXPECT_EQ(properties.findProperty(hUCString(zero))->getDataType(), hFLOAT64) << zero;

  hHandle<CMPBasicGrid> grid = file.getGrid();
  EXPECT_EQ(grid->getNumCrosslines(), 20);
  EXPECT_EQ(grid->getNumInlines(), 10);
  EXPECT_EQ(grid->getFirstCMP(), 1);
  EXPECT_EQ(file.getNInstances(), 200u);
  EXPECT_EQ(file.getPolygonMask(), nullptr);
  // 203 records of 1005 words, 4020 bytes each: 1000 samples plus five table words.
  EXPECT_EQ(file.getFileSize(), 4020LL * 203);
  EXPECT_STREQ(file.getRegistrationName(), "offload");
  // deleteFile returns false here and the file stays on disk.
  EXPECT_FALSE(file.deleteFile(name));
  EXPECT_TRUE(std::filesystem::exists(name.c_str()));
}

TEST_F(OffloadAttributeFileTest, SwappedAndFscpCopiesReadAsTheNativeFile) {
  // 16 samples on a 5 by 3 grid: 15 traces in records of 21 words.
  Spec spec = sized(16, 5, 3);
  hFilename const name = make("native.dat", spec);
  OffloadAttributeFile native(name, AttributeFile::READONLY);
  std::vector<std::string> const names = heskNames(native);
  // The first 100 header words as the native file reads them, the reference both copies must
  // match.
  std::vector<int32_t> const header(Probe::header(native).begin(), Probe::header(native).begin() + 100);

  RawOffloadFile swapped(name);
  swapped.myName = OffloadFileSystemFiles::at("swapped.dat");
  // The first copy is rewritten as a machine of the other byte order would write it; the second
  // has every 4-byte word reversed, names included.
  swapped.swapLikeAForeignMachine();
  swapped.create();
  RawOffloadFile fscp(name);
  fscp.myName = OffloadFileSystemFiles::at("fscp.dat");
  fscp.reverseAll();
  fscp.create();
  // The FSCP copy's first name reads reversed in groups of four.
  EXPECT_EQ(fscp.bytes.substr(static_cast<std::size_t>(fscp.at(RawOffloadFile(name).word(31), 3)) * 4, 8),
            "LBUS\x20" "ENI");

  std::string const foreign = hUtl::isLittleEndian() ? "big" : "little";
  // Both copies must present the same names, the same header once the reader undoes the swap, and
  // a CDP offset of (16+1)*4 = 68 bytes after the samples and SUBLINE; only HAS_BEEN_FSCP tells
  // them apart.
  for (auto const& [copy, fscpValue] : {std::pair<RawOffloadFile*, std::string>{&swapped, "no"}, {&fscp, "yes"}}) {
    OffloadAttributeFile file(copy->myName, AttributeFile::READONLY);
    EXPECT_EQ(heskNames(file), names) << fscpValue;
    EXPECT_EQ(std::vector<int32_t>(Probe::header(file).begin(), Probe::header(file).begin() + 100), header);
    EXPECT_EQ(property(file, "ENDIAN"), foreign);
    EXPECT_EQ(property(file, "HAS_BEEN_FSCP"), fscpValue);
    EXPECT_EQ(file.getOffset(file.getAttribute(hUCString("CDP"))), (16 + 1) * 4);
    EXPECT_EQ(file.getNInstances(), 15u);
  }
}

TEST_F(OffloadAttributeFileTest, BadHeadersAreRefusedWithTheirTexts) {
  Spec spec = sized(16, 4, 2);
  hFilename const name = make("good.dat", spec);
  std::string const file = str(name.getFilename());
  RawOffloadFile const good(name);
  // Each call starts from the good bytes, overwrites the chosen words, rewrites the same file and
  // opens it; getNInstances forces the header read, and failure returns its message or <nothing
  // raised>.
  auto openWith = [&](std::vector<std::pair<int, int32_t>> const& words, AttributeFile::OpenOptions option) {
    RawOffloadFile raw = good;
    for (auto const& [k, value] : words) raw.setWord(k, value);
    raw.write();
    OffloadAttributeFile f(name, option);
    return failure([&] { f.getNInstances(); });
  };
  auto reversedWord = [](uint32_t value) { return static_cast<int32_t>(__builtin_bswap32(value)); };
  std::string const lengthText = "OffloadAttributeFile::myCheckForByteSwap: Expected header length of '" + file +
                                 "' to be >0 and <=1000, it was ";
  EXPECT_EQ(openWith({{0, 0}}, AttributeFile::READONLY), lengthText + "0.");
  EXPECT_EQ(openWith({{0, 1001}}, AttributeFile::READONLY), lengthText + "1001.");
  // 1001 byte-reversed is out of range read either way, so it is refused and the message shows the
  // value as read natively.
  EXPECT_EQ(openWith({{0, reversedWord(1001)}}, AttributeFile::READONLY),
            lengthText + std::to_string(reversedWord(1001)) + ".");
  EXPECT_EQ(openWith({{1, 77478}}, AttributeFile::READONLY),
            "OffloadAttributeFile::myCheckHeader: File " + file +
                " does not appear to be a offload file. Expected 77479 found 77478.");
  // A version above 2 is refused only when opening for update; read-only opening goes ahead.
  EXPECT_EQ(openWith({{59, 3}}, AttributeFile::UPDATE),
            "OffloadAttributeFile::mySetVersionBits: Can only handle versions upto 2. This file '" + file +
                "' is version 3.");
  EXPECT_EQ(openWith({{59, 3}}, AttributeFile::READONLY), "<nothing raised>");
  {
    // A short header: the words it does not hold read as 0.
    RawOffloadFile raw = good;
    // With a header length of 60, words 64 and 89 lie beyond it, so 7 and 991 are not seen and
    // read as 0, while the vector still has 100 entries.
    raw.setWord(0, 60);
    raw.setWord(89, 991);
    raw.setWord(64, 7);
    raw.write();
    OffloadAttributeFile f(name, AttributeFile::READONLY);
    // The short header still opens, with the 8 traces of the 4 by 2 grid.
    EXPECT_EQ(f.getNInstances(), 8u);
    EXPECT_EQ(Probe::header(f).size(), 100u);
    EXPECT_EQ(Probe::header(f)[64], 0);
    EXPECT_EQ(property(f, "MOFFLD_SHAPE"), "unknown");
  }

  // Damaged layout words: a fatal naming the file, never a crash.
  std::string const damaged = "OffloadAttributeFile::myCheckHeader: File " + file + " has a damaged header: ";
  struct Case {
    std::vector<std::pair<int, int32_t>> words;
    std::string what;
  } const cases[] = {
      {{{6, 0}}, "no attributes in the table (word 6)"},
      {{{6, -3}}, "no attributes in the table (word 6)"},
      {{{5, 10}}, "table records shorter than 3 words (words 5 and 6)"},
      {{{5, 0x7fffffff}}, "table records longer than 1000 words (words 5 and 6)"},
      {{{7, 0}}, "bad record layout (words 3, 7 and 8)"},
      {{{8, 20}}, "trace-header words outside the record (words 6, 7 and 8)"},
      {{{9, 0}}, "no bins in the grid (words 9 and 10)"},
      {{{2, 30}}, "trace samples outside the record (words 2, 8, 17 and 18)"},
      {{{18, -1}}, "bad trace length (words 2 and 18)"},
      {{{31, 0}}, "bad region records (words 31, 33 and 34)"},
      {{{7, 22}}, "record length differs from the file's (word 7)"},
      {{{31, 100000}}, "attribute table beyond the end of the file (words 5 and 31)"},
      {{{9, 100000}, {10, 100000}}, "too many bins (words 9 and 10)"},
      {{{9, 1000}}, "fold map beyond the end of the file (words 9, 10 and 33)"},
      {{{89, 995}, {41, 0}}, "polygon mask beyond the end of the file (words 9, 10 and 41)"},
  };
  // Each case gives the shared prefix plus the words it names; for example, word 5 = 10 leaves
  // 10/5 = 2 words for each of the five table entries, under the 3-word minimum, and word 7 = 22
  // disagrees with the 16 + 5 = 21-word records actually in the file.
  for (Case const& c : cases) EXPECT_EQ(openWith(c.words, AttributeFile::READONLY), damaged + c.what + ".");

  // No SUBLINE record.
  RawOffloadFile raw = good;
  // The first table name starts at word 3 of the table record; renaming SUBLINE to SUBLINX leaves
  // the reader no attribute to test the byte order with.
  std::size_t const nameByte = static_cast<std::size_t>(raw.at(raw.word(31), 3)) * 4;
  raw.bytes.replace(nameByte, 7, "SUBLINX");
  raw.write();
  OffloadAttributeFile f(name, AttributeFile::READONLY);
  EXPECT_EQ(failure([&] { f.getNAttributes(); }),
            "OffloadAttributeFile::myCheckForFSCP: Could not find Attribute SUBLINE to check for byteswapping.");
}

// Every table attribute is one 32-bit word of the record, under a name of its
// own: a record of another length (word 2) or with a name met before is
// refused when the file is opened, naming the record, before anything is
// sized by it.
TEST_F(OffloadAttributeFileTest, TableRecordsOfOtherLengthsOrRepeatedNamesAreRefused) {
  Spec spec = sized(16, 7, 5);  // 35 traces
  hFilename const name = make("table.dat", spec);
  std::string const file = str(name.getFilename());
  RawOffloadFile const good(name);
  // Table order: SUBLINE, CDP_NUMBER, OFFSET, INLINE, CROSSLINE.
  auto lengthWord = [&](RawOffloadFile const& raw, int record) {
    // Entries are counted from 1 and lie 23 words apart; word 2 of an entry is its number of
    // values per trace.
    return raw.at(raw.word(31), 23LL * (record - 1) + 2);
  };
  auto nameByte = [&](RawOffloadFile const& raw, int record) {
    // Word 3 of an entry starts its 80-byte blank-padded name.
    return static_cast<std::size_t>(raw.at(raw.word(31), 23LL * (record - 1) + 3)) * 4;
  };
  std::string const damaged =
      "OffloadAttributeFile::myCheckTable: File " + file + " has a damaged attribute table: record ";
  struct LengthCase {
    int record;
    int32_t length;
    std::string what;
  } const lengths[] = {
      {2, 0x7fffffff, "2 (CDP_NUMBER) holds 2147483647 values a trace, not 1."},
      {2, 1000000, "2 (CDP_NUMBER) holds 1000000 values a trace, not 1."},
      {3, 0, "3 (OFFSET) holds 0 values a trace, not 1."},
      {5, 2, "5 (CROSSLINE) holds 2 values a trace, not 1."},
      {1, -1, "1 (SUBLINE) holds -1 values a trace, not 1."},
  };
  // Any length but 1 is refused, from 2147483647 and -1 to 0 and 2, and the message names the
  // record by number and stored name.
  for (LengthCase const& c : lengths) {
    RawOffloadFile raw = good;
    raw.setWord(lengthWord(raw, c.record), c.length);
    raw.write();
    OffloadAttributeFile f(name, AttributeFile::READONLY);
    EXPECT_EQ(failure([&] { f.getNInstances(); }), damaged + c.what) << c.length;
  }
  struct NameCase {
    int record;
    std::string name;
    std::string what;
  } const names[] = {
      {2, "TRACE", "2 repeats the name TRACE."},
      {4, "CMP.FOLD", "4 repeats the name CMP.FOLD."},
      {3, "SUBLINE", "3 repeats the name SUBLINE."},
      {5, "CDP_NUMBER", "5 repeats the name CDP_NUMBER."},
  };
  // Names are blank-padded to 80 bytes like the stored ones; a name equal to an earlier entry, to
  // TRACE or to the generated CMP.FOLD counts as a repeat.
  for (NameCase const& c : names) {
    RawOffloadFile raw = good;
    std::string padded = c.name + std::string(80 - c.name.size(), ' ');
    raw.bytes.replace(nameByte(raw, c.record), 80, padded);
    raw.write();
    OffloadAttributeFile f(name, AttributeFile::READONLY);
    EXPECT_EQ(failure([&] { f.getNInstances(); }), damaged + c.what) << c.name;
  }
  // The file as created opens and reads.
  good.write();
  // The unmodified bytes were rewritten just above, so each refusal came from its edit alone.
  OffloadAttributeFile f(name, AttributeFile::READONLY);
  EXPECT_EQ(f.getNInstances(), 35u);
}

TEST_F(OffloadAttributeFileTest, HeaderLengthsInEitherByteOrder) {
  Spec spec = sized(200, 2, 2);  // records of 205 words: a 1000-word header fits the file
  hFilename const name = make("lengths.dat", spec);
  RawOffloadFile raw(name);
  // A header of 1000 words, moved by hand: the table, fold map and traces
  // follow at records 21, 22 and 23.
  RawOffloadFile big(OffloadFileSystemFiles::at("big.dat"), raw.recordLength, std::string());
  // Thirty zeroed records; only the first 100 header words are copied, so words 100 to 999 of the
  // longer header stay 0.
  big.bytes.assign(static_cast<std::size_t>(raw.recordLength) * 30, '\0');
  std::memcpy(&big.bytes[0], raw.bytes.data(), 400);
  big.setWord(0, 1000);
  int32_t const table = raw.word(31);
  // Record n starts at byte (n-1)*recordLength, so an offset of 20 records is record 21; the table
  // record is copied there unchanged.
  std::memcpy(&big.bytes[static_cast<std::size_t>(20) * raw.recordLength],
              &raw.bytes[static_cast<std::size_t>(table - 1) * raw.recordLength], static_cast<std::size_t>(raw.recordLength));
  // The table, fold map and traces move past the 1000-word header; the fold map record is still
  // zero, so every fold is 0.
  big.setWord(31, 21);
  big.setWord(33, 22);
  big.setWord(34, 23);
  big.create();
  OffloadAttributeFile native(big.myName, AttributeFile::READONLY);
  EXPECT_EQ(native.getNInstances(), 4u);
  EXPECT_EQ(Probe::header(native).size(), 1000u);

  big.myName = OffloadFileSystemFiles::at("big-swapped.dat");
  // All 1000 header words are reversed, so word 0 reads as 1000 only once the reader swaps it
  // back.
  for (long long k = 0; k < 1000; ++k) big.reverseWord(k);
  // The table's first three words of each record and the fold map reversed too.
  int32_t const w5 = __builtin_bswap32(static_cast<uint32_t>(big.word(5)));
  int32_t const w6 = __builtin_bswap32(static_cast<uint32_t>(big.word(6)));
  for (int r = 0; r < w6; ++r)
    for (int k = 0; k < 3; ++k) big.reverseWord(big.at(21, static_cast<long long>(r) * (w5 / w6) + k));
  big.create();
  OffloadAttributeFile swapped(big.myName, AttributeFile::READONLY);
  // The swapped copy opens with the same 4 traces of the 2 by 2 grid and reports the foreign byte
  // order.
  EXPECT_EQ(swapped.getNInstances(), 4u);
  EXPECT_EQ(property(swapped, "ENDIAN"), hUtl::isLittleEndian() ? "big" : "little");
}

// --- attribute mapping ---------------------------------------------------------------------

TEST_F(OffloadAttributeFileTest, GeneratedAttributesComeFromTheGridFoldMapAndOffset) {
  hFilename const name = OffloadFileSystemFiles::at("generated.dat");
  {
    OffloadAttributeFile f(name, AttributeFile::CREATE);
    for (Attribute const& a : keyedAttributes()) f.addAttribute(a);
    f.addAttribute(Attribute("TRACE", "", hFLOAT32, 10, 4.0, 0.0));
    // 4 crosslines from 10 step 2, 3 inlines from 100 step 5.
    f.setGrid(offloadTestGrid(4, 3, 10, 100, 2, 5));
    // Sequence 2 of 4 offsets from 0 with a spacing of 25 gives an offset bin of 0 + (2-1)*25 =
    // 25.
    f.setOffset(0.0, 25.0, 2, 4);
    f.create();
  }
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  (void)file.getNInstances();
  // The fold array is indexed from 0 while CMPs are numbered from 1, so index 5 is CMP 6.
  Probe::fold(file)[5] = 7;  // trace 6

  Attribute inlines = file.getAttribute(hUCString("INLINE"));
  // CMPs 5 to 7 give three values; with 4 crosslines CMP 5 is inline 2, crossline 1, so the inline
  // is 100 + 5 = 105, and CMPs 6 and 7 stay on that inline.
  ASSERT_TRUE(Probe::generated(file, inlines, 5, 7));
  ASSERT_EQ(inlines.getNInstances(), 3u);
  EXPECT_EQ(inlines.getInt32(1), 105);  // CMP index 5: second inline, first crossline
  EXPECT_EQ(inlines.getInt32(3), 105);
  // The same three CMPs are crosslines 1 to 3 of that inline: 10, 10 + 2 and 10 + 4.
  Attribute crosslines = file.getAttribute(hUCString("CROSSLINE"));
  ASSERT_TRUE(Probe::generated(file, crosslines, 5, 7));
  EXPECT_EQ((std::vector<int>{crosslines.getInt32(1), crosslines.getInt32(2), crosslines.getInt32(3)}),
            (std::vector<int>{10, 12, 14}));
  Attribute fold = file.getAttribute(hUCString("CMP.FOLD"));
  ASSERT_TRUE(Probe::generated(file, fold, 5, 7));
  // CMPs 5, 6 and 7 read fold[4], fold[5] and fold[6], so only CMP 6 holds 7.
  EXPECT_EQ((std::vector<int>{fold.getInt32(1), fold.getInt32(2), fold.getInt32(3)}), (std::vector<int>{0, 7, 0}));
  Attribute offset = file.getAttribute(hUCString("OFFSET.BIN"));
  // OFFSET.BIN carries the one offset bin, 25, for all 12 traces.
  ASSERT_TRUE(Probe::generated(file, offset, 1, 12));
  EXPECT_EQ(offset.getNInstances(), 12u);
  EXPECT_EQ(offset.getFloat64(12), 25.0);
  Attribute cdp = file.getAttribute(hUCString("CDP"));
  // CDP is stored, not generated, so the call fails and leaves the attribute empty.
  EXPECT_FALSE(Probe::generated(file, cdp, 1, 2));
  EXPECT_EQ(cdp.getNInstances(), 0u);

  // The list form: entry 0 leaves its position as it was.
  Attribute listed = file.getAttribute(hUCString("INLINE"));
  // The list form fills one value per listed CMP: 12 is inline 3, crossline 4, giving 100 + 2*5 =
  // 110, and 1 gives 100; the 0 leaves the -99 set beforehand.
  listed.resize(3, nullptr, nullptr, nullptr);
  listed.setInt32(2, -99);
  ASSERT_TRUE(Probe::generated(file, listed, std::vector<unsigned int>{12, 0, 1}));
  EXPECT_EQ((std::vector<int>{listed.getInt32(1), listed.getInt32(2), listed.getInt32(3)}),
            (std::vector<int>{110, -99, 100}));
  Attribute listedOffset = file.getAttribute(hUCString("OFFSET.BIN"));
  ASSERT_TRUE(Probe::generated(file, listedOffset, std::vector<unsigned int>{0, 3}));
  EXPECT_EQ(listedOffset.getFloat64(1), 25.0);
  Attribute listedFold = file.getAttribute(hUCString("CMP.FOLD"));
  // A CMP listed twice gets the same fold, 7, both times.
  ASSERT_TRUE(Probe::generated(file, listedFold, std::vector<unsigned int>{6, 6}));
  EXPECT_EQ(listedFold.getInt32(2), 7);

  // The four generated attributes count as calculatable; the stored CDP does not.
  for (char const* name : {"INLINE", "CROSSLINE", "CMP.FOLD", "OFFSET.BIN"})
    EXPECT_TRUE(file.isCalculatable(file.getAttribute(hUCString(name)))) << name;
  EXPECT_FALSE(file.isCalculatable(file.getAttribute(hUCString("CDP"))));
}

TEST_F(OffloadAttributeFileTest, ConversionOfStoredValuesToTheHeskForm) {
  hFilename const name = make("convert.dat");
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  (void)file.getNInstances();
  // Values as the records give them, in the stored forms.
  Attribute stored(Probe::kelvo(file)[2]);  // OFFSET, a 32-bit integer
  // Values are set as the stored int32 form holds them; convert turns them into float32 under the
  // hesk name.
  stored.resize(2, nullptr, nullptr, nullptr);
  stored.setInt32(1, 150);
  stored.setInt32(2, -75);
  Attribute mine;
  Probe::convert(file, stored, mine);
  EXPECT_EQ(str(hString(mine.getName().c_str())), "OFFSET");
  EXPECT_EQ(mine.getDataType(), hFLOAT32);
  EXPECT_EQ(mine.getFloat32(1), 150.0f);
  EXPECT_EQ(mine.getFloat32(2), -75.0f);

  // SUBLINE converts only in name: ILINE keeps the int32 value 42.
  Attribute sub(Probe::kelvo(file)[0]);  // SUBLINE, presented as ILINE
  sub.resize(1, nullptr, nullptr, nullptr);
  sub.setInt32(1, 42);
  Probe::convert(file, sub, mine);
  EXPECT_EQ(str(hString(mine.getName().c_str())), "ILINE");
  EXPECT_EQ(mine.getInt32(1), 42);

  Attribute inl(Probe::kelvo(file)[3]);  // INLINE, unchanged: the buffer moves
  inl.resize(1, nullptr, nullptr, nullptr);
  inl.setInt32(1, 9);
  // An attribute that needs no conversion hands its buffer over: the result points at the same
  // storage and the source is left with no instances.
  void const* buffer = inl.getPointer(1);
  Probe::convert(file, inl, mine);
  EXPECT_EQ(mine.getPointer(1), buffer);
  EXPECT_EQ(inl.getNInstances(), 0u);

  // The translator is asked once per name: the answers are kept.
  std::map<hUCStringTable::ID, bool> const& kept = Probe::needsConversion(file);
  // Three names converted give three entries, OFFSET and SUBLINE needing conversion and INLINE
  // not; converting OFFSET again below leaves the count at 3.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(kept.at(Attribute::getNameID(hUCString("OFFSET"))));
  EXPECT_TRUE(kept.at(Attribute::getNameID(hUCString("SUBLINE"))));
  EXPECT_FALSE(kept.at(Attribute::getNameID(hUCString("INLINE"))));
  stored.resize(1, nullptr, nullptr, nullptr);
  stored.setInt32(1, 3);
  Probe::convert(file, stored, mine);
  EXPECT_EQ(mine.getFloat32(1), 3.0f);
  EXPECT_EQ(kept.size(), 3u);
}

// --- properties, grid, fold map -------------------------------------------------------------

TEST_F(OffloadAttributeFileTest, RestoreMuteSwitchedOnAnOpenFile) {
  Spec spec;
  spec.samples = 75;
  spec.firstTime = 100.0;  // 25 samples at 4 ms
  hFilename const name = make("mute.dat", spec);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  EXPECT_EQ(Probe::header(file).size(), 0u);
  EXPECT_EQ(file.getAttribute(hUCString("TRACE")).getFirstTime(), 100.0);
  // Word 18 holds the 25 muted samples and word 2 the full 75 + 25 = 100.
  EXPECT_EQ(Probe::header(file)[18], 25);
  EXPECT_EQ(Probe::header(file)[2], 100);
  EXPECT_EQ(property(file, "MUTE_LENGTH"), "25");

  // Each state is set twice to show that repeating a switch changes nothing: restoring gives first
  // time 0 and 100 samples, not restoring gives 100.0 and 75.
  struct Step {
    bool restore;
    double firstTime;
    int length;
  } const steps[] = {{true, 0.0, 100}, {true, 0.0, 100}, {false, 100.0, 75}, {false, 100.0, 75}};
  for (Step const& s : steps) {
    file.setRestoreMute(s.restore);
    EXPECT_EQ(file.getRestoreMute(), s.restore);
    Attribute const trace = file.getAttribute(hUCString("TRACE"));
    EXPECT_EQ(trace.getFirstTime(), s.firstTime);
    EXPECT_EQ(trace.getLength(), s.length);
    Attribute stored;
    // The stored TRACE follows the same switch as the presented one.
    Probe::kelvoOf(file, trace, stored);
    EXPECT_EQ(stored.getLength(), s.length);
  }

  // Switched on before the open: the open builds TRACE with it.
  OffloadAttributeFile early(name, AttributeFile::READONLY);
  // Set before any query, so the first read of the header already applies it.
  early.setRestoreMute(true);
  EXPECT_EQ(early.getAttribute(hUCString("TRACE")).getLength(), 100);
  EXPECT_EQ(early.getAttribute(hUCString("TRACE")).getFirstTime(), 0.0);
}

TEST_F(OffloadAttributeFileTest, NoLiveTraceGivesTheDummyGrid) {
  hFilename const name = make("dead.dat");
  std::vector<std::string> log;
  // Messages go to the recorder rather than standard output, so the INFO text can be compared.
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  unsigned int liveFirst = 0, liveLast = 0;
  (void)file.getNInstances();
  // calcLive returns true when CMPs 1 to 200 hold no live trace, leaving first at 201 and last at
  // 200; with folds at indexes 3 and 9, that is CMPs 4 and 10, it returns false with those bounds.
  EXPECT_TRUE(Probe::calcLive(file, 1, 200, liveFirst, liveLast));
  EXPECT_EQ(liveFirst, 201u);
  EXPECT_EQ(liveLast, 200u);
  Probe::fold(file)[3] = 1;
  Probe::fold(file)[9] = 2;
  EXPECT_FALSE(Probe::calcLive(file, 1, 200, liveFirst, liveLast));
  EXPECT_EQ(liveFirst, 4u);
  EXPECT_EQ(liveLast, 10u);
  // Folds are cleared again so getGrid finds no live trace.
  Probe::fold(file)[3] = Probe::fold(file)[9] = 0;

  bool generated = false;
  // With no live trace a grid of first CMP 1 and increment 1 is generated, and the note below is
  // logged.
  hHandle<CMPBasicGrid> grid = file.getGrid(generated);
  EXPECT_TRUE(generated);
  EXPECT_EQ(grid->getFirstCMP(), 1);
  EXPECT_EQ(grid->getCMPInc(), 1);
  EXPECT_EQ(grid->convertUVToCMP(200), 200);
  EXPECT_EQ(log, (std::vector<std::string>{"INFO:OffloadAttributeFile::myTestGenerateCmp:Cannot calculate the CMP in "
                                           "the file: " +
                                           str(name.getFilename()) +
                                           "\nWill assume the first CMP is 1 with an increment of 1."}));
  EXPECT_TRUE(file.isCalculatable(Attribute("CMP", "", hINT32, 1, 0.0, 0.0)));
  // The object makes this test once; a second getGrid logs nothing more.
  file.getGrid(generated);
  EXPECT_EQ(log.size(), 1u);  // tested once

  // A grid handed over counts as tested.
  OffloadAttributeFile given(name, AttributeFile::READONLY);
  // A grid set on a read-only object is returned as given, reported as not generated, and logs
  // nothing.
  hHandle<CMPBasicGrid> mine(new CMPBasicGrid(offloadTestGrid(20, 10)));
  given.setGrid(mine, false);
  EXPECT_EQ(given.getGrid(generated), mine);
  EXPECT_FALSE(generated);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(OffloadAttributeFileTest, WithoutTheDummyGridNoCmpIsGenerated) {
  hFilename const name = make("nodummy.dat");
  // Set after make, so creation is unaffected; the fixture constructor clears it for later tests
  // even if this one stops early.
  setenv("SP_OFFLOADATTRIBUTEFILE_USEDUMMYGRID", "no", 1);
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  // With the dummy grid off, getGrid returns the grid read at open, reports it as not generated,
  // and CMP is not calculatable.
  hHandle<CMPBasicGrid> const opened = file.getGrid();
  bool generated = true;
  EXPECT_EQ(file.getGrid(generated), opened);
  EXPECT_FALSE(generated);
  EXPECT_FALSE(file.isCalculatable(Attribute("CMP", "", hINT32, 1, 0.0, 0.0)));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "INFO:OffloadAttributeFile::myTestGenerateCmp:The key 'USEDUMMYGRID' is set to 'no' ... "
                     "useDummyGrid=0"}));
  unsetenv("SP_OFFLOADATTRIBUTEFILE_USEDUMMYGRID");
}

TEST_F(OffloadAttributeFileTest, SwitchesOfGeneratedAttributesAreAnnounced) {
  hFilename const name = make("switches.dat");
  // Each constructor logs one line per switch that is off: the first object logs the cmp line, the
  // second both lines, attributes first.
  setenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP", "no", 1);
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  {
    OffloadAttributeFile file(name, AttributeFile::READONLY);
    bool generated = true;
    file.getGrid(generated);
    EXPECT_FALSE(generated);
    // With only generated CMP off, INLINE is still calculatable; switching generated attributes
    // off as well makes it not.
    EXPECT_TRUE(file.isCalculatable(file.getAttribute(hUCString("INLINE"))));
  }
  setenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS", "no", 1);
  OffloadAttributeFile file(name, AttributeFile::READONLY);
  EXPECT_FALSE(file.isCalculatable(file.getAttribute(hUCString("INLINE"))));
  std::string const f = str(name.getFilename());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "INFO:OffloadAttributeFile::OffloadAttributeFile:'" + f + "' - Will not use generated cmp!",
                     "INFO:OffloadAttributeFile::OffloadAttributeFile:'" + f + "' - Will not use generated attributes!",
                     "INFO:OffloadAttributeFile::OffloadAttributeFile:'" + f + "' - Will not use generated cmp!"}));
  unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS");
  unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP");
}

TEST_F(OffloadAttributeFileTest, FlushMergesTheFoldMapUnderTheLock) {
  Spec spec = sized(8, 4, 2);
  hFilename const name = make("merge.dat", spec);
  {
    // Two update objects on one file, each with its own fold array in memory.
    OffloadAttributeFile first(name, AttributeFile::UPDATE);
    OffloadAttributeFile second(name, AttributeFile::UPDATE);
    (void)first.getNInstances();
    (void)second.getNInstances();
    Probe::fold(first)[0] = 3;
    Probe::fold(first)[4] = 1;
    // first writes folds 3 and 1 at indexes 0 and 4 to the file.
    first.flush();
    Probe::fold(second)[7] = 2;  // second never saw first's folds
    // second never saw first's folds, yet after its flush its array holds them together with its
    // own 2 at index 7, and a later reader sees the same union on disk.
    second.flush();
    EXPECT_EQ(std::vector<int32_t>(second.getFold(), second.getFold() + 8),
              (std::vector<int32_t>{3, 0, 0, 0, 1, 0, 0, 2}));
  }
  OffloadAttributeFile again(name, AttributeFile::READONLY);
  EXPECT_EQ(std::vector<int32_t>(again.getFold(), again.getFold() + 8), (std::vector<int32_t>{3, 0, 0, 0, 1, 0, 0, 2}));
  Probe::fold(again)[1] = 9;
  // A read-only object's flush writes nothing, so a new reader still sees 0 at index 1.
  again.flush();  // read only: nothing written
  OffloadAttributeFile third(name, AttributeFile::READONLY);
  EXPECT_EQ(third.getFold()[1], 0);
}

TEST_F(OffloadAttributeFileTest, AFailingFlushAtDestructionIsReportedNotThrown) {
  Spec spec = sized(8, 2, 2);
  hFilename const name = make("failing.dat", spec);
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  {
    auto* file = new OffloadAttributeFile(name, AttributeFile::UPDATE);
    (void)file->getNInstances();
    // A negative fold-map record makes the destructor's flush fail; the destructor reports one
    // ERROR message and does not throw.
    Probe::header(*file)[33] = -7;  // the fold map goes to a record that cannot exist
    EXPECT_NO_THROW(delete file);
  }
  ASSERT_EQ(log.size(), 1u);
  // rfind from position 0 matches only at the start, so this is a prefix test and the reason text
  // that follows is not compared.
  EXPECT_EQ(log[0].rfind("ERROR:OffloadAttributeFile::~OffloadAttributeFile:Flushing " + str(name.getFilename()) +
                             " failed: ",
                         0),
            0u)
      << log[0];
}

// --- polygonal files ---------------------------------------------------------------------------

namespace {

// A polygonal file of 2 inlines x 3 crosslines by hand: bins 2 and 4
// outside the polygon; 4 stored traces of 2 samples and one header word
// (SUBLINE), records of 3 words; fold map compact, then the mask.
RawOffloadFile polygonalFile(hFilename const& name) {
  // 60 records of 12 bytes, three words each: one SUBLINE word and 2 samples.
  RawOffloadFile raw(name, 12, std::string(12 * 60, '\0'));
  // Words 9 to 12 give 3 crosslines, 2 inlines, first crossline 10 and first inline 20; 31, 33, 34
  // and 41 put the table, fold map, traces and mask at records 35, 43, 47 and 45; 89 = 995 makes
  // the file polygonal. The 23-word table takes (23-1)/3+1 = 8 records, 35 to 42.
  int32_t const words[][2] = {{0, 100}, {1, 77479}, {2, 2},  {3, 1},   {4, 2000}, {5, 23},  {6, 1},
                              {7, 3},   {8, 2},     {9, 3},  {10, 2},  {11, 10},  {12, 20}, {13, 1},
                              {14, 1},  {19, 12},   {20, 21}, {31, 35}, {33, 43},  {34, 47}, {41, 45},
                              {59, 1},  {89, 995}};
  for (auto const& w : words) raw.setWord(w[0], w[1]);
  raw.setWord(15, floatWord(25.0f));
  raw.setWord(16, floatWord(25.0f));
  // Table record at record 35: kind 1, code 1, length 1, "SUBLINE".
  long long const table = raw.at(35, 0);
  raw.setWord(table, 1);
  raw.setWord(table + 1, 1);
  raw.setWord(table + 2, 1);
  std::string name80 = "SUBLINE" + std::string(73, ' ');
  std::memcpy(&raw.bytes[static_cast<std::size_t>(table + 3) * 4], name80.data(), 80);
  // The compact fold map holds only the 4 bins inside the polygon, in bin order.
  int32_t const compact[] = {4, 5, 6, 7};
  for (int k = 0; k < 4; ++k) raw.setWord(raw.at(43, k), compact[k]);
  // One mask entry per bin: -1 for a bin outside the polygon, otherwise the index into the compact
  // map; bins 2 and 4 are outside.
  int32_t const mask[] = {0, -1, 1, -1, 2, 3};
  for (int k = 0; k < 6; ++k) raw.setWord(raw.at(45, k), mask[k]);
  return raw;
}

}  // namespace

TEST_F(OffloadAttributeFileTest, PolygonalFileExpandsItsFoldMapAndNeverWritesItBack) {
  hFilename const name = OffloadFileSystemFiles::at("polygon.dat");
  RawOffloadFile const raw = polygonalFile(name);
  raw.create();
  {
    OffloadAttributeFile file(name, AttributeFile::UPDATE);
    // Expanding: bin 1 takes compact[0] = 4, bin 3 compact[1] = 5, bins 5 and 6 compact[2] and [3]
    // = 6 and 7, and the two outside bins read 0.
    EXPECT_EQ(std::vector<int32_t>(file.getFold(), file.getFold() + 6), (std::vector<int32_t>{4, 0, 5, 0, 6, 7}));
    EXPECT_EQ(std::vector<int32_t>(file.getPolygonMask(), file.getPolygonMask() + 6),
              (std::vector<int32_t>{0, -1, 1, -1, 2, 3}));
    EXPECT_EQ(property(file, "MOFFLD_SHAPE"), "polygonal");
    Probe::fold(file)[1] = 9;
    file.flush();
  }
  // Even after a changed fold and a flush in update mode, the file keeps exactly the bytes written
  // by hand.
  EXPECT_EQ(RawOffloadFile(name).bytes, raw.bytes);

  // Swapped, with the dump switched on.
  RawOffloadFile swapped = raw;
  swapped.myName = OffloadFileSystemFiles::at("polygon-swapped.dat");
  // Every numeric word the reader uses is reversed: the 100 header words, the table's three
  // numeric words, the 4 folds and the 6 mask entries; the name keeps its bytes.
  for (long long k = 0; k < 100; ++k) swapped.reverseWord(k);
  for (long long k = 0; k < 3; ++k) swapped.reverseWord(swapped.at(35, k));
  for (long long k = 0; k < 4; ++k) swapped.reverseWord(swapped.at(43, k));
  for (long long k = 0; k < 6; ++k) swapped.reverseWord(swapped.at(45, k));
  swapped.create();
  setenv("SP_OFFLOADATTRIBUTEFILE_DUMPPOLYGONINFO", "yes", 1);
  OffloadAttributeFile file(swapped.myName, AttributeFile::READONLY);
  // The dump is printed when the header is read, so capturing starts before getNInstances.
  testing::internal::CaptureStdout();
  (void)file.getNInstances();
  std::string const out = capturedStdout();
  unsetenv("SP_OFFLOADATTRIBUTEFILE_DUMPPOLYGONINFO");
  EXPECT_EQ(std::vector<int32_t>(file.getFold(), file.getFold() + 6), (std::vector<int32_t>{4, 0, 5, 0, 6, 7}));
  // The dump ends with the mask and then the expanded fold map, inlines from the last down and
  // crosslines 10 to 12 along the bottom.
  std::string const maps =
      "#i:2  #x:3  fi:20  fx:10  ii:1  xi:1\n"
      "   21:  -01 002 003 \n"
      "   20:  000 -01 001 \n"
      "        --- --- --- \n"
      "         10  11  12 \n\n"
      "#i:2  #x:3  fi:20  fx:10  ii:1  xi:1\n"
      "   21:  000 006 007 \n"
      "   20:  004 000 005 \n"
      "        --- --- --- \n"
      "         10  11  12 \n\n";
  ASSERT_GE(out.size(), maps.size());
  // Header words are printed as index and value after swapping back, starting with the 100-word
  // length.
  EXPECT_EQ(out.substr(0, 20), "0: 100\n1: 77479\n2: 2");
  EXPECT_EQ(out.substr(out.size() - maps.size()), maps);
  EXPECT_NE(out.find("\n89: 995\n"), std::string::npos);
}

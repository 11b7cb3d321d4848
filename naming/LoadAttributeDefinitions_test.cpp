/*
 * Checks LoadAttributeDefinitions through AttributeDefinitionTable. Each case writes
 * AttributeDefTable4.txt to the test's system-files directory, reloads the process-wide table, and
 * checks which names are defined and with what type and length. The layout cases show that only
 * the order of words matters, that bad entries are skipped while reading goes on, and that CRLF
 * line ends spoil the length words. Two further cases check that a file in the working directory
 * wins over the system one and that a missing file gives the loader's fatal report.
 */
#include "naming/LoadAttributeDefinitions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "model/Attribute.h"
#include "naming/AttributeDefinitionTable.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestDirectory.h"

namespace {

// Copies with the explicit length, so bytes after a NUL are kept.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

AttributeDefinitionTable& table() { return AttributeDefinitionTable::instance(); }

// name -> (data type, length)
typedef std::map<std::string, std::pair<DataType, int>> Expected;

struct LayoutCase {
  char const* what;
  std::string content;
  Expected defined;
  std::vector<char const*> undefined;
};

class LoadAttributeDefinitionsTest : public NamingTablesTest {};

TEST_F(LoadAttributeDefinitionsTest, ReadsTriplesWhateverTheLayoutAndSkipsBadEntries) {
  TestSystemFiles files;
  int const variable = Attribute::VARIABLE_LENGTH;
  // "vector" comes out as length 0. The NUL case passes its length, 23, so the NUL byte is part of
  // the content; the word "A\0B" is then skipped, and neither "A" nor "" gets defined.
  LayoutCase const cases[] = {
      {"one line", "TRACE HFLOAT32 vector CDP hint32 1",
       {{"TRACE", {hFLOAT32, 0}}, {"CDP", {hINT32, 1}}}, {}},
      {"several lines, tabs and blank lines", "\n\n  TRACE\tHFLOAT32\n vector\n\nCDP\n hint32\t\t1\n\n",
       {{"TRACE", {hFLOAT32, 0}}, {"CDP", {hINT32, 1}}}, {}},
      {"no final line end", "CDP HINT32 1\nSEQ hint64 Variable",
       {{"CDP", {hINT32, 1}}, {"SEQ", {hINT64, variable}}}, {}},
      {"names upper-cased, length words in any case", "seq HINT16 VARIABLE tr hstring VECTOR",
       {{"SEQ", {hINT16, variable}}, {"TR", {hSTRING, 0}}}, {}},
      {"a later entry wins", "cdp hint32 1\nCDP HFLOAT64 1\n", {{"CDP", {hFLOAT64, 1}}}, {}},
      {"signed lengths", "A HINT32 +3 B HINT32 -0", {{"A", {hINT32, 3}}, {"B", {hINT32, 0}}}, {}},
      {"bad entries skipped, reading goes on",
       "X HBOOL8 1\nY NOSUCHTYPE 1\nZ HINT32 many\nA HINT32 1\nN HINT32 -5\nW HINT32 99999999999\n"
       "U HUINT32 1\nB hfloat64 2\n",
       {{"A", {hINT32, 1}}, {"B", {hFLOAT64, 2}}}, {"X", "Y", "Z", "N", "W", "U"}},
      {"a name with a NUL byte", std::string("A\0B HINT32 1 C HINT32 1", 23),
       {{"C", {hINT32, 1}}}, {"A", ""}},
      {"a last entry with missing words", "CDP HINT32 1\nOFFSET HINT32\n", {{"CDP", {hINT32, 1}}}, {"OFFSET"}},
      // A carriage return stays in the word before it, so the length words
      // of a file with CRLF line ends are no numbers.
      {"CRLF line ends", "AMP HFLOAT32 vector\r\nCDP HINT32 1\r\nTAIL HINT32 1",
       {{"TAIL", {hINT32, 1}}}, {"AMP", "CDP"}},
  };
  // One TestSystemFiles is rewritten for every case. Names defined in earlier cases, such as "A",
  // are expected to be undefined later, so reload has to drop the earlier definitions.
  for (LayoutCase const& c : cases) {
    SCOPED_TRACE(c.what);
    files.system("AttributeDefTable4.txt", c.content);
    table().reload();
    for (auto const& d : c.defined) {
      ASSERT_TRUE(table().hasDefinition(d.first.c_str())) << d.first;
      Attribute const& a = table().getDefinition(d.first.c_str());
      EXPECT_EQ(str(a.getName()), d.first);
      EXPECT_EQ(str(a.getClass()), d.first);
      EXPECT_EQ(a.getDataType(), d.second.first) << d.first;
      EXPECT_EQ(a.getLength(), d.second.second) << d.first;
      // The loader builds each definition with rate 0, first time 0 and no instances.
      EXPECT_EQ(a.getSampleRate(), 0.0);
      EXPECT_EQ(a.getFirstTime(), 0.0);
      EXPECT_EQ(a.getNInstances(), 0u);
    }
    for (char const* name : c.undefined) EXPECT_FALSE(table().hasDefinition(name)) << name;
  }
}

// The first hasDefinition loads the system file. After reload, only the local file counts: CDP
// changes type and RELEASE is gone, so the two files are not merged.
TEST_F(LoadAttributeDefinitionsTest, TheWorkingDirectoryComesBeforeTheSystemFiles) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", "CDP HINT32 1 RELEASE HINT32 1");
  EXPECT_TRUE(table().hasDefinition("RELEASE"));

  files.local("AttributeDefTable4.txt", "CDP HFLOAT64 1 LOCAL HINT32 1");
  table().reload();
  EXPECT_EQ(table().getDefinition("CDP").getDataType(), hFLOAT64);
  EXPECT_TRUE(table().hasDefinition("LOCAL"));
  EXPECT_FALSE(table().hasDefinition("RELEASE"));
}

// With no file in either place, the first use of the table raises the report from
// SystemFileLoader, naming both directories searched.
TEST_F(LoadAttributeDefinitionsTest, AMissingFileIsTheLoadersFatalReport) {
  TestSystemFiles files;
  UtlExcept e = catchUtlExcept([] { table().hasDefinition("CDP"); });
  EXPECT_EQ(str(e.getMethod()), "SystemFileLoader::myOpen()");
  EXPECT_EQ(str(e.getReason()),
            "File AttributeDefTable4.txt was not found in ./ or " + files.systemFilesDirectory() + ".");
}

}  // namespace

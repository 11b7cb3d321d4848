/*
 * Google Test cases for the process-wide AttributeDefinitionTable. Each test places the
 * definitions file with TestSystemFiles and drives the singleton through table(). They check lazy
 * loading, keying by class, replacement in place, printing and the pack frame. Because the table
 * is shared by the process, each test expects to start from an empty table under NamingTablesTest.
 */
#include "naming/AttributeDefinitionTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/Attribute.h"
#include "model/AttributeHelper.h"
#include "model/Packer.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestDirectory.h"

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

AttributeDefinitionTable& table() { return AttributeDefinitionTable::instance(); }

// The file order is TRACE, CDP, SEQ, and later tests expect TRACE to get length 0 and SEQ
// Attribute::VARIABLE_LENGTH.
char const* const definitions = "TRACE HFLOAT32 vector\nCDP HINT32 1\nSEQ HINT32 variable\n";

std::string listing(Attribute const& a) {
  std::ostringstream out;
  out << a;
  return out.str();
}

class AttributeDefinitionTableTest : public NamingTablesTest {};

TEST_F(AttributeDefinitionTableTest, OneTableForTheProcessAndItsFileName) {
  EXPECT_EQ(&AttributeDefinitionTable::instance(), &AttributeDefinitionTable::instance());
  EXPECT_EQ(str(AttributeDefinitionTable::getFilename()), "AttributeDefTable4.txt");
}

TEST_F(AttributeDefinitionTableTest, AMissingDefinitionRaisesWithoutPrinting) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", definitions);
  testing::internal::CaptureStderr();
  // Standard error is captured to show that the exception is raised with nothing printed.
  UtlExcept e = catchUtlExcept([] { table().getDefinition("NOSUCH"); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(str(e.getReason()), "AttributeDefinitionTable::getDefinition() Attribute definition for 'NOSUCH' not found.");
  EXPECT_EQ(str(e.getMethod()), "");
  EXPECT_EQ(e.getLineNumber(), -1);
  EXPECT_EQ(str(e.getFileName()), "");
}

TEST_F(AttributeDefinitionTableTest, AnEmptyTableReadsTheFileAtEveryQuery) {
  TestSystemFiles files;
  // An unknown data type gives no definition, so the table is still empty after this load.
  files.system("AttributeDefTable4.txt", "X NOSUCHTYPE 1\n");
  EXPECT_FALSE(table().hasDefinition("CDP"));
  // Still empty: the next query reads the file again and finds the new entry.
  files.system("AttributeDefTable4.txt", definitions);
  EXPECT_TRUE(table().hasDefinition("CDP"));
  // Loaded now: a changed file is not read again.
  files.removeSystem("AttributeDefTable4.txt");
  EXPECT_TRUE(table().hasDefinition("SEQ"));
  EXPECT_FALSE(table().hasDefinition("OTHER"));
}

TEST_F(AttributeDefinitionTableTest, ADefinitionAddedFirstMakesTheFileUnnecessary) {
  TestSystemFiles files;  // no file at all
  // Nothing is in the table yet, so this add comes before the first query.
  table().addDefinition(Attribute("mine", "MINE", hINT64, 2, 0.0, 0.0));
  EXPECT_TRUE(table().hasDefinition("MINE"));
  EXPECT_EQ(table().getDefinition("MINE").getDataType(), hINT64);
  // No file was read, so the file's CDP is absent.
  EXPECT_FALSE(table().hasDefinition("CDP"));
}

TEST_F(AttributeDefinitionTableTest, AddDefinitionKeysByClassAndReplacesInPlace) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", definitions);
  // The reference is kept so the test can check below that replacement does not move the stored
  // definition.
  Attribute const& cdp = table().getDefinition("CDP");
  Attribute withValues("CDP", "CDP", hFLOAT64, 1, 0.0, 0.0);
  withValues.resize(3, nullptr, nullptr, nullptr);
  table().addDefinition(withValues);
  EXPECT_EQ(&table().getDefinition("CDP"), &cdp);
  EXPECT_EQ(cdp.getDataType(), hFLOAT64);
  // The added attribute had 3 instances, yet the stored definition is expected to hold none.
  EXPECT_EQ(cdp.getNInstances(), 0u);

  // The key is the class, not the name.
  table().addDefinition(Attribute("ALIAS", "KEYCLASS", hINT32, 1, 0.0, 0.0));
  EXPECT_TRUE(table().hasDefinition("KEYCLASS"));
  EXPECT_FALSE(table().hasDefinition("ALIAS"));
  EXPECT_EQ(str(table().getDefinition("KEYCLASS").getName()), "ALIAS");
}

TEST_F(AttributeDefinitionTableTest, DropTableReadsAgainAtTheNextQueryAndReloadAtOnce) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", definitions);
  EXPECT_TRUE(table().hasDefinition("CDP"));

  files.system("AttributeDefTable4.txt", "NEW HINT32 1\n");
  // The next query after dropTable reads the changed file, so CDP is gone.
  table().dropTable();
  EXPECT_TRUE(table().hasDefinition("NEW"));
  EXPECT_FALSE(table().hasDefinition("CDP"));

  files.system("AttributeDefTable4.txt", "NEWER HINT32 1\n");
  table().reload();
  // Removing the file right after reload shows that reload read it at once.
  files.removeSystem("AttributeDefTable4.txt");
  EXPECT_TRUE(table().hasDefinition("NEWER"));
  EXPECT_FALSE(table().hasDefinition("NEW"));
}

TEST_F(AttributeDefinitionTableTest, PrintTableListsTheDefinitionsInKeyOrder) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", definitions);
  testing::internal::CaptureStdout();
  table().printTable();
  std::string printed = testing::internal::GetCapturedStdout();
  std::string expected = "Dump of AttributeDefinitionTable.\n";
  // The expected order is the map's key order (CDP, SEQ, TRACE), not the file's order.
  for (char const* name : {"CDP", "SEQ", "TRACE"}) {
    expected += std::string("Class= ") + name + " | Attribute= " + listing(table().getDefinition(name)) + "\n";
  }
  EXPECT_EQ(printed, expected);
}

TEST_F(AttributeDefinitionTableTest, PrintTableOfAFileWithoutValidEntries) {
  TestSystemFiles files;
  // A file whose only entry is not accepted leaves the table empty after loading, so the empty
  // message is printed.
  files.system("AttributeDefTable4.txt", "X HBOOL8 1\n");
  testing::internal::CaptureStdout();
  table().printTable();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AttributeDefinitionTable is empty.\n");
}

TEST_F(AttributeDefinitionTableTest, PackWritesTheFrameAndUnpackAddsTheDefinitions) {
  TestSystemFiles files;
  files.system("AttributeDefTable4.txt", definitions);
  Packer packer(0);
  table().pack(packer);  // loads the file first
  packer.send(nullptr, 0);

  {
    Packer reader(packer);
    short magic = 0, version = 0;
    reader.unpackFrame(magic, version);
    EXPECT_EQ(magic, 9845);
    EXPECT_EQ(version, 1);
    // The count was packed as an unsigned int, so it reads back as hUINT32.
    EXPECT_EQ(reader.getNextDataType(), hUINT32);
    unsigned int n = 0;
    reader.unpack(n);
    ASSERT_EQ(n, 3u);
    for (char const* name : {"CDP", "SEQ", "TRACE"}) {
      Attribute a;
      reader.unpack(a);
      EXPECT_EQ(str(a.getName()), name);
    }
    reader.endFrame();
    // A next type of 0 shows that nothing follows the frame.
    EXPECT_EQ(reader.getNextDataType(), 0);
  }

  // Into a table that holds a definition of its own: it stays, the file is
  // not needed, and unpacked definitions replace those of the same key.
  table().dropTable();
  files.removeSystem("AttributeDefTable4.txt");
  table().addDefinition(Attribute("KEPT", "KEPT", hINT32, 1, 0.0, 0.0));
  table().addDefinition(Attribute("CDP", "CDP", hFLOAT64, 1, 0.0, 0.0));
  // CDP was added as hFLOAT64 and is replaced by the packed hINT32, while KEPT is not in the frame
  // and stays.
  table().unpack(packer);
  EXPECT_TRUE(table().hasDefinition("KEPT"));
  EXPECT_EQ(table().getDefinition("CDP").getDataType(), hINT32);
  EXPECT_EQ(table().getDefinition("SEQ").getLength(), Attribute::VARIABLE_LENGTH);
  EXPECT_EQ(table().getDefinition("TRACE").getLength(), 0);
  EXPECT_EQ(table().getDefinition("TRACE").getDataType(), hFLOAT32);
}

TEST_F(AttributeDefinitionTableTest, UnpackRefusesAnotherMagicOrVersion) {
  struct Case {
    short magic;
    short version;
    char const* reason;
  } const cases[] = {
      {9845, 2, "AttributeDefinitionTable::unpack() Bad version number."},
      {9846, 1, "AttributeDefinitionTable::unpack() Bad magic number."},
      {9846, 2, "AttributeDefinitionTable::unpack() Bad magic number."},
  };
  // Each case packs an empty frame (count 0) with the given magic and version. The third case,
  // wrong in both, shows the magic is tested first.
  TestSystemFiles files;
  for (Case const& c : cases) {
    Packer packer(0);
    packer.packFrame(c.magic, c.version);
    packer.pack(0u);
    packer.endFrame();
    packer.send(nullptr, 0);
    UtlExcept e = catchUtlExcept([&] { table().unpack(packer); });
    EXPECT_EQ(str(e.getReason()), c.reason);
    EXPECT_EQ(str(e.getMethod()), "");
    EXPECT_EQ(e.getLineNumber(), -1);
  }
}

}  // namespace

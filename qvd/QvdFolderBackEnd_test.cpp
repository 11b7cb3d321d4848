/*
 * Exercises QvdFolderBackEnd against a throwaway release tree. Each test gets a fresh server
 * folder "main", a request log beside it in the release folder, and a back end over both. Tests
 * fill project folders through the QvdServerFolder helpers, call the back end's requests, and
 * check the reply codes, the fixed-width records of the listings, the files left on disk, the
 * client's log warnings and the request log. One test forks two processes that replace one dataset
 * at the same time to show that the per-dataset lock keeps every writer's tables.
 */
#include "qvd/QvdFolderBackEnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "qvd/QvdBaseInfo.h"
#include "qvd/QvdCode.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdTestHooks.h"

namespace {

using namespace std::string_literals;
using qvd::packCode;
using Row = QvdDatasetBuilder::Row;

// Members are initialised in declaration order, so tree exists before folder, and folder and
// logPath exist before server is built from them; moving server above either would build it from
// empty strings.
class QvdFolderBackEndTest : public ::testing::Test {
 protected:
  // Returns the request log line by line; if no request has created the file yet, the stream fails
  // and the result is empty.
  std::vector<std::string> logged() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  QvdReleaseTree tree;
  QvdServerFolder folder = tree.server("main");
  std::string logPath = tree.release() + "requests.log";
  QvdFolderBackEnd server{folder.root(), logPath};
  // Shared by every call in a test and overwritten by each reply, so a test reads it right after
  // the call it checks.
  std::string why;
};

// The versions of the datasets of a base-information buffer, in order.
std::vector<std::string> listedVersions(std::string const& buffer) {
  // Walks the buffer record by record: a dataset record, then for each of its tables a table
  // record followed by that table's attribute records. The offsets come from the field widths seen
  // in the expected records below.
  std::vector<std::string> versions;
  std::size_t at = 0;
  while (at < buffer.size()) {
    // The version field starts after the 8-wide type and ends at its zero padding, so it reads as
    // a C string.
    versions.push_back(buffer.c_str() + at + 8);
    // The table count is the fourth field, at 8 + 32 + 16 = 56; atoi stops at the padding.
    int const tables = std::atoi(buffer.c_str() + at + 56);
    at += QvdBaseInfo::datasetRecord;
    for (int t = 0; t < tables; ++t) {
      // In a table record the fields are 8, 8, 32, 16, 16, 8 and 16 wide, so the attribute count
      // starts at 104.
      int const attributes = std::atoi(buffer.c_str() + at + 104);
      at += QvdBaseInfo::tableRecord + std::size_t(attributes) * QvdBaseInfo::attributeRecord;
    }
  }
  return versions;
}

// The fields of one record: each text NUL-ended and zero-padded to its width.
std::string record(std::vector<std::pair<std::string, std::size_t>> const& fields) {
  // Builds expected bytes, e.g. {"HZ", 8} gives "HZ" followed by six NULs, and concatenates the
  // fields in the given order.
  std::string r;
  for (auto const& [text, width] : fields) {
    r += text;
    r.append(width - text.size(), '\0');
  }
  return r;
}

// Two ordinary datasets and one grid are put in one project; only the first two appear in the base
// information.
TEST_F(QvdFolderBackEndTest, BaseInformationOfATwoDatasetProject) {
  folder.put("line12", QvdDatasetBuilder(tree.dictionary(), "SEIS", "rev2", "alice")
                           .table("SEIS", "3D", "", "", 1700000000)
                           .parameters("SEIS", {{"NT", 1001}})
                           .column("INL", {5, 6})
                           .column("CRL", {7, 8})
                           .dataset());
  folder.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v1", "bob")
                           .table("HZ", "TIME", "Top", "bob", 1600000000)
                           .column("CDP", {1, 2, 3})
                           .key("CDP")
                           .column("TIME", {0.5, 0.6, 0.7})
                           .dataset());
  folder.put("line12", QvdDatasetBuilder::grid(tree.dictionary(), "g1", "carl",
                                               {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  std::string buffer;
  // Wildcards "*" for type, version and ident ask for every dataset of the project.
  ASSERT_EQ(server.baseInformation("line12", "*", "*", "*", buffer, why), QvdReply::ok) << why;
  std::string const expected =
      // HZ.v1.bob sorts before SEIS.rev2.alice by file name; the grid is left out.
      record({{"HZ", 8}, {"v1", 32}, {"bob", 16}, {"1", 16}}) +
      record({{"TIME", 8}, {"HZ", 8}, {"Top", 32}, {"3", 16}, {"bob", 16}, {"CDP", 8}, {"1600000000", 16}, {"2", 16}}) +
      record({{"CDP", 8}, {"Cdp", 32}, {"INT", 16}, {"1", 16}}) +
      record({{"TIME", 8}, {"Time", 32}, {"FLT", 16}, {"0", 16}}) +
      record({{"SEIS", 8}, {"rev2", 32}, {"alice", 16}, {"1", 16}}) +
      record({{"3D", 8}, {"SEIS", 8}, {"SEIS", 32}, {"2", 16}, {"alice", 16}, {"INL", 8}, {"1700000000", 16},
              {"3", 16}}) +
      record({{"SEIS", 8}, {"Seismic Parameters", 32}, {"PAR", 16}, {"0", 16}}) +
      record({{"INL", 8}, {"Inline", 32}, {"INT", 16}, {"1", 16}}) +
      record({{"CRL", 8}, {"Crossline", 32}, {"INT", 16}, {"1", 16}});
  // Two datasets, two tables, and 2 + 3 attributes (CDP and TIME; SEIS, INL and CRL) give the
  // buffer's length.
  EXPECT_EQ(buffer.size(), 2 * QvdBaseInfo::datasetRecord + 2 * QvdBaseInfo::tableRecord +
                               5 * QvdBaseInfo::attributeRecord);
  EXPECT_EQ(buffer, expected);

  // Narrowing by type and ident leaves only the SEIS dataset, whose record starts with its type.
  ASSERT_EQ(server.baseInformation("line12", "SEIS", "*", "alice", buffer, why), QvdReply::ok);
  EXPECT_EQ(buffer.substr(0, 4), "SEIS");
  // No dataset matches: the reply is still ok, with an empty buffer.
  ASSERT_EQ(server.baseInformation("line12", "SEIS", "rev3", "*", buffer, why), QvdReply::ok);
  EXPECT_TRUE(buffer.empty());
  // An unknown project is not an error either; it lists nothing.
  ASSERT_EQ(server.baseInformation("unknown", "*", "*", "*", buffer, why), QvdReply::ok);
  EXPECT_TRUE(buffer.empty());
}

TEST_F(QvdFolderBackEndTest, LongTextsAreCutInsideTheirFields) {
  QvdStoredDataset d = QvdDatasetBuilder(tree.dictionary(), "TST", "v", "i").table("TST", "2D").column("SP", {1});
  d.tables[0].name = std::string(40, 'n');
  folder.put("p", d);
  std::string buffer;
  ASSERT_EQ(server.baseInformation("p", "*", "*", "*", buffer, why), QvdReply::ok);
  // The 40-character table name lands in the 32-wide name field at 72 + 16 (dataset record, then
  // the table's two 8-wide fields), cut to 31 characters and a NUL.
  EXPECT_EQ(buffer.substr(72 + 16, 32), std::string(31, 'n') + '\0');
}

// Dataset-list records are 40 bytes each: the ident in 24 bytes, then the version in 16.
TEST_F(QvdFolderBackEndTest, DatasetListSelectsByTypeDomainVersionIdent) {
  QvdDictionary const& d = tree.dictionary();
  folder.put("p", QvdDatasetBuilder::grid(d, "g1", "alice", {}));
  folder.put("p", QvdDatasetBuilder::grid(d, "g2", "bob", {}));
  folder.put("p", QvdDatasetBuilder::velocity(d, "v1", "alice", "3D", {{1, 2, 100, 1500}}));
  std::vector<char> records;
  ASSERT_EQ(server.datasetList("p", packCode("SGD"), qvd::wildcardCode, "*", "*", records, why), QvdReply::ok);
  // Two grids match type SGD with any domain, giving 2 × 40 bytes.
  ASSERT_EQ(records.size(), 80u);
  EXPECT_EQ(std::string(records.data(), 24), record({{"alice", 24}}));
  EXPECT_EQ(std::string(records.data() + 24, 16), record({{"g1", 16}}));
  // The second record starts at byte 40 with its ident "bob" and its padding.
  EXPECT_EQ(std::string(records.data() + 40, 5), "bob\0\0"s);
  // With domain 0 and version g2, only the g2 grid is listed.
  ASSERT_EQ(server.datasetList("p", packCode("SGD"), 0, "g2", "*", records, why), QvdReply::ok);
  EXPECT_EQ(records.size(), 40u);
  // Any type in domain 3D picks out only the velocity dataset.
  ASSERT_EQ(server.datasetList("p", qvd::wildcardCode, packCode("3D"), "*", "*", records, why), QvdReply::ok);
  EXPECT_EQ(records.size(), 40u);
  // The velocity's only table is 3D, so type VI in domain 2D lists nothing.
  ASSERT_EQ(server.datasetList("p", packCode("VI"), packCode("2D"), "*", "*", records, why), QvdReply::ok);
  EXPECT_TRUE(records.empty());
}

// The stored dataset holds pairs HZ/2D (A), HZ/3D (B) and HZ/3D (C). The update modifies HZ/3D and
// HZ/DPTH, so B and C give way to X, Y is added, and the unmodified A is kept, ahead of the
// update's tables.
TEST_F(QvdFolderBackEndTest, ReplaceKeepsTheTablesOfUnmodifiedPairs) {
  QvdDictionary const& d = tree.dictionary();
  QvdStoredDataset stored = QvdDatasetBuilder(d, "HZ", "v1", "alice")
                                .table("HZ", "2D", "A").column("CDP", {1}).column("TIME", {1})
                                .table("HZ", "3D", "B").column("INL", {1}).column("CRL", {1}).column("TIME", {2})
                                .table("HZ", "3D", "C").column("INL", {1}).column("CRL", {1}).column("TIME", {3})
                                .dataset();
  folder.put("p", stored);
  QvdStoredDataset update = QvdDatasetBuilder(d, "HZ", "v1", "alice")
                                .table("HZ", "3D", "X").column("INL", {9}).column("CRL", {9}).column("TIME", {9})
                                .table("HZ", "DPTH", "Y").column("CDP", {4}).column("TIME", {4})
                                .dataset();
  ASSERT_EQ(server.replace("p", update, {{packCode("HZ"), packCode("3D")}, {packCode("HZ"), packCode("DPTH")}}, why),
            QvdReply::ok)
      << why;
  QvdStoredDataset const result = folder.get("p", "HZ", "v1", "alice");
  std::vector<std::string> names;
  for (QvdStoredTable const& t : result.tables) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "X", "Y"}));

  // Nothing modified: the stored dataset stays as it is.
  ASSERT_EQ(server.replace("p", update, {}, why), QvdReply::ok);
  EXPECT_EQ(folder.get("p", "HZ", "v1", "alice").tables.size(), 3u);
  // A new dataset with nothing modified writes nothing.
  QvdStoredDataset empty;
  empty.type = packCode("HZ");
  empty.version = "v9";
  empty.ident = "z";
  // With no modified pair, a dataset absent from the server is not created.
  ASSERT_EQ(server.replace("p", empty, {}, why), QvdReply::ok);
  EXPECT_FALSE(folder.has("p", "HZ", "v9", "z"));
  // A modified pair that the update holds no table for still leaves the new dataset unwritten.
  EXPECT_EQ(server.replace("p", empty, {{packCode("HZ"), packCode("2D")}}, why), QvdReply::ok);
  EXPECT_FALSE(folder.has("p", "HZ", "v9", "z"));
  // A replace that would leave a stored dataset without any table is refused.
  empty.version = "v1";
  empty.ident = "alice";
  // Modifying every stored pair with an update that has no tables would empty the stored dataset,
  // so the replace is refused and the file keeps its three tables.
  EXPECT_EQ(server.replace("p", empty, {{packCode("HZ"), packCode("2D")},
                                        {packCode("HZ"), packCode("3D")},
                                        {packCode("HZ"), packCode("DPTH")}},
                           why),
            QvdReply::refused);
  EXPECT_EQ(why, "the replaced dataset would hold no table");
  EXPECT_EQ(folder.get("p", "HZ", "v1", "alice").tables.size(), 3u);
}

TEST_F(QvdFolderBackEndTest, ProtectedDatasetsMayNotBeWritten) {
  QvdStoredDataset const d = QvdDatasetBuilder::velocity(tree.dictionary(), "v1", "a", "2D", {{1, 0, 10, 1500}});
  folder.put("p", d);
  EXPECT_EQ(server.mayWrite("p", d.type, "v1", "a", why), QvdReply::ok);
  // After the dataset file is protected, mayWrite reports refused with the reason below.
  folder.protect("p", "VI", "v1", "a");
  EXPECT_EQ(server.mayWrite("p", d.type, "v1", "a", why), QvdReply::refused);
  EXPECT_EQ(why, "the dataset is write-protected on the server");
  // Replace and remove of the protected dataset are refused as well, and the file remains.
  EXPECT_EQ(server.replace("p", d, {{packCode("TV"), packCode("2D")}}, why), QvdReply::refused);
  EXPECT_EQ(server.remove("p", d.type, 0, "v1", "a", why), QvdReply::refused);
  EXPECT_TRUE(folder.has("p", "VI", "v1", "a"));
  // A 200-character version and ident are beyond what the listings hold; this gives failed, not
  // refused.
  EXPECT_EQ(server.mayWrite("p", d.type, std::string(200, 'v'), std::string(200, 'i'), why), QvdReply::failed);
}

// One MU dataset with a 2D table and a 3D table.
TEST_F(QvdFolderBackEndTest, RemoveByDomainAndWhole) {
  QvdDictionary const& d = tree.dictionary();
  folder.put("p", QvdDatasetBuilder(d, "MU", "v", "a")
                      .table("MU", "2D").column("CDP", {1}).column("OFF", {1}).column("MUT", {1})
                      .table("MU", "3D").column("INL", {1}).column("CRL", {1}).column("OFF", {1}).column("MUT", {1})
                      .dataset());
  int const mu = packCode("MU");
  // Removing a domain the dataset has no table in gives notFound and changes nothing.
  EXPECT_EQ(server.remove("p", mu, packCode("DPTH"), "v", "a", why), QvdReply::notFound);
  // Removing the 2D table leaves the dataset with only its 3D table.
  ASSERT_EQ(server.remove("p", mu, packCode("2D"), "v", "a", why), QvdReply::ok);
  QvdStoredDataset const left = folder.get("p", "MU", "v", "a");
  ASSERT_EQ(left.tables.size(), 1u);
  EXPECT_EQ(left.tables[0].domain, packCode("3D"));
  // Removing the last remaining table removes the dataset file itself.
  ASSERT_EQ(server.remove("p", mu, packCode("3D"), "v", "a", why), QvdReply::ok);
  EXPECT_FALSE(folder.has("p", "MU", "v", "a"));
  // Once the file is gone, even domain 0 finds nothing.
  EXPECT_EQ(server.remove("p", mu, 0, "v", "a", why), QvdReply::notFound);

  folder.put("p", QvdDatasetBuilder::mute(d, "w", "a", "2D", {{1, 0, 100, 50}}));
  // The wildcard domain removes a dataset whole.
  ASSERT_EQ(server.remove("p", mu, qvd::wildcardCode, "w", "a", why), QvdReply::ok);
  EXPECT_FALSE(folder.has("p", "MU", "w", "a"));
}

TEST_F(QvdFolderBackEndTest, NamesStayInsideTheServerFolder) {
  // The velocity dataset has type VI, while its table's pair is TV/2D, which is the pair the
  // replace below names.
  QvdStoredDataset d = QvdDatasetBuilder::velocity(tree.dictionary(), "../v", ".i", "2D", {{1, 0, 10, 1500}});
  ASSERT_EQ(server.replace("../../x", d, {{packCode("TV"), packCode("2D")}}, why), QvdReply::ok) << why;
  std::string const file = QvdFolderBackEnd::datasetFile(folder.root(), "../../x", d.type, "../v", ".i");
  // Every '.' and '/' of the project, version and ident is percent-encoded, so "../../x" becomes
  // one folder directly under the root.
  EXPECT_EQ(file, folder.root() + "/%2E%2E%2F%2E%2E%2Fx/VI.%2E%2E%2Fv.%2Ei.qds");
  EXPECT_TRUE(std::filesystem::exists(file));
  QvdStoredDataset back;
  EXPECT_EQ(server.select("../../x", d.type, "../v", ".i", back, why), QvdReply::ok);
  // Selecting with the same raw names finds the file and returns the version as given, not its
  // encoded form.
  EXPECT_EQ(back.version, "../v");
}

TEST_F(QvdFolderBackEndTest, SelectsAndReportsBrokenFiles) {
  QvdStoredDataset d;
  // Before any file exists, select reports notFound.
  EXPECT_EQ(server.select("p", packCode("VI"), "v", "a", d, why), QvdReply::notFound);
  folder.put("p", QvdDatasetBuilder::velocity(tree.dictionary(), "v", "a", "2D", {{1, 0, 10, 1500}}));
  ASSERT_EQ(server.select("p", packCode("VI"), "v", "a", d, why), QvdReply::ok);
  EXPECT_EQ(d.tables.at(0).records, 1u);
  std::string const file = folder.file("p", "VI", "v", "a");
  // Cutting the file to 20 bytes makes select fail, with the file's path in why.
  std::filesystem::resize_file(file, 20);
  EXPECT_EQ(server.select("p", packCode("VI"), "v", "a", d, why), QvdReply::failed);
  EXPECT_NE(why.find(file), std::string::npos) << why;
}

// A damaged file, a file that holds another dataset than its name says and a
// dataset whose ident the listings cannot hold are each reported by name and
// left out; every other dataset of the project is listed and opens.
TEST_F(QvdFolderBackEndTest, FilesThatCannotBeListedAreReportedAndLeftOut) {
  QvdDictionary const& d = tree.dictionary();
  // Versions a, c and z are ordinary; d's ident is 22 characters, the version 0123456789abcdef has
  // 16, and the grid's ident has 20, each over the 15 that the listings hold.
  folder.put("p", QvdDatasetBuilder::velocity(d, "a", "i", "2D", {{1, 0, 10, 1500}}));
  folder.put("p", QvdDatasetBuilder::velocity(d, "c", "i", "2D", {{1, 0, 10, 1500}}));
  folder.put("p", QvdDatasetBuilder::velocity(d, "z", "i", "2D", {{1, 0, 10, 1500}}));
  folder.put("p", QvdDatasetBuilder::velocity(d, "d", "alice_has_a_long_ident", "2D", {{1, 0, 10, 1500}}));
  folder.put("p", QvdDatasetBuilder::velocity(d, "0123456789abcdef", "i", "2D", {{1, 0, 10, 1500}}));
  folder.put("p", QvdDatasetBuilder::grid(d, "g", "a_grid_ident_of_20ch", {}));
  std::string const damaged = folder.file("p", "VI", "b", "i");
  // The damaged file VI.b.i holds only four bytes.
  std::ofstream(damaged) << "QVDS";
  std::string const foreign = folder.file("p", "VI", "y", "i");
  // The file named VI.y.i is a copy of VI.z.i, so its contents name another dataset than its file
  // name.
  std::filesystem::copy_file(folder.file("p", "VI", "z", "i"), foreign);
  // The listing's warnings are read back below through log.logLines().
  QvdLogCapture log;

  std::string buffer;
  ASSERT_EQ(server.baseInformation("p", "*", "*", "*", buffer, why), QvdReply::ok) << why;
  EXPECT_EQ(listedVersions(buffer), (std::vector<std::string>{"a", "c", "z"}));
  std::vector<std::string> const reported = log.logLines();
  // Warnings come in file-name order: SGD.g…, VI.0123…, VI.b…, VI.d…, VI.y…, with the listed a, c
  // and z falling between them.
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "%W The dataset SGD g a_grid_ident_of_20ch is left out: its version or ident is longer "
                          "than 15 characters",
                          "%W The dataset VI 0123456789abcdef i is left out: its version or ident is longer than "
                          "15 characters",
                          "%W The dataset file " + damaged + " is left out: " + damaged +
                              ": the dataset header ends early",
                          "%W The dataset VI d alice_has_a_long_ident is left out: its version or ident is longer "
                          "than 15 characters",
                          "%W The dataset file " + foreign + " is left out: it holds the dataset VI z i",
                      }));
  std::vector<char> records;
  ASSERT_EQ(server.datasetList("p", qvd::wildcardCode, 0, "*", "*", records, why), QvdReply::ok);
  // The dataset list also holds just a, c and z, one 40-byte record each.
  EXPECT_EQ(records.size(), 3 * 40u);
  QvdStoredDataset back;
  EXPECT_EQ(server.select("p", packCode("VI"), "c", "i", back, why), QvdReply::ok);

  // A dataset that the listings could not hold is not written.
  QvdStoredDataset const longer = QvdDatasetBuilder::velocity(d, "v", "alice_has_a_long_ident", "2D", {{1, 0, 1, 1}});
  // A dataset with a 22-character ident is not written; the reply is failed with the length
  // reason.
  EXPECT_EQ(server.replace("p", longer, {{packCode("TV"), packCode("2D")}}, why), QvdReply::failed);
  EXPECT_EQ(why, "the version or ident of the dataset is longer than 15 characters");
  EXPECT_FALSE(folder.has("p", "VI", "v", "alice_has_a_long_ident"));
}

// The temporary file of a replace is made exclusively: a link planted in the
// folder under the name of an earlier temporary file is not followed. The
// replaced file keeps its mode; a new one takes 0666 less the file-creation mask.
TEST_F(QvdFolderBackEndTest, ReplaceFollowsNoPlantedLinkAndKeepsTheMode) {
  QvdDictionary const& d = tree.dictionary();
  folder.put("p", QvdDatasetBuilder::velocity(d, "v1", "a", "2D", {{1, 0, 10, 1500}}));
  // The dataset file is given mode 0640 so the replace can be checked for keeping it.
  std::string const file = folder.file("p", "VI", "v1", "a");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  std::string const outside = tree.release() + "outside.txt";
  std::ofstream(outside) << "keep";
  std::string const planted = file + ".new" + std::to_string(getpid());
  ASSERT_EQ(symlink(outside.c_str(), planted.c_str()), 0);

  QvdStoredDataset const update = QvdDatasetBuilder::velocity(d, "v1", "a", "2D", {{1, 0, 10, 1500}, {2, 0, 5, 1}});
  ASSERT_EQ(server.replace("p", update, {{packCode("TV"), packCode("2D")}}, why), QvdReply::ok) << why;
  std::ifstream in(outside);
  // The outside file still reads "keep", so the replace did not write through the planted link.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  // The planted link is left in place, and the replaced file holds the update's two records.
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(folder.get("p", "VI", "v1", "a").tables.at(0).records, 2u);
  struct stat status;
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  std::set<std::string> names;
  for (auto const& e : std::filesystem::directory_iterator(QvdFolderBackEnd::projectFolder(folder.root(), "p")))
    names.insert(e.path().filename().string());
  // The project folder holds the dataset file, its lock file and the planted link, and nothing
  // else.
  EXPECT_EQ(names, (std::set<std::string>{"VI.v1.a.qds", "VI.v1.a.lck", "VI.v1.a.qds.new" + std::to_string(getpid())}));

  // With mask 027, a new file gets 0666 & ~027 = 0640.
  mode_t const mask = umask(027);
  QvdStoredDataset const fresh = QvdDatasetBuilder::velocity(d, "v2", "a", "2D", {{1, 0, 10, 1500}});
  QvdReply const made = server.replace("p", fresh, {{packCode("TV"), packCode("2D")}}, why);
  // The mask is restored before any assertion can end the test early and leave it changed.
  umask(mask);
  ASSERT_EQ(made, QvdReply::ok) << why;
  ASSERT_EQ(stat(folder.file("p", "VI", "v2", "a").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// The request log is not written through a link planted under its name; a new log is its owner's only.
TEST_F(QvdFolderBackEndTest, TheRequestLogFollowsNoLink) {
  std::string const outside = tree.release() + "outside.txt";
  std::ofstream(outside) << "keep";
  std::string const linked = tree.release() + "linked.log";
  ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
  // A back end whose request log is a link to a file outside: connect still succeeds, and the
  // outside file is untouched.
  QvdFolderBackEnd viaLink(folder.root(), linked);
  EXPECT_EQ(viaLink.connect("p", why), QvdReply::ok);
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

  EXPECT_EQ(server.connect("p", why), QvdReply::ok);
  struct stat status;
  ASSERT_EQ(stat(logPath.c_str(), &status), 0);
  // The fixture's log, created by this connect, is readable and writable by its owner only.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Two processes replace one dataset at once, each its own domain table, many
// times. Before each replace a writer checks that the server still holds its
// own last table: the other's replaces read, merge and write under the
// dataset's lock, so none of them puts back an older one.
TEST_F(QvdFolderBackEndTest, TwoWritersOfOneDatasetLoseNothing) {
  QvdDictionary const& d = tree.dictionary();
  // Each writer makes this many replaces of its own table.
  int const rounds = 150;
  int const vi = packCode("VI");
  // Builds a VI dataset whose one TV table, in the given domain, holds n records.
  auto withRecords = [&d](char const* domain, int n) {
    std::vector<double> values(static_cast<std::size_t>(n), 1.0);
    return QvdDatasetBuilder(d, "VI", "v", "a").table("TV", domain).column("VEL", values).dataset();
  };
  // Both tables start with no records, so round i of a writer expects i - 1 records in its own
  // table.
  folder.put("p", QvdDatasetBuilder(d, "VI", "v", "a")
                      .table("TV", "2D").column("VEL", {})
                      .table("TV", "3D").column("VEL", {})
                      .dataset());
  // The number of replaces of the writer's table that the server lost; 255: a request failed.
  auto writer = [&](char const* domain) {
    // Each child uses its own back end with no request log.
    QvdFolderBackEnd mine(folder.root(), "");
    int lost = 0;
    std::string w;
    for (int i = 1; i <= rounds; ++i) {
      QvdStoredDataset stored;
      if (mine.select("p", vi, "v", "a", stored, w) != QvdReply::ok) return 255;
      for (QvdStoredTable const& t : stored.tables)
        if (t.domain == packCode(domain) && t.records != std::uint32_t(i - 1)) ++lost;
      // Each replace names only the writer's own pair, so the other writer's table must come from
      // the stored file.
      if (mine.replace("p", withRecords(domain, i), {{packCode("TV"), packCode(domain)}}, w) != QvdReply::ok)
        return 255;
    }
    // The lost count is kept below 255 so that exit code 255 only ever means a failed request.
    return lost < 255 ? lost : 254;
  };
  std::vector<pid_t> children;
  for (char const* domain : {"2D", "3D"}) {
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit with its lost count as exit status, without returning into
    // the test framework.
    if (child == 0) _exit(writer(domain));
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Zero means every round found the writer's previous replace still in place.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "replaces lost by one writer (255: a request failed)";
  }
  QvdStoredDataset const result = folder.get("p", "VI", "v", "a");
  ASSERT_EQ(result.tables.size(), 2u);
  // After both writers finish, each table holds the last count its writer stored.
  EXPECT_EQ(result.tables[0].records, std::uint32_t(rounds));
  EXPECT_EQ(result.tables[1].records, std::uint32_t(rounds));
}

TEST_F(QvdFolderBackEndTest, SiteListingKeepsTheServersOrder) {
  // Entries are "project@site", or the bare project when none is given; the listing keeps the
  // order in which they were added, not sorted order.
  folder.addProject("zeta", "oslo").addProject("alpha", "bergen").addProject("alpha", "oslo").addProject("beta");
  std::vector<std::string> entries;
  ASSERT_EQ(server.siteListing("*", entries, why), QvdReply::ok);
  EXPECT_EQ(entries, (std::vector<std::string>{"zeta@oslo", "alpha@bergen", "alpha@oslo", "beta"}));
  // The pattern "a*" keeps only the entries whose project starts with "a".
  ASSERT_EQ(server.siteListing("a*", entries, why), QvdReply::ok);
  EXPECT_EQ(entries, (std::vector<std::string>{"alpha@bergen", "alpha@oslo"}));
}

TEST_F(QvdFolderBackEndTest, LogsEveryRequest) {
  QvdDictionary const& d = tree.dictionary();
  // The version "v 1" holds a blank and the ident is empty, so both are logged between double
  // quotes.
  QvdStoredDataset const v = QvdDatasetBuilder::velocity(d, "v 1", "", "2D", {{1, 0, 10, 1500}});
  std::vector<std::string> entries;
  std::string buffer;
  std::vector<char> records;
  QvdStoredDataset selected;
  EXPECT_EQ(server.connect("line12", why), QvdReply::ok);
  server.siteListing("*", entries, why);
  server.baseInformation("line12", "*", "*", "*", buffer, why);
  server.datasetList("line12", packCode("SGD"), qvd::wildcardCode, "*", "*", records, why);
  server.select("line12", v.type, "v 1", "", selected, why);
  server.mayWrite("line12", v.type, "v 1", "", why);
  server.replace("line12", v, {{packCode("TV"), packCode("2D")}}, why);
  server.replace("line12", v, {}, why);
  server.remove("line12", v.type, 0, "v 1", "", why);
  // Each request is logged whether or not it succeeds. Codes appear as their texts (VI, SGD,
  // TV/2D), the wildcard domain as "*", domain 0 as 0, and a replace with nothing modified ends in
  // "-".
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "connect line12",
                          "sites *",
                          "info line12 * * *",
                          "list line12 SGD * * *",
                          "select line12 VI \"v 1\" \"\"",
                          "maywrite line12 VI \"v 1\" \"\"",
                          "replace line12 VI \"v 1\" \"\" TV/2D",
                          "replace line12 VI \"v 1\" \"\" -",
                          "delete line12 VI 0 \"v 1\" \"\"",
                      }));
}

TEST_F(QvdFolderBackEndTest, ConnectNeedsTheServerFolder) {
  // A back end over a folder that does not exist.
  QvdFolderBackEnd missing(tree.capiTam() + "nowhere", "");
  EXPECT_EQ(missing.connect("p", why), QvdReply::failed);
  // Connect fails and names the missing server folder.
  EXPECT_EQ(why, "the server folder " + tree.capiTam() + "nowhere does not exist");
}

}  // namespace

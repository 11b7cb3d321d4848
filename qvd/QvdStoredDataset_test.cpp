#include "qvd/QvdStoredDataset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "qvd/QvdByteReader.h"
#include "qvd/QvdCode.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdStandardDictionary.h"

namespace {

using qvd::packCode;

QvdStoredDataset sample(QvdDictionary const& d) {
  return QvdDatasetBuilder(d, "SEIS", "rev2", "line12")
      .table("SEIS", "2D", "traces", "alice", 1700000000)
      .parameters("SEIS", {{"NT", 1001}, {"SZE", 0.004}}, {{"SUS", "final"}, {"SIT", "oslo"}})
      .column("CDP", {10, 11, 12})
      .table("SEIS", "3D")
      .column("INL", {1})
      .column("CRL", {2})
      .dataset();
}

void expectSame(QvdStoredDataset const& a, QvdStoredDataset const& b, bool data) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.ident, b.ident);
  ASSERT_EQ(a.tables.size(), b.tables.size());
  for (std::size_t t = 0; t < a.tables.size(); ++t) {
    QvdStoredTable const& x = a.tables[t];
    QvdStoredTable const& y = b.tables[t];
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.domain, y.domain);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.ident, y.ident);
    EXPECT_EQ(x.date, y.date);
    EXPECT_EQ(x.records, y.records);
    ASSERT_EQ(x.attributes.size(), y.attributes.size());
    for (std::size_t i = 0; i < x.attributes.size(); ++i) {
      EXPECT_EQ(x.attributes[i].code, y.attributes[i].code);
      EXPECT_EQ(x.attributes[i].format, y.attributes[i].format);
      EXPECT_EQ(x.attributes[i].width, y.attributes[i].width);
      EXPECT_EQ(x.attributes[i].key, y.attributes[i].key);
      EXPECT_EQ(x.attributes[i].name, y.attributes[i].name);
      if (data) {
        EXPECT_EQ(x.attributes[i].data, y.attributes[i].data);
      }
      ASSERT_EQ(x.attributes[i].parameters.size(), y.attributes[i].parameters.size());
      for (std::size_t p = 0; p < x.attributes[i].parameters.size(); ++p)
        EXPECT_EQ(x.attributes[i].parameters[p].value, y.attributes[i].parameters[p].value);
    }
  }
}

TEST(QvdStoredDataset, RoundTripWholeAndHeaderOnly) {
  QvdDictionary const d = qvdStandardDictionary();
  QvdStoredDataset const original = sample(d);
  std::vector<std::uint8_t> const bytes = original.encode();
  QvdStoredDataset back;
  std::string why;
  ASSERT_TRUE(QvdStoredDataset::decode(bytes.data(), bytes.size(), back, why)) << why;
  expectSame(original, back, true);
  EXPECT_EQ(back.tables[0].attributes[0].parameters.size(), 4u);
  EXPECT_TRUE(back.tables[1].attributes[0].key);

  // The header says how long it is; the data follows it.
  QvdByteReader in(bytes.data(), bytes.size());
  in.skip(8);
  std::uint64_t const header = in.u64();
  ASSERT_EQ(bytes.size(), header + 3 * 4 + 4 + 4);
  QvdStoredDataset headerOnly;
  ASSERT_TRUE(QvdStoredDataset::decodeHeader(bytes.data(), static_cast<std::size_t>(header), bytes.size(), headerOnly,
                                             why))
      << why;
  expectSame(original, headerOnly, false);
  EXPECT_TRUE(headerOnly.tables[0].attributes[1].data.empty());
  EXPECT_FALSE(QvdStoredDataset::decodeHeader(bytes.data(), static_cast<std::size_t>(header), bytes.size() + 1,
                                              headerOnly, why));
  EXPECT_EQ(why, "the dataset file holds " + std::to_string(bytes.size() + 1) + " bytes, its header announces " +
                     std::to_string(bytes.size()));
}

TEST(QvdStoredDataset, EveryTruncationAndExtensionIsRefused) {
  std::vector<std::uint8_t> const bytes = sample(qvdStandardDictionary()).encode();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    QvdStoredDataset d;
    std::string why;
    EXPECT_FALSE(QvdStoredDataset::decode(bytes.data(), n, d, why)) << n;
    EXPECT_FALSE(why.empty());
  }
  std::vector<std::uint8_t> longer(bytes);
  longer.push_back(7);
  QvdStoredDataset d;
  std::string why;
  EXPECT_FALSE(QvdStoredDataset::decode(longer.data(), longer.size(), d, why));
}

// Changes one byte of the header and expects the refusal.
TEST(QvdStoredDataset, RefusesBrokenHeaders) {
  QvdDictionary const dictionary = qvdStandardDictionary();
  QvdStoredDataset one = QvdDatasetBuilder(dictionary, "TST", "v", "i").table("TST", "2D").column("SP", {1}).dataset();
  std::vector<std::uint8_t> const bytes = one.encode();
  // Offsets: 16 type, 20 version (2+1), 23 ident (2+1), 26 table count, 30 table type, 34 domain,
  // 38 name (2+3), 43 ident (2+1), 46 date, 54 records, 58 attributes, 62 code, 66 format, 70 width, 74 key.
  struct Case {
    std::size_t offset;
    std::uint8_t value;
    char const* why;
  };
  Case const cases[] = {
      {0, 'X', "not a Qvd dataset file (no QVDS mark)"},
      {4, 2, "unknown dataset file version 2"},
      {70, 8, "attribute 'SP' has format 'INT' of width 8"},
      {74, 3, "attribute 'SP' has the key flag 3"},
      {73, 0x80, "attribute 'SP' has format 'INT' of width -1"},
      {77, 0, "the dataset header holds a text longer than 255 bytes or with a zero byte"},
      {62, 0, nullptr},
  };
  for (Case const& c : cases) {
    std::vector<std::uint8_t> broken(bytes);
    broken[c.offset] = c.value;
    if (c.offset == 62) std::fill(broken.begin() + 62, broken.begin() + 66, 0);
    QvdStoredDataset d;
    std::string why;
    EXPECT_FALSE(QvdStoredDataset::decode(broken.data(), broken.size(), d, why)) << c.offset;
    if (c.why != nullptr) {
      EXPECT_EQ(why, c.why);
    }
  }
}

TEST(QvdStoredDataset, WritesThroughATemporaryFile) {
  QvdReleaseTree tree;
  std::string const path = tree.release() + "d.qds";
  QvdStoredDataset const original = sample(tree.dictionary());
  std::string why;
  ASSERT_TRUE(original.writeFile(path, why)) << why;
  QvdStoredDataset back;
  ASSERT_TRUE(QvdStoredDataset::readFile(path, back, why, true)) << why;
  expectSame(original, back, true);
  QvdStoredDataset header;
  ASSERT_TRUE(QvdStoredDataset::readFile(path, header, why, false)) << why;
  expectSame(original, header, false);
  std::size_t files = 0;
  for (auto const& e : std::filesystem::directory_iterator(tree.release())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // no temporary file left

  // A file cut short is refused by both readers.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  EXPECT_FALSE(QvdStoredDataset::readFile(path, back, why, true));
  EXPECT_FALSE(QvdStoredDataset::readFile(path, header, why, false));
  EXPECT_NE(why.find("its header announces"), std::string::npos) << why;
  EXPECT_FALSE(QvdStoredDataset::readFile(tree.release() + "missing.qds", back, why, false));
}

}  // namespace

#include "qvd/QvdStoredDataset.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "qvd/QvdByteReader.h"
#include "qvd/QvdCode.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdStandardDictionary.h"

namespace {

// A file that the next read at or past an offset finds cut to a length, as
// another process might cut it while it is read (offset -1: none).
struct Shrinking {
  std::string path;
  off_t length = 0;
  std::atomic<off_t> at{-1};
};

Shrinking& shrinking() {
  static Shrinking s;
  return s;
}

}  // namespace

// Passes every read on to the C library, first cutting the file that a case
// names: this definition, linked into the test program with the static
// library, takes the place of the C library's for the code under test.
extern "C" ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
  using Read = ssize_t (*)(int, void*, size_t, off_t);
  static Read const real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "pread"));
  Shrinking& s = shrinking();
  off_t at = s.at.load();
  if (at >= 0 && offset >= at && s.at.compare_exchange_strong(at, -1)) {
    EXPECT_EQ(truncate(s.path.c_str(), s.length), 0);
  }
  return real(fd, buffer, n, offset);
}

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

// A file cut while its arrays are read: refused with what happened, and no
// array is left holding bytes the read did not fill.
TEST(QvdStoredDataset, AFileCutWhileReadIsRefused) {
  QvdReleaseTree tree;
  std::string const path = tree.release() + "d.qds";
  QvdStoredDataset const original = sample(tree.dictionary());
  std::string why;
  ASSERT_TRUE(original.writeFile(path, why)) << why;
  std::uintmax_t const size = std::filesystem::file_size(path);
  // The arrays' 20 bytes close the file: the CDP array's 12 bytes, then INL and CRL.
  off_t const data = static_cast<off_t>(size) - 20;
  struct Case {
    off_t cutAt;   // the first read at or past this offset finds the file cut
    off_t length;  // to this length
    std::size_t filled;  // arrays read whole before the refusal
  };
  Case const cases[] = {{data, data, 0}, {data, data + 5, 0}, {data + 12, data + 14, 1}, {data + 16, data + 16, 2}};
  for (Case const& c : cases) {
    ASSERT_TRUE(original.writeFile(path, why)) << why;
    shrinking().path = path;
    shrinking().length = c.length;
    shrinking().at = c.cutAt;
    QvdStoredDataset back;
    EXPECT_FALSE(QvdStoredDataset::readFile(path, back, why, true)) << c.cutAt;
    EXPECT_EQ(shrinking().at.load(), -1) << c.cutAt;
    shrinking().at = -1;
    EXPECT_EQ(why, "cannot read " + path + ": the file became shorter while read") << c.cutAt;
    std::vector<QvdStoredAttribute const*> arrays;
    for (QvdStoredTable const& t : back.tables)
      for (QvdStoredAttribute const& a : t.attributes)
        if (!a.isParameterSet()) arrays.push_back(&a);
    ASSERT_EQ(arrays.size(), 3u);
    for (std::size_t i = 0; i < arrays.size(); ++i)
      EXPECT_EQ(arrays[i]->data.size(), i < c.filled ? std::size_t(arrays[i]->width) * (i == 0 ? 3 : 1) : 0u)
          << c.cutAt << " array " << i;
  }
  // Whole again, the file reads as written.
  ASSERT_TRUE(original.writeFile(path, why)) << why;
  QvdStoredDataset back;
  ASSERT_TRUE(QvdStoredDataset::readFile(path, back, why, true)) << why;
  expectSame(original, back, true);
}

}  // namespace

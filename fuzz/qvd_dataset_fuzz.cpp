// Feeds arbitrary bytes, as a stored Qvd dataset file, to its readers and to
// the client. A dataset the reader accepts must encode back to the same
// bytes and read the same through the header-only reader; the client then
// opens it from a server folder and reads every table in the stored formats
// and converted, its parameter sets and the project's base information.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "qvd/Qvd.h"
#include "qvd/QvdFolderBackEnd.h"
#include "qvd/QvdFormat.h"
#include "qvd/QvdStoredDataset.h"
#include "qvd/testing/QvdStandardDictionary.h"

using fuzzing::check;

namespace {

int quietPrinter(char const*, ...) { return 0; }

// The client, started once on the server folder "main" of the scratch release, project "p".
std::string const& serverRoot() {
  static std::string root = [] {
    std::string const dictionary = FuzzFiles::instance().write("QvdDict.bin", std::string());
    std::string why;
    if (!qvdStandardDictionary().save(dictionary, why)) std::abort();
    std::string const base = dictionary.substr(0, dictionary.size() - std::strlen("QvdDict.bin"));
    std::filesystem::create_directories(base + "main/p");
    setenv("QVDROOT", (base + "main").c_str(), 1);
    setenv("QVDPROJ", "p", 1);
    setenv("QVDDICT", dictionary.c_str(), 1);
    QvdPrintf = &quietPrinter;
    if (QvdInit() != 0) std::abort();
    return base + "main";
  }();
  return root;
}

void readEverything(QvdObject dataset) {
  for (QvdObject table = QvdFirst(dataset); table != nullptr; table = QvdNext(table)) {
    int length = 0;
    QvdGet(table, QvdNlength, &length, 0);
    if (length <= 0 || length > (1 << 20)) continue;
    std::vector<std::vector<std::uint8_t>> buffers;
    for (int pass = 0; pass < 2; ++pass) {
      buffers.clear();
      for (QvdObject a = QvdFirst(table); a != nullptr; a = QvdNext(a)) {
        if (a->objectClass->id != 'A') continue;
        QvdFormat const stored(a->storedFormat, a->storedWidth);
        // Pass 0 reads in the stored format, pass 1 converts numbers to DBL and characters to CHAR.
        int const format = pass == 0 ? a->storedFormat : stored.isNumber() ? qvd::formatDBL : qvd::code4('C', 'H', 'A', 'R');
        buffers.emplace_back(std::size_t(length) * std::size_t(a->storedWidth > 8 ? a->storedWidth : 8));
        QvdSet(a, QvdNfmt, format, QvdNvalues, buffers.back().data(), 0);
      }
      QvdClose(table);
      QvdRead(table, length);
      QvdRead(table, 1);
    }
    for (QvdObject a = QvdFirst(table); a != nullptr; a = QvdNext(a))
      if (a->objectClass->id == 'A') QvdSet(a, QvdNvalues, nullptr, 0);
  }
  double d[4];
  float f[2];
  int n[4];
  GetParamSGD(dataset, &d[0], &d[1], &d[2], &d[3], &f[0], &f[1], &n[0], &n[1], &n[2], &n[3]);
  char status[QvdParamTextMax];
  char site[QvdParamTextMax];
  GetParamSEIS(dataset, &n[0], &d[0], status, site);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const& root = serverRoot();
  QvdStoredDataset dataset;
  std::string why;
  bool const accepted = QvdStoredDataset::decode(data, size, dataset, why);
  if (accepted) {
    std::vector<std::uint8_t> const bytes = dataset.encode();
    check(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);
    QvdStoredDataset header;
    check(QvdStoredDataset::decodeHeader(data, size, size, header, why));
    check(header.tables.size() == dataset.tables.size());
  } else {
    check(!why.empty());
    dataset.type = qvd::code4('T', 'S', 'T', 0);
    dataset.version = "v";
    dataset.ident = "i";
  }
  // The client reads the same bytes from the server folder.
  std::string const file = QvdFolderBackEnd::datasetFile(root, "p", dataset.type, dataset.version, dataset.ident);
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return 0;  // a name the file system refuses (too long)
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  QvdObject opened = QvdOpen(qvdSession, QvdNident, dataset.ident.c_str(), QvdNtype, dataset.type, QvdNversion,
                             dataset.version.c_str(), QvdNmode, 1, 0);
  if (opened != nullptr) {
    readEverything(opened);
    QvdRemove(opened);
  }
  char* buffer = nullptr;
  int length = 0;
  if (QvdBaseGetInfoBuf("*", "*", "*", &buffer, &length) == 0) std::free(buffer);
  std::remove(file.c_str());
  return 0;
}

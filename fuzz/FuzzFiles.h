#ifndef FUZZ_FUZZFILES_H
#define FUZZ_FUZZFILES_H

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Shared by the fuzz targets of the file readers: a scratch directory made
// once per process and removed at exit. It is the release (HREL), so the
// system-file readers find the files written into its system-files
// directory under their plain names (unless the working directory, which is
// left alone, holds a file of that name). The site is fixed ("fuzz", no
// database configuration), so nothing else is read.
class FuzzFiles {
 public:
  static FuzzFiles& instance() {
    static FuzzFiles files;
    return files;
  }

  // Writes bytes into the scratch directory under name; returns the path.
  std::string write(char const* name, std::uint8_t const* data, std::size_t size) const {
    std::string path = myPath + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    return path;
  }
  std::string write(char const* name, std::string const& text) const {
    return write(name, reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
  }
  // Writes a system file (into the release's system-files directory).
  std::string writeSystemFile(char const* name, std::uint8_t const* data, std::size_t size) const {
    return write((std::string("SystemFiles/") + name).c_str(), data, size);
  }
  std::string writeSystemFile(char const* name, std::string const& text) const {
    return write((std::string("SystemFiles/") + name).c_str(), text);
  }

  FuzzFiles(FuzzFiles const&) = delete;
  FuzzFiles& operator=(FuzzFiles const&) = delete;

 private:
  FuzzFiles() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    myPath = pattern;
    std::filesystem::create_directories(myPath + "/SystemFiles");
    setenv("HREL", myPath.c_str(), 1);
    setenv("HESK_DOMAIN", "fuzz", 1);
    setenv("HDATABASES_DATABASECONFIG", (myPath + "/none.ini").c_str(), 1);
  }
  ~FuzzFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(myPath, ignored);
  }

  std::string myPath;
};

#endif

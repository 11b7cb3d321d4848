#ifndef UTILITY_TESTING_TESTDIRECTORY_H
#define UTILITY_TESTING_TESTDIRECTORY_H

// Test support (included by tests only): a scratch directory for the files a
// test makes, and a check that a call ends in UtlExcept.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/UtlExcept.h"

// A temporary directory removed with everything in it at the end of the test.
class TestDirectory {
 public:
  TestDirectory() {
    std::string pattern = testing::TempDir() + "kelvo-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    myPath = made;
  }
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(myPath, ignored);
  }
  TestDirectory(TestDirectory const&) = delete;
  TestDirectory& operator=(TestDirectory const&) = delete;

  std::string const& path() const { return myPath; }
  // path() + "/" + relative.
  std::string file(std::string const& relative) const { return myPath + "/" + relative; }

  // Writes a file below the directory (parents made as needed); returns its path.
  std::string write(std::string const& relative, std::string const& content, bool executable = false) const {
    std::filesystem::path target(file(relative));
    std::filesystem::create_directories(target.parent_path());
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << content;
    }
    if (executable)
      std::filesystem::permissions(target, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return target.string();
  }

  // The whole content of a file; empty when it cannot be read.
  static std::string read(std::string const& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Makes the directory (or a subdirectory of it) the current directory.
  void enter(std::string const& relative = "") const {
    std::filesystem::path target(relative.empty() ? myPath : file(relative));
    std::filesystem::create_directories(target);
    std::filesystem::current_path(target);
  }

 private:
  std::string myPath;
};

// Runs f and answers the UtlExcept it raised; a failure of the test when it
// raised nothing.
template <class F>
UtlExcept catchUtlExcept(F f) {
  try {
    f();
  } catch (UtlExcept const& e) {
    return e;
  }
  ADD_FAILURE() << "no UtlExcept was raised";
  return UtlExcept("(nothing raised)", "", 0, "");
}

#endif

#ifndef NAMING_TESTING_TESTSYSTEMFILES_H
#define NAMING_TESTING_TESTSYSTEMFILES_H

// Test support (included by tests only): a release tree whose system-files
// directory the test fills, and a working directory of its own.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "utility/testing/TestDirectory.h"

class TestSystemFiles {
 public:
  // HREL points at <dir>/rel; the working directory is <dir>/work.
  TestSystemFiles() {
    if (::setenv("HREL", myDir.file("rel").c_str(), 1) != 0) throw std::runtime_error("setenv failed");
    std::filesystem::create_directories(myDir.file("rel/SystemFiles"));
    myDir.enter("work");
  }

  // Writes a file into the release's system-files directory.
  void system(std::string const& name, std::string const& content) const {
    myDir.write("rel/SystemFiles/" + name, content);
  }
  // Writes the attribute-definition table of the tests' release: the
  // definitions the system itself relies on, followed by more.
  void releaseDefinitions(std::string const& more = "") const {
    system("AttributeDefTable4.txt", "ATTRIBUTESET.SEQUENCE HINT32 1\n" + more);
  }
  // Writes a file into the release's support-files directory; returns its path.
  std::string support(std::string const& name, std::string const& content) const {
    return myDir.write("rel/SupportFiles/" + name, content);
  }
  // Writes a file into the working directory.
  void local(std::string const& name, std::string const& content) const { myDir.write("work/" + name, content); }
  // The full path of a file of the working directory.
  std::string localPath(std::string const& name) const { return myDir.file("work/" + name); }
  void removeSystem(std::string const& name) const { std::filesystem::remove(myDir.file("rel/SystemFiles/" + name)); }
  // The system-files directory as the file loader names it.
  std::string systemFilesDirectory() const { return myDir.file("rel") + "/SystemFiles/"; }

 private:
  TestDirectory myDir;
};

#endif

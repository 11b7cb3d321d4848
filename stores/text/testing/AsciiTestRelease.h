#ifndef STORES_TEXT_TESTING_ASCIITESTRELEASE_H
#define STORES_TEXT_TESTING_ASCIITESTRELEASE_H

// Test support (included by tests only): a release whose attribute
// definitions know INLINE, CROSSLINE, CMP.FOLD and DEPTH (TIME, X, Y and Z
// stay unknown), whose SupportFiles/Capi/ may hold the installed predefined
// specifications, and whose working directory takes specification and data
// files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "naming/testing/TestSystemFiles.h"
#include "stores/text/AsciiFormat.h"
#include "utility/hFilename.h"

class AsciiTestRelease : public TestSystemFiles {
 public:
  AsciiTestRelease() {
    releaseDefinitions("INLINE HINT32 1\nCROSSLINE HINT32 1\nCMP.FOLD HINT32 1\nDEPTH HINT64 1\n");
    support("Capi/.keep", "");
  }

  // Copies the predefined specifications the build installs into SupportFiles/Capi/.
  void installSpecifications() const {
    for (auto const& entry : std::filesystem::directory_iterator(KELVO_CAPI_DIRECTORY)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      support("Capi/" + entry.path().filename().string(), text.str());
    }
  }
  // Writes a specification into SupportFiles/Capi/; returns its name.
  hFilename capi(std::string const& name, std::string const& text) const {
    return hFilename(support("Capi/" + name, text).c_str());
  }
  // Writes a file into the working directory; returns its full name.
  hFilename file(std::string const& name, std::string const& content) const {
    local(name, content);
    return hFilename(localPath(name).c_str());
  }
};

// The name of a file of the specification directory.
inline std::string capiPath(std::string const& file) { return std::string(AsciiFormat::getDirectory().c_str()) + file; }

#endif

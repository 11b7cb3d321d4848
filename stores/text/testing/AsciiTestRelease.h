#ifndef STORES_TEXT_TESTING_ASCIITESTRELEASE_H
#define STORES_TEXT_TESTING_ASCIITESTRELEASE_H

// Test support (included by tests only): a release whose attribute
// definitions know INLINE, CROSSLINE, CMP.FOLD and DEPTH (TIME, X, Y and Z
// stay unknown), whose SupportFiles/Capi/ may hold the installed predefined
// specifications, and whose working directory takes specification and data
// files. The definitions and the specification directory and list, which
// the process keeps, are read again from this release, and again by the
// next case.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "naming/StoreDescription.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/testing/AsciiFormatProbe.h"
#include "utility/hFilename.h"

class AsciiTestRelease : public TestSystemFiles {
 public:
  AsciiTestRelease() {
    releaseDefinitions("INLINE HINT32 1\nCROSSLINE HINT32 1\nCMP.FOLD HINT32 1\nDEPTH HINT64 1\n");
    support("Capi/.keep", "");
    myForgetProcessTables();
  }
  ~AsciiTestRelease() { myForgetProcessTables(); }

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
  // A store description of a data file written into the working directory,
  // with a specification of the specification directory.
  StoreDescription describe(std::string const& name, std::string const& data, std::string const& specification) const {
    StoreDescription d(file(name, data));
    d.setFormatSpec(AsciiFormat::getDirectory() + specification.c_str());
    return d;
  }

 private:
  static void myForgetProcessTables() {
    NamingTables::resetNaming();
    AsciiFormatProbe::resetProcessLists();
  }
};

// Horizon and fold-map headers as the files of those formats hold them.
inline std::string horizonHeader(std::string const& linex = "1 2 9", std::string const& liney = "10 5 30",
                          std::string const& domain = "time", std::string const& surfaces = "1",
                          std::string const& attributes = "NUMATTR 3\nATTRIBUTE INLINE\nATTRIBUTE XLINE\nATTRIBUTE time\n") {
  return "SOLVANE HORIZON V1.0\nLINEX " + linex + "\nLINEY " + liney + "\nSTEPX 12.5\nSTEPY 10\nORIGIN 1000.5 2000 \n" +
         "DOMAIN " + domain + "\nNUMSURFACES " + surfaces + "         \n" + attributes;
}

inline std::string foldHeader(std::string const& origin = "500000.5", std::string const& rotation = "90",
                       std::string const& firstCrossline = "10.5", std::string const& firstInline = "-10.5") {
  // Tokens after "datatype:" counted from 1: 10 x, 14 y, 17 rotation,
  // 21 and 25 intervals, 30 and 35 first numbers, 40 and 45 increments.
  std::vector<std::string> tokens(46, "w");
  tokens[10] = origin;
  tokens[14] = "6000000.25";
  tokens[17] = rotation;
  tokens[21] = "12.5";
  tokens[25] = "25";
  tokens[30] = firstCrossline;
  tokens[35] = firstInline;
  tokens[40] = "2";
  tokens[45] = "1";
  std::string text = "description: fold map\nother words\ndatatype:";
  for (int k = 1; k <= 45; ++k) text += (k % 5 == 0 ? "\n" : " ") + tokens[static_cast<std::size_t>(k)];
  return text + "\nline 13\nline 14\nline 15\n";  // 15 header lines
}


// The name of a file of the specification directory.
inline std::string capiPath(std::string const& file) { return std::string(AsciiFormat::getDirectory().c_str()) + file; }

#endif

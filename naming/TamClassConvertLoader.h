#ifndef NAMING_TAMCLASSCONVERTLOADER_H
#define NAMING_TAMCLASSCONVERTLOADER_H

// The reader of the Tamsu class-name table ("TamClassTranslations.txt"),
// which pairs a store class and subclass with a Tamsu dataset type and
// domain. Each line holds four tokens (class, subclass, type, domain);
// '#' starts a comment, tabs count as blanks, blank lines are skipped. The
// loader fills two maps that its caller owns, one per direction; the first
// entry for a key wins in each map.
//
//   TamClassConvertLoader loader;
//   loader.setMaps(&kelvoToTam, &tamToKelvo);
//   loader.load("TamClassTranslations.txt", "Check Name");

#include <istream>
#include <map>
#include <utility>
#include <vector>

#include "utility/SystemFileLoader.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class TamClassConvertLoader : public SystemFileLoader {
 public:
  // (store class, store subclass) -> (Tamsu type, Tamsu domain).
  using KelvoToTamMap = std::map<std::pair<hLCString, hLCString>, std::pair<hUCString, hUCString> >;
  // (Tamsu type, Tamsu domain) -> (store class, store subclass).
  using TamToKelvoMap = std::map<std::pair<hUCString, hUCString>, std::pair<hLCString, hLCString> >;

  // The longest line read, in characters before the line feed.
  static constexpr int maxLineLength = 1023;

  // A loader with no maps set.
  TamClassConvertLoader();
  ~TamClassConvertLoader() override;

  // The maps the next load adds to; neither is owned nor emptied.
  void setMaps(KelvoToTamMap* kelvoToTam, TamToKelvoMap* tamToKelvo);
  // Opens the file (working directory, else the system-files directory),
  // reads it into the maps and closes it; fatal when the file is in neither place.
  void load(hString const& fileName, hString const& argument);

  // Enters one line's text (without comment) into both maps; a text of
  // fewer than four tokens is ignored with an information message.
  void parseString(hString& text);
  // Appends the tokens at the start of text (runs of letters, digits, '-'
  // and '_' separated by blanks, up to the first other character) to tokens;
  // their number.
  static int checkForTokens(hString& text, std::vector<hString>& tokens);
  // Writes both maps to standard output.
  void dumpMaps() const;

 protected:
  // Reads every line of the stream; argument is not used.
  void doLoad(std::istream& in, hString const& argument) override;

 private:
  KelvoToTamMap* myKelvoToTam;
  TamToKelvoMap* myTamToKelvo;
  hString myFileName;  // for the report of an over-long line
};

#endif

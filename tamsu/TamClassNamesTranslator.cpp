/*
 * Translates between store class names and Qvd type and domain through two maps, which
 * TamClassConvertLoader fills from one table file. The first translation loads both maps. A flag
 * then stops later calls from reading the file again until dropTable clears everything. Keys are
 * pairs of names with surrounding blanks stripped.
 */
#include "tamsu/TamClassNamesTranslator.h"

#include "naming/TamClassConvertLoader.h"
#include "utility/Message.h"

namespace {

char const* const TamToKelvoHClassTranslationsFile = "TamClassTranslations.txt";

// Set only once a load returns, so a load that ends fatally is tried again on the next call.
bool myInitialised = false;

TamClassConvertLoader::KelvoToTamMap& myKelvoHNamesToTamNamesMap() {
  // Built on first use and never deleted.
  static TamClassConvertLoader::KelvoToTamMap* const map = new TamClassConvertLoader::KelvoToTamMap;
  return *map;
}

TamClassConvertLoader::TamToKelvoMap& myTamNamesToKelvoHNamesMap() {
  static TamClassConvertLoader::TamToKelvoMap* const map = new TamClassConvertLoader::TamToKelvoMap;
  return *map;
}

template <class T>
T stripped(T text) {
  text.strip();
  return text;
}

}  // namespace

void TamClassNamesTranslator::myInit() {
  if (myInitialised) return;
  // Emptied first so that entries from an earlier, unfinished load cannot remain.
  myKelvoHNamesToTamNamesMap().clear();
  myTamNamesToKelvoHNamesMap().clear();
  TamClassConvertLoader loader;
  loader.setMaps(&myKelvoHNamesToTamNamesMap(), &myTamNamesToKelvoHNamesMap());
  loader.load(TamToKelvoHClassTranslationsFile, "Check Name");
  myInitialised = true;
}

void TamClassNamesTranslator::convertKelvoHToTam(hLCString const& kelvoClass, hLCString const& kelvoSubClass,
                                                 hUCString& tamType, hUCString& tamDomain) {
  myInit();
  std::pair<hLCString, hLCString> const key(stripped(kelvoClass), stripped(kelvoSubClass));
  // Blanked before the search, so an unknown pair leaves both outputs empty.
  tamType = "";
  tamDomain = "";
  auto const found = myKelvoHNamesToTamNamesMap().find(key);
  if (found == myKelvoHNamesToTamNamesMap().end()) {
    // Reports the names as passed, before stripping.
    Message::fatal("TamClassNamesTranslator::convertKelvoHToTam", 0, "Class <%s> and/or Sub Class <%s> not located",
                   kelvoClass.c_str(), kelvoSubClass.c_str());
    return;
  }
  tamType = found->second.first;
  tamDomain = found->second.second;
}

void TamClassNamesTranslator::convertTamToKelvoH(hUCString const& tamType, hUCString const& tamDomain,
                                                 hLCString& kelvoClass, hLCString& kelvoSubClass) {
  myInit();
  std::pair<hUCString, hUCString> const key(stripped(tamType), stripped(tamDomain));
  // Unknown pairs, empty ones included, fall back to generic without an error.
  kelvoClass = "generic";
  kelvoSubClass = "generic";
  auto const found = myTamNamesToKelvoHNamesMap().find(key);
  if (found == myTamNamesToKelvoHNamesMap().end()) return;
  kelvoClass = found->second.first;
  kelvoSubClass = found->second.second;
}

void TamClassNamesTranslator::dropTable() {
  myKelvoHNamesToTamNamesMap().clear();
  myTamNamesToKelvoHNamesMap().clear();
  myInitialised = false;
}

hFilename TamClassNamesTranslator::getFileName() { return hFilename(hString(TamToKelvoHClassTranslationsFile)); }

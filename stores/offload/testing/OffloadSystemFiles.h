#ifndef STORES_OFFLOAD_TESTING_OFFLOADSYSTEMFILES_H
#define STORES_OFFLOAD_TESTING_OFFLOADSYSTEMFILES_H

// Test support (included by tests only): a release tree whose system files
// hold a small attribute-definition table and a Kelvo translation table of
// the kinds the offload classes meet:
//   a renaming     CDP (Hesk)     <-> CDP_NUMBER (Kelvo), both 32-bit integers
//   a type change  OFFSET (Hesk, float32) <-> OFFSET (Kelvo, 32-bit integer)
//   a Hesk name for the table attribute SUBLINE: ILINE (Hesk) <-> SUBLINE (Kelvo)
// Attributes without an entry (SHOT, TRACE, FOLD) pass through; SHOT and
// TRACE have definitions, so their Hesk forms are KELVO.SHOT and KELVO.TRACE.

#include <string>

#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"

class OffloadSystemFiles : public TestSystemFiles {
 public:
  static constexpr char const* definitions =
      "CDP HINT32 1\n"
      "OFFSET HFLOAT32 1\n"
      "ILINE HINT32 1\n"
      "SHOT HINT32 1\n"
      "TRACE HFLOAT32 vector\n";
  static constexpr char const* kelvoTranslations =
      "CDP Hesk(int32()) Local(int32()) CDP_NUMBER HINT32 1\n"
      "OFFSET Hesk(float32()) Local(int32()) OFFSET HINT32 1\n"
      "ILINE Hesk(int32()) Local(int32()) SUBLINE HINT32 1\n";

  // Writes both tables; with translations false, only the definitions.
  explicit OffloadSystemFiles(bool translations = true) {
    releaseDefinitions(definitions);
    if (translations) writeKelvoTranslations();
  }
  void writeKelvoTranslations(std::string const& content = kelvoTranslations) const {
    system("KelvoAttributeTranslations3.txt", content);
  }

 private:
  // The tables of earlier cases are gone before this tree is read.
  NamingTablesReset myTables;
};

#endif

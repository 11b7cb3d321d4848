/*
 * Tests the class-name translator against a table file written under a temporary release directory
 * named by HREL, with the work directory as the current directory. TamsuProcessState gives each
 * case a fresh table state. The helpers seed their outputs with "junk", so a blanked or kept
 * result shows. The cases cover both directions, the fatal unknown class, reloading after
 * dropTable, and a table missing on the first call.
 */
#include "tamsu/TamClassNamesTranslator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tamsu/testing/TamsuProcessState.h"
#include "utility/testing/TestDirectory.h"

namespace {

class TamClassNamesTranslatorTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("HREL", dir.file("rel").c_str(), 1);
    dir.enter("work");
    // Two store classes share VI 2D; the reverse look-up below expects velocity/rms.
    write("Seismic 3D SEIS 3D\nvelocity rms VI 2D\nvelocity other VI 2D\n");
  }
  void write(std::string const& content) const { dir.write("rel/SystemFiles/TamClassTranslations.txt", content); }
  static std::string toTam(hLCString const& c, hLCString const& s) {
    hUCString type("junk"), domain("junk");
    TamClassNamesTranslator::convertKelvoHToTam(c, s, type, domain);
    return std::string(type.c_str()) + "/" + domain.c_str();
  }
  static std::string toKelvo(hUCString const& t, hUCString const& d) {
    hLCString c("junk"), s("junk");
    TamClassNamesTranslator::convertTamToKelvoH(t, d, c, s);
    return std::string(c.c_str()) + "/" + s.c_str();
  }
  TamsuProcessState state;  // the table read afresh in every case
  TestDirectory dir;
};

TEST_F(TamClassNamesTranslatorTest, BothDirectionsIgnoringCaseAndBlanks) {
  struct Case {
    char const* first;
    char const* second;
    char const* tam;
  };
  for (Case const& c : std::vector<Case>{{"seismic", "3d", "SEIS/3D"},
                                          {"SEISMIC", "3D", "SEIS/3D"},
                                          {" seismic\t", "  3d ", "SEIS/3D"},
                                          {"velocity", "rms", "VI/2D"}})
    EXPECT_EQ(toTam(c.first, c.second), c.tam) << c.first << "|" << c.second;
  struct Back {
    char const* type;
    char const* domain;
    char const* kelvo;
  };
  for (Back const& c : std::vector<Back>{{"SEIS", "3D", "seismic/3d"},
                                          {"seis", "3d", "seismic/3d"},
                                          {" VI ", "\t2D", "velocity/rms"},
                                          {"", "", "generic/generic"},
                                          {"XYZ", "3D", "generic/generic"}})
    EXPECT_EQ(toKelvo(c.type, c.domain), c.kelvo) << c.type << "|" << c.domain;
  EXPECT_EQ(std::string(TamClassNamesTranslator::getFileName().getFilename().c_str()), "TamClassTranslations.txt");
}

TEST_F(TamClassNamesTranslatorTest, AnUnknownStoreClassIsFatal) {
  hUCString type("junk"), domain("junk");
  // The class keeps its leading blank in the message, because the text uses the names as passed.
  UtlExcept e = catchUtlExcept([&] { TamClassNamesTranslator::convertKelvoHToTam(" horizon", "twt", type, domain); });
  EXPECT_EQ(std::string(e.getMethod().c_str()), "TamClassNamesTranslator::convertKelvoHToTam");
  EXPECT_EQ(std::string(e.getReason().c_str()), "Class < horizon> and/or Sub Class <twt> not located");
  // Both outputs are blanked even though the translation failed.
  EXPECT_EQ(std::string(type.c_str()), "");
  EXPECT_EQ(std::string(domain.c_str()), "");
}

TEST_F(TamClassNamesTranslatorTest, LoadedOnceAndAgainAfterDropTable) {
  EXPECT_EQ(toKelvo("SEIS", "3D"), "seismic/3d");
  // Rewriting the file has no effect while the table stays loaded.
  write("mapped again SEIS 3D\n");
  EXPECT_EQ(toKelvo("SEIS", "3D"), "seismic/3d");
  TamClassNamesTranslator::dropTable();
  // dropTable makes the next translation read the new file.
  EXPECT_EQ(toKelvo("SEIS", "3D"), "mapped/again");
  // The old entries are gone with the old table.
  EXPECT_EQ(toKelvo("VI", "2D"), "generic/generic");
}

TEST_F(TamClassNamesTranslatorTest, AMissingTableIsLookedForAgain) {
  dir.write("rel/SystemFiles/TamClassTranslations.txt", "");
  // Writing first creates the directories; removing the file leaves them without the table.
  std::filesystem::remove(dir.file("rel/SystemFiles/TamClassTranslations.txt"));
  UtlExcept e = catchUtlExcept([] { toKelvo("SEIS", "3D"); });
  // Only the start of the message is compared.
  EXPECT_EQ(std::string(e.getReason().c_str()).rfind("File TamClassTranslations.txt was not found in ./ or ", 0), 0u);
  // Once the file exists the next call loads it, because the failed load did not mark the table as
  // loaded.
  write("Seismic 3D SEIS 3D\n");
  EXPECT_EQ(toKelvo("SEIS", "3D"), "seismic/3d");
}

}  // namespace

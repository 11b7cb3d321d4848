/*
 * Tests the loader of the class-translation table. Each case writes a table file into a temporary
 * directory, loads it into a pair of maps and compares the maps, rendered as text in key order,
 * and the recorded messages with what is expected. The cases cover tokenising, case folding (class
 * and subclass lowered, type and domain raised), the first entry winning in each map, the
 * 1023-character line limit, the lookup in the SystemFiles directory under HREL, and the dump of
 * the maps.
 */
#include "naming/TamClassConvertLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "naming/testing/NamingTables.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestDirectory.h"

namespace {

// The maps as "class/subclass=TYPE/DOMAIN" and "TYPE/DOMAIN=class/subclass", in key order.
struct Loaded {
  std::vector<std::string> kelvoToTam;
  std::vector<std::string> tamToKelvo;
  std::vector<std::string> messages;
};

// The inner block ends the message handling and the loader before the maps are read, so every
// message the load raises is already in out.messages when the function returns.
Loaded load(std::string const& content) {
  TestDirectory dir;
  dir.write("TamClassTranslations.txt", content);
  dir.enter();
  TamClassConvertLoader::KelvoToTamMap first;
  TamClassConvertLoader::TamToKelvoMap second;
  Loaded out;
  {
    MessageHandling handling(MessageHandling::optionException, new MessageRecorder(out.messages));
    TamClassConvertLoader loader;
    loader.setMaps(&first, &second);
    loader.load("TamClassTranslations.txt", "Check Name");
  }
  // Each key and each value is a pair of strings, so an entry prints as "a/b=C/D", and a
  // std::map-like container yields them in key order.
  for (auto const& e : first)
    out.kelvoToTam.push_back(std::string(e.first.first.c_str()) + "/" + e.first.second.c_str() + "=" +
                             e.second.first.c_str() + "/" + e.second.second.c_str());
  for (auto const& e : second)
    out.tamToKelvo.push_back(std::string(e.first.first.c_str()) + "/" + e.first.second.c_str() + "=" +
                             e.second.first.c_str() + "/" + e.second.second.c_str());
  return out;
}

using Lines = std::vector<std::string>;

struct Case {
  char const* what;
  std::string content;
  Lines kelvoToTam;
  Lines tamToKelvo;
  Lines messages;
};

class TamClassConvertLoaderTest : public NamingTablesTest {};

TEST_F(TamClassConvertLoaderTest, LinesOfTheTable) {
  std::string const long1023 = "a b c d" + std::string(1016, ' ');
  std::string const long1024 = "x y z w " + std::string(1016, 'q');
  std::vector<Case> const cases = {
      {"four tokens, case folded", "Seismic 3D SEIS 3d\n", {"seismic/3d=SEIS/3D"}, {"SEIS/3D=seismic/3d"}, {}},
      {"comment after the tokens, comment line, empty line",
       "# the table\n\nvelocity rms VI 3D # stacking\n   # indented remark\n",
       {"velocity/rms=VI/3D"},
       {"VI/3D=velocity/rms"},
       {}},
      {"tabs count as blanks", "\tmute\t\tfront  MU\t2D\t\n", {"mute/front=MU/2D"}, {"MU/2D=mute/front"}, {}},
      {"hyphen, underscore and digits", "grid-1 sub_2 SGD 0X\n", {"grid-1/sub_2=SGD/0X"}, {"SGD/0X=grid-1/sub_2"}, {}},
      {"reading stops at a point", "a b c.d e\n", {}, {}, {"INFO:TamClassConvertLoader::parseString:3 tokens located in string a b c.d e. Line ignored"}},
      {"a line opening with another character", "*a b c d\n", {}, {}, {"INFO:TamClassConvertLoader::parseString:0 tokens located in string *a b c d. Line ignored"}},
      {"tokens after the fourth are ignored", "a b c d e f\n", {"a/b=C/D"}, {"C/D=a/b"}, {}},
      {"the first entry wins in each map",
       "Seis 3d SEIS 3D\nseis 3D OTHER 2D\nPlain x SEIS 3d\n",
       {"plain/x=SEIS/3D", "seis/3d=SEIS/3D"},
       {"OTHER/2D=seis/3d", "SEIS/3D=seis/3d"},
       {}},
      {"a last line without a line feed", "a b c d\ne f g h", {"a/b=C/D", "e/f=G/H"}, {"C/D=a/b", "G/H=e/f"}, {}},
      {"a line of exactly 1023 characters", long1023 + "\n", {"a/b=C/D"}, {"C/D=a/b"}, {}},
      {"a line of 1024 characters is skipped alone",
       "a b c d\n" + long1024 + "\ne f g h\n",
       {"a/b=C/D", "e/f=G/H"},
       {"C/D=a/b", "G/H=e/f"},
       {"ERROR:TamClassConvertLoader::doLoad:Line 2 of TamClassTranslations.txt has more than 1023 characters. "
        "Line ignored"}},
  };
  // Each case loads in its own fresh directory, so no table or message carries over to the next
  // case.
  for (Case const& c : cases) {
    Loaded const got = load(c.content);
    EXPECT_EQ(got.kelvoToTam, c.kelvoToTam) << c.what;
    EXPECT_EQ(got.tamToKelvo, c.tamToKelvo) << c.what;
    EXPECT_EQ(got.messages, c.messages) << c.what;
  }
}

TEST_F(TamClassConvertLoaderTest, TokensOfAText) {
  struct TokenCase {
    char const* text;
    Lines tokens;
  };
  std::vector<TokenCase> const cases = {
      {"", {}},
      {"one", {"one"}},
      {"a  b c", {"a", "b", "c"}},
      {"a b.c d", {"a", "b"}},
      {" a", {}},
  };
  // checkForTokens appends after what the vector already holds and returns the number appended:
  // the "kept" entry must survive, and a leading blank or a point ends the scan.
  for (TokenCase const& c : cases) {
    hString text(c.text);
    std::vector<hString> tokens{"kept"};
    int const n = TamClassConvertLoader::checkForTokens(text, tokens);
    EXPECT_EQ(n, static_cast<int>(c.tokens.size())) << c.text;
    Lines got;
    for (std::size_t i = 1; i < tokens.size(); ++i) got.push_back(tokens[i].c_str());
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(std::string(tokens[0].c_str()), "kept");
  }
}

// A load adds to maps that already hold entries rather than replacing them: the x/y entry stays
// beside a/b, giving two entries.
TEST_F(TamClassConvertLoaderTest, ALoadAddsToTheMaps) {
  TestDirectory dir;
  dir.write("TamClassTranslations.txt", "a b c d\n");
  dir.enter();
  TamClassConvertLoader::KelvoToTamMap first{{{"x", "y"}, {"Z", "W"}}};
  TamClassConvertLoader::TamToKelvoMap second;
  TamClassConvertLoader loader;
  loader.setMaps(&first, &second);
  loader.load("TamClassTranslations.txt", "Check Name");
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.size(), 1u);
}

// The file is absent from the current directory, so it is found in the SystemFiles directory under
// HREL; a file in neither place raises a UtlExcept naming both places tried.
TEST_F(TamClassConvertLoaderTest, TheSystemFilesDirectoryIsTheSecondPlace) {
  TestDirectory dir;
  dir.write("rel/SystemFiles/TamClassTranslations.txt", "a b c d\n");
  setenv("HREL", dir.file("rel").c_str(), 1);
  dir.enter("elsewhere");
  TamClassConvertLoader::KelvoToTamMap first;
  TamClassConvertLoader::TamToKelvoMap second;
  TamClassConvertLoader loader;
  loader.setMaps(&first, &second);
  loader.load("TamClassTranslations.txt", "Check Name");
  EXPECT_EQ(first.size(), 1u);

  TamClassConvertLoader missing;
  missing.setMaps(&first, &second);
  UtlExcept e = catchUtlExcept([&] { missing.load("Absent.txt", "Check Name"); });
  EXPECT_EQ(std::string(e.getReason().c_str()).rfind("File Absent.txt was not found in ./ or ", 0), 0u);
}

// The dump writes each entry of the first map on one line and the empty second map as a single
// line of its own.
TEST_F(TamClassConvertLoaderTest, DumpMaps) {
  TamClassConvertLoader::KelvoToTamMap first{{{"seismic", "3d"}, {"SEIS", "3D"}}};
  TamClassConvertLoader::TamToKelvoMap second;
  TamClassConvertLoader loader;
  loader.setMaps(&first, &second);
  testing::internal::CaptureStdout();
  loader.dumpMaps();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Dump of myKelvoHNamesToTamNamesMap\n"
            "KelvoH Class = seismic KelvoH subclass = 3d\t\tTam type = SEIS Tam domain = 3D\n"
            "Tam name to Kelvo H name map is empty.\n");
}

}  // namespace

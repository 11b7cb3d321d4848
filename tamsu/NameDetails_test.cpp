/*
 * Tests NameDetails on a TamProject built from the TamProjectTest fixture's catalog. The cases
 * cover splitting and rebuilding names, refusing names without a domain, buildName, the four-line
 * print, and the capitalisation taken from the project's dataset cache.
 */
#include "tamsu/NameDetails.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamProject.h"
#include "tamsu/testing/TamProjectTest.h"
#include "utility/hLCString.h"
#include "utility/testing/TestSupport.h"

namespace {

using NameDetailsTest = TamProjectTest;

std::string text(hString const& s) { return s.c_str(); }

TEST_F(NameDetailsTest, SplitsNamesAndWritesThemBack) {
  struct Case {
    char const* name;
    char const* type;
    char const* version;
    char const* ident;
    char const* domain;
    char const* written;  // getName into an hString
  };
  // Each case is split, checked part by part, then written back into an hString and into an
  // hLCString.
  std::vector<Case> const cases = {
      {"seis,rev2,line12,3d", "SEIS", "rev2", "line12", "3D", "SEIS,rev2,line12,3D"},
      {"sgd,rev3,grid5", "SGD", "rev3", "grid5", "", "SGD,rev3,grid5"},
      {"sgd", "SGD", "", "", "", "SGD,,"},
      {"hz,rev2,top,time,extra", "HZ", "rev2", "top", "TIME,EXTRA", "HZ,rev2,top,TIME,EXTRA"},
      {"hz,rev2,top,a,b", "HZ", "rev2", "top", "A,B", "HZ,rev2,top,A,B"},
      {"", "", "", "", "", ",,"},
  };
  // The project is never opened, since loading without completion does not consult it.
  TamProject project(catalog());
  for (Case const& c : cases) {
    NameDetails name(project, hLCString(c.name), false);
    EXPECT_EQ(text(name.type), c.type) << c.name;
    EXPECT_EQ(text(name.version), c.version) << c.name;
    EXPECT_EQ(text(name.ident), c.ident) << c.name;
    EXPECT_EQ(text(name.domain), c.domain) << c.name;
    hString written;
    name.getName(written);
    EXPECT_EQ(text(written), c.written) << c.name;
    hLCString lower;
    name.getName(lower);
    // The hLCString result holds the lower-cased form of the same text.
    EXPECT_EQ(text(lower), hLCString(c.written).c_str()) << c.name;
  }
}

TEST_F(NameDetailsTest, RefusesNamesWithoutADomainUnlessTheyAreGrids) {
  TamProject project(catalog());
  // The temporary NameDetails is built inside the lambda so that the raised fault is caught and
  // its method and reason can be compared.
  Raised const three = quietlyRaisedBy([&] { NameDetails(project, hLCString("seis,rev2,line12"), false); });
  EXPECT_EQ(three.method, "NameDetails::load");
  EXPECT_EQ(three.reason,
            "Store names for Tamsu have to have 4 parts separated by ,. Type,version,ident,domain. 'seis,rev2,line12' "
            "does not do this.");
  // Refused names: an empty, blank or tab domain, empty parts, a type "sgd " that is not "SGD"
  // once untrimmed, and a single non-grid part.
  for (char const* refused : {"seis,rev2,line12,", "seis,rev2,line12,  ", "seis,rev2,line12,\t", ",,,", "sgd ,rev2,g",
                              "sgd ,", "seis"}) {
    Raised const r = quietlyRaisedBy([&] { NameDetails(project, hLCString(refused), false); });
    EXPECT_EQ(r.method, "NameDetails::load") << refused;
    EXPECT_NE(r.reason.find(std::string("'") + refused + "' does not do this."), std::string::npos) << refused;
  }
  // load on a name in use: the parts hold what was split before the refusal.
  NameDetails name(project, hLCString("seis,rev2,line12,3d"), false);
  // "hz,v1,top" has three parts and type HZ, so it is refused after the split has replaced the
  // earlier parts.
  EXPECT_TRUE(quietlyRaisedBy([&] { name.load("hz,v1,top"); }).raised);
  EXPECT_EQ(text(name.type), "HZ");
  EXPECT_EQ(text(name.ident), "top");
  EXPECT_EQ(text(name.domain), "");
}

TEST_F(NameDetailsTest, BuildsNamesFromParts) {
  hString result;
  EXPECT_EQ(text(NameDetails::buildName("SEIS", "rev2", "line12", "3D", result)), "SEIS,rev2,line12,3D");
  // A single-space domain counts as blank, so the three-part form is written.
  EXPECT_EQ(text(NameDetails::buildName("SGD", "rev2", "g", " ", result)), "SGD,rev2,g");
  EXPECT_EQ(text(NameDetails::buildName("SGD", "rev2", "g", "", result)), "SGD,rev2,g");
  hLCString lower;
  // An hLCString result folds the whole name to lower case, including the upper-cased type and
  // domain.
  NameDetails::buildName("SEIS", "Rev2", "Line12", "3D", lower);
  EXPECT_EQ(text(lower), "seis,rev2,line12,3d");
}

TEST_F(NameDetailsTest, PrintsFourLines) {
  TamProject project(catalog());
  std::ostringstream out;
  out << NameDetails(project, hLCString("sgd,rev3,grid5"), false);
  EXPECT_EQ(out.str(), "Type   :SGD\nVersion:rev3\nIdent  :grid5\nDomain :None\n");
  std::ostringstream bare;
  NameDetails(project, hLCString("sgd"), false).print(bare);
  EXPECT_EQ(bare.str(), "Type   :SGD\nVersion:\nIdent  :\nDomain :None\n");
  std::ostringstream full;
  // print returns its stream, so further output follows the last line directly.
  NameDetails(project, hLCString("seis,rev2,line12,3d"), false).print(full) << "end";
  EXPECT_EQ(full.str(), "Type   :SEIS\nVersion:rev2\nIdent  :line12\nDomain :3D\nend");
}

TEST_F(NameDetailsTest, ACompleteNameTakesTheCachesCapitals) {
  // The stored dataset spells its version REV2 and its ident Line12, which gives completion
  // something to correct.
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "SEIS", "REV2", "Line12").table("SEIS", "3D"));
  TamProject project(catalog());
  // Completion and update need an open project.
  project.open("line12");
  NameDetails complete(project, hLCString("seis,rev2,line12,3d"), true);
  EXPECT_EQ(text(complete.version), "REV2");
  EXPECT_EQ(text(complete.ident), "Line12");
  NameDetails plain(project, hLCString("seis,rev2,line12,3d"), false);
  EXPECT_EQ(text(plain.version), "rev2");
  EXPECT_TRUE(plain.update());
  EXPECT_EQ(text(plain.version), "REV2");
  EXPECT_EQ(text(plain.ident), "Line12");
  // rev9 is not in the cache, so update returns false and the parts keep their case.
  NameDetails unknown(project, hLCString("seis,rev9,line12,3d"), false);
  EXPECT_FALSE(unknown.update());
  EXPECT_EQ(text(unknown.version), "rev9");
  // A closed project cannot complete a name.
  project.close();
  EXPECT_EQ(quietlyRaisedBy([&] { NameDetails(project, hLCString("seis,rev2,line12,3d"), true); }).reason,
            "Project is not open!");
}

}  // namespace

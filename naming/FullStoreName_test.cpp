/*
 * Tests FullStoreName through its public interface. The cases cover parsing of the text form and
 * its round trip, refusals with their reasons, the part constructors, negative versions, equality,
 * copying, print and operator<<, and the two switches of the store-name rule. Each case gets a
 * fresh release directory from the fixture. Switches are set through SP_ environment variables or
 * the system-property table before the first name that needs them. Refusals are caught as
 * UtlExcept and compared by method and reason text.
 */
#include "naming/FullStoreName.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "naming/testing/NamingTables.h"
#include "utility/testing/TestSupport.h"

using ProjectType::PROJECT_TYPE;

namespace {

// A release directory whose system-property table holds the given text
// (empty by default), the "SP_" variables of the store-name rule cleared, and
// a working directory of its own. The rule is read once per process: the
// cases about its two switches run in processes of their own
// (naming/CMakeLists.txt), the others meet the default rule.
class FullStoreNameTest : public testing::Test {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Every case starts from an empty property table with both switch variables cleared.
  void SetUp() override { makeRelease(""); }

  void makeRelease(std::string const& table) {
    useTestRelease(myDir, "missing.ini");
    ::unsetenv("SP_CAPI_FULLSTORENAMECHARSET");
    ::unsetenv("SP_CAPI_ALLOWBADNAMES");
    // An empty table, as SetUp writes it, leaves both properties unset, so the default set applies
    // and bad names are refused.
    myDir.write("rel/SystemFiles/SystemPropertyTable2.txt", table);
    myDir.enter("work");
  }

  // The reason of the fatal report a construction raises.
  template <class F>
  std::string refusal(F f) {
    // f must raise the fatal report; the method is checked here so each case compares only the
    // reason.
    UtlExcept e = catchQuietUtlExcept(f);
    EXPECT_EQ(testText(e.getMethod()), "FullStoreName::FullStoreName()");
    return testText(e.getReason());
  }

  TestDirectory myDir;
};

// One parse expectation: the text for the constructor, the fields it must yield, and the
// getFullName and getBriefName results, which operator<< must match too.
struct ParseCase {
  char const* text;
  PROJECT_TYPE type;
  char const* server;
  char const* host;
  char const* project;
  char const* store;
  int version;
  char const* fullName;
  char const* briefName;
};

TEST_F(FullStoreNameTest, ParsesTheTextForm) {
  // The cases cover case folding, a missing project part, and the empty text with full name ":".
  // An attribute set holding a point stays whole, as in "prj:st/c.1", since '/' is split before
  // '.'. Also covered are a signed version, a zero version that is not written, negative versions
  // that leave the store out, and an empty attribute set or store.
  ParseCase const cases[] = {
      {"Kelvo:srv:hst:prj:Store.3/Velocity", ProjectType::KELVO, "srv", "hst", "prj", "store", 3,
       "Kelvo:srv:hst:prj:store.3/velocity", "store.3"},
      {"store", ProjectType::NOTYPE, "", "", "", "store", 0, "store", "store"},
      {"", ProjectType::NOTYPE, "", "", "", "", 0, ":", ""},
      {"prj:st/c.1", ProjectType::NOTYPE, "", "", "prj", "st", 0, "prj:st/c.1", "st"},
      {"prj:abc.12", ProjectType::NOTYPE, "", "", "prj", "abc", 12, "prj:abc.12", "abc.12"},
      {"prj:abc.+7", ProjectType::NOTYPE, "", "", "prj", "abc", 7, "prj:abc.7", "abc.7"},
      {"H:P:s", ProjectType::NOTYPE, "", "H", "p", "s", 0, "H:p:s", "s"},
      {"rulm:::p:s.0", ProjectType::RULM, "", "", "p", "s", 0, "Rulm:::p:s", "s"},
      {"p:s.-2", ProjectType::NOTYPE, "", "", "p", "s", -2, "p", ""},
      {"p:s.-2/v", ProjectType::NOTYPE, "", "", "p", "s", -2, "p/v", ""},
      {"p:My-Store,1", ProjectType::NOTYPE, "", "", "p", "my-store,1", 0, "p:my-store,1", "my-store,1"},
      {":s", ProjectType::NOTYPE, "", "", "", "s", 0, "s", "s"},
      {"p:s/", ProjectType::NOTYPE, "", "", "p", "s", 0, "p:s", "s"},
      {"p:s.3/V.2", ProjectType::NOTYPE, "", "", "p", "s", 3, "p:s.3/v.2", "s.3"},
      {"p:", ProjectType::NOTYPE, "", "", "p", "", 0, "p:", ""},
      {"t:S:H:p:a_b-c", ProjectType::TAM, "S", "H", "p", "a_b-c", 0, "Tamsu:S:H:p:a_b-c", "a_b-c"},
  };
  for (ParseCase const& c : cases) {
    SCOPED_TRACE(c.text);
    FullStoreName name{hString(c.text)};
    EXPECT_EQ(name.getProjectType(), c.type);
    EXPECT_EQ(testText(name.getServerName()), c.server);
    EXPECT_EQ(testText(name.getHostName()), c.host);
    EXPECT_EQ(testText(name.getProject()), c.project);
    EXPECT_EQ(testText(name.getStoreName()), c.store);
    EXPECT_EQ(name.getVersion(), c.version);
    EXPECT_EQ(testText(name.getFullName()), c.fullName);
    EXPECT_EQ(testText(name.getBriefName()), c.briefName);
    std::ostringstream out;
    out << name;
    // operator<< writes the same text as getFullName.
    EXPECT_EQ(out.str(), c.fullName);
  }
}

TEST_F(FullStoreNameTest, TextFormParsesBackToAnEqualName) {
  // Texts already in the form getFullName writes, so the text comparison is exact.
  for (char const* text : {"Kelvo:srv:hst:prj:store.3/velocity", "store", "h:p:s.12", "Rulm:::p:s/set.1"}) {
    SCOPED_TRACE(text);
    // Braces, since with parentheses this line would declare a function taking an hString named
    // text.
    FullStoreName name{hString(text)};
    EXPECT_EQ(testText(name.getFullName()), text);
    EXPECT_EQ(FullStoreName(name.getFullName()), name);
  }
}

TEST_F(FullStoreNameTest, RefusesStoresOutsideTheCharacterSet) {
  struct Refusal {
    char const* text;
    char const* reason;
  } const cases[] = {
      {"prj:a.b", "Invalid store name 'a.b'"},
      {"prj:my store", "Invalid store name 'my store'"},
      {"prj:s.3x", "Invalid store name 's.3x'"},
      {"prj:s.", "Invalid store name 's.'"},
      // A version beyond 32 bits is no version: the point stays in the store.
      {"prj:s.99999999999", "Invalid store name 's.99999999999'"},
      {"prj:s\xc3\xa9", "Invalid store name 's\xc3\xa9'"},
  };
  // Each text must be fatal with exactly this reason; the points stay in the store because what
  // follows them is no 32-bit integer.
  for (Refusal const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal([&] { FullStoreName name{hString(c.text)}; }), c.reason);
  }
  // A character after an embedded NUL is tested too.
  EXPECT_EQ(refusal([] { FullStoreName name{hString(5, "ab\0 c")}; }).substr(0, 20), "Invalid store name '");
}

TEST_F(FullStoreNameTest, TypeWordsAndServersOfTheProjectPartAreChecked) {
  // These reasons come from the project part's own checks during construction.
  UtlExcept e = catchQuietUtlExcept([] { FullStoreName name{hString("a:b:c:d:e:store")}; });
  EXPECT_EQ(testText(e.getReason()), "Unknown PROJECT_TYPE name a:b.");
  e = catchQuietUtlExcept([] { FullStoreName name(ProjectType::KELVO, "x:y", "h", "p", "s", 0, ""); });
  EXPECT_EQ(testText(e.getReason()), "Invalid serverName for Store Name");
  e = catchQuietUtlExcept([] { FullStoreName name(hString("bogus"), "s", "h", "p", "s", 0, ""); });
  EXPECT_EQ(testText(e.getReason()), "Unknown PROJECT_TYPE name bogus.");
}

TEST_F(FullStoreNameTest, TextWithAVersionArgument) {
  // The argument becomes the version, and the whole text after the last ':' becomes the store,
  // lower-cased.
  FullStoreName name(hString("k:s:h:prj:Store"), 5);
  EXPECT_EQ(testText(name.getStoreName()), "store");
  EXPECT_EQ(name.getVersion(), 5);
  EXPECT_EQ(testText(name.getFullName()), "Kelvo:s:h:prj:store.5");
  EXPECT_EQ(testText(FullStoreName(hString("store"), 0).getFullName()), "store");

  // This constructor splits off no version and no attribute set, so the point and the slash fail
  // the rule.
  EXPECT_EQ(refusal([] { FullStoreName bad(hString("prj:store.3"), 0); }), "Invalid store name 'store.3'");
  EXPECT_EQ(refusal([] { FullStoreName bad(hString("prj:st/set"), 1); }), "Invalid store name 'st/set'");
}

TEST_F(FullStoreNameTest, ConstructorsWithParts) {
  FullProjectName project(hString("kelvo:srv:hst:prj"));
  // A valid store keeps the given version and attribute set, both written in lower case.
  FullStoreName plain(project, "Abc", 7, "Set");
  EXPECT_EQ(testText(plain.getFullName()), "Kelvo:srv:hst:prj:abc.7/set");

  // A store with a trailing version and version 0 is split.
  FullStoreName split(project, "abc.3", 0, "");
  EXPECT_EQ(testText(split.getStoreName()), "abc");
  EXPECT_EQ(split.getVersion(), 3);

  FullStoreName byValue(ProjectType::RULM, "s", "h", "p", "st", 2, "");
  EXPECT_EQ(testText(byValue.getFullName()), "Rulm:s:h:p:st.2");
  FullStoreName byName(hString("flat file"), "s", "h", "p", "st", 0, "v");
  EXPECT_EQ(testText(byName.getFullName()), "FlatFile:s:h:p:st/v");

  // A nonzero version rules out the split, so an invalid name is fatal at once.
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "abc.3", 2, ""); }), "Invalid dataset name 'abc.3' ");
  // Nothing after the point is an integer, so there is no split.
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "abc.x", 0, ""); }), "Invalid dataset name 'abc.x' ");
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "a b", 0, ""); }), "Invalid dataset name 'a b' ");
  // The store before a split-off version must pass the rule as well.
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "a b.3", 0, ""); }), "Invalid dataset name 'a b.3' ");
  // Splitting at the last point leaves "a.b", which fails the rule.
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "a.b.3", 0, ""); }), "Invalid dataset name 'a.b.3' ");
  // The version must fit 32 bits for the split to happen.
  EXPECT_EQ(refusal([&] { FullStoreName bad(project, "s.99999999999", 0, ""); }),
            "Invalid dataset name 's.99999999999' ");
}

TEST_F(FullStoreNameTest, NegativeVersionsLeaveTheStoreOut) {
  // Version -1 leaves the store out of both the full name and the brief name.
  FullStoreName name(FullProjectName(hString("prj")), "s", -1, "");
  EXPECT_EQ(testText(name.getFullName()), "prj");
  EXPECT_EQ(testText(name.getBriefName()), "");
  // With an empty project part nothing at all is written.
  EXPECT_EQ(testText(FullStoreName(FullProjectName(), "s", -1, "").getFullName()), "");
}

TEST_F(FullStoreNameTest, EqualityCopyAndPrint) {
  FullStoreName base{hString("Kelvo:srv:hst:prj:store.3/velocity")};
  // Case in the type word, project, store and attribute set makes no difference; case in the
  // server does, as the next lines show.
  EXPECT_EQ(base, FullStoreName(hString("kelvo:srv:hst:PRJ:STORE.3/Velocity")));
  EXPECT_NE(base, FullStoreName(hString("Kelvo:srv:hst:prj:store.4/velocity")));
  EXPECT_NE(base, FullStoreName(hString("Kelvo:srv:hst:prj:other.3/velocity")));
  EXPECT_NE(base, FullStoreName(hString("Kelvo:srv:hst:prj:store.3/other")));
  EXPECT_NE(base, FullStoreName(hString("Kelvo:SRV:hst:prj:store.3/velocity")));
  EXPECT_NE(base, FullStoreName(hString("Rulm:srv:hst:prj:store.3/velocity")));

  FullStoreName copy(base);
  EXPECT_EQ(copy, base);
  FullStoreName assigned;
  assigned = base;
  EXPECT_EQ(assigned, base);
  // The project part converts to its own name.
  FullProjectName project = base;
  EXPECT_EQ(testText(project.getFullName()), "Kelvo:srv:hst:prj");

  testing::internal::CaptureStdout();
  base.print();
  FullStoreName(hString("p:s")).print();
  // The second name prints its type word, an empty server and host, the project, the store and
  // version 0, and no attribute-set line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Kelvo\nsrv\nhst\nprj\nstore\n3\nvelocity\nNoType\n\n\np\ns\n0\n");

  std::ostringstream out;
  // A default name writes ":", since there the colon is the whole text.
  out << FullStoreName() << "|";
  EXPECT_EQ(out.str(), ":|");
}

// --- the two switches, each read once per process -------------------------

TEST_F(FullStoreNameTest, AllowBadNamesYesAcceptsAnyStore) {
  // The switch is read at the first bad name, and "YES" passes because the answer is lower-cased
  // before the comparison.
  ASSERT_EQ(::setenv("SP_CAPI_ALLOWBADNAMES", "YES", 1), 0);
  FullStoreName name{hString("prj:a.b")};
  EXPECT_EQ(testText(name.getStoreName()), "a.b");
  EXPECT_EQ(name.getVersion(), 0);
  // Accepted as it stands: no version is split off.
  FullStoreName parts(FullProjectName(hString("prj")), "a b.3", 0, "");
  // With bad names allowed the name passes the rule, so mySetStore keeps it whole and never tries
  // the split.
  EXPECT_EQ(testText(parts.getStoreName()), "a b.3");
  EXPECT_EQ(parts.getVersion(), 0);
}

TEST_F(FullStoreNameTest, AllowBadNamesOtherThanYesRefuses) {
  // Only the word yes itself allows.
  ASSERT_EQ(::setenv("SP_CAPI_ALLOWBADNAMES", "yes please", 1), 0);
  EXPECT_EQ(refusal([] { FullStoreName name{hString("prj:a.b")}; }), "Invalid store name 'a.b'");
}

TEST_F(FullStoreNameTest, AllowBadNamesIsDecidedAtTheFirstBadNameAndKept) {
  ASSERT_EQ(::setenv("SP_CAPI_ALLOWBADNAMES", "no", 1), 0);
  FullStoreName good{hString("prj:good")};  // not a bad name: nothing decided yet
  ASSERT_EQ(::setenv("SP_CAPI_ALLOWBADNAMES", "yes", 1), 0);
  // "a.b" is the first bad name, so the switch is read now and allows it.
  FullStoreName accepted{hString("prj:a.b")};
  EXPECT_EQ(testText(accepted.getStoreName()), "a.b");
  ASSERT_EQ(::setenv("SP_CAPI_ALLOWBADNAMES", "no", 1), 0);
  // The later "no" is never read.
  FullStoreName stillAccepted{hString("prj:c d")};
  EXPECT_EQ(testText(stillAccepted.getStoreName()), "c d");
}

TEST_F(FullStoreNameTest, AllowBadNamesFromTheTable) {
  // A table value "Yes" allows as well.
  makeRelease(
      "<SystemProperty package= CAPI name= ALLOWBADNAMES description= \"bad names\" value= Yes SystemProperty>\n");
  FullStoreName name{hString("prj:a b")};
  EXPECT_EQ(testText(name.getStoreName()), "a b");
}

TEST_F(FullStoreNameTest, CharacterSetFromTheEnvironmentIsComparedInLowerCase) {
  ASSERT_EQ(::setenv("SP_CAPI_FULLSTORENAMECHARSET", "ABC.", 1), 0);
  // After lower-casing, the set becomes "abc." and the store becomes "cab".
  FullStoreName name{hString("prj:CAB")};
  EXPECT_EQ(testText(name.getStoreName()), "cab");
  // The point is in the set now, but a version is still split off first.
  FullStoreName dotted{hString("prj:a.b")};
  EXPECT_EQ(testText(dotted.getStoreName()), "a.b");
  // d is outside the set.
  EXPECT_EQ(refusal([] { FullStoreName bad{hString("prj:abd")}; }), "Invalid store name 'abd'");
  // The property replaces the whole default set, digits included, so "s1" fails.
  EXPECT_EQ(refusal([] { FullStoreName bad{hString("prj:s1")}; }), "Invalid store name 's1'");
}

TEST_F(FullStoreNameTest, CharacterSetIsReadOnce) {
  // This first name fills the character set with the default.
  FullStoreName first{hString("prj:abc")};
  ASSERT_EQ(::setenv("SP_CAPI_FULLSTORENAMECHARSET", "xyz", 1), 0);
  FullStoreName second{hString("prj:abc")};
  // "xyz" is never read, so abc still passes.
  EXPECT_EQ(testText(second.getStoreName()), "abc");
}

TEST_F(FullStoreNameTest, CharacterSetFromTheTable) {
  makeRelease(
      "<SystemProperty package= CAPI name= FULLSTORENAMECHARSET description= \"set\" value= \"a b\" "
      "SystemProperty>\n");
  // A quoted table value may hold a space, which then becomes part of the set.
  FullStoreName name{hString("prj:a b")};
  EXPECT_EQ(testText(name.getStoreName()), "a b");
  EXPECT_EQ(refusal([] { FullStoreName bad{hString("prj:c")}; }), "Invalid store name 'c'");
}

TEST_F(FullStoreNameTest, EmptyCharacterSetAcceptsOnlyTheEmptyName) {
  ASSERT_EQ(::setenv("SP_CAPI_FULLSTORENAMECHARSET", "", 1), 0);
  // An empty set passes only the empty store, since the loop never runs for it.
  FullStoreName empty{hString("prj:")};
  EXPECT_EQ(testText(empty.getStoreName()), "");
  EXPECT_EQ(refusal([] { FullStoreName bad{hString("prj:a")}; }), "Invalid store name 'a'");
}

}  // namespace

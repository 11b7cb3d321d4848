/*
 * Checks FullProjectName with table-driven cases: parsing from the right, which parts a re-sort
 * replaces, and the text form built three ways. It also checks round trips through the text and
 * the UtlExcept raised for unknown type words, out-of-range type values and a server holding a
 * colon. TestSupport helpers turn texts into std::string and catch the exceptions, with or without
 * quieting.
 */
#include "naming/FullProjectName.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "utility/testing/TestSupport.h"

using ProjectType::PROJECT_TYPE;

namespace {

// One parse expectation: the input text, the four parts expected after parsing and the text form
// expected back.
struct ParseCase {
  char const* text;
  PROJECT_TYPE type;
  char const* server;
  char const* host;
  char const* project;
  char const* fullName;
};

TEST(FullProjectName, ParsesTheTextFromTheRight) {
  // Trace of the last case: the type word "r" gives RULM. The server " " is kept but, being blank,
  // is left out of the text, so "Rulm:" gains only a colon, then "h:" and "p q".
  ParseCase const cases[] = {
      {"", ProjectType::NOTYPE, "", "", "", ""},
      {"MyProj", ProjectType::NOTYPE, "", "", "myproj", "myproj"},
      {"H:P", ProjectType::NOTYPE, "", "H", "p", "H:p"},
      {"S:H:P", ProjectType::NOTYPE, "S", "H", "p", "S:H:p"},
      {"kelvo:S:H:P", ProjectType::KELVO, "S", "H", "p", "Kelvo:S:H:p"},
      {"TAMSU:srv:hst:Prj", ProjectType::TAM, "srv", "hst", "prj", "Tamsu:srv:hst:prj"},
      {":S:H:P", ProjectType::NOTYPE, "S", "H", "p", "S:H:p"},
      {"::H:P", ProjectType::NOTYPE, "", "H", "p", "H:p"},
      {"P:", ProjectType::NOTYPE, "", "P", "", "P:"},
      {":::", ProjectType::NOTYPE, "", "", "", ""},
      // Blanks stay in the parts; a blank-only part is left out of the text form.
      {"r: :h:p q", ProjectType::RULM, " ", "h", "p q", "Rulm::h:p q"},
  };
  for (ParseCase const& c : cases) {
    SCOPED_TRACE(c.text);
    FullProjectName name{hString(c.text)};
    EXPECT_EQ(name.getProjectType(), c.type);
    EXPECT_EQ(testText(name.getServerName()), c.server);
    EXPECT_EQ(testText(name.getHostName()), c.host);
    EXPECT_EQ(testText(name.getProject()), c.project);
    EXPECT_EQ(testText(name.getFullName()), c.fullName);
  }
}

TEST(FullProjectName, UnknownTypeWordsAreFatalAndLeaveTheNameAsItWas) {
  struct Refusal {
    char const* text;
    char const* typeWord;
  } const cases[] = {{"a:b:c:d:e", "a:b"}, {"bogus:s:h:p", "bogus"}, {"kelvo :s:h:p", "kelvo "}};
  for (Refusal const& c : cases) {
    SCOPED_TRACE(c.text);
    UtlExcept e = catchQuietUtlExcept([&] { FullProjectName name{hString(c.text)}; });
    EXPECT_EQ(testText(e.getMethod()), "ProjectType::getProjectType");
    EXPECT_EQ(testText(e.getReason()), std::string("Unknown PROJECT_TYPE name ") + c.typeWord + ".");

    // A second name checks that a refused re-sort leaves every part as it was.
    FullProjectName name(hString("rulm:s1:h1:p1"));
    EXPECT_TRUE(quietlyRaisedBy([&] { name.sortProjectName(c.text); }).raised);
    EXPECT_EQ(name, FullProjectName(hString("rulm:s1:h1:p1")));
  }
}

TEST(FullProjectName, SortingAssignsOnlyThePartsTheTextHolds) {
  // Each re-sort below holds one part more, so one more part changes; the fourth, with an empty
  // type word, also drops the Kelvo type.
  FullProjectName name(hString("kelvo:S:H:P"));
  name.sortProjectName("Other");
  EXPECT_EQ(testText(name.getFullName()), "Kelvo:S:H:other");
  name.sortProjectName("H2:p2");
  EXPECT_EQ(testText(name.getFullName()), "Kelvo:S:H2:p2");
  name.sortProjectName("S3:H3:p3");
  EXPECT_EQ(testText(name.getFullName()), "Kelvo:S3:H3:p3");
  name.sortProjectName(":S4:H4:p4");
  EXPECT_EQ(testText(name.getFullName()), "S4:H4:p4");
}

// A text form expected from four parts, with the type given as its enum value.
struct FormCase {
  int type;
  char const* server;
  char const* host;
  char const* project;
  char const* text;
};

TEST(FullProjectName, BuildsTheTextForm) {
  // For type value 8 with only host "h": "Tamsu:", the blank server is skipped, then ":" and "h"
  // and ":". The blank project adds nothing, giving "Tamsu::h:".
  FormCase const cases[] = {
      {0, "", "", "", ""},       {1, "", "", "", "Kelvo:::"},   {1, "", "", "p", "Kelvo:::p"},
      {0, "s", "", "p", "s::p"}, {0, "", "h", "p", "h:p"},      {0, "", "", "p", "p"},
      {0, "  ", "", "p", "p"},   {0, "\t", " ", "p", "p"},      {2, "s", "h", "p", "Rulm:s:h:p"},
      {0, "s", "h", "", "s:h:"}, {8, "", "h", "", "Tamsu::h:"}, {4, "S", "", "", "UnitTest:S::"},
  };
  for (FormCase const& c : cases) {
    SCOPED_TRACE(c.text);
    PROJECT_TYPE type = static_cast<PROJECT_TYPE>(c.type);
    // The same expectation is checked through the static builder, getFullName and operator<<.
    EXPECT_EQ(testText(FullProjectName::buildFullNameWithoutCheck(type, c.server, c.host, c.project)), c.text);
    FullProjectName name(type, c.server, c.host, c.project);
    EXPECT_EQ(testText(name.getFullName()), c.text);
    std::ostringstream out;
    out << name;
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(FullProjectName, TextFormParsesBackToAnEqualName) {
  FullProjectName const names[] = {
      FullProjectName(ProjectType::KELVO, "Srv", "Hst", "prj"), FullProjectName(ProjectType::NOTYPE, "", "h", "p"),
      FullProjectName(ProjectType::NOTYPE, "s", "", "p"),       FullProjectName(ProjectType::HESK, "", "", "p"),
      FullProjectName(ProjectType::NOTYPE, "", "", "p"),        FullProjectName("flat file", "a", "b", "c"),
  };
  for (FullProjectName const& name : names) {
    SCOPED_TRACE(testText(name.getFullName()));
    // Parsing the text form restores every part, type included, even when the server or host is
    // empty.
    EXPECT_EQ(FullProjectName(name.getFullName()), name);
  }
}

TEST(FullProjectName, TypeValueOutsideTheTableIsFatalInTheTextForm) {
  // The constructor stores the value unchecked; the failure surfaces only when the text form asks
  // ProjectType for its name.
  FullProjectName name(static_cast<PROJECT_TYPE>(9), "s", "h", "p");
  UtlExcept e = catchQuietUtlExcept([&] { name.getFullName(); });
  EXPECT_EQ(testText(e.getReason()), "Unknown PROJECT_TYPE 9.");
}

TEST(FullProjectName, ConstructorsWithPartsRefuseAServerWithAColon) {
  // Raised directly: no handler is involved and nothing is printed.
  testing::internal::CaptureStderr();
  UtlExcept e = catchUtlExcept([] { FullProjectName name(ProjectType::KELVO, "x:y", "h", "p"); });
  EXPECT_EQ(testText(e.getReason()), "Invalid serverName for Store Name");
  EXPECT_EQ(testText(e.getMethod()), "FullProjectName::FullProjectName()");
  // The server is checked before the type name.
  e = catchUtlExcept([] { FullProjectName name(hString("bogus"), "x:y", "h", "p"); });
  EXPECT_EQ(testText(e.getReason()), "Invalid serverName for Store Name");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The setter does not check.
  FullProjectName name;
  name.setServerName("x:y");
  EXPECT_EQ(testText(name.getServerName()), "x:y");
}

TEST(FullProjectName, ConstructorWithATypeName) {
  // "Kelvo3" is accepted as KELVO and the project is lowered to "prj". An empty type name gives
  // NOTYPE, and "unit test" is refused.
  FullProjectName name(hString("Kelvo3"), "Srv", "Hst", "PRJ");
  EXPECT_EQ(name.getProjectType(), ProjectType::KELVO);
  EXPECT_EQ(testText(name.getProject()), "prj");
  EXPECT_EQ(FullProjectName(hString(""), "", "", "p").getProjectType(), ProjectType::NOTYPE);
  UtlExcept e = catchQuietUtlExcept([] { FullProjectName bad(hString("unit test"), "", "", "p"); });
  EXPECT_EQ(testText(e.getReason()), "Unknown PROJECT_TYPE name unit test.");
}

TEST(FullProjectName, EqualityComparesEveryPartExactly) {
  FullProjectName base(hString("kelvo:S:H:p"));
  // The case of the type word and of the project does not matter, since both are normalized on
  // parsing; the case of server and host does.
  EXPECT_EQ(base, FullProjectName(hString("Kelvo:S:H:P")));
  EXPECT_NE(base, FullProjectName(hString("kelvo:s:H:p")));
  EXPECT_NE(base, FullProjectName(hString("kelvo:S:h:p")));
  EXPECT_NE(base, FullProjectName(hString("rulm:S:H:p")));
  EXPECT_NE(base, FullProjectName(hString("kelvo:S:H:q")));
  EXPECT_NE(FullProjectName(hString("S:H:p")), FullProjectName(hString("s:H:p")));

  FullProjectName copy(base);
  EXPECT_EQ(copy, base);
  FullProjectName assigned;
  assigned = base;
  EXPECT_EQ(assigned, base);
  // Self-assignment takes the early return and keeps the value.
  assigned = assigned;
  EXPECT_EQ(assigned, base);
}

TEST(FullProjectName, SettersAndDefaultType) {
  FullProjectName name;
  EXPECT_EQ(name.getProjectType(), ProjectType::NOTYPE);
  name.setProject("MixedCase");
  EXPECT_EQ(testText(name.getProject()), "mixedcase");
  name.setHostName("Host");
  name.setProjectType(ProjectType::RULM);
  // The blank server is dropped but its colon stays after the type name, giving "Rulm::Host"
  // before the project.
  EXPECT_EQ(testText(name.getFullName()), "Rulm::Host:mixedcase");
  name.setDefaultProjectType();
  EXPECT_EQ(name.getProjectType(), ProjectType::TAM);
}

TEST(FullProjectName, PrintsFourLinesAndStreamsNothingWhenEmpty) {
  testing::internal::CaptureStdout();
  FullProjectName(hString("S:H:p")).print();
  FullProjectName(hString("rulm:::p")).print();
  // NOTYPE prints as "NoType", and a blank server and host print as empty lines.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NoType\nS\nH\np\nRulm\n\n\np\n");

  std::ostringstream out;
  // A default name has an empty text form, so only the bar reaches the stream.
  out << FullProjectName() << "|";
  EXPECT_EQ(out.str(), "|");
}

}  // namespace

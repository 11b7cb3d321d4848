/*
 * Checks UtlExcept: the traceback built for each mix of given and missing method, file and line,
 * the three constructors, toString's code expansion, that what() stays the generic standard text,
 * the stream banners, that setters leave the traceback untouched, copying and assignment,
 * appending tracebacks, and catching as std::exception.
 */
#include "utility/UtlExcept.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

TEST(UtlExcept, TracebackNamesThePartsThatAreGiven) {
  struct Case {
    char const* reason;
    char const* method;
    int line;
    char const* file;
    char const* traceback;
  };
  // Each row holds constructor arguments and the expected traceback. A null or empty method or
  // file counts as absent. A line of -1 is absent, while 0 is printed.
  Case const cases[] = {
      {"r", "", -1, nullptr, "r\n"},
      {"r", nullptr, -1, nullptr, "r\n"},
      {"r", "", -1, "", "r\n"},  // an empty file counts as none
      {"r", "", 7, nullptr, "r\n   (Line=7)\n"},
      {"r", "", 0, nullptr, "r\n   (Line=0)\n"},
      {"r", "A::b", 12, nullptr, "r\n   (Method=A::b   Line=12)\n"},
      {"r", "A::b", -1, nullptr, "r\n   (Method=A::b)\n"},
      {"r", "", -1, "f.cpp", "r\n   (File=f.cpp)\n"},
      {"r", "A::b", 12, "f.cpp", "r\n   (Method=A::b   File=f.cpp   Line=12)\n"},
      {nullptr, nullptr, -1, nullptr, "\n"},
      {"100% %R sure", "", -1, nullptr, "100% %R sure\n"},  // the reason is not a format
  };
  for (Case const& c : cases) {
    UtlExcept e(c.reason, c.method, c.line, c.file);
    // The failure message shows the reason and line to identify the failing row.
    EXPECT_EQ(str(e.getTraceBack()), c.traceback) << (c.reason ? c.reason : "(null)") << " " << c.line;
  }
}

TEST(UtlExcept, ConstructorsFillTheFields) {
  UtlExcept a("why", "C::m", 3, "c.cpp");
  EXPECT_EQ(str(a.getReason()), "why");
  EXPECT_EQ(str(a.getMethod()), "C::m");
  EXPECT_EQ(a.getLineNumber(), 3);
  EXPECT_EQ(str(a.getFileName()), "c.cpp");
  EXPECT_EQ(str(a.getStack()), "");

  UtlExcept b(hString("why"), hString("C::m"), -1, nullptr);
  EXPECT_EQ(str(b.getReason()), "why");
  EXPECT_EQ(str(b.getFileName()), "");
  EXPECT_EQ(str(b.getTraceBack()), "why\n   (Method=C::m)\n");

  UtlExcept c("#0 main\n", "why", "C::m", 4, nullptr);
  EXPECT_EQ(str(c.getStack()), "#0 main\n");
  EXPECT_EQ(str(c.getTraceBack()), "why\n   (Method=C::m   Line=4)\n");
  // The cast selects the stack-first constructor. A null stack is stored as empty.
  UtlExcept d(static_cast<char const*>(nullptr), "why", "", -1, nullptr);
  EXPECT_EQ(str(d.getStack()), "");
}

TEST(UtlExcept, ToStringReplacesCodes) {
  // The line is -1, so the traceback omits Line, yet %L still prints -1.
  UtlExcept e("#0 main", "why", "C::m", -1, "c.cpp");
  struct Case {
    char const* format;
    char const* result;
  };
  Case const cases[] = {
      {"%R:%L", "why:-1"},
      {"%M|%F|%K", "C::m|c.cpp|#0 main"},
      {"[%T]", "[why\n   (Method=C::m   File=c.cpp)\n]"},
      {"%Q", "Q"},       // not a code: the letter itself
      {"a%", "a"},       // percent at the end: nothing
      {"plain", "plain"},
      {"", ""},
      {"%R%R", "whywhy"},
  };
  for (Case const& c : cases) EXPECT_EQ(str(e.toString(c.format)), c.result) << c.format;
}

TEST(UtlExcept, WhatIsNotTheReason) {
  UtlExcept e("the reason", "A::b", 1, nullptr);
  EXPECT_STRNE(e.what(), "the reason");
  // what() is not overridden, so it equals a plain std::exception's text.
  EXPECT_STREQ(e.what(), std::exception().what());
}

TEST(UtlExcept, StreamOperatorWritesTracebackBetweenBanners) {
  UtlExcept e("why", "A::b", 12, nullptr);
  std::ostringstream out;
  out << e;
  EXPECT_EQ(out.str(),
            "\n\n====================== EXCEPTION TRACEBACK =======================\n"
            "why\n   (Method=A::b   Line=12)\n" +
                std::string(66, '=') + "\n");
}

TEST(UtlExcept, StreamOperatorOmitsEmptyTraceback) {
  UtlExcept e("why", "", -1, nullptr);
  // With the traceback cleared, only the two banners remain.
  e.setTraceBack("");
  std::ostringstream out;
  out << e;
  EXPECT_EQ(out.str(),
            "\n\n====================== EXCEPTION TRACEBACK =======================\n" + std::string(66, '=') + "\n");
}

TEST(UtlExcept, SettersDoNotRebuildTheTraceback) {
  UtlExcept e("old", "A::b", 5, "f.cpp");
  e.setReason("new");
  e.setMethod("X::y");
  e.setFileName("g.cpp");
  e.setLineNumber(6);
  e.setStack("stack");
  EXPECT_EQ(str(e.getReason()), "new");
  EXPECT_EQ(str(e.getMethod()), "X::y");
  EXPECT_EQ(str(e.getFileName()), "g.cpp");
  EXPECT_EQ(e.getLineNumber(), 6);
  EXPECT_EQ(str(e.getStack()), "stack");
  // The traceback still holds the constructor's values after every setter call.
  EXPECT_EQ(str(e.getTraceBack()), "old\n   (Method=A::b   File=f.cpp   Line=5)\n");
  std::ostringstream out;
  out << e;
  EXPECT_NE(out.str().find("old\n"), std::string::npos);
  EXPECT_EQ(out.str().find("new"), std::string::npos);
  e.setTraceBack("set\n");
  EXPECT_EQ(str(e.toString("%T")), "set\n");
}

TEST(UtlExcept, CopyAndAssignCopyAllFields) {
  UtlExcept a("stack", "why", "A::b", 9, "a.cpp");
  // A traceback that could not come from the fields shows that copies take it as is.
  a.setTraceBack("custom\n");
  UtlExcept b(a);
  UtlExcept c("other", "", -1, nullptr);
  c = a;
  for (UtlExcept const* e : {&b, &c}) {
    EXPECT_EQ(str(e->getReason()), "why");
    EXPECT_EQ(str(e->getMethod()), "A::b");
    EXPECT_EQ(e->getLineNumber(), 9);
    EXPECT_EQ(str(e->getFileName()), "a.cpp");
    EXPECT_EQ(str(e->getTraceBack()), "custom\n");
    EXPECT_EQ(str(e->getStack()), "stack");
  }
  // Assigning c to itself through a reference exercises the self-assignment guard.
  UtlExcept& self = c;
  c = self;
  EXPECT_EQ(str(c.getReason()), "why");
  EXPECT_EQ(str(c.getTraceBack()), "custom\n");
}

TEST(UtlExcept, AddingAppendsTracebacks) {
  UtlExcept a("first", "", -1, nullptr);
  UtlExcept b("second", "B::c", -1, nullptr);
  // The sum keeps a's reason and appends b's traceback, while a itself is unchanged.
  UtlExcept sum = a + b;
  EXPECT_EQ(str(sum.getTraceBack()), "first\nsecond\n   (Method=B::c)\n");
  EXPECT_EQ(str(sum.getReason()), "first");
  EXPECT_EQ(str(a.getTraceBack()), "first\n");
  // Each += appends again, so b's traceback appears twice.
  a += b;
  a += b;
  EXPECT_EQ(str(a.getTraceBack()), "first\nsecond\n   (Method=B::c)\nsecond\n   (Method=B::c)\n");
}

TEST(UtlExcept, CaughtAsStdException) {
  try {
    throw UtlExcept("why", "A::b", 1, nullptr);
  } catch (std::exception const& e) {
    // dynamic_cast recovers the UtlExcept from the std::exception reference.
    UtlExcept const* u = dynamic_cast<UtlExcept const*>(&e);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(str(u->getReason()), "why");
  }
}

}  // namespace

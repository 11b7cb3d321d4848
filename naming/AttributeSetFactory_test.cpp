/*
 * Tests AttributeSetFactory::create. Sets pushed on the factory queue come back first, in push
 * order, whatever project is passed; with the queue empty, the project's type and hosts choose an
 * in-memory set, an in-process client set, or a refusal. Decorator words come from
 * SP_CAPI_ATTRIBUTESETDECORATORS or the property table. They add profiling layers, and unknown
 * words are reported to the ErrorRecorder. The translations property and the pushed set's own
 * project type decide whether a translating decorator wraps the result. Each case starts from a
 * fresh release directory with both variables unset and an empty table, and the queues are cleared
 * afterwards.
 */
#include "naming/AttributeSetFactory.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/CapiAttributeSetW.h"
#include "framework/InMemoryAttributeSet.h"
#include "framework/testing/FactoryQueues.h"
#include "framework/testing/ProjectTestStub.h"
#include "model/testing/AttributeSetTestStub.h"
#include "naming/JITProjectDecorator.h"
#include "naming/ProfilingAttributeSetDecorator.h"
#include "naming/TranslatingAttributeSetDecorator.h"
#include "naming/testing/NamingTables.h"
#include "utility/ErrorHandler.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

using ProjectType::PROJECT_TYPE;

// Records the error reports that reach it.
class ErrorRecorder : public ErrorHandler {
 public:
  // Only the error channel is kept; fatal and info reports are dropped here, since the fixture's
  // optionException handling turns fatal reports into exceptions that failure() reads.
  explicit ErrorRecorder(std::vector<std::string>& log) : ErrorHandler(nullptr), myLog(log) {}

 protected:
  void doFatal(char const*, int, char const*) override {}
  void doError(char const* origin, int id, char const* text) override {
    // Entries have the form origin:id:text, for example
    // "AttributeSetFactory::mySetWrapper:0:Unknown decorator request TIMING, ignored.".
    myLog.push_back(std::string(origin) + ":" + std::to_string(id) + ":" + text);
  }
  void doInfo(char const*, int, char const*) override {}

 private:
  // A reference to the fixture's vector, which must outlive this recorder.
  std::vector<std::string>& myLog;
};

// A set named gathers of a given project, to be pushed.
class ProjectSet : public AttributeSetTestStub {
 public:
  explicit ProjectSet(hHandle<Project> project) : myProject(project) {}
  // Returning the stored project lets the tests compare a decorator's forwarded project with the
  // pushed set's.
  hHandle<Project> getProject() const override { return myProject; }
  hLCString getName() const override { return hLCString("gathers"); }

 private:
  hHandle<Project> myProject;
};

// Both hosts default to "elsewhere" for cases where the host plays no part.
hHandle<Project> projectOf(PROJECT_TYPE type, hString projectHost = "elsewhere", hString serverHost = "elsewhere") {
  return hHandle<Project>(new ProjectTestStub(type, projectHost, serverHost));
}

// The pushed set carries its own project, so tests can show that this project, not the one passed
// to create, decides the decoration.
hHandle<AttributeSet> setOf(PROJECT_TYPE type) { return hHandle<AttributeSet>(new ProjectSet(projectOf(type))); }

// The client set is made on a data-server project only: the stub projects
// here show the branch by this refusal.
std::string const notAvailableClient =
    "AttributeSetFactory::create: The project of a data-server attribute set is not a data-server project.";

// Whether made is a translating decorator over the set (which it forwards
// to: the two share the project and the name).
bool translates(hHandle<AttributeSet> const& made, hHandle<AttributeSet> const& set) {
  // The dynamic_cast checks only the outermost layer; made != set rules out getting the pushed set
  // back unwrapped.
  return dynamic_cast<TranslatingAttributeSetDecorator*>(made.get()) != nullptr && made != set &&
         made->getProject() == set->getProject() && made->getName() == set->getName();
}

// Errors are recorded, fatal reports raise without printing; the system
// properties are a table written by the test (empty unless given) and the
// environment.
class AttributeSetFactoryTest : public ::testing::Test {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Runs before every case. With both variables unset and an empty table, no decorator words and
  // no translations property are in force unless a case sets them.
  void SetUp() override {
    useTestRelease(dir, "missing.ini");
    ::unsetenv("SP_CAPI_ATTRIBUTESETDECORATORS");
    ::unsetenv("SP_CAPI_TRANSLATIONS");
    writeTable("");
  }
  // Pushed sets a case did not consume must not reach the next case.
  void TearDown() override { clearFactoryQueues(); }

  // The path is inside the test directory that SetUp registered as the release.
  void writeTable(std::string const& content) { dir.write("rel/SystemFiles/SystemPropertyTable2.txt", content); }

  TestDirectory dir;
  // This is declared before handling so that the vector exists when the recorder is built and is
  // still alive when the recorder goes.
  std::vector<std::string> errors;
  // While this is alive, errors go to the recorder and fatal reports raise.
  MessageHandling handling{MessageHandling::optionException, new ErrorRecorder(errors)};
};

TEST_F(AttributeSetFactoryTest, TheProjectTypeAndItsHostsChooseTheSet) {
  // The name that projects must carry to count as being on this machine.
  hString const here = hUtl::gethostname();
  struct Case {
    PROJECT_TYPE type;
    hString projectHost;
    hString serverHost;
    std::string expected;  // "in-memory", "in-process" or the refusal of the missing set
  };
  // For Tamsu projects the project host decides. Here/elsewhere gives the in-process set, while
  // elsewhere/here is refused. Hesk, unit-test and untyped projects are in-memory whatever the
  // hosts.
  std::vector<Case> const cases = {
      {ProjectType::UNITTEST, here, here, "in-memory"},
      {ProjectType::UNITTEST, "elsewhere", "elsewhere", "in-memory"},
      {ProjectType::NOTYPE, "elsewhere", "elsewhere", "in-memory"},
      {ProjectType::NOTYPE, here, here, "in-memory"},
      // Hesk: in memory, and no translating decorator.
      {ProjectType::HESK, here, here, "in-memory"},
      {ProjectType::HESK, "elsewhere", "elsewhere", "in-memory"},
      // The in-process maker serves Tamsu projects of this host only.
      {ProjectType::TAM, here, "elsewhere", "in-process"},
      {ProjectType::TAM, "elsewhere", here, notAvailableClient},
      {ProjectType::KELVO, here, here, notAvailableClient},
      {ProjectType::RULM, here, here, notAvailableClient},
      {ProjectType::RULM, "elsewhere", "elsewhere", notAvailableClient},
      {ProjectType::FLAT_FILE, here, here, notAvailableClient},
      {ProjectType::MEMORY, "elsewhere", "elsewhere", notAvailableClient},
      {ProjectType::INMEMORY, here, here, notAvailableClient},
  };
  // Every case goes through the same check, so a failing case is named by the trace below.
  for (Case const& c : cases) {
    SCOPED_TRACE(testText(ProjectType::getProjectTypeName(c.type)) + " on " + testText(c.projectHost));
    hHandle<Project> project = projectOf(c.type, c.projectHost, c.serverHost);
    hHandle<AttributeSet> set;
    // failure() returns the text of what was raised. When a set is made, the outcome is replaced
    // by its kind.
    std::string outcome = failure([&] { set = AttributeSetFactory::create(project); });
    if (!set.isEmpty()) {
      bool const inProcess = dynamic_cast<CapiAttributeSetW*>(set.get()) != nullptr;
      if (!inProcess) {
        // Any set that is not in-process must be in-memory; ASSERT stops the whole test at the
        // first stray type.
        ASSERT_NE(dynamic_cast<InMemoryAttributeSet*>(set.get()), nullptr);
      }
      // The factory hands back the set unopened and bound to the given project.
      EXPECT_FALSE(set->isOpen());
      EXPECT_EQ(set->getProject(), project);
      outcome = inProcess ? "in-process" : "in-memory";
    }
    EXPECT_EQ(outcome, c.expected);
  }
  // No case, refused ones included, reports through the error channel.
  EXPECT_TRUE(errors.empty());
}

// An empty handle raises before the queue is consulted.
TEST_F(AttributeSetFactoryTest, AnEmptyProjectIsRefusedEvenWithSetsQueued) {
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(hHandle<Project>()); }),
            "hHandle::get(): Trying to get a NULL pointer");
  hHandle<AttributeSet> pushed = setOf(ProjectType::UNITTEST);
  AttributeSetFactory::pushAttributeSet(pushed);
  // The failed call does not pop the queued set, as the next line shows.
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(hHandle<Project>()); }),
            "hHandle::get(): Trying to get a NULL pointer");
  // The queued set is still there.
  EXPECT_EQ(AttributeSetFactory::create(projectOf(ProjectType::UNITTEST)), pushed);
}

TEST_F(AttributeSetFactoryTest, PushedSetsComeFirstInTheOrderPushed) {
  hHandle<AttributeSet> first = setOf(ProjectType::UNITTEST);
  hHandle<AttributeSet> second = setOf(ProjectType::TAM);
  AttributeSetFactory::pushAttributeSet(first);
  AttributeSetFactory::pushAttributeSet(second);
  // The count is two: the test's handle plus the one held by the queue.
  EXPECT_EQ(first.getMasterReferenceCount(), 2);
  // Whatever the project: a Kelvo project would otherwise need the client set.
  hHandle<Project> kelvo = projectOf(ProjectType::KELVO);
  EXPECT_EQ(AttributeSetFactory::create(kelvo), first);
  EXPECT_EQ(AttributeSetFactory::create(kelvo), second);
  // Popping hands over the queue's reference, so only the test's handle remains.
  EXPECT_EQ(first.getMasterReferenceCount(), 1);
  // With the queue drained, the Kelvo project takes the normal path and is refused.
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(kelvo); }), notAvailableClient);
  hHandle<AttributeSet> made = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST));
  EXPECT_NE(dynamic_cast<InMemoryAttributeSet*>(made.get()), nullptr);
}

TEST_F(AttributeSetFactoryTest, ClearingReleasesTheQueuedSets) {
  // Clearing an empty queue is harmless.
  AttributeSetFactory::clearAttributeSets();
  hHandle<AttributeSet> pushed = setOf(ProjectType::UNITTEST);
  AttributeSetFactory::pushAttributeSet(pushed);
  AttributeSetFactory::pushAttributeSet(pushed);
  // The same set pushed twice is held twice by the queue, plus the test's handle.
  EXPECT_EQ(pushed.getMasterReferenceCount(), 3);
  AttributeSetFactory::clearAttributeSets();
  // Clearing drops both queue references.
  EXPECT_EQ(pushed.getMasterReferenceCount(), 1);
  hHandle<AttributeSet> made = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST));
  // The queue is empty, so create makes a new set.
  EXPECT_NE(made, pushed);
}

// The type of the set's own project decides the translating decorator, and
// "CAPI" "TRANSLATIONS" whose first value is no, in any case, turns it off.
TEST_F(AttributeSetFactoryTest, KelvoAndRulmSetsGetTheTranslatingDecoratorUnlessTurnedOff) {
  struct Case {
    PROJECT_TYPE setType;
    char const* environment;  // SP_CAPI_TRANSLATIONS; none: the table's "NO"
    bool translated;
  };
  // Worked values: "No" turns translation off (case ignored); "no&yes" is off because only the
  // first value counts; "yes&no", "" and " no" stay on, the leading space not being trimmed; null
  // unsets the variable so the table's "NO" applies. Unit-test, Hesk, Tamsu and untyped sets are
  // never translated.
  std::vector<Case> const cases = {
      {ProjectType::KELVO, "maybe", true},   {ProjectType::RULM, "maybe", true},
      {ProjectType::KELVO, "No", false},     {ProjectType::RULM, "no", false},
      {ProjectType::KELVO, "no&yes", false}, {ProjectType::KELVO, "yes&no", true},
      {ProjectType::KELVO, "", true},        {ProjectType::KELVO, " no", true},
      {ProjectType::KELVO, nullptr, false},  {ProjectType::RULM, nullptr, false},
      {ProjectType::UNITTEST, "yes", false}, {ProjectType::HESK, "yes", false},
      {ProjectType::TAM, "yes", false},      {ProjectType::NOTYPE, "yes", false},
  };
  // The table value is "NO", so translation is off wherever the variable is unset. A set variable
  // takes precedence over the table.
  writeTable("<SystemProperty\npackage= CAPI\nname= TRANSLATIONS\ndescription= \"x\"\nvalue= \"NO\"\nSystemProperty>\n");
  for (Case const& c : cases) {
    // A null value unsets the variable.
    setOrUnsetEnv("SP_CAPI_TRANSLATIONS", c.environment);
    SCOPED_TRACE(testText(ProjectType::getProjectTypeName(c.setType)) + " '" +
                 (c.environment ? c.environment : "<table>") + "'");
    hHandle<AttributeSet> pushed = setOf(c.setType);
    // Each iteration pushes one set and the create below consumes it, so the queue is empty
    // between cases.
    AttributeSetFactory::pushAttributeSet(pushed);
    // The project passed in plays no part.
    hHandle<AttributeSet> result;
    std::string outcome = failure([&] { result = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST)); });
    // Neither the decorated nor the plain outcome raises.
    EXPECT_EQ(outcome, "<nothing raised>");
    if (c.translated) {
      EXPECT_TRUE(translates(result, pushed));
    } else {
      EXPECT_EQ(result, pushed);
    }
  }
}

// After SetUp the property is absent from both the table and the environment, and translation
// defaults to on.
TEST_F(AttributeSetFactoryTest, WithoutTheTranslationsPropertyTheDecoratorIsOn) {
  hHandle<AttributeSet> pushed = setOf(ProjectType::RULM);
  AttributeSetFactory::pushAttributeSet(pushed);
  EXPECT_TRUE(translates(AttributeSetFactory::create(projectOf(ProjectType::UNITTEST)), pushed));
}

// "&" gives a property with no values. The property is read even here, with nothing pushed and a
// unit-test project, and reading its first value raises.
TEST_F(AttributeSetFactoryTest, ATranslationsPropertyWithoutValuesIsFatal) {
  ::setenv("SP_CAPI_TRANSLATIONS", "&", 1);
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(projectOf(ProjectType::UNITTEST)); }),
            "SystemProperty::getValue(idx): The value at index 0 does not exists! ");
}

// Words are split on "&" and compared without case. Each unknown word is reported once in upper
// case and skipped; "translating" is accepted without a report.
TEST_F(AttributeSetFactoryTest, UnknownDecoratorWordsAreReportedAndIgnored) {
  struct Case {
    char const* words;
    std::vector<std::string> errors;
  };
  std::vector<Case> const cases = {
      {"translating", {}},
      {"TRANSLATING&Translating", {}},
      {"timing", {"AttributeSetFactory::mySetWrapper:0:Unknown decorator request TIMING, ignored."}},
      {"timing&translating&50%s",
       {"AttributeSetFactory::mySetWrapper:0:Unknown decorator request TIMING, ignored.",
        "AttributeSetFactory::mySetWrapper:0:Unknown decorator request 50%S, ignored."}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.words);
    errors.clear();
    ::setenv("SP_CAPI_ATTRIBUTESETDECORATORS", c.words, 1);
    hHandle<AttributeSet> pushed = setOf(ProjectType::UNITTEST);
    AttributeSetFactory::pushAttributeSet(pushed);
    // "translating" adds nothing for a unit-test set, so the pushed set comes back itself.
    EXPECT_EQ(AttributeSetFactory::create(projectOf(ProjectType::UNITTEST)), pushed);
    EXPECT_EQ(errors, c.errors);
  }
}

// The table entry is found although its package and name differ in case from the variable's. Each
// value line is one decorator word.
TEST_F(AttributeSetFactoryTest, DecoratorWordsMayComeFromTheTable) {
  writeTable(
      "<SystemProperty\npackage= capi\nname= AttributeSetDecorators\ndescription= \"x\"\n"
      "value= \"translating\"\nvalue= \"Sampling\"\nSystemProperty>\n");
  // "translating" leaves the untyped set undecorated, and "Sampling" only produces the error
  // checked below.
  hHandle<AttributeSet> made = AttributeSetFactory::create(projectOf(ProjectType::NOTYPE));
  EXPECT_NE(dynamic_cast<InMemoryAttributeSet*>(made.get()), nullptr);
  EXPECT_EQ(errors,
            std::vector<std::string>{"AttributeSetFactory::mySetWrapper:0:Unknown decorator request SAMPLING, ignored."});
}

// The lines that profiling decorators print when the set is opened and
// closed through them, with the times blanked.
std::vector<std::string> profiledLines(hHandle<AttributeSet> const& set) {
  // What the decorators print goes to stderr, captured for the open and close below.
  testing::internal::CaptureStderr();
  set->open(hLCString("gathers"), 0, hLCString("c"), hLCString("s"), nullptr);
  set->close();
  std::string printed = capturedStderr();
  std::vector<std::string> lines;
  // The timings vary between runs, so every decimal number becomes T.
  std::regex const number("[0-9]+\\.[0-9]+");
  std::size_t start = 0;
  // The output is split at newlines; text after the last newline is dropped.
  for (std::size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(std::regex_replace(printed.substr(start, end - start), number, "T"));
  return lines;
}

// Each "PROFILING", in any case, wraps the set once more; the other words
// of the list go on being read.
TEST_F(AttributeSetFactoryTest, ProfilingWordsNestProfilingDecorators) {
  std::string const close = "gathers close: Timer: CPU T Elapsed T (Called:1 time)";
  std::string const open = "gathers open: Timer: CPU T Elapsed T (Called:1 time)";
  struct Case {
    char const* words;
    int depth;
    std::size_t errors;
  };
  std::vector<Case> const cases = {
      {"PROFILING&PROFILING", 2, 0}, {"profiling", 1, 0}, {"Profiling&timing", 1, 1}, {"translating&PROFILING", 1, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.words);
    errors.clear();
    ::setenv("SP_CAPI_ATTRIBUTESETDECORATORS", c.words, 1);
    hHandle<AttributeSet> pushed = setOf(ProjectType::UNITTEST);
    AttributeSetFactory::pushAttributeSet(pushed);
    hHandle<AttributeSet> made = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST));
    // The outermost layer is a profiling decorator.
    ASSERT_NE(dynamic_cast<ProfilingAttributeSetDecorator*>(made.get()), nullptr);
    std::vector<std::string> expected;
    // Each profiling layer adds one close line and one open line, in that order in the expected
    // list.
    for (int i = 0; i < c.depth; ++i) {
      expected.push_back(close);
      expected.push_back(open);
    }
    EXPECT_EQ(profiledLines(made), expected);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

// The translating decorator is asked for through the profiling decorators:
// the set's own project, a Kelvo one, still decides.
TEST_F(AttributeSetFactoryTest, ProfiledKelvoSetsAreStillTranslated) {
  ::setenv("SP_CAPI_ATTRIBUTESETDECORATORS", "PROFILING&PROFILING", 1);
  // The pushed set's Kelvo project is what calls for translation.
  hHandle<AttributeSet> translated = setOf(ProjectType::KELVO);
  AttributeSetFactory::pushAttributeSet(translated);
  hHandle<AttributeSet> outer = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST));
  // With profiling words present, the translating decorator is still the outermost layer.
  EXPECT_TRUE(translates(outer, translated));
  // Inside it, the two profiling layers time the open and the close.
  std::string const close = "gathers close: Timer: CPU T Elapsed T (Called:1 time)";
  std::string const open = "gathers open: Timer: CPU T Elapsed T (Called:1 time)";
  // Four lines: the two profiling layers sit inside the translating one.
  EXPECT_EQ(profiledLines(outer), (std::vector<std::string>{close, open, close, open}));
  ::setenv("SP_CAPI_TRANSLATIONS", "NO", 1);
  // With translation off, the profiling layer becomes the outermost.
  hHandle<AttributeSet> pushed = setOf(ProjectType::KELVO);
  AttributeSetFactory::pushAttributeSet(pushed);
  hHandle<AttributeSet> made = AttributeSetFactory::create(projectOf(ProjectType::UNITTEST));
  EXPECT_NE(dynamic_cast<ProfilingAttributeSetDecorator*>(made.get()), nullptr);
  // The profiling layer forwards its project from the pushed set.
  EXPECT_EQ(made->getProject(), pushed->getProject());
}

// A deferred-open Kelvo project is opened before the client set is made on
// the project it stands for.
TEST_F(AttributeSetFactoryTest, ADeferredOpenProjectIsOpenedForTheClientSet) {
  // The stub is kept to see which names it was opened with through the decorator.
  hHandle<Project> wrapped = projectOf(ProjectType::KELVO);
  ProjectTestStub& stub = dynamic_cast<ProjectTestStub&>(*wrapped);
  hHandle<Project> jit(new JITProjectDecorator(wrapped));
  // Before open has been called, create raises from the decorator and the wrapped stub stays
  // unopened.
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(jit); }),
            "JITProjectDecorator::makeSureIsOpen: Cannot open the project since the open method has not been called "
            "so we don't know what to open!");
  EXPECT_TRUE(stub.openedWith.empty());

  // After open("seis"), create opens the wrapped stub with that name, then refuses because the
  // stub is no data-server project.
  jit->open(hLCString("seis"));
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(jit); }), notAvailableClient);
  EXPECT_EQ(stub.openedWith, std::vector<std::string>{"seis"});
  // A second create does not open the stub again: only one name is recorded.
  EXPECT_EQ(failure([&] { AttributeSetFactory::create(jit); }), notAvailableClient);
  EXPECT_EQ(stub.openedWith, std::vector<std::string>{"seis"});
}

// An in-memory set is made on the deferred-open project itself, unopened.
TEST_F(AttributeSetFactoryTest, ADeferredOpenUnitTestProjectIsNotOpened) {
  hHandle<Project> wrapped = projectOf(ProjectType::UNITTEST);
  hHandle<Project> jit(new JITProjectDecorator(wrapped));
  // A unit-test project needs no client set, so nothing is opened.
  hHandle<AttributeSet> made = AttributeSetFactory::create(jit);
  EXPECT_NE(dynamic_cast<InMemoryAttributeSet*>(made.get()), nullptr);
  // The set is bound to the decorator itself, not to the project it wraps.
  EXPECT_EQ(made->getProject(), jit);
  EXPECT_TRUE(dynamic_cast<ProjectTestStub&>(*wrapped).openedWith.empty());
}

}  // namespace

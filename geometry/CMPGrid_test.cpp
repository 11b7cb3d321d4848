/*
 * Tests CMPGrid's round trip through store properties, which properties it requires and reads, and
 * how it creates, updates and reads grid stores. Property tests write into a RecordingStore, whose
 * call log, emptied by take(), shows which calls were made and in what order. Store tests push
 * recording or in-memory stores into the StoreFactory queue, so the next CMPGrid operation takes
 * that store. The test keeps its own handle to each store and reads the store's log afterwards.
 * failureOf turns a raised failure into "where|message" text, or "<nothing raised>" if nothing was
 * raised.
 */
#include "geometry/CMPGrid.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/StoreFactory.h"
#include "framework/testing/FactoryQueues.h"
#include "framework/testing/ProjectTestStub.h"
#include "framework/testing/RecordingStore.h"
#include "geometry/CoordinateProjector.h"
#include "geometry/testing/GridTestSupport.h"
#include "geometry/testing/ProjectorTestSupport.h"
#include "model/Property.h"
#include "utility/DataType.h"
#include "naming/FullStoreName.h"
#include "naming/StoreDescription.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

// Used as a rotation of half a turn, and as the quarter-turn offset between the two azimuths of
// the corner-form grid.
constexpr double kPi = 3.14159265358979323846;

// Inlines 100, 102, 104; crosslines 10 to 13; along inlines with 6 CMP
// positions a line from CMP 1000; intervals that a float holds only roughly.
CMPGrid paddedGrid() {
  // The padded count of 6 against 4 crosslines gives 2 padding positions on each inline. The
  // CMP-line increment is then 6 × 1 = 6, as the listing test expects.
  return CMPGrid(1000, 4, 3, 1, 10, 1, 100, 2, hCoordinate(10.5, -3.25), 25.1f, 12.3f, 6,
                 hCoordinate(512345.25, 6123456.5), 0.3, CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
}

// Grids of every construction form.
std::vector<CMPGrid> someGrids() {
  // One grid per constructor form. The second has negative increments and a negative interval. The
  // third has a CMP-line increment of 20 with a step of 2, which gives 10 positions a line for 3
  // crosslines. The last is built from two corners and two azimuths.
  return {paddedGrid(),
          CMPGrid(7, 5, 9, -2, 1, 3, 50, -1, hCoordinate(0, 0), -20.0f, 33.3f, hCoordinate(1e5, 2e5), -1.25,
                  CMPBasicGrid::FEET, 0.0, 0.0, CMPBasicGrid::ALONG_CROSSLINES),
          CMPGrid(1, 3, 4, 2, 20, 1, 1, 1, 1, hCoordinate(5, 5), 10.0f, 10.0f, hCoordinate(0, 0), kPi, CMPBasicGrid::METERS,
                  0.0, 0.0, CMPBasicGrid::ALONG_INLINES),
          CMPGrid(431000.0, 6500000.0, 0.5, 0.5 + kPi / 2, 12.5f, 25.0f, 10, 40, 100, 180)};
}

// A store holding only what is put into it: the property list of the store interface.
hHandle<Store> propertyStore() {
  // nameAnswer is the name the store reports, so failure messages read "Store survey_b ...".
  RecordingStore* store = new RecordingStore;
  store->nameAnswer = hLCString("survey_b");
  return hHandle<Store>(store);
}

// Valid only for handles made by propertyStore or pushed, which both hold RecordingStores.
RecordingStore& recording(hHandle<Store> const& store) { return *static_cast<RecordingStore*>(store.get()); }

// The grid properties of a 4-crossline, 3-inline grid along inlines,
// without the two CMP-line properties.
void putRequired(Store& store, int cmpInc = 1, int numCrosslines = 4) {
  // Types are mixed on purpose, as the 19-property listing shows: counts and increments are ints,
  // intervals are floats, origins and rotation are doubles, and units and ordering are texts.
  store.addProperty(Property(hUCString("CMP_INCREMENT"), cmpInc));
  store.addProperty(Property(hUCString("FIRST_CMP"), 1000));
  store.addProperty(Property(hUCString("CROSSLINE_INCREMENT"), 1));
  store.addProperty(Property(hUCString("FIRST_CROSSLINE"), 10));
  store.addProperty(Property(hUCString("INLINE_INCREMENT"), 2));
  store.addProperty(Property(hUCString("FIRST_INLINE"), 100));
  store.addProperty(Property(hUCString("NUM_CROSSLINES"), numCrosslines));
  store.addProperty(Property(hUCString("NUM_INLINES"), 3));
  store.addProperty(Property(hUCString("CROSSLINE_INTERVAL"), 25.0f));
  store.addProperty(Property(hUCString("INLINE_INTERVAL"), 12.5f));
  store.addProperty(Property(hUCString("ROTATION_ANGLE"), 0.25));
  store.addProperty(Property(hUCString("UNITS"), hString("METERS")));
  store.addProperty(Property(hUCString("CMP_ORDERING"), hString("ALONG_INLINES")));
  store.addProperty(Property(hUCString("X_REALWORLD_ORIGIN"), 1000.0));
  store.addProperty(Property(hUCString("Y_REALWORLD_ORIGIN"), 2000.0));
  store.addProperty(Property(hUCString("X_SURVEY_ORIGIN"), 1.0));
  store.addProperty(Property(hUCString("Y_SURVEY_ORIGIN"), 2.0));
}

// Removing first lets the new value, which may have a different data type, take the name's place.
// The tests do not rely on addProperty replacing an existing property.
void replace(Store& store, Property const& p) {
  store.removeProperty(p.getName());
  store.addProperty(p);
}

// "NAME type value" of every property of a store, in name order.
std::vector<std::string> listing(Store const& store) {
  // getString(1) gives the first element as text, so floats print with six decimals, e.g. 25.1f as
  // "25.100000".
  std::vector<std::string> out;
  for (auto it = store.beginProperty(); it != store.endProperty(); ++it)
    out.push_back(testText(it->getName()) + " " + testText(hUtl::dataTypeName(it->getDataType())) + " " +
                  testText(it->getString(1)));
  return out;
}

// --- the property set -------------------------------------------------------------------------

TEST(CMPGrid, GridsRoundTripThroughTheirProperties) {
  // Checks the derived values as well as equality: CMP-line increment, last CMP and the far
  // corner's survey position must come out the same from the 19 stored values.
  for (CMPGrid const& grid : someGrids()) {
    std::ostringstream name;
    // Printing the grid labels any failing case with its values.
    name << grid;
    SCOPED_TRACE(name.str());
    hHandle<Store> store = propertyStore();
    grid.addToStore(*store);
    EXPECT_EQ(store->getNProperties(), 19u);
    EXPECT_TRUE(CMPGrid::containsGrid(*store));
    CMPGrid const read(*store);
    EXPECT_EQ(read, grid);
    EXPECT_EQ(read.getCMPLineInc(), grid.getCMPLineInc());
    EXPECT_EQ(read.getLastCMP(), grid.getLastCMP());
    EXPECT_EQ(read.convertBinToSurvey(BinPos(read.getLastInline(), read.getLastCrossline())),
              grid.convertBinToSurvey(BinPos(grid.getLastInline(), grid.getLastCrossline())));
  }
}

TEST(CMPGrid, AllNineteenPropertiesAreWrittenWithTheirTypesAndOthersAreLeftAlone) {
  hHandle<Store> store = propertyStore();
  // OTHER must survive the write. A text FIRST_CMP must be replaced by the grid's int. take() then
  // clears the log, so only addToStore's calls are examined.
  store->addProperty(Property(hUCString("OTHER"), hString("kept")));
  store->addProperty(Property(hUCString("FIRST_CMP"), hString("old")));
  recording(store).take();
  paddedGrid().addToStore(*store);
  std::vector<std::string> const expected = {
      "CMPLINE_INCREMENT hINT32 6",
      "CMP_INCREMENT hINT32 1",
      "CMP_ORDERING hSTRING ALONG_INLINES",
      "CROSSLINE_INCREMENT hINT32 1",
      "CROSSLINE_INTERVAL hFLOAT32 25.100000",
      "FIRST_CMP hINT32 1000",
      "FIRST_CROSSLINE hINT32 10",
      "FIRST_INLINE hINT32 100",
      "INLINE_INCREMENT hINT32 2",
      "INLINE_INTERVAL hFLOAT32 12.300000",
      "NUM_BINS_ALONG_ORDERING_WITH_PADDING hINT32 6",
      "NUM_CROSSLINES hINT32 4",
      "NUM_INLINES hINT32 3",
      "OTHER hSTRING kept",
      "ROTATION_ANGLE hFLOAT64 0.300000",
      "UNITS hSTRING METERS",
      "X_REALWORLD_ORIGIN hFLOAT64 512345.250000",
      "X_SURVEY_ORIGIN hFLOAT64 10.500000",
      "Y_REALWORLD_ORIGIN hFLOAT64 6123456.500000",
      "Y_SURVEY_ORIGIN hFLOAT64 -3.250000",
  };
  // Twenty lines: the 19 grid properties plus OTHER. FIRST_CMP now has type hINT32, so the old
  // text was replaced.
  EXPECT_EQ(listing(*store), expected);
  // Written in the order of the set, each after removing one of its name.
  std::vector<std::string> added;
  // A logged add reads "addProperty NAME", and its 12-character prefix is cut off. Of the
  // removals, only the one that hit an existing property is kept, as a marker showing it comes
  // directly before its add.
  for (std::string const& call : recording(store).take()) {
    if (call.rfind("addProperty ", 0) == 0) added.push_back(call.substr(12));
    if (call == "removeProperty(name) FIRST_CMP") added.push_back("-FIRST_CMP");
  }
  std::vector<std::string> const order = {"CROSSLINE_INCREMENT", "FIRST_CROSSLINE", "INLINE_INCREMENT", "FIRST_INLINE",
                                          "NUM_CROSSLINES", "NUM_INLINES", "INLINE_INTERVAL", "CROSSLINE_INTERVAL",
                                          "CMP_INCREMENT", "-FIRST_CMP", "FIRST_CMP", "X_REALWORLD_ORIGIN",
                                          "Y_REALWORLD_ORIGIN", "X_SURVEY_ORIGIN", "Y_SURVEY_ORIGIN", "ROTATION_ANGLE",
                                          "UNITS", "CMP_ORDERING", "CMPLINE_INCREMENT",
                                          "NUM_BINS_ALONG_ORDERING_WITH_PADDING"};
  // The write order is not the order containsGrid asks in: it starts with the crossline values and
  // ends with the two optional CMP-line properties.
  EXPECT_EQ(added, order);
  // Writing again replaces every one of them.
  CMPGrid(CMPBasicGrid(2000, 2, 2, 1, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f, 2, hCoordinate(0, 0), 0.0,
                       CMPBasicGrid::FEET, CMPBasicGrid::ALONG_CROSSLINES))
      .addToStore(*store);
  // Still 20, so the second write added no duplicate names.
  EXPECT_EQ(store->getNProperties(), 20u);
  EXPECT_EQ(CMPGrid(*store).getFirstCMP(), 2000);
}

TEST(CMPGrid, AStoreOpenOnlyForReadingRefusesTheFirstChange) {
  // A real in-memory store. Reopening with open() rather than create() or update() leaves it
  // readable but not writable.
  hHandle<Store> store(new InMemoryStore(hHandle<Project>()));
  store->create(hLCString("grid1"), hLCString("grid"), hLCString("cmp"), KeyList(), nullptr);
  paddedGrid().addToStore(*store);
  store->close();
  store->open(hLCString("grid1"), 0, hLCString("grid"), hLCString("cmp"), nullptr);
  EXPECT_EQ(CMPGrid(*store), paddedGrid());
  std::vector<std::string> const before = listing(*store);
  // The first change addToStore makes is removing CROSSLINE_INCREMENT. The refusal stops the write
  // there, so the listing stays unchanged.
  std::string const refusal = failureOf([&] { paddedGrid().addToStore(*store); });
  // The first change is the removal of the grid's first property.
  EXPECT_EQ(refusal, "StoreImp::removeProperty|The store 'grid1' has not been opened for modification!");
  EXPECT_EQ(listing(*store), before);
}

TEST(CMPGrid, TheSeventeenRequiredPropertiesGiveAGridWithoutPadding) {
  // With both optional properties missing, the padded count is the number of bins along the
  // ordering: 4 crosslines along inlines, 3 inlines along crosslines. The line increment is that
  // count times the CMP step 3, so 12 or 9.
  for (char const* ordering : {"ALONG_INLINES", "ALONG_CROSSLINES"}) {
    SCOPED_TRACE(ordering);
    hHandle<Store> store = propertyStore();
    putRequired(*store, 3);
    replace(*store, Property(hUCString("CMP_ORDERING"), hString(ordering)));
    CMPGrid const g(*store);
    int const along = std::string(ordering) == "ALONG_INLINES" ? 4 : 3;
    EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), along);
    EXPECT_EQ(g.getCMPLineInc(), 3 * along);
    EXPECT_EQ(g, CMPGrid(1000, 4, 3, 3, 10, 1, 100, 2, hCoordinate(1, 2), 25.0f, 12.5f, along,
                         hCoordinate(1000, 2000), 0.25, CMPBasicGrid::METERS,
                         std::string(ordering) == "ALONG_INLINES" ? CMPBasicGrid::ALONG_INLINES
                                                                  : CMPBasicGrid::ALONG_CROSSLINES));
  }
}

// The padded count is used whenever it is present. Otherwise the line increment divided by the CMP
// step gives the count. For example 250 / 2 = 125, which fits 125 crosslines. 251 is refused as
// not a multiple of 2, and a step of 0 is refused before any division.
TEST(CMPGrid, ThePaddedCountWinsOverTheCMPLineIncrement) {
  struct Case {
    int padded;    // 0: absent
    int lineInc;   // 0: absent
    int cmpInc;
    int numCrosslines;
    char const* outcome;  // the bins along the ordering with padding, or the failure
  } const cases[] = {
      {8, 16, 2, 4, "8"},
      {8, 250, 2, 4, "8"},  // disagreeing: the padded count still wins
      {0, 250, 2, 125, "125"},
      {0, 251, 2, 125, "CMPBasicGrid::setCMPLineInc|CMPLineInc (251) must be a multiple of the CMP increment (2)."},
      {0, 10, 0, 4, "CMPBasicGrid::setCMPLineInc|CMP Increment (0) must NOT be 0."},
      // A zero step gives no bins a line, which the padded count refuses first.
      {0, 0, 2, 4, "CMPBasicGrid::setNumBinsAlongOrderingWithPadding|Number of CMPs in a CMPLine ALONG_INLINES must "
                   "not be less than number of crosslines."},
      {3, 0, 1, 4, "CMPBasicGrid::setNumBinsAlongOrderingWithPadding|Number of CMPs in a CMPLine ALONG_INLINES must "
                   "not be less than number of crosslines."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.padded) + " " + std::to_string(c.lineInc) + " " + std::to_string(c.cmpInc));
    hHandle<Store> store = propertyStore();
    putRequired(*store, c.cmpInc, c.numCrosslines);
    if (c.padded != 0) store->addProperty(Property(hUCString("NUM_BINS_ALONG_ORDERING_WITH_PADDING"), c.padded));
    // A missing padded count always brings a CMPLINE_INCREMENT, so a lineInc of 0 is written as
    // the value 0 rather than left out. That is how the zero-step case reaches the padded-count
    // check.
    if (c.lineInc != 0 || c.padded == 0) store->addProperty(Property(hUCString("CMPLINE_INCREMENT"), c.lineInc));
    std::string outcome;
    std::string const failure = failureOf([&] {
      CMPGrid const g(*store);
      outcome = std::to_string(g.getNumBinsAlongOrderingWithPadding());
      // The read grid keeps the rule increment = padded count × CMP step, e.g. 8 × 2 = 16 even
      // when 250 was stored.
      EXPECT_EQ(g.getCMPLineInc(), g.getNumBinsAlongOrderingWithPadding() * c.cmpInc);
    });
    // outcome stays empty only if construction raised, in which case the failure text is compared
    // instead.
    EXPECT_EQ(outcome.empty() ? failure : outcome, c.outcome);
  }
}

// Only the exact uppercase texts select FEET or ALONG_INLINES. Every other text, including other
// cases, unknown words and the empty text, gives METERS and ALONG_CROSSLINES.
TEST(CMPGrid, TextsAreComparedExactlyAndNumbersConvert) {
  hHandle<Store> store = propertyStore();
  putRequired(*store);
  replace(*store, Property(hUCString("UNITS"), hString("FEET")));
  EXPECT_EQ(CMPGrid(*store).getUnits(), CMPBasicGrid::FEET);
  for (char const* units : {"feet", "Feet", "METERS", "yards"}) {
    replace(*store, Property(hUCString("UNITS"), hString(units)));
    EXPECT_EQ(CMPGrid(*store).getUnits(), CMPBasicGrid::METERS) << units;
  }
  for (char const* ordering : {"along_inlines", "Along_Inlines", "ALONG_CROSSLINES", ""}) {
    replace(*store, Property(hUCString("CMP_ORDERING"), hString(ordering)));
    EXPECT_EQ(CMPGrid(*store).getOrdering(), CMPBasicGrid::ALONG_CROSSLINES) << ordering;
  }

  // Intervals written by other writers as 64-bit floats or as texts are narrowed to float.
  replace(*store, Property(hUCString("INLINE_INTERVAL"), 12.3));
  replace(*store, Property(hUCString("CROSSLINE_INTERVAL"), hString("25.1")));
  replace(*store, Property(hUCString("FIRST_CMP"), hString("77")));
  replace(*store, Property(hUCString("NUM_INLINES"), 5.0));
  CMPGrid const g(*store);
  EXPECT_EQ(g.getInlineInterval(), 12.3f);
  EXPECT_EQ(g.getCrosslineInterval(), 25.1f);
  EXPECT_EQ(g.getFirstCMP(), 77);
  EXPECT_EQ(g.getNumInlines(), 5);

  // A value that does not convert, or a property without an element, fails.
  replace(*store, Property(hUCString("FIRST_CMP"), hString("many")));
  // Braces are needed because CMPGrid(*store); would declare a variable named store rather than
  // build a temporary grid.
  EXPECT_NE(failureOf([&] { CMPGrid{*store}; }), "<nothing raised>");
  // A property of type hINT32 with zero elements has no first value to read.
  replace(*store, Property(hUCString("FIRST_CMP"), hINT32, 0u));
  EXPECT_NE(failureOf([&] { CMPGrid{*store}; }), "<nothing raised>");
}

TEST(CMPGrid, ContainsGridAsksForTheRequiredPropertiesInOrder) {
  hHandle<Store> store = propertyStore();
  // An empty store has no grid, and the constructor's failure names the store by its reported
  // name.
  EXPECT_FALSE(store->isSet());
  EXPECT_FALSE(CMPGrid::containsGrid(*store));
  EXPECT_EQ(failureOf([&] { CMPGrid{*store}; }),
            "CMPGrid::loadFromStore()|Store survey_b does not contain a proper grid.");

  putRequired(*store);
  recording(store).take();
  // containsGrid asks hasProperty once for each of the 17 required names, in this fixed order. It
  // never asks for the two CMP-line properties.
  EXPECT_TRUE(CMPGrid::containsGrid(*store));
  std::vector<std::string> const asked = recording(store).take();
  std::vector<std::string> const required = {
      "CMP_INCREMENT",   "FIRST_CMP",          "CROSSLINE_INCREMENT", "FIRST_CROSSLINE", "INLINE_INCREMENT",
      "FIRST_INLINE",    "NUM_CROSSLINES",     "NUM_INLINES",         "CROSSLINE_INTERVAL", "INLINE_INTERVAL",
      "ROTATION_ANGLE",  "UNITS",              "CMP_ORDERING",        "X_REALWORLD_ORIGIN", "Y_REALWORLD_ORIGIN",
      "X_SURVEY_ORIGIN", "Y_SURVEY_ORIGIN"};
  ASSERT_EQ(asked.size(), required.size());
  for (std::size_t i = 0; i < required.size(); ++i) EXPECT_EQ(asked[i], "hasProperty(name) const " + required[i]);

  for (std::size_t missing = 0; missing < required.size(); ++missing) {
    SCOPED_TRACE(required[missing]);
    hHandle<Store> partial = propertyStore();
    putRequired(*partial);
    partial->removeProperty(hUCString(required[missing].c_str()));
    recording(partial).take();
    EXPECT_FALSE(CMPGrid::containsGrid(*partial));
    // The count of questions equals the missing name's position plus one: the check stops at the
    // first absent property.
    EXPECT_EQ(recording(partial).take().size(), missing + 1);  // the first missing one ends the test
    EXPECT_EQ(failureOf([&] { CMPGrid{*partial}; }),
              "CMPGrid::loadFromStore()|Store survey_b does not contain a proper grid.");
  }
}

// A failed load leaves the grid as it was; a successful one keeps its projector.
using CMPGridProjector = ProjectorTest;

TEST_F(CMPGridProjector, LoadingChangesTheValuesOnlyAndKeepsTheProjector) {
  // paddedGrid is in METERS, so its projector does not report feet.
  CMPGrid grid = paddedGrid();
  CoordinateProjector* projector = grid.getProjector();
  EXPECT_FALSE(projector->getProjection().isFeet());

  hHandle<Store> store = propertyStore();
  putRequired(*store);
  // setNumInlines refuses 0 after some values have already been set. The grid, including its
  // derived last CMP, must still equal paddedGrid afterwards.
  replace(*store, Property(hUCString("NUM_INLINES"), 0));  // refused after half the values are set
  EXPECT_EQ(failureOf([&] { grid.loadFromStore(*store); }),
            "CMPBasicGrid::setNumInlines|Number of Inlines must be >0");
  EXPECT_EQ(grid, paddedGrid());
  EXPECT_EQ(grid.getLastCMP(), paddedGrid().getLastCMP());
  replace(*store, Property(hUCString("NUM_INLINES"), 3));
  replace(*store, Property(hUCString("INLINE_INTERVAL"), 0.0f));  // refused by the interval setter
  EXPECT_NE(failureOf([&] { grid.loadFromStore(*store); }), "<nothing raised>");
  EXPECT_EQ(grid, paddedGrid());

  replace(*store, Property(hUCString("INLINE_INTERVAL"), 12.5f));
  // A successful load in FEET keeps the same projector object and switches its feet setting.
  replace(*store, Property(hUCString("UNITS"), hString("FEET")));
  grid.loadFromStore(*store);
  EXPECT_EQ(grid.getFirstInline(), 100);
  EXPECT_EQ(grid.getRWOrigin(), hCoordinate(1000, 2000));
  EXPECT_EQ(grid.getProjector(), projector);
  EXPECT_TRUE(projector->getProjection().isFeet());
  // The derived values are the new grid's.
  EXPECT_EQ(grid.convertSurveyToRW(hCoordinate(1, 2)), CMPGrid(*store).convertSurveyToRW(hCoordinate(1, 2)));
}

// --- grid stores ------------------------------------------------------------------------------

class CMPGridStores : public QuietTest {
 protected:
  CMPGridStores() { release.system("SystemPropertyTable2.txt", ""); }
  // Clears stores pushed but never taken, so they cannot reach the next test.
  void TearDown() override { clearFactoryQueues(); }

  // A recording store that the factory hands out next; the test keeps a handle of its own.
  RecordingStore& pushed() {
    RecordingStore* store = new RecordingStore;
    // The test's own handle keeps the store alive after the operation releases it, so its log can
    // still be read.
    held.push_back(hHandle<Store>(store));
    StoreFactory::pushStore(held.back());
    return *store;
  }
  // The open, create, update and close calls a store received.
  static std::vector<std::string> lifeOf(RecordingStore& store) {
    // take() empties the log, so each call reports only what happened since the previous take().
    std::vector<std::string> out;
    for (std::string const& call : store.take()) {
      for (char const* kind : {"create(", "open(", "update(", "close", "flush"}) {
        if (call.rfind(kind, 0) == 0) out.push_back(call);
      }
    }
    return out;
  }

  TestSystemFiles release;
  std::vector<hHandle<Store> > held;
  hHandle<Project> project{new ProjectTestStub(ProjectType::UNITTEST)};
};

TEST_F(CMPGridStores, ProjectFormsCreateUpdateAndReadGridStores) {
  CMPGrid const grid = paddedGrid();
  RecordingStore& created = pushed();
  // The name "grid1.4" is used as it stands and version 9 is ignored. The store is closed once all
  // 19 properties are written.
  grid.createGridStore(project, hLCString("grid1.4"), 9);
  EXPECT_EQ(lifeOf(created), (std::vector<std::string>{"create(fullName) grid1.4 grid cmp keys=0 no-options", "close"}));
  EXPECT_EQ(created.getNProperties(), 19u);

  // Creation ignores the version, whatever it is.
  RecordingStore& again = pushed();
  // Creating by full name drops the version, so grid1.7 is created as grid1.0. Updating by full
  // name keeps it, passing grid1 and 7 separately.
  grid.createGridStore(project, FullStoreName(hString("survey:grid1.7")));
  EXPECT_EQ(lifeOf(again), (std::vector<std::string>{"create(fullName) grid1.0 grid cmp keys=0 no-options", "close"}));

  RecordingStore& updated = pushed();
  grid.updateGridStore(project, hLCString("grid1"), 4);
  EXPECT_EQ(lifeOf(updated), (std::vector<std::string>{"update(name) grid1 4 grid cmp no-options", "close"}));
  RecordingStore& updatedByName = pushed();
  grid.updateGridStore(project, FullStoreName(hString("survey:grid1.7")));
  EXPECT_EQ(lifeOf(updatedByName), (std::vector<std::string>{"update(name) grid1 7 grid cmp no-options", "close"}));

  RecordingStore& read = pushed();
  grid.addToStore(read);
  // The store is filled first so the read succeeds. Clearing the log leaves only the read's open
  // and close.
  read.take();
  EXPECT_EQ(CMPGrid(project, hLCString("grid1"), 4), grid);
  EXPECT_EQ(lifeOf(read), (std::vector<std::string>{"open(name) grid1 4 grid cmp no-options", "close"}));
  RecordingStore& readByName = pushed();
  grid.addToStore(readByName);
  readByName.take();
  EXPECT_EQ(CMPGrid(project, FullStoreName(hString("survey:grid1.7"))), grid);
  EXPECT_EQ(lifeOf(readByName), (std::vector<std::string>{"open(fullName) grid1.7 grid cmp no-options", "close"}));
}

TEST_F(CMPGridStores, AUnitTestProjectsStoreHoldsTheGridAndNothingElse) {
  // The same in-memory store is handed out for the create and for the read.
  hHandle<Store> memory = StoreFactory::create(project);
  // Pushed once for the create and again for the read, because each operation takes one store from
  // the queue. The read asks for version 0.
  StoreFactory::pushStore(memory);
  paddedGrid().createGridStore(project, hLCString("grid1"), 1);
  EXPECT_FALSE(memory->isOpen());
  StoreFactory::pushStore(memory);
  EXPECT_EQ(CMPGrid(project, hLCString("grid1"), 0), paddedGrid());
  EXPECT_FALSE(memory->isOpen());
  memory->open(hLCString("grid1"), 0, hLCString("grid"), hLCString("cmp"), nullptr);
  EXPECT_EQ(testText(memory->getClass()), "grid");
  EXPECT_EQ(testText(memory->getSubClass()), "cmp");
  EXPECT_EQ(memory->getKeyList().getNKeys(), 0u);
  EXPECT_EQ(memory->getNInstances(), 0u);
  EXPECT_EQ(memory->getNAttributes(), 0u);
  memory->close();
  // Only the test's handle is left, so both operations released the handles they took.
  EXPECT_EQ(memory.getMasterReferenceCount(), 1);  // the calls released their handles
}

TEST_F(CMPGridStores, DescriptionFormsReplaceTheClassByGrid) {
  CMPGrid const grid = paddedGrid();
  // The description's class is replaced by "grid" and "cmp" is used as the subclass, so stack.3 is
  // created as a grid store.
  StoreDescription const described(hString("unittest:::survey:stack.3/traces#seismic#"));
  RecordingStore& created = pushed();
  grid.createGridStore(described);
  EXPECT_EQ(lifeOf(created), (std::vector<std::string>{"create(fullName) stack.3 grid cmp keys=0 no-options", "close"}));
  RecordingStore& updated = pushed();
  grid.updateGridStore(described);
  // Only the first and last calls are checked, so the update may make other calls in between.
  std::vector<std::string> const updates = lifeOf(updated);
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.front(), "update(fullName) stack.3 grid cmp no-options");
  EXPECT_EQ(updates.back(), "close");

  RecordingStore& read = pushed();
  grid.addToStore(read);
  read.take();
  EXPECT_EQ(CMPGrid(described), grid);
  std::vector<std::string> const reads = lifeOf(read);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front(), "open(fullName) stack.3 grid cmp no-options");
  EXPECT_EQ(reads.back(), "close");

  FullStoreName const name(hString("unittest:::survey:stack.3"));
  RecordingStore& createdByName = pushed();
  grid.createGridStore(name);
  EXPECT_EQ(lifeOf(createdByName),
            (std::vector<std::string>{"create(fullName) stack.3 grid cmp keys=0 no-options", "close"}));
  RecordingStore& readByName = pushed();
  grid.addToStore(readByName);
  readByName.take();
  EXPECT_EQ(CMPGrid(name), grid);
  EXPECT_EQ(lifeOf(readByName), (std::vector<std::string>{"open(fullName) stack.3 grid cmp no-options", "close"}));
}

TEST_F(CMPGridStores, InMemoryDescriptions) {
  hHandle<InMemoryStore> memory(new InMemoryStore(hHandle<Project>()));
  // The description refers to this store object itself, so create, read and update all use it
  // under the name "gridmem" and close it each time.
  StoreDescription const described(memory, "gridmem");
  paddedGrid().createGridStore(described);
  EXPECT_FALSE(memory->isOpen());
  EXPECT_EQ(CMPGrid(described), paddedGrid());
  EXPECT_FALSE(memory->isOpen());
  CMPGrid const other(CMPBasicGrid(2000, 2, 2, 1, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f, 2, hCoordinate(0, 0),
                                   0.0, CMPBasicGrid::FEET, CMPBasicGrid::ALONG_CROSSLINES));
  other.updateGridStore(described);
  EXPECT_EQ(CMPGrid(described), other);
  memory->open(hLCString("gridmem"), 0, hLCString("grid"), hLCString("cmp"), nullptr);
  EXPECT_EQ(testText(memory->getClass()), "grid");
  EXPECT_EQ(testText(memory->getSubClass()), "cmp");
}

TEST_F(CMPGridStores, AFailedLoadOrWriteReleasesTheStoreUnclosed) {
  RecordingStore& empty = pushed();
  EXPECT_EQ(failureOf([&] { CMPGrid(project, hLCString("grid1"), 2); }),
            "CMPGrid::loadFromStore()|Store survey_b does not contain a proper grid.");
  // A failed read records an open with no close: the store is released while still open.
  EXPECT_EQ(lifeOf(empty), (std::vector<std::string>{"open(name) grid1 2 grid cmp no-options"}));

  RecordingStore& refusing = pushed();
  refusing.failOn = "addProperty";
  EXPECT_EQ(failureOf([&] { paddedGrid().createGridStore(project, hLCString("grid1"), 2); }),
            "RecordingOps|refused addProperty CROSSLINE_INCREMENT");
  // The first add, CROSSLINE_INCREMENT, is refused. The create stops there, and the store is
  // released without being closed.
  EXPECT_EQ(lifeOf(refusing), (std::vector<std::string>{"create(fullName) grid1.0 grid cmp keys=0 no-options"}));
}

}  // namespace

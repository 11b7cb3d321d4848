/*
 * Maps a CMP grid between four forms of a bin: inline and crossline numbers, their 1-based
 * indexes, CMP numbers and survey or real-world coordinates. Constructors store the parameters
 * through myAssign and then run myCheckup, which validates them and derives the rotated origin,
 * bin sizes, line counts and padding; myMakeSteps then rebuilds the cached step divisions and the
 * myIsPlain flag from those fields. Every setter that changes a count, increment or interval calls
 * myComputeCMPLine or myMakeSteps, so the derived values stay in step. Validators take a cached
 * fast path when myIsPlain holds, and otherwise do 64-bit arithmetic, with myDivisor refusing zero
 * divisors. The grid owns a lazily made CoordinateProjector, and failures surface as UtlExcept or
 * through Message::fatal.
 */
#include "geometry/CMPBasicGrid.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <ostream>

#include "geometry/CoordinateProjector.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

const hString CMPBasicGrid::LATITUDE_LONGITUDE("Latitude/Longitude");
const hString CMPBasicGrid::REAL_WORLD_XY("Real World X/Y");
const hString CMPBasicGrid::SURVEY_XY("Survey X/Y");
const hString CMPBasicGrid::INLINE_CROSSLINE("Crossline/Inline");

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
// Radians by which AZY may differ from AZX ± π/2 and still count as perpendicular in
// myIsPerpendicular.
constexpr double kPerpendicularTolerance = 1e-5;

// printf templates for the fatal reports below; kBinText takes the bin and then the first number
// and increment of each axis, in that order.
char const* const kBinText = "The given BinPos (%d,%d) is not on the grid (%d+n*%d,%d+n*%d).";
char const* const kCMPText = "The given CMP (%d) is not on the CMP grid (%d+n*%d).";
char const* const kCMPIndexText = "CMP index must be between 1 and %d inclusive, supplied value was %d";
char const* const kInlineIndexText = "Inline index must be between 1 and %d inclusive, supplied value was %d";
char const* const kCrosslineIndexText = "Crossline index must be between 1 and %d inclusive, supplied value was %d";
char const* const kAlongInlinesText =
    "Number of CMPs in a CMPLine ALONG_INLINES must not be less than number of crosslines.";
char const* const kAlongCrosslinesText =
    "Number of CMPs in a CMPLine ALONG_CROSSLINES must not be less than number of inlines.";

// Raises the grid's own consistency failures directly: nothing is printed.
[[noreturn]] void raise(char const* text, char const* method) { throw UtlExcept(text, method, __LINE__, __FILE__); }

// Integer results are formed in 64 bits and narrowed as the 32-bit
// arithmetic of the interface would wrap them, without overflow traps.
int narrow(long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// interval / increment when dividing by the increment is multiplying by its
// exact reciprocal and the quotient is never -0 (a positive power of 2),
// else 0.
double stepLength(int increment, float interval) {
  // The power-of-two test: increment & (increment - 1) is zero only for a power of two, so 4
  // passes (4 & 3 = 0) and 6 fails (6 & 5 = 4), giving 0.
  if (increment <= 0 || (increment & (increment - 1)) != 0) return 0;
  // 1/increment is exact for a power of two; for increment 4 and interval 25 this gives 0.25 × 25
  // = 6.25.
  return 1.0 / increment * interval;
}

// Truncating quotient and remainder, as C's 32-bit / and %.
long long quotient(long long a, long long b) { return a / b; }

}  // namespace

// --- construction ---------------------------------------------------------------------------

CMPBasicGrid::CMPBasicGrid()
    : myUnits(METERS),
      myCrosslineInc(0),
      myFirstCrossline(0),
      myInlineInc(0),
      myFirstInline(0),
      myCMPInc(0),
      myNumCMPLines(0),
      myNumBinsAlongOrderingWithPadding(0),
      myNumBinsAlongOrdering(0),
      myPadding(0),
      myFirstCMP(0),
      myNumCrosslines(0),
      myNumInlines(0),
      myInlineInterval(0),
      myCrosslineInterval(0),
      myBinHeight(0),
      myBinWidth(0),
      myRWOrigin(0, 0),
      myRotatedOrigin(0, 0),
      mySurveyOrigin(0, 0),
      myRotation(0),
      myCos(1),
      mySin(0),
      myNegCos(1),
      myNegSin(0),
      myOrdering(ALONG_INLINES),
      myIsPlain(false),
      myNumBinsOfGrid(0),
      myInlineStepLength(0),
      myCrosslineStepLength(0),
      myInlineStepExact(false),
      myCrosslineStepExact(false),
      myProjector(nullptr) {}

CMPBasicGrid::CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline,
                           int crosslineInc, int firstInline, int inlineInc, hCoordinate surveyOrigin,
                           float crosslineInterval, float inlineInterval, int numBinsAlongOrderingWithPadding,
                           hCoordinate const& rwOrigin, double rotation, UnitType units, CMPOrderingType ordering)
    : CMPBasicGrid() {
  // myAssign leaves the padded length at its default 0, so the steps it builds count as
  // inconsistent until myCheckup refreshes them.
  myAssign(firstCMP, numCrosslines, numInlines, cmpInc, firstCrossline, crosslineInc, firstInline, inlineInc,
           surveyOrigin, crosslineInterval, inlineInterval, rwOrigin, units, ordering);
  // Must be set before myCheckup, which raises when it is shorter than a line of the ordering.
  myNumBinsAlongOrderingWithPadding = numBinsAlongOrderingWithPadding;
  // setRotationAngle also turns the RW origin that myAssign has just stored into the rotated
  // origin.
  setRotationAngle(rotation);
  myCheckup();
}

CMPBasicGrid::CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline,
                           int crosslineInc, int firstInline, int inlineInc, hCoordinate surveyOrigin,
                           float crosslineInterval, float inlineInterval, hCoordinate const& rwOrigin,
                           double rotation, UnitType units, double xStorageBias, double yStorageBias,
                           CMPOrderingType ordering)
    : CMPBasicGrid() {
  // A nonzero bias raises before any field is stored; zero biases are accepted and otherwise
  // ignored.
  myCheckStorageBias(xStorageBias, yStorageBias);
  myAssign(firstCMP, numCrosslines, numInlines, cmpInc, firstCrossline, crosslineInc, firstInline, inlineInc,
           surveyOrigin, crosslineInterval, inlineInterval, rwOrigin, units, ordering);
  // No padding: with ALONG_INLINES and 100 crosslines the padded length is 100 and myPadding
  // becomes 0.
  myNumBinsAlongOrderingWithPadding = ordering == ALONG_INLINES ? numCrosslines : numInlines;
  setRotationAngle(rotation);
  myCheckup();
}

CMPBasicGrid::CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int cmpLineInc,
                           int firstCrossline, int crosslineInc, int firstInline, int inlineInc,
                           hCoordinate surveyOrigin, float crosslineInterval, float inlineInterval,
                           hCoordinate const& rwOrigin, double rotation, UnitType units, double xStorageBias,
                           double yStorageBias, CMPOrderingType ordering)
    : CMPBasicGrid() {
  myCheckStorageBias(xStorageBias, yStorageBias);
  // The padding comes from cmpLineInc instead: with cmpInc 2 and cmpLineInc 250 the padded length
  // is 125, so 120 crosslines along inlines leave a padding of 5.
  myAssign(firstCMP, numCrosslines, numInlines, cmpInc, firstCrossline, crosslineInc, firstInline, inlineInc,
           surveyOrigin, crosslineInterval, inlineInterval, rwOrigin, units, ordering);
  setRotationAngle(rotation);
  // Runs after myAssign because it divides by myCMPInc and checks the result against the line
  // length of the stored ordering.
  setCMPLineInc(cmpLineInc);
  myCheckup();
}

// Stores the basic parameters only; it neither validates them nor touches padding, rotation or bin
// sizes, so every caller follows it with myCheckup.
void CMPBasicGrid::myAssign(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline,
                            int crosslineInc, int firstInline, int inlineInc, hCoordinate const& surveyOrigin,
                            float crosslineInterval, float inlineInterval, hCoordinate const& rwOrigin, UnitType units,
                            CMPOrderingType ordering) {
  myFirstCMP = firstCMP;
  myNumCrosslines = numCrosslines;
  myNumInlines = numInlines;
  myCMPInc = cmpInc;
  myFirstCrossline = firstCrossline;
  myCrosslineInc = crosslineInc;
  myFirstInline = firstInline;
  myInlineInc = inlineInc;
  mySurveyOrigin = surveyOrigin;
  myCrosslineInterval = crosslineInterval;
  myInlineInterval = inlineInterval;
  myRWOrigin = rwOrigin;
  myUnits = units;
  myOrdering = ordering;
  myMakeSteps();
}

CMPBasicGrid::CMPBasicGrid(double x0, double y0, double azx, double azy, float dx, float dy, int finl, int linl,
                           int fcrl, int lcrl)
    : CMPBasicGrid() {
  // Raises one UtlExcept listing every reason before any field is stored.
  myValidateSGDParameters(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl);
  myOrdering = ALONG_INLINES;
  myFirstCMP = 1;
  myCMPInc = 1;
  myInlineInc = 1;
  myCrosslineInc = 1;
  // Validation guarantees LINL ≥ FINL > 0, so the count is at least 1; FINL 10 and LINL 19 give 10
  // inlines.
  myNumInlines = narrow(static_cast<long long>(linl) - finl + 1);
  myNumCrosslines = narrow(static_cast<long long>(lcrl) - fcrl + 1);
  mySurveyOrigin = hCoordinate(0, 0);
  myUnits = METERS;
  myCrosslineInterval = dx;
  myNumBinsAlongOrderingWithPadding = myNumCrosslines;
  // The inline interval carries the side on which AZY lies: -DY when AZY is AZX − π/2, otherwise
  // DY; getSGDGridValues reads that sign back to rebuild AZY.
  myInlineInterval = myIsPerpendicular(azx, azy) == -1 ? -dy : dy;
  setRotationAngle(azx);
  // Numbering from 0 with the RW origin at (X0, Y0) puts bin (0, 0) at X0, Y0; the first myCheckup
  // turns that origin so convertSurveyToRW can be used below.
  myFirstInline = 0;
  myFirstCrossline = 0;
  myRWOrigin = hCoordinate(x0, y0);
  myCheckup();
  // The survey origin sits at the bin (FINL, FCRL): move the real-world
  // origin there, then number from FINL and FCRL.
  myRWOrigin = convertSurveyToRW(convertBinToSurvey(BinPos(finl, fcrl)));
  // With the first numbers now FINL and FCRL, bin (FINL, FCRL) maps to survey (0, 0) and hence to
  // the RW point computed for it above, so every bin keeps its real-world position.
  myFirstInline = finl;
  myFirstCrossline = fcrl;
  // Run again because the RW origin has moved and its rotated copy must follow.
  myCheckup();
}

// The projector is not shared: the copy makes its own on first use. The cached steps and myIsPlain
// are not copied either; myMakeSteps rebuilds them from the copied fields.
CMPBasicGrid::CMPBasicGrid(CMPBasicGrid const& other)
    : myUnits(other.myUnits),
      myCrosslineInc(other.myCrosslineInc),
      myFirstCrossline(other.myFirstCrossline),
      myInlineInc(other.myInlineInc),
      myFirstInline(other.myFirstInline),
      myCMPInc(other.myCMPInc),
      myNumCMPLines(other.myNumCMPLines),
      myNumBinsAlongOrderingWithPadding(other.myNumBinsAlongOrderingWithPadding),
      myNumBinsAlongOrdering(other.myNumBinsAlongOrdering),
      myPadding(other.myPadding),
      myFirstCMP(other.myFirstCMP),
      myNumCrosslines(other.myNumCrosslines),
      myNumInlines(other.myNumInlines),
      myInlineInterval(other.myInlineInterval),
      myCrosslineInterval(other.myCrosslineInterval),
      myBinHeight(other.myBinHeight),
      myBinWidth(other.myBinWidth),
      myRWOrigin(other.myRWOrigin),
      myRotatedOrigin(other.myRotatedOrigin),
      mySurveyOrigin(other.mySurveyOrigin),
      myRotation(other.myRotation),
      myCos(other.myCos),
      mySin(other.mySin),
      myNegCos(other.myNegCos),
      myNegSin(other.myNegSin),
      myOrdering(other.myOrdering),
      myProjector(nullptr) {
  myMakeSteps();
}

// After the values are copied, the old projector is dropped, so the next getProjector builds a new
// one for the copied units.
CMPBasicGrid& CMPBasicGrid::operator=(CMPBasicGrid const& other) {
  myCopyValues(other);
  delete myProjector;
  myProjector = nullptr;
  return *this;
}

// Unlike operator=, keeps the current projector and reapplies the units to it; setUnits sets the
// projection to feet for FEET and leaves it as it is otherwise.
void CMPBasicGrid::myTakeValues(CMPBasicGrid const& other) {
  myCopyValues(other);
  setUnits(myUnits);
}

void CMPBasicGrid::myCopyValues(CMPBasicGrid const& other) {
  myUnits = other.myUnits;
  myCrosslineInc = other.myCrosslineInc;
  myFirstCrossline = other.myFirstCrossline;
  myInlineInc = other.myInlineInc;
  myFirstInline = other.myFirstInline;
  myCMPInc = other.myCMPInc;
  myNumCMPLines = other.myNumCMPLines;
  myNumBinsAlongOrderingWithPadding = other.myNumBinsAlongOrderingWithPadding;
  myNumBinsAlongOrdering = other.myNumBinsAlongOrdering;
  myPadding = other.myPadding;
  myFirstCMP = other.myFirstCMP;
  myNumCrosslines = other.myNumCrosslines;
  myNumInlines = other.myNumInlines;
  myInlineInterval = other.myInlineInterval;
  myCrosslineInterval = other.myCrosslineInterval;
  myBinHeight = other.myBinHeight;
  myBinWidth = other.myBinWidth;
  myRWOrigin = other.myRWOrigin;
  mySurveyOrigin = other.mySurveyOrigin;
  myOrdering = other.myOrdering;
  // The rotated origin is the other's: the same origin turned the same way.
  hCoordinate const rotated = other.myRotatedOrigin;
  // setRotationAngle refreshes the cached cosines and sines but also overwrites myRotatedOrigin
  // from the RW origin, which is why the other's value is saved before and restored after.
  setRotationAngle(other.myRotation);
  myRotatedOrigin = rotated;
  // Rebuilds the steps, step lengths and myIsPlain from the copied counts and increments.
  myMakeSteps();
}

// The grid owns the projector made by getProjector.
CMPBasicGrid::~CMPBasicGrid() { delete myProjector; }

// Compares the defining parameters only; derived values such as line counts, padding, bin sizes
// and the rotated origin follow from them, and the projector is not compared.
bool CMPBasicGrid::operator==(CMPBasicGrid const& other) const {
  return myRWOrigin == other.myRWOrigin && mySurveyOrigin == other.mySurveyOrigin &&
         myCrosslineInc == other.myCrosslineInc && myFirstCrossline == other.myFirstCrossline &&
         myInlineInc == other.myInlineInc && myFirstInline == other.myFirstInline && myCMPInc == other.myCMPInc &&
         myNumBinsAlongOrderingWithPadding == other.myNumBinsAlongOrderingWithPadding &&
         myFirstCMP == other.myFirstCMP && myNumCrosslines == other.myNumCrosslines &&
         myNumInlines == other.myNumInlines && myInlineInterval == other.myInlineInterval &&
         myCrosslineInterval == other.myCrosslineInterval && myRotation == other.myRotation &&
         myUnits == other.myUnits && myOrdering == other.myOrdering;
}

// --- consistency ------------------------------------------------------------------------------

void CMPBasicGrid::myCheckup() {
  char const* const method = "CMPBasicGrid::myCheckup";
  // Counts and intervals are checked first, so none of the derived values below come from an empty
  // axis or a zero interval.
  if (myNumCrosslines < 1) raise("Number of Crossline must be >0", method);
  if (myNumInlines < 1) raise("Number of Inline must be >0", method);
  if (myInlineInterval == 0) raise("InlineInterval must not be zero.", method);
  if (myCrosslineInterval == 0) raise("CrosslineInterval must not be zero.", method);
  // A zero CMP increment goes through Message::fatal, while the other failures here raise
  // UtlExcept directly.
  if (myCMPInc == 0) Message::fatal(method, 0, "CMP Increment must be not be 0.");
  // The padded length must cover one line of the ordering: 100 crosslines along inlines need at
  // least 100 positions.
  if (myOrdering == ALONG_INLINES && myNumBinsAlongOrderingWithPadding < myNumCrosslines)
    raise(kAlongInlinesText, method);
  if (myOrdering == ALONG_CROSSLINES && myNumBinsAlongOrderingWithPadding < myNumInlines)
    raise(kAlongCrosslinesText, method);
  // convertRWToSurvey subtracts this turned origin, so it must be refreshed whenever the RW origin
  // or the rotation changes.
  myRotatedOrigin = myRWOrigin;
  myRotatedOrigin.rotate(myRotation);
  // Bin sizes are magnitudes; the signed intervals keep the direction in which numbers grow.
  myBinWidth = std::fabs(myCrosslineInterval);
  myBinHeight = std::fabs(myInlineInterval);
  // Last, because the line counts and padding depend on the counts and the padded length checked
  // above.
  myComputeCMPLine();
}

// Derives the bins per line and the number of lines from the ordering; for ALONG_CROSSLINES with
// 50 inlines, 80 crosslines and a padded length of 60, a line holds 50 bins, there are 80 lines
// and the padding is 10.
void CMPBasicGrid::myComputeCMPLine() {
  myIsPlain = false;  // until the line is known again: an unknown ordering raises below
  switch (myOrdering) {
    case ALONG_INLINES:
      myNumBinsAlongOrdering = myNumCrosslines;
      myNumCMPLines = myNumInlines;
      break;
    case ALONG_CROSSLINES:
      myNumBinsAlongOrdering = myNumInlines;
      myNumCMPLines = myNumCrosslines;
      break;
    default:
      Message::fatal("CMPBasicGrid::myComputeCMPLine", 0, "Unexpected Ordering option (%d).",
                     static_cast<int>(myOrdering));
  }
  // Formed in 64 bits and narrowed, so the difference wraps as 32-bit arithmetic would instead of
  // trapping.
  myPadding = narrow(static_cast<long long>(myNumBinsAlongOrderingWithPadding) - myNumBinsAlongOrdering);
  myMakeSteps();
}

// Rebuilds a StepDivision for each divisor the index arithmetic uses (the two axis increments, the
// CMP increment, the padded and the unpadded line length), then the step lengths and the myIsPlain
// flag.
void CMPBasicGrid::myMakeSteps() {
  myInlineStep = StepDivision(myInlineInc);
  myCrosslineStep = StepDivision(myCrosslineInc);
  myCMPStep = StepDivision(myCMPInc);
  myLineStep = StepDivision(myNumBinsAlongOrderingWithPadding);
  myAlongStep = StepDivision(myNumBinsAlongOrdering);
  // Kept in 64 bits so the INT32_MAX test below sees the true count; 50000 × 50000 = 2.5e9 would
  // wrap in 32 bits.
  myNumBinsOfGrid = static_cast<long long>(myNumCrosslines) * myNumInlines;
  myInlineStepLength = stepLength(myInlineInc, myInlineInterval);
  myCrosslineStepLength = stepLength(myCrosslineInc, myCrosslineInterval);
  // True only for a positive power-of-two increment and a nonzero interval: increment 2 with
  // interval 12.5 gives 6.25, increment 3 gives 0.
  myInlineStepExact = myInlineStepLength != 0;
  myCrosslineStepExact = myCrosslineStepLength != 0;
  bool const alongInlines = myOrdering == ALONG_INLINES;
  // Restates the invariants myCheckup and myComputeCMPLine establish; right after myAssign, with
  // the padded length still 0, this is false.
  bool const consistent =
      myInlineInc != 0 && myCrosslineInc != 0 && myCMPInc != 0 && myNumInlines >= 1 && myNumCrosslines >= 1 &&
      (alongInlines || myOrdering == ALONG_CROSSLINES) &&
      myNumBinsAlongOrdering == (alongInlines ? myNumCrosslines : myNumInlines) &&
      myNumCMPLines == (alongInlines ? myNumInlines : myNumCrosslines) &&
      myNumBinsAlongOrderingWithPadding >= myNumBinsAlongOrdering &&
      myPadding == static_cast<long long>(myNumBinsAlongOrderingWithPadding) - myNumBinsAlongOrdering;
  // The last of each line, reached without wrapping (in 128 bits: the CMP
  // product can pass 64).
  auto reached = [](int first, __int128 steps, int increment) {
    // For example, first 1 with 999 steps of 3,000,000 gives about 3.0e9, past INT32_MAX, so the
    // grid is not plain.
    __int128 const last = first + steps * increment;
    return last >= INT32_MIN && last <= INT32_MAX;
  };
  // The fast paths run only when every last number fits in 32 bits. The CMP steps count every
  // padded position but the trailing padding: a padded length of 125, 10 lines and a padding of 5
  // give 1244 steps, so first 1 with increment 2 ends at 2489.
  myIsPlain = consistent && myNumBinsOfGrid <= INT32_MAX && reached(myFirstInline, myNumInlines - 1, myInlineInc) &&
              reached(myFirstCrossline, myNumCrosslines - 1, myCrosslineInc) &&
              reached(myFirstCMP,
                      static_cast<__int128>(myNumBinsAlongOrderingWithPadding) * myNumCMPLines - myPadding - 1,
                      myCMPInc);
}

// Storage biases are only accepted as zero; nothing is stored for them.
void CMPBasicGrid::myCheckStorageBias(double xBias, double yBias) {
  if (xBias != 0.0 || yBias != 0.0)
    raise("The X & Y storageBias in grid stores is obsolete. Do not use!!!", "CMPBasicGrid::myCheckStorageBias");
}

// Returns the value unchanged, so callers can divide by it at once; zero raises "<what> must not
// be 0." naming CMPBasicGrid::<operation>.
long long CMPBasicGrid::myDivisor(long long value, char const* what, char const* operation) {
  if (value == 0) {
    hString const text = hString(what) + " must not be 0.";
    throw UtlExcept(text, hString("CMPBasicGrid::") + operation, __LINE__, __FILE__);
  }
  return value;
}

// --- setters ----------------------------------------------------------------------------------

void CMPBasicGrid::setNumCrosslines(int n) {
  if (n < 1) raise("Number of Crosslines must be >0", "CMPBasicGrid::setNumCrosslines");
  myNumCrosslines = n;
  // The padded length grows to fit a longer line but never shrinks, so fewer crosslines widen the
  // padding: 125 padded with 120 crosslines, set to 100, leaves a padding of 25.
  if (myOrdering == ALONG_INLINES && myNumBinsAlongOrderingWithPadding < n) myNumBinsAlongOrderingWithPadding = n;
  myComputeCMPLine();
}

void CMPBasicGrid::setNumInlines(int n) {
  if (n < 1) raise("Number of Inlines must be >0", "CMPBasicGrid::setNumInlines");
  myNumInlines = n;
  // The same rule for inlines when lines run along crosslines.
  if (myOrdering == ALONG_CROSSLINES && myNumBinsAlongOrderingWithPadding < n) myNumBinsAlongOrderingWithPadding = n;
  myComputeCMPLine();
}

void CMPBasicGrid::setNumBinsAlongOrderingWithPadding(int n) {
  char const* const method = "CMPBasicGrid::setNumBinsAlongOrderingWithPadding";
  // Only the axis that forms a line of the current ordering is checked against n.
  if (myOrdering == ALONG_INLINES && n < myNumCrosslines) raise(kAlongInlinesText, method);
  if (myOrdering == ALONG_CROSSLINES && n < myNumInlines) raise(kAlongCrosslinesText, method);
  myNumBinsAlongOrderingWithPadding = n;
  myComputeCMPLine();
}

// The padded length is the line increment divided by the CMP increment: CMP increment 2 and line
// increment 250 give 125; zero values and non-multiples are reported through Message::fatal.
void CMPBasicGrid::setCMPLineInc(int c) {
  char const* const origin = "CMPBasicGrid::setCMPLineInc";
  if (c == 0) Message::fatal(origin, 0, "CMPLineInc (%d) must NOT be 0.", 0);
  if (myCMPInc == 0) Message::fatal(origin, 0, "CMP Increment (%d) must NOT be 0.", 0);
  if (c % myCMPInc != 0)
    Message::fatal(origin, 0, "CMPLineInc (%d) must be a multiple of the CMP increment (%d).", c, myCMPInc);
  setNumBinsAlongOrderingWithPadding(narrow(quotient(c, myCMPInc)));
}

// The sign is kept in the interval and only the magnitude goes to the bin height; the step lengths
// are rebuilt because they use the interval.
void CMPBasicGrid::setInlineInterval(float value) {
  if (value == 0) raise("InlineInterval must not be zero.", "CMPBasicGrid::setInlineInterval");
  myInlineInterval = value;
  myBinHeight = std::fabs(value);
  myMakeSteps();
}

// The same rule for the crossline interval and the bin width.
void CMPBasicGrid::setCrosslineInterval(float value) {
  if (value == 0) raise("CrosslineInterval must not be zero.", "CMPBasicGrid::setCrosslineInterval");
  myCrosslineInterval = value;
  myBinWidth = std::fabs(value);
  myMakeSteps();
}

void CMPBasicGrid::setOrdering(CMPOrderingType ordering) {
  // The same ordering returns at once, so nothing is recomputed.
  if (ordering == myOrdering) return;
  myOrdering = ordering;
  myMakeSteps();
  // Re-running both setters under the new ordering grows the padded length when a new line is
  // longer and recomputes the line counts; the > 0 guards skip a default grid, whose zero counts
  // the setters would reject. Along inlines with 100 crosslines, 50 inlines and a padded length of
  // 100, a switch to crosslines keeps the length at 100 and gives a padding of 50.
  if (myNumCrosslines > 0) setNumCrosslines(myNumCrosslines);
  if (myNumInlines > 0) setNumInlines(myNumInlines);
}

// Any angle is accepted. The negative-angle values are cached for convertRWToSurvey.
void CMPBasicGrid::setRotationAngle(double radians) {
  myRotation = radians;
  myCos = std::cos(radians);
  mySin = std::sin(radians);
  myNegCos = std::cos(-radians);
  myNegSin = std::sin(-radians);
  // The rotated origin goes with the rotation: real-world conversions use both.
  myRotatedOrigin = myRWOrigin;
  myRotatedOrigin.rotate(radians);
}

// The rotated copy follows the current rotation, as in setRotationAngle.
void CMPBasicGrid::setRWOrigin(hCoordinate origin) {
  myRWOrigin = origin;
  myRotatedOrigin = origin;
  myRotatedOrigin.rotate(myRotation);
}

// Only an existing projector is touched; one made later takes the units in getProjector.
void CMPBasicGrid::setUnits(UnitType units) {
  myUnits = units;
  if (units == FEET && myProjector != nullptr) myProjector->getProjection().setFeet(true);
}

// Nothing is stored: a nonzero value raises and zero is ignored.
void CMPBasicGrid::setXStorageBias(double bias) { myCheckStorageBias(bias, 0.0); }

void CMPBasicGrid::setYStorageBias(double bias) { myCheckStorageBias(0.0, bias); }

// Made on first request and kept until the destructor or operator= deletes it; a const method can
// assign myProjector only because the member is declared mutable.
CoordinateProjector* CMPBasicGrid::getProjector() const {
  if (myProjector == nullptr) {
    myProjector = CoordinateProjector::newInstance();
    if (myUnits == FEET) myProjector->getProjection().setFeet(true);
  }
  return myProjector;
}

// --- getters ----------------------------------------------------------------------------------

int CMPBasicGrid::getCMPLineInc() const {
  // CMP increment 2 with a padded length of 125 gives 250, narrowed to 32 bits.
  return narrow(static_cast<long long>(myCMPInc) * myNumBinsAlongOrderingWithPadding);
}

// Narrowed to 32 bits; myNumBinsOfGrid keeps the 64-bit count.
int CMPBasicGrid::getNumBins() const { return narrow(static_cast<long long>(myNumCrosslines) * myNumInlines); }

void CMPBasicGrid::getBinSizes(float& width, float& height) const {
  width = myBinWidth;
  height = myBinHeight;
}

void CMPBasicGrid::getBinGrid(int& firstInline, int& inlineInc, int& numInlines, int& firstCrossline,
                              int& crosslineInc, int& numCrosslines) const {
  firstInline = myFirstInline;
  inlineInc = myInlineInc;
  numInlines = myNumInlines;
  firstCrossline = myFirstCrossline;
  crosslineInc = myCrosslineInc;
  numCrosslines = myNumCrosslines;
}

void CMPBasicGrid::getCMPInfo(int& firstCMP, int& cmpInc, int& numCrosslines, int& numInlines,
                              CMPOrderingType& ordering) const {
  firstCMP = myFirstCMP;
  cmpInc = myCMPInc;
  numCrosslines = myNumCrosslines;
  numInlines = myNumInlines;
  ordering = myOrdering;
}

void CMPBasicGrid::getCMPInfo(int& firstCMP, int& cmpInc, int& cmpLineInc, int& numCrosslines, int& numInlines,
                              CMPOrderingType& ordering) const {
  getCMPInfo(firstCMP, cmpInc, numCrosslines, numInlines, ordering);
  // Derived from the CMP increment and padded length, not stored.
  cmpLineInc = getCMPLineInc();
}

// --- validation -------------------------------------------------------------------------------

bool CMPBasicGrid::myOnLine(int number, int first, int increment, int last, char const* operation) {
  // Formed in 64 bits so number - first cannot overflow, and myDivisor raises on a zero increment
  // before the remainder is taken.
  long long const offset = static_cast<long long>(number) - first;
  if (offset % myDivisor(increment, "The increment", operation) != 0) return false;
  // Accepts numbers between first and last inclusive in either order, which covers negative
  // increments; doubles keep the product from overflowing. First 100, last 80 and number 90 give
  // 10 × -10 ≤ 0, so 90 is on the line; 75 gives 25 × 5 > 0, so it is not.
  return (static_cast<double>(first) - number) * (static_cast<double>(last) - number) <= 0.0;
}

bool CMPBasicGrid::isValidInline(int inlineNumber) const {
  int index = 0;
  // The fast path runs only when myIsPlain holds; the index it finds is discarded.
  if (myIsPlain) return myIndexOnLine(inlineNumber, myFirstInline, myNumInlines, myInlineStep, index);
  return myOnLine(inlineNumber, myFirstInline, myInlineInc, getLastInline(), "isValidInline");
}

bool CMPBasicGrid::isValidCrossline(int crossline) const {
  int index = 0;
  if (myIsPlain) return myIndexOnLine(crossline, myFirstCrossline, myNumCrosslines, myCrosslineStep, index);
  return myOnLine(crossline, myFirstCrossline, myCrosslineInc, getLastCrossline(), "isValidCrossline");
}

// Each number is tested on its own axis; any pair of valid numbers is a valid bin.
bool CMPBasicGrid::isValidBin(BinPos const& bin) const {
  return isValidInline(bin.getInline()) && isValidCrossline(bin.getCrossline());
}

bool CMPBasicGrid::isValidCMP(int cmp) const {
  long long placedSteps = 0;
  long long placedLine = 0;
  // The general path below needs the CMP to be a whole number of increments from the first CMP,
  // between the first and last CMP, and outside the padding.
  if (myIsPlain) return myPlaceCMP(cmp, placedSteps, placedLine);
  long long const offset = static_cast<long long>(cmp) - myFirstCMP;
  long long const increment = myDivisor(myCMPInc, "The CMP increment", "isValidCMP");
  if (offset % increment != 0) return false;
  // In double precision, as for inlines: the product overflows 32 bits.
  if ((static_cast<double>(myFirstCMP) - cmp) * (static_cast<double>(getLastCMP()) - cmp) > 0.0) return false;
  long long const perLine = myDivisor(myNumBinsAlongOrderingWithPadding, "The CMP positions of a line", "isValidCMP");
  long long const k = offset / increment;
  long long const line = k / perLine + 1;
  long long const position = k % perLine + 1;
  return line >= 1 && line <= myNumCMPLines && position >= 1 && position <= myNumBinsAlongOrdering;
}

// Reports an off-grid bin through Message::fatal with the bin and each axis's first + n ×
// increment.
void CMPBasicGrid::myCheckBin(BinPos const& bin, char const* origin) const {
  if (!isValidBin(bin))
    Message::fatal(origin, 0, kBinText, bin.getInline(), bin.getCrossline(), myFirstInline, myInlineInc,
                   myFirstCrossline, myCrosslineInc);
}

// Each index check reports through Message::fatal with the highest allowed index and the value
// given.
void CMPBasicGrid::myCheckCMPIndex(int index, char const* origin) const {
  if (!isValidCMPIndex(index)) Message::fatal(origin, 0, kCMPIndexText, getNumBins(), index);
}

void CMPBasicGrid::myCheckInlineIndex(int index, char const* origin) const {
  if (!isValidInlineIndex(index)) Message::fatal(origin, 0, kInlineIndexText, myNumInlines, index);
}

void CMPBasicGrid::myCheckCrosslineIndex(int index, char const* origin) const {
  if (!isValidCrosslineIndex(index)) Message::fatal(origin, 0, kCrosslineIndexText, myNumCrosslines, index);
}

// --- numbers and indexes ----------------------------------------------------------------------

int CMPBasicGrid::convertInlineToInlineIndex(int inlineNumber) const {
  long long const increment = myDivisor(myInlineInc, "The inline increment", "convertInlineToInlineIndex");
  // The number is not checked and the division truncates, so with first 100 and increment 5,
  // inline 112 gives 12 / 5 + 1 = 3 and inline 97 gives -3 / 5 + 1 = 1.
  return narrow((static_cast<long long>(inlineNumber) - myFirstInline) / increment + 1);
}

int CMPBasicGrid::convertCrosslineToCrosslineIndex(int crossline) const {
  long long const increment = myDivisor(myCrosslineInc, "The crossline increment", "convertCrosslineToCrosslineIndex");
  return narrow((static_cast<long long>(crossline) - myFirstCrossline) / increment + 1);
}

int CMPBasicGrid::convertInlineIndexToInline(int index) const {
  myCheckInlineIndex(index, "CMPBasicGrid::convertInlineIndexToInline");
  // The index is checked first; with first 100 and increment 5, index 3 gives 110.
  return narrow(myFirstInline + (static_cast<long long>(index) - 1) * myInlineInc);
}

int CMPBasicGrid::convertCrosslineIndexToCrossline(int index) const {
  myCheckCrosslineIndex(index, "CMPBasicGrid::convertCrosslineIndexToCrossline");
  return narrow(myFirstCrossline + (static_cast<long long>(index) - 1) * myCrosslineInc);
}

int CMPBasicGrid::convertBinToInlineIndex(BinPos const& bin) const {
  // The whole bin is checked, so an off-grid crossline fails even when only the inline index is
  // asked for.
  myCheckBin(bin, "CMPBasicGrid::convertBinToInlineIndex(BinPos)");
  return convertInlineToInlineIndex(bin.getInline());
}

int CMPBasicGrid::convertBinToCrosslineIndex(BinPos const& bin) const {
  myCheckBin(bin, "CMPBasicGrid::convertBinToCrosslineIndex(BinPos)");
  return convertCrosslineToCrosslineIndex(bin.getCrossline());
}

// --- CMPs -------------------------------------------------------------------------------------

int CMPBasicGrid::myCheckedIndexesToCMPIndex(int inlineIndex, int crosslineIndex) const {
  char const* const origin = "CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex(in,x)";
  // CMP indexes have no gaps; padding enters only when an index becomes a CMP number.
  myCheckInlineIndex(inlineIndex, origin);
  myCheckCrosslineIndex(crosslineIndex, origin);
  switch (myOrdering) {
    case ALONG_INLINES:
      // Along inlines with 120 crosslines, inline index 3 and crossline index 5 give 2 × 120 + 5 =
      // 245.
      return narrow((static_cast<long long>(inlineIndex) - 1) * myNumCrosslines + crosslineIndex);
    case ALONG_CROSSLINES:
      return narrow((static_cast<long long>(crosslineIndex) - 1) * myNumInlines + inlineIndex);
    default:
      Message::fatal("CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex", 0, "Unexpected Ordering option (%d).",
                     static_cast<int>(myOrdering));
  }
}

int CMPBasicGrid::convertInlineCrosslineIndexesToCMP(int inlineIndex, int crosslineIndex) const {
  // The padding is added by convertCMPIndexToCMP.
  return convertCMPIndexToCMP(convertInlineCrosslineIndexesToCMPIndex(inlineIndex, crosslineIndex));
}

BinPos CMPBasicGrid::convertInlineCrosslineIndexesToBin(int inlineIndex, int crosslineIndex) const {
  // Each index is checked by its converter, so an out-of-range index is reported there.
  int const crossline = convertCrosslineIndexToCrossline(crosslineIndex);
  return BinPos(convertInlineIndexToInline(inlineIndex), crossline);
}

int CMPBasicGrid::myCheckedBinToCMPIndex(BinPos const& bin) const {
  // convertBinToCrosslineIndex checks the whole bin, so the inline is converted without a second
  // check.
  int const crosslineIndex = convertBinToCrosslineIndex(bin);
  int const inlineIndex = convertInlineToInlineIndex(bin.getInline());
  return convertInlineCrosslineIndexesToCMPIndex(inlineIndex, crosslineIndex);
}

int CMPBasicGrid::myCheckedCMPToCMPIndex(int cmp) const {
  if (!isValidCMP(cmp)) Message::fatal("CMPBasicGrid::convertCMPToCMPIndex", 0, kCMPText, cmp, myFirstCMP, myCMPInc);
  long long const k = (static_cast<long long>(cmp) - myFirstCMP) / myCMPInc;
  long long const line = k / myNumBinsAlongOrderingWithPadding + 1;
  return narrow(k + 1 - (line - 1) * myPadding);
}

int CMPBasicGrid::myCheckedCMPIndexToCMP(int index) const {
  myCheckCMPIndex(index, "CMPBasicGrid::convertCMPIndexToCMP");
  long long const along = myDivisor(myNumBinsAlongOrdering, "The bins of a line", "convertCMPIndexToCMP");
  long long const j = static_cast<long long>(index) - 1;
  long long const line = j / along + 1;
  return narrow(myFirstCMP + j * myCMPInc + (line - 1) * myPadding * myCMPInc);
}

// Callers check the index first. Along inlines the quotient by the crossline count steps the
// inline and the remainder steps the crossline: with 120 crosslines, index 245, inlines from 100
// by 5 and crosslines from 1 by 1 give bin (110, 5).
BinPos CMPBasicGrid::myIndexToBin(int index, char const* operation) const {
  long long const j = static_cast<long long>(index) - 1;
  switch (myOrdering) {
    case ALONG_INLINES:
      return BinPos(narrow(myFirstInline + (j / myNumCrosslines) * myInlineInc),
                    narrow(myFirstCrossline + (j % myNumCrosslines) * myCrosslineInc));
    case ALONG_CROSSLINES:
      return BinPos(narrow(myFirstInline + (j % myNumInlines) * myInlineInc),
                    narrow(myFirstCrossline + (j / myNumInlines) * myCrosslineInc));
    default:
      Message::fatal((hString("CMPBasicGrid::") + operation).c_str(), 0, "Unknown CMPBasicGrid::CMPOrderingType %d",
                     static_cast<int>(myOrdering));
  }
}

int CMPBasicGrid::convertCMPIndexToInline(int index) const {
  myCheckCMPIndex(index, "CMPBasicGrid::convertCMPIndexToInline");
  return myIndexToBin(index, "convertCMPIndexToInline").getInline();
}

int CMPBasicGrid::convertCMPIndexToCrossline(int index) const {
  myCheckCMPIndex(index, "CMPBasicGrid::convertCMPIndexToCrossline");
  return myIndexToBin(index, "convertCMPIndexToCrossline").getCrossline();
}

// Goes through the inline number, so the checks of both converters apply.
int CMPBasicGrid::convertCMPIndexToInlineIndex(int index) const {
  return convertInlineToInlineIndex(convertCMPIndexToInline(index));
}

int CMPBasicGrid::convertCMPIndexToCrosslineIndex(int index) const {
  return convertCrosslineToCrosslineIndex(convertCMPIndexToCrossline(index));
}

// A CMP off the grid is reported in convertCMPToCMPIndex before any index conversion.
int CMPBasicGrid::convertCMPToInlineIndex(int cmp) const { return convertCMPIndexToInlineIndex(convertCMPToCMPIndex(cmp)); }

int CMPBasicGrid::convertCMPToCrosslineIndex(int cmp) const {
  return convertCMPIndexToCrosslineIndex(convertCMPToCMPIndex(cmp));
}

BinPos CMPBasicGrid::myCheckedCMPIndexToBin(int index) const {
  myCheckCMPIndex(index, "CMPBasicGrid::convertCMPIndexToBin");
  return myIndexToBin(index, "convertCMPIndexToBin");
}

BinPos CMPBasicGrid::convertCMPToBin(int cmp) const { return convertCMPIndexToBin(convertCMPToCMPIndex(cmp)); }

// --- coordinates ------------------------------------------------------------------------------

double CMPBasicGrid::convertCrosslineToSurveyX(double crossline) const {
  // Accepts fractional and off-grid crosslines without a check. With first 1, increment 2,
  // interval 25 and origin X 0, crossline 6 gives 2.5 × 25 = 62.5.
  double const increment = static_cast<double>(myDivisor(myCrosslineInc, "The crossline increment", "convertCrosslineToSurveyX"));
  double const f = (crossline - myFirstCrossline) / increment + 1.0;
  return mySurveyOrigin.getX() + (f - 1.0) * myCrosslineInterval;
}

double CMPBasicGrid::convertInlineToSurveyY(double inlineNumber) const {
  // The same for Y; a negative inline interval makes Y fall as the inline number grows.
  double const increment = static_cast<double>(myDivisor(myInlineInc, "The inline increment", "convertInlineToSurveyY"));
  double const f = (inlineNumber - myFirstInline) / increment + 1.0;
  return mySurveyOrigin.getY() + (f - 1.0) * myInlineInterval;
}

hCoordinate CMPBasicGrid::convertBinToSurvey(ExactBinPos const& bin) const {
  // Crosslines give survey X and inlines survey Y.
  return hCoordinate(convertCrosslineToSurveyX(bin.getCrossline()), convertInlineToSurveyY(bin.getInline()));
}

hCoordinate CMPBasicGrid::convertCMPToSurvey(int cmp) const { return convertBinToSurvey(convertCMPToBin(cmp)); }

hCoordinate CMPBasicGrid::convertRWToSurvey(hCoordinate rw) const {
  // Turns the point through the negative rotation with the cached myNegCos and myNegSin, then
  // shifts it by the rotated origin and the survey origin.
  hCoordinate const turned(rw.getX() * myNegCos - rw.getY() * myNegSin, rw.getY() * myNegCos + rw.getX() * myNegSin);
  return turned - myRotatedOrigin + mySurveyOrigin;
}

BinPos CMPBasicGrid::convertSurveyToBin(hCoordinate const& survey) const {
  if (myCrosslineInterval == 0 || myInlineInterval == 0)
    throw UtlExcept("The inline and crossline intervals must not be 0.", "CMPBasicGrid::convertSurveyToBin",
                    __LINE__, __FILE__);
  // Rounds to the nearest bin with hUtl::nint and does not check that the bin is on the grid.
  // Origin X 0, interval 25, X 60 give 2.4, rounded to 2, so crossline 1 + 2 × 2 = 5 with
  // increment 2.
  long long const qx = hUtl::nint((survey.getX() - mySurveyOrigin.getX()) / myCrosslineInterval);
  long long const qy = hUtl::nint((survey.getY() - mySurveyOrigin.getY()) / myInlineInterval);
  return BinPos(narrow(myFirstInline + qy * myInlineInc), narrow(myFirstCrossline + qx * myCrosslineInc));
}

ExactBinPos CMPBasicGrid::convertSurveyToExactBin(hCoordinate const& survey) const {
  double const qx = (survey.getX() - mySurveyOrigin.getX()) / myCrosslineInterval;
  double const qy = (survey.getY() - mySurveyOrigin.getY()) / myInlineInterval;
  // Not rounded: the same X 60 gives crossline 1 + 2 × 2.4 = 5.8.
  return ExactBinPos(myFirstInline + myInlineInc * qy, myFirstCrossline + myCrosslineInc * qx);
}

int CMPBasicGrid::convertSurveyToCMP(hCoordinate const& survey) const {
  // The bin is rounded first; any check of it on the grid belongs to convertBinToCMP.
  return convertBinToCMP(convertSurveyToBin(survey));
}

void CMPBasicGrid::convertSurveyToCMPandBin(hCoordinate const& survey, int& cmp, BinPos& bin) const {
  bin = convertSurveyToBin(survey);
  cmp = convertBinToCMP(bin);
}

void CMPBasicGrid::convertRWToCMPandBin(hCoordinate const& rw, int& cmp, BinPos& bin) const {
  convertSurveyToCMPandBin(convertRWToSurvey(rw), cmp, bin);
}

// A coordinate counts as in the grid when rounding it to a bin and taking that bin's CMP raises no
// UtlExcept; any UtlExcept from that chain gives false, and other exceptions pass through.
bool CMPBasicGrid::isSurveyCoordInGrid(hCoordinate const& survey) const {
  try {
    int cmp = 0;
    BinPos bin;
    convertSurveyToCMPandBin(survey, cmp, bin);
  } catch (UtlExcept const&) {
    return false;
  }
  return true;
}

// The same test after turning a real-world coordinate into survey coordinates.
bool CMPBasicGrid::isRWCoordInGrid(hCoordinate const& rw) const {
  try {
    int cmp = 0;
    BinPos bin;
    convertRWToCMPandBin(rw, cmp, bin);
  } catch (UtlExcept const&) {
    return false;
  }
  return true;
}

// --- SGD form ---------------------------------------------------------------------------------

int CMPBasicGrid::myIsPerpendicular(double azx, double azy) {
  // Brings each azimuth into [0, 2π) with one addition of 2π, then compares AZY with AZX - π/2
  // (result -1) and AZX + π/2 (result 1), each folded into that range. AZX 0 and AZY 3π/2 give -1.
  if (azx < 0) azx += kTwoPi;
  if (azy < 0) azy += kTwoPi;
  double m = azx - kHalfPi;
  if (m < 0) m += kTwoPi;
  if (hCoordinate::myIsWithInTolerance(m, azy, kPerpendicularTolerance)) return -1;
  double p = azx + kHalfPi;
  if (p >= kTwoPi) p -= kTwoPi;
  if (hCoordinate::myIsWithInTolerance(p, azy, kPerpendicularTolerance)) return 1;
  return 0;
}

// Collects every reason before raising; X0 and Y0 are not checked.
void CMPBasicGrid::myValidateSGDParameters(double, double, double azx, double azy, float dx, float dy, int finl,
                                           int linl, int fcrl, int lcrl) {
  hString reason;
  hString part;
  if (myIsPerpendicular(azx, azy) == 0)
    reason += part.printf("AZY (%g rad.) must be +/- 90 degrees (PI/2) from AZX (%g rad.)\n", azy, azx);
  // The negated comparisons also reject NaN.
  if (!(dx > 0) || !(dy > 0))
    reason += part.printf("DX/DY (Crossline/Inline intervals) must be > 0. (DX=%g, DY=%g)\n", static_cast<double>(dx),
                          static_cast<double>(dy));
  if (finl <= 0 || fcrl <= 0 || linl < finl || lcrl < fcrl) {
    reason += "FINL/FCRL (First Inline/First Crossline) must be > 0, and, LINL/LCRL (Last Inline/Crossline) must be "
              "> FINL/FCRL\n";
    reason += part.printf("(FINL=%d,FRCL=%d,LINL=%d,LCRL=%d)\n", finl, fcrl, linl, lcrl);
  }
  // One UtlExcept carries all reasons, one per line.
  if (reason.length() > 0) throw UtlExcept(reason, "CMPBasicGrid::myValidateSGDParameters()", __LINE__, __FILE__);
}

// The SGD form needs unit increments and a positive crossline interval; a negative inline interval
// is allowed, since AZY can express it. Earlier reasons in the vector are cleared.
bool CMPBasicGrid::isValidForSGDGrid(std::vector<hString>& reasons) const {
  reasons.clear();
  bool valid = true;
  if (myCrosslineInc != 1 || myInlineInc != 1) {
    reasons.push_back("Inline/Crossline Increments must be 1 only");
    valid = false;
  }
  if (!(myCrosslineInterval > 0)) {
    reasons.push_back("Crossline Interval must be positive, non-zero");
    valid = false;
  }
  return valid;
}

bool CMPBasicGrid::isValidForSGDGrid() const {
  std::vector<hString> reasons;
  return isValidForSGDGrid(reasons);
}

void CMPBasicGrid::getSGDGridValues(double& x0, double& y0, double& azx, double& azy, float& dx, float& dy, int& finl,
                                    int& linl, int& fcrl, int& lcrl) const {
  std::vector<hString> reasons;
  if (!isValidForSGDGrid(reasons)) {
    hString text;
    for (hString const& reason : reasons) text += reason + "\n";
    throw UtlExcept(text, "CMPBasicGrid::getSGDGridValues()", __LINE__, __FILE__);
  }
  // Intervals are returned as magnitudes; the inline interval's sign goes into AZY below.
  dx = std::fabs(myCrosslineInterval);
  dy = std::fabs(myInlineInterval);
  // X0 and Y0 are the position of bin (0, 0), as the SGD constructor sets them; that bin need not
  // be on the grid, and convertBinToSurvey does not check it.
  hCoordinate const origin = convertSurveyToRW(convertBinToSurvey(BinPos(0, 0)));
  x0 = origin.getX();
  y0 = origin.getY();
  azx = myRotation;
  // Rotation 0.3 with inline interval -12.5 gives AZY = 0.3 - π/2 and DY 12.5.
  azy = myInlineInterval < 0 ? myRotation - kHalfPi : myRotation + kHalfPi;
  finl = myFirstInline;
  linl = getLastInline();
  fcrl = myFirstCrossline;
  lcrl = getLastCrossline();
}

// --- CMP calculation --------------------------------------------------------------------------

bool CMPBasicGrid::calculateCMP(int cmp1, unsigned int pos1, int cmp2, unsigned int pos2, int& firstCMP, int& cmpInc) {
  // Solves for the increment and first CMP from two CMPs at 1-based positions, with truncating
  // division. CMP 11 at position 6 and CMP 21 at position 11 give increment 10 / 5 = 2 and first
  // CMP 11 - 5 × 2 = 1.
  if (cmp1 == cmp2 || pos1 == pos2) return false;
  long long const positions = static_cast<long long>(static_cast<int>(pos2)) - static_cast<int>(pos1);
  int const increment = narrow((static_cast<long long>(cmp2) - cmp1) / positions);
  cmpInc = increment;
  firstCMP = narrow(cmp1 - (static_cast<long long>(static_cast<int>(pos1)) - 1) * increment);
  return true;
}

bool CMPBasicGrid::calculateCMP(int binsPerLine, int cmp1, unsigned int pos1, int cmp2, unsigned int pos2, int cmp3,
                                unsigned int pos3, int& firstCMP, int& cmpLineInc, int& cmpInc) {
  // Duplicate CMPs or positions return false with the outputs untouched.
  if (binsPerLine < 2 || cmp1 == cmp2 || cmp1 == cmp3 || cmp2 == cmp3 || pos1 == pos2 || pos1 == pos3 || pos2 == pos3)
    return false;
  // From here on a false return leaves all three outputs 0.
  firstCMP = 0;
  cmpLineInc = 0;
  cmpInc = 0;
  unsigned int const n = static_cast<unsigned int>(binsPerLine);
  // Positions are 1-based and fill lines of binsPerLine, so each splits into a 0-based line and
  // column; every point needs its own line and column.
  long long const line1 = static_cast<int>((pos1 - 1) / n), column1 = static_cast<int>((pos1 - 1) % n);
  long long const line2 = static_cast<int>((pos2 - 1) / n), column2 = static_cast<int>((pos2 - 1) % n);
  long long const line3 = static_cast<int>((pos3 - 1) / n), column3 = static_cast<int>((pos3 - 1) % n);
  if (line1 == line2 || line1 == line3 || line2 == line3 || column1 == column2 || column1 == column3 ||
      column2 == column3)
    return false;
  // Solves CMP = first + column × inc + line × lineInc with truncating divisions. With 10 bins per
  // line, CMP 1 at position 1, 28 at 12 and 59 at 25: r2 1, r3 2, q2 27, q3 29, so the increment
  // is 2, the line increment 25 and the first CMP 1.
  long long const d2 = line1 - line2;
  long long const d3 = line1 - line3;
  long long const r2 = narrow((column1 - column2) / d2);
  long long const r3 = narrow((column1 - column3) / d3);
  // Equal column-per-line ratios leave the two differences dependent, so the increment cannot be
  // separated.
  if (r2 == r3) return false;
  long long const q2 = narrow((static_cast<long long>(cmp1) - cmp2) / d2);
  long long const q3 = narrow((static_cast<long long>(cmp1) - cmp3) / d3);
  long long const increment = narrow((q2 - q3) / (r2 - r3));
  long long const lineIncrement = narrow(q3 - r3 * increment);
  cmpInc = narrow(increment);
  cmpLineInc = narrow(lineIncrement);
  firstCMP = narrow(cmp1 - (column1 * increment + line1 * lineIncrement));
  return true;
}

// --- extension locations ----------------------------------------------------------------------

hHandle<CMPBasicGrid::ExtensionLocations> CMPBasicGrid::getExtensionLocations(std::vector<BinPos> const& bins) const {
  // With no positions, myGetExtensionLocations measures each bin from the survey position of its
  // CMP.
  return myGetExtensionLocations(bins, std::vector<hCoordinate>());
}

hHandle<CMPBasicGrid::ExtensionLocations> CMPBasicGrid::getExtensionLocations(
    std::vector<hCoordinate> const& positions) const {
  std::vector<BinPos> bins;
  bins.reserve(positions.size());
  // Positions are rounded to bins, while the unrounded positions are used for the corner
  // distances.
  for (hCoordinate const& position : positions) bins.push_back(convertSurveyToBin(position));
  return myGetExtensionLocations(bins, positions);
}

// Corners run first/first, first/last, last/last, last/first, the order the report's labels use.
void CMPBasicGrid::myCornerBins(BinPos corners[4]) const {
  int const lastInline = getLastInline();
  int const lastCrossline = getLastCrossline();
  corners[0] = BinPos(myFirstInline, myFirstCrossline);
  corners[1] = BinPos(myFirstInline, lastCrossline);
  corners[2] = BinPos(lastInline, lastCrossline);
  corners[3] = BinPos(lastInline, myFirstCrossline);
}

// With >=, a later bin at the same distance replaces an earlier one.
void CMPBasicGrid::myTestCorner(hCoordinate position, double cornerX, double cornerY, double& best, int& bestCMP,
                                int cmp) const {
  double const d = position.getDistance(hCoordinate(cornerX, cornerY));
  if (best >= d) {
    best = d;
    bestCMP = cmp;
  }
}

// Builds (target, source) bin pairs: for each grid corner, the nearest known bin unless one sits
// exactly on it, then for each outermost known inline and crossline, its bins projected onto the
// matching border line.
hHandle<CMPBasicGrid::ExtensionLocations> CMPBasicGrid::myGetExtensionLocations(
    std::vector<BinPos> const& bins, std::vector<hCoordinate> const& positions) const {
  int const lastInline = getLastInline();
  int const lastCrossline = getLastCrossline();
  BinPos corners[4];
  myCornerBins(corners);
  hCoordinate const cornerAt[4] = {convertBinToSurvey(corners[0]), convertBinToSurvey(corners[1]),
                                   convertBinToSurvey(corners[2]), convertBinToSurvey(corners[3])};
  double const diagonal = cornerAt[0].getDistance(cornerAt[2]);
  // Starting at the diagonal length means a bin must lie no farther than the diagonal from a
  // corner to be chosen for it.
  double best[4] = {diagonal, diagonal, diagonal, diagonal};
  int bestCMP[4] = {-1, -1, -1, -1};

  // inline -> (crossline -> CMP) and crossline -> (inline -> CMP); the first CMP of a bin stays.
  std::map<int, std::map<int, int> > byInline;
  std::map<int, std::map<int, int> > byCrossline;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    BinPos const& bin = bins[i];
    int const cmp = convertBinToCMP(bin);
    byInline[bin.getInline()].emplace(bin.getCrossline(), cmp);
    byCrossline[bin.getCrossline()].emplace(bin.getInline(), cmp);
    hCoordinate const position = positions.empty() ? convertCMPToSurvey(cmp) : positions[i];
    for (int k = 0; k < 4; ++k) myTestCorner(position, cornerAt[k].getX(), cornerAt[k].getY(), best[k], bestCMP[k], cmp);
  }

  hHandle<ExtensionLocations> result(new ExtensionLocations);
  for (int k = 0; k < 4; ++k) {
    // A corner whose nearest position is at distance 0 already has data and gets no pair.
    if (best[k] != 0.0) result->emplace_back(corners[k], convertCMPToBin(bestCMP[k]));
  }
  // Without a known bin there is no outermost line to extend.
  if (byInline.empty()) return result;

  // One side: unless the known line is the border line itself, each of its
  // bins goes to the border line, but those on the first or last line
  // across it, which a corner covers.
  auto side = [&](std::map<int, int> const& line, bool isInline, int border) {
    // The first bin of the known line shows its number; a line already on the border adds nothing.
    BinPos const first = convertCMPToBin(line.begin()->second);
    if ((isInline ? first.getInline() : first.getCrossline()) == border) return;
    for (auto const& entry : line) {
      BinPos const bin = convertCMPToBin(entry.second);
      if (isInline) {
        if (bin.getCrossline() == myFirstCrossline || bin.getCrossline() == lastCrossline) continue;
        result->emplace_back(BinPos(border, bin.getCrossline()), bin);
      } else {
        if (bin.getInline() == myFirstInline || bin.getInline() == lastInline) continue;
        result->emplace_back(BinPos(bin.getInline(), border), bin);
      }
    }
  };
  // std::map keeps keys ascending, so begin holds the lowest known inline number, paired with the
  // first inline, and rbegin the highest, paired with the last.
  side(byInline.begin()->second, true, myFirstInline);
  side(byInline.rbegin()->second, true, lastInline);
  side(byCrossline.begin()->second, false, myFirstCrossline);
  side(byCrossline.rbegin()->second, false, lastCrossline);
  return result;
}

// --- report -----------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, CMPBasicGrid const& grid) {
  // setw applies to the next field only, so each column is padded through this helper.
  auto w10 = [&out]() -> std::ostream& { return out << std::setw(10); };
  // Any ordering other than ALONG_INLINES is printed as along crosslines.
  char const* const ordering = grid.myOrdering == CMPBasicGrid::ALONG_INLINES ? "Along Inlines" : "Along Crosslines";
  out << "CMPBasicGrid:" << std::endl;
  out << "                     " << std::setw(10) << "First" << std::setw(10) << "Number" << std::setw(10)
      << "Increment" << std::setw(10) << "Interval" << std::setw(10) << "Last" << std::endl;
  out << "InLines            : ";
  w10() << grid.myFirstInline;
  w10() << grid.myNumInlines;
  w10() << grid.myInlineInc;
  w10() << grid.myInlineInterval;
  w10() << grid.getLastInline() << std::endl;
  out << "Crosslines         : ";
  w10() << grid.myFirstCrossline;
  w10() << grid.myNumCrosslines;
  w10() << grid.myCrosslineInc;
  w10() << grid.myCrosslineInterval;
  w10() << grid.getLastCrossline() << std::endl;
  out << "CMP's              : ";
  w10() << grid.myFirstCMP;
  w10() << grid.getNumBins();
  w10() << grid.myCMPInc;
  w10() << " ";
  w10() << grid.getLastCMP() << std::endl;
  out << std::endl;
  out << "CMP Ordering       : " << ordering << std::endl;
  out << "Padding along Order: ";
  // The padding paragraph appears only when myPadding is nonzero, with the padded length and the
  // resulting line increment.
  if (grid.myPadding == 0) {
    out << "None" << std::endl;
  } else {
    out << "The CMP numbering along the CMP Ordering (" << ordering << ")" << std::endl;
    out << "                     is padded to a total length of " << grid.myNumBinsAlongOrderingWithPadding
        << " Bins." << std::endl;
    out << "                     Thus, the CMP numbering increment between lines is " << grid.getCMPLineInc() << "."
        << std::endl;
  }
  // Any units other than METERS are printed as feet.
  out << "Units              : " << (grid.myUnits == CMPBasicGrid::METERS ? "Meters" : "Feet") << std::endl;
  out << "Rotation Angle     : " << hCoordinate::convertRadiansToDegrees(grid.myRotation) << " degrees. ("
      << grid.myRotation << " radians)" << std::endl;
  out << std::endl;
  out << "Corner             : " << std::setw(10) << "InLine" << std::setw(10) << "XLine" << std::setw(10) << "CMP"
      << std::setw(12) << "RW" << std::setw(12) << "Survey" << std::endl;
  char const* const labels[4] = {"(1st,1st) (Origin) : ", "(1st,last)         : ", "(last,last)        : ",
                                 "(last,1st)         : "};
  BinPos corners[4];
  grid.myCornerBins(corners);
  // Each corner row gives the bin numbers, its CMP, and its real-world and survey positions.
  for (int k = 0; k < 4; ++k) {
    hCoordinate const survey = grid.convertBinToSurvey(corners[k]);
    out << labels[k];
    w10() << corners[k].getInline();
    w10() << corners[k].getCrossline();
    w10() << grid.convertBinToCMP(corners[k]);
    out << " " << grid.convertSurveyToRW(survey) << " " << survey << std::endl;
  }
  out << "CMPBasicGrid:end" << std::endl;
  return out;
}

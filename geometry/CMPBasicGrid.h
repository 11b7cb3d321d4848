#ifndef GEOMETRY_CMPBASICGRID_H
#define GEOMETRY_CMPBASICGRID_H

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "geometry/BinPos.h"
#include "geometry/ExactBinPos.h"
#include "geometry/StepDivision.h"
#include "geometry/hCoordinate.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class CoordinateProjector;

// The CMP bin grid of a 3-D survey. Inlines and crosslines are numbered from
// a first number with an increment; every bin has one CMP number, CMPs
// running along one direction (the ordering) line after line, each line
// possibly followed by spare CMP numbers (the padding). A local survey
// system places bin centres at the inline and crossline intervals from a
// survey origin; a rotation and a real-world origin reach the real world.
// The grid converts between CMPs, 1-based CMP indexes (UV), inline and
// crossline numbers and indexes, bins, survey and real-world coordinates.
//
// A failed validation is reported through Message::fatal (printed, then
// raised as UtlExcept); the checks of the grid's own consistency raise
// UtlExcept directly, printing nothing. A value copied grid; the coordinate
// projector is made on demand and never shared.
//
//   CMPBasicGrid grid(1000, 4, 3, 1, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f, 6,
//                     hCoordinate(0, 0), 0.0, CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
//   int cmp = grid.convertBinToCMP(BinPos(102, 10));     // 1006
//   hCoordinate rw = grid.convertSurveyToRW(grid.convertBinToSurvey(BinPos(102, 12)));
//
// For data known at some bins only, getExtensionLocations tells which border
// bins the data should be extended to and from which known bin; operator<<
// prints the grid's numbering, orientation and corners for people to read.
class CMPBasicGrid {
 public:
  // Pairs of (extension location on the grid's border, known bin it takes its data from).
  typedef std::vector<std::pair<BinPos, BinPos> > ExtensionLocations;

  // Fixed to int: stored grids may hold other values, which are reported.
  enum UnitType : int { FEET = 0, METERS = 1 };
  enum CMPOrderingType : int { ALONG_INLINES = 0, ALONG_CROSSLINES = 1 };

  // The four coordinate spaces a position can be given in.
  static const hString LATITUDE_LONGITUDE;  // "Latitude/Longitude"
  static const hString REAL_WORLD_XY;       // "Real World X/Y"
  static const hString SURVEY_XY;           // "Survey X/Y"
  static const hString INLINE_CROSSLINE;    // "Crossline/Inline"

  // --- construction ---------------------------------------------------------------------
  // Padded-count form: the CMP positions of a line, padding included, given.
  CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
               int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
               float inlineInterval, int numBinsAlongOrderingWithPadding, hCoordinate const& rwOrigin,
               double rotation, UnitType units, CMPOrderingType ordering);
  // Storage-bias form: no padding; both biases must be 0.
  CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
               int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
               float inlineInterval, hCoordinate const& rwOrigin, double rotation, UnitType units,
               double xStorageBias, double yStorageBias, CMPOrderingType ordering);
  // CMP-line form: the padding from the CMP step between lines; both biases must be 0.
  CMPBasicGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int cmpLineInc, int firstCrossline,
               int crosslineInc, int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
               float inlineInterval, hCoordinate const& rwOrigin, double rotation, UnitType units,
               double xStorageBias, double yStorageBias, CMPOrderingType ordering);
  // SGD form: the real-world position of inline 0 / crossline 0, the
  // directions of increasing crossline and inline numbers (radians), the
  // intervals and the first and last inline and crossline.
  CMPBasicGrid(double x0, double y0, double azx, double azy, float dx, float dy, int finl, int linl, int fcrl,
               int lcrl);
  // Empty and not validated: filled through the setters, then myCheckup.
  CMPBasicGrid();
  // Every value; the copy has no projector.
  CMPBasicGrid(CMPBasicGrid const& other);
  // Every value; the target's projector is released.
  CMPBasicGrid& operator=(CMPBasicGrid const& other);
  virtual ~CMPBasicGrid();

  // Same origins (1e-8), numbering, counts, units and ordering; intervals
  // and rotation exactly equal. Derived values and projectors are not compared.
  bool operator==(CMPBasicGrid const& other) const;
  bool operator!=(CMPBasicGrid const& other) const { return !(*this == other); }

  // --- getters --------------------------------------------------------------------------
  UnitType getUnits() const { return myUnits; }
  CMPOrderingType getOrdering() const { return myOrdering; }
  int getFirstInline() const { return myFirstInline; }
  int getInlineInc() const { return myInlineInc; }
  int getNumInlines() const { return myNumInlines; }
  int getLastInline() const;
  int getFirstCrossline() const { return myFirstCrossline; }
  int getCrosslineInc() const { return myCrosslineInc; }
  int getNumCrosslines() const { return myNumCrosslines; }
  int getLastCrossline() const;
  int getFirstCMP() const { return myFirstCMP; }
  int getCMPInc() const { return myCMPInc; }
  // The CMP of the last bin of the last line.
  int getLastCMP() const;
  // CMP increment x CMP positions per line.
  int getCMPLineInc() const;
  int getNumBinsAlongOrderingWithPadding() const { return myNumBinsAlongOrderingWithPadding; }
  int getNumBins() const;
  float getInlineInterval() const { return myInlineInterval; }
  float getCrosslineInterval() const { return myCrosslineInterval; }
  // |crossline interval|, |inline interval|.
  void getBinSizes(float& width, float& height) const;
  void getBinGrid(int& firstInline, int& inlineInc, int& numInlines, int& firstCrossline, int& crosslineInc,
                  int& numCrosslines) const;
  void getCMPInfo(int& firstCMP, int& cmpInc, int& numCrosslines, int& numInlines, CMPOrderingType& ordering) const;
  void getCMPInfo(int& firstCMP, int& cmpInc, int& cmpLineInc, int& numCrosslines, int& numInlines,
                  CMPOrderingType& ordering) const;
  hCoordinate getRWOrigin() const { return myRWOrigin; }
  hCoordinate getSurveyOrigin() const { return mySurveyOrigin; }
  double getRotationAngle() const { return myRotation; }
  // Always 0.0: storage biases are obsolete.
  double getXStorageBias() const { return 0.0; }
  double getYStorageBias() const { return 0.0; }

  // --- numbers and indexes (indexes from 1) ---------------------------------------------
  // (number - first) / increment + 1, not validated.
  int convertInlineToInlineIndex(int inlineNumber) const;
  int getInlineIndex(int inlineNumber) const { return convertInlineToInlineIndex(inlineNumber); }
  int convertCrosslineToCrosslineIndex(int crossline) const;
  int getCrosslineIndex(int crossline) const { return convertCrosslineToCrosslineIndex(crossline); }
  // The number of a validated index.
  int convertInlineIndexToInline(int index) const;
  int convertIndexToInline(int index) const { return convertInlineIndexToInline(index); }
  int convertCrosslineIndexToCrossline(int index) const;
  int convertIndexToCrossline(int index) const { return convertCrosslineIndexToCrossline(index); }
  // The index of a validated bin's inline or crossline.
  int convertBinToInlineIndex(BinPos const& bin) const;
  int getInlineIndex(BinPos const& bin) const { return convertBinToInlineIndex(bin); }
  int convertBinToCrosslineIndex(BinPos const& bin) const;
  int getCrosslineIndex(BinPos const& bin) const { return convertBinToCrosslineIndex(bin); }

  // --- CMPs and CMP indexes ----------------------------------------------------------------
  // The CMP index of validated inline and crossline indexes.
  int convertInlineCrosslineIndexesToCMPIndex(int inlineIndex, int crosslineIndex) const;
  int convertIndexToUVIndex(int inlineIndex, int crosslineIndex) const {
    return convertInlineCrosslineIndexesToCMPIndex(inlineIndex, crosslineIndex);
  }
  int convertInlineCrosslineIndexesToCMP(int inlineIndex, int crosslineIndex) const;
  int convertIndexToCMP(int inlineIndex, int crosslineIndex) const {
    return convertInlineCrosslineIndexesToCMP(inlineIndex, crosslineIndex);
  }
  // The bin of validated indexes (the crossline index checked first).
  BinPos convertInlineCrosslineIndexesToBin(int inlineIndex, int crosslineIndex) const;
  int convertBinToCMPIndex(BinPos const& bin) const;
  int convertBinToUV(BinPos const& bin) const { return convertBinToCMPIndex(bin); }
  int convertBinToCMP(BinPos const& bin) const;
  // The CMP index of a validated CMP (padding not counted).
  int convertCMPToCMPIndex(int cmp) const;
  int getCMPIndex(int cmp) const { return convertCMPToCMPIndex(cmp); }
  int convertCMPToUV(int cmp) const { return convertCMPToCMPIndex(cmp); }
  // The CMP of a validated CMP index.
  int convertCMPIndexToCMP(int index) const;
  int convertUVToCMP(int index) const { return convertCMPIndexToCMP(index); }
  int convertIndexToCMP(int index) const { return convertCMPIndexToCMP(index); }
  int convertCMPIndexToInline(int index) const;
  int convertUVToInline(int index) const { return convertCMPIndexToInline(index); }
  int convertCMPIndexToCrossline(int index) const;
  int convertUVToCrossline(int index) const { return convertCMPIndexToCrossline(index); }
  int convertCMPIndexToInlineIndex(int index) const;
  int convertCMPIndexToCrosslineIndex(int index) const;
  int convertCMPToInlineIndex(int cmp) const;
  int convertCMPToCrosslineIndex(int cmp) const;
  BinPos convertCMPIndexToBin(int index) const;
  BinPos convertUVToBin(int index) const { return convertCMPIndexToBin(index); }
  BinPos convertCMPToBin(int cmp) const;

  // --- coordinates --------------------------------------------------------------------------
  // Survey X of a (fractional) crossline number, survey Y of an inline number.
  double convertCrosslineToSurveyX(int crossline) const;
  double convertCrosslineToSurveyX(double crossline) const;
  double convertCrosslineToSurvey(int crossline) const { return convertCrosslineToSurveyX(crossline); }
  double convertCrosslineToSurvey(double crossline) const { return convertCrosslineToSurveyX(crossline); }
  double convertInlineToSurveyY(int inlineNumber) const;
  double convertInlineToSurveyY(double inlineNumber) const;
  double convertInlineToSurvey(int inlineNumber) const { return convertInlineToSurveyY(inlineNumber); }
  double convertInlineToSurvey(double inlineNumber) const { return convertInlineToSurveyY(inlineNumber); }
  // The survey coordinate of a bin centre.
  hCoordinate convertBinToSurvey(BinPos const& bin) const;
  hCoordinate convertBinToSurvey(ExactBinPos const& bin) const;
  hCoordinate convertCMPToSurvey(int cmp) const;
  // Survey origin -> real-world origin, turned by the rotation.
  hCoordinate convertSurveyToRW(hCoordinate survey) const;
  hCoordinate convertRWToSurvey(hCoordinate rw) const;
  // The nearest bin, not validated (it may lie off the grid).
  BinPos convertSurveyToBin(hCoordinate const& survey) const;
  ExactBinPos convertSurveyToExactBin(hCoordinate const& survey) const;
  // The CMP of the nearest bin (validated).
  int convertSurveyToCMP(hCoordinate const& survey) const;
  void convertSurveyToCMPandBin(hCoordinate const& survey, int& cmp, BinPos& bin) const;
  void convertRWToCMPandBin(hCoordinate const& rw, int& cmp, BinPos& bin) const;

  // --- membership ---------------------------------------------------------------------------
  bool isValidInline(int inlineNumber) const;
  bool isValidCrossline(int crossline) const;
  bool isValidBin(BinPos const& bin) const;
  bool contains(BinPos const& bin) const { return isValidBin(bin); }
  // On the CMP grid, not in the padding.
  bool isValidCMP(int cmp) const;
  bool isValidCMPIndex(int index) const;
  bool isValidUV(int index) const { return isValidCMPIndex(index); }
  bool isValidInlineIndex(int index) const { return index >= 1 && index <= myNumInlines; }
  bool isValidCrosslineIndex(int index) const { return index >= 1 && index <= myNumCrosslines; }
  // The nearest bin is a bin of the grid (a failing check prints its report).
  bool isSurveyCoordInGrid(hCoordinate const& survey) const;
  bool isRWCoordInGrid(hCoordinate const& rw) const;

  // --- setters (each checks its own value only) ---------------------------------------------
  void setFirstCMP(int value) {
    myFirstCMP = value;
    myMakeSteps();
  }
  void setCMPInc(int value) {
    myCMPInc = value;
    myMakeSteps();
  }
  void setFirstInline(int value) {
    myFirstInline = value;
    myMakeSteps();
  }
  void setInlineInc(int value) {
    myInlineInc = value;
    myMakeSteps();
  }
  void setFirstCrossline(int value) {
    myFirstCrossline = value;
    myMakeSteps();
  }
  void setCrosslineInc(int value) {
    myCrosslineInc = value;
    myMakeSteps();
  }
  // At least 1; along inlines the CMP positions of a line grow to it.
  void setNumCrosslines(int n);
  // At least 1; along crosslines the CMP positions of a line grow to it.
  void setNumInlines(int n);
  // Not below the bins of a line.
  void setNumBinsAlongOrderingWithPadding(int n);
  // A non-zero multiple of the CMP increment; the CMP positions of a line become c / increment.
  void setCMPLineInc(int c);
  // Not 0.
  void setInlineInterval(float value);
  void setCrosslineInterval(float value);
  // Raises the CMP positions of a line to the new line length, never lowers them.
  void setOrdering(CMPOrderingType ordering);
  // Also turns the real-world origin to the new rotation.
  void setRotationAngle(double radians);
  void setRWOrigin(hCoordinate origin);
  void setSurveyOrigin(hCoordinate origin) { mySurveyOrigin = origin; }
  // FEET also switches an existing projector to feet; METERS leaves it.
  void setUnits(UnitType units);
  // Only 0 is accepted.
  void setXStorageBias(double bias);
  void setYStorageBias(double bias);

  // The projector of this grid, made on first call (in feet for a FEET grid);
  // the grid owns it.
  CoordinateProjector* getProjector() const;

  // --- extension locations -----------------------------------------------------------------
  // Every corner not itself known takes the known bin nearest to it (the
  // later of equally near ones); every border line beyond the outermost known
  // inline or crossline takes the bins of that line, corners excepted. Sides
  // go by line numbers: side 1 pairs the smallest known inline with the first
  // inline, side 2 the largest with the last; crosslines alike. A bin off the
  // grid fails with its bin report. With no known bins a grid of one bin
  // gives nothing and a larger grid fails with the CMP report for -1 (unless
  // -1 is one of its CMPs). The caller owns the result.
  hHandle<ExtensionLocations> getExtensionLocations(std::vector<BinPos> const& bins) const;
  // The same for survey positions, each taken to its nearest bin; corner
  // distances are measured from the positions themselves.
  hHandle<ExtensionLocations> getExtensionLocations(std::vector<hCoordinate> const& positions) const;

  // --- SGD form and CMP calculation ---------------------------------------------------------
  // -1 when AZY is a quarter turn clockwise from AZX, 1 counterclockwise, 0 otherwise.
  static int myIsPerpendicular(double azx, double azy);
  // Raises, with every reason, when the ten values describe no grid.
  static void myValidateSGDParameters(double x0, double y0, double azx, double azy, float dx, float dy, int finl,
                                      int linl, int fcrl, int lcrl);
  // The grid can be given in the ten SGD values; reasons why not.
  bool isValidForSGDGrid(std::vector<hString>& reasons) const;
  bool isValidForSGDGrid() const;
  // The ten SGD values; raises when the grid cannot be given in them.
  void getSGDGridValues(double& x0, double& y0, double& azx, double& azy, float& dx, float& dy, int& finl,
                        int& linl, int& fcrl, int& lcrl) const;
  // First CMP and increment from two CMPs at 1-based positions; false when
  // they cannot tell (outputs untouched).
  static bool calculateCMP(int cmp1, unsigned int pos1, int cmp2, unsigned int pos2, int& firstCMP, int& cmpInc);
  // First CMP, line increment and increment from three CMPs on lines of
  // binsPerLine bins; false when they cannot tell.
  static bool calculateCMP(int binsPerLine, int cmp1, unsigned int pos1, int cmp2, unsigned int pos2, int cmp3,
                           unsigned int pos3, int& firstCMP, int& cmpLineInc, int& cmpInc);

 protected:
  // The consistency check: counts, intervals, CMP increment, CMP positions
  // of a line; then every derived value, and numbers that fit 32 bits.
  void myCheckup();
  // Every value of other, derived ones included, while this grid keeps its
  // projector (switched to feet when other is in feet, as setUnits does).
  void myTakeValues(CMPBasicGrid const& other);

 private:
  friend std::ostream& operator<<(std::ostream& out, CMPBasicGrid const& grid);

  // The common work of the extension: positions is empty (distances from
  // the bin centres) or holds one position per bin, in the same order.
  hHandle<ExtensionLocations> myGetExtensionLocations(std::vector<BinPos> const& bins,
                                                      std::vector<hCoordinate> const& positions) const;
  // When best >= the distance from position to the corner, the distance
  // becomes best and cmp bestCMP.
  void myTestCorner(hCoordinate position, double cornerX, double cornerY, double& best, int& bestCMP, int cmp) const;
  // The corner bins (1st,1st), (1st,last), (last,last), (last,1st) by inline and crossline.
  void myCornerBins(BinPos corners[4]) const;
  // Every value of other but the projector.
  void myCopyValues(CMPBasicGrid const& other);
  // The values the constructors are given, stored unchecked.
  void myAssign(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
                int firstInline, int inlineInc, hCoordinate const& surveyOrigin, float crosslineInterval,
                float inlineInterval, hCoordinate const& rwOrigin, UnitType units, CMPOrderingType ordering);
  void myComputeCMPLine();
  // The divisions by the increments and line lengths, the step lengths and
  // whether the grid is plain; made again by everything that changes the
  // numbering or the intervals.
  void myMakeSteps();
  // The per-trace conversions are inline below. On a plain grid, values
  // plainly on it are converted through the kept steps; everything else
  // goes through these, which check, report and compute as the interface
  // describes.
  int myCheckedBinToCMPIndex(BinPos const& bin) const;
  int myCheckedIndexesToCMPIndex(int inlineIndex, int crosslineIndex) const;
  int myCheckedCMPToCMPIndex(int cmp) const;
  int myCheckedCMPIndexToCMP(int index) const;
  BinPos myCheckedCMPIndexToBin(int index) const;
  // Integer results are formed in 64 bits and narrowed as the 32-bit
  // arithmetic of the interface would wrap them, without overflow traps.
  static int myNarrow(long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }
  // On a plain grid: the index (from 1) of number on the line of count
  // numbers from first by step; false when it is not one of them.
  static bool myIndexOnLine(int number, int first, int count, StepDivision const& step, int& index);
  // On a plain grid: true when bin is a bin of the grid, with its CMP line
  // and its position in that line (both from 0).
  bool myPlaceBin(BinPos const& bin, int& line, int& position) const;
  // On a plain grid: true when cmp is a CMP of the grid, with k, its steps
  // from the first CMP, and line, its line from 0.
  bool myPlaceCMP(int cmp, long long& k, long long& line) const;
  // Raises (method) when the last inline, crossline or CMP, or the CMP line
  // increment, is beyond 32-bit numbers, naming the numbers.
  void myCheckNumbersFit(char const* method) const;
  static void myCheckStorageBias(double xBias, double yBias);
  // The value, or a UtlExcept naming the operation when it is 0 (a division by it would end the process).
  static long long myDivisor(long long value, char const* what, char const* operation);
  // The inline and crossline numbers of a CMP index already validated.
  BinPos myIndexToBin(int index, char const* operation) const;
  // Validations with their reports.
  void myCheckBin(BinPos const& bin, char const* origin) const;
  void myCheckCMPIndex(int index, char const* origin) const;
  void myCheckInlineIndex(int index, char const* origin) const;
  void myCheckCrosslineIndex(int index, char const* origin) const;
  static bool myOnLine(int number, int first, int increment, int last, char const* operation);

  UnitType myUnits;
  int myCrosslineInc;
  int myFirstCrossline;
  int myInlineInc;
  int myFirstInline;
  int myCMPInc;
  int myNumCMPLines;
  int myNumBinsAlongOrderingWithPadding;
  int myNumBinsAlongOrdering;
  int myPadding;
  int myFirstCMP;
  int myNumCrosslines;
  int myNumInlines;
  float myInlineInterval;
  float myCrosslineInterval;
  float myBinHeight;
  float myBinWidth;
  hCoordinate myRWOrigin;
  hCoordinate myRotatedOrigin;
  hCoordinate mySurveyOrigin;
  double myRotation;
  double myCos;
  double mySin;
  double myNegCos;
  double myNegSin;
  CMPOrderingType myOrdering;
  // Derived by myMakeSteps. The grid is plain when its counts, increments
  // and line lengths are consistent and its bins, last inline, crossline
  // and CMP are counted and reached without passing 32 bits: a number is
  // then on a line exactly when it lies a whole number of steps, fewer than
  // the count, from the first, and a CMP is valid exactly when its line and
  // position are.
  bool myIsPlain;
  long long myNumBinsOfGrid;
  // The interval divided by the increment when the increment is a positive
  // power of 2 (the division exact), else 0.
  double myInlineStepLength;
  double myCrosslineStepLength;
  bool myInlineStepExact;  // the step length is not 0
  bool myCrosslineStepExact;
  StepDivision myInlineStep;
  StepDivision myCrosslineStep;
  StepDivision myCMPStep;
  StepDivision myLineStep;   // by the CMP positions of a line, padding included
  StepDivision myAlongStep;  // by the bins of a line
  mutable CoordinateProjector* myProjector;
};

// --- the per-trace conversions ----------------------------------------------------------------

inline int CMPBasicGrid::getLastInline() const {
  return myNarrow(myFirstInline + (static_cast<long long>(myNumInlines) - 1) * myInlineInc);
}

inline int CMPBasicGrid::getLastCrossline() const {
  return myNarrow(myFirstCrossline + (static_cast<long long>(myNumCrosslines) - 1) * myCrosslineInc);
}

inline int CMPBasicGrid::getLastCMP() const {
  long long const steps = static_cast<long long>(myNumBinsAlongOrderingWithPadding) * myNumCMPLines - myPadding - 1;
  return myNarrow(myFirstCMP + steps * myCMPInc);
}

inline bool CMPBasicGrid::isValidCMPIndex(int index) const {
  return index >= 1 && index <= static_cast<long long>(myNumCrosslines) * myNumInlines;
}

inline bool CMPBasicGrid::myIndexOnLine(int number, int first, int count, StepDivision const& step, int& index) {
  long long steps = 0;
  if (!step.divideWhole(static_cast<long long>(number) - first, steps) || steps >= count) return false;
  index = static_cast<int>(steps + 1);
  return true;
}

// k, below 2^32, divides naturally by the line length (positive on a plain grid).
inline bool CMPBasicGrid::myPlaceCMP(int cmp, long long& k, long long& line) const {
  if (!myCMPStep.divideWhole(static_cast<long long>(cmp) - myFirstCMP, k)) return false;
  long long position = 0;
  myLineStep.divideNatural(static_cast<std::uint64_t>(k), line, position);
  return line < myNumCMPLines && position < myNumBinsAlongOrdering;
}

inline bool CMPBasicGrid::myPlaceBin(BinPos const& bin, int& line, int& position) const {
  int inlineIndex = 0;
  int crosslineIndex = 0;
  if (!myIsPlain || !myIndexOnLine(bin.getInline(), myFirstInline, myNumInlines, myInlineStep, inlineIndex) ||
      !myIndexOnLine(bin.getCrossline(), myFirstCrossline, myNumCrosslines, myCrosslineStep, crosslineIndex))
    return false;
  bool const alongInlines = myOrdering == ALONG_INLINES;
  line = (alongInlines ? inlineIndex : crosslineIndex) - 1;
  position = (alongInlines ? crosslineIndex : inlineIndex) - 1;
  return true;
}

inline int CMPBasicGrid::convertBinToCMPIndex(BinPos const& bin) const {
  int line = 0;
  int position = 0;
  if (myPlaceBin(bin, line, position)) return static_cast<int>(line * myNumBinsAlongOrdering + position + 1);
  return myCheckedBinToCMPIndex(bin);
}

inline int CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex(int inlineIndex, int crosslineIndex) const {
  if (myIsPlain && isValidInlineIndex(inlineIndex) && isValidCrosslineIndex(crosslineIndex))
    return myOrdering == ALONG_INLINES
               ? myNarrow((static_cast<long long>(inlineIndex) - 1) * myNumCrosslines + crosslineIndex)
               : myNarrow((static_cast<long long>(crosslineIndex) - 1) * myNumInlines + inlineIndex);
  return myCheckedIndexesToCMPIndex(inlineIndex, crosslineIndex);
}

inline int CMPBasicGrid::convertCMPIndexToCMP(int index) const {
  if (!myIsPlain || index < 1 || index > myNumBinsOfGrid) return myCheckedCMPIndexToCMP(index);
  // index - 1 lies below the bins of the grid, fewer than 2^31.
  long long line = 0;
  long long position = 0;
  myAlongStep.divideNatural(static_cast<std::uint64_t>(index) - 1, line, position);
  long long const j = static_cast<long long>(index) - 1;
  return myNarrow(myFirstCMP + j * myCMPInc + line * myPadding * myCMPInc);
}

inline int CMPBasicGrid::convertBinToCMP(BinPos const& bin) const {
  int line = 0;
  int position = 0;
  if (myPlaceBin(bin, line, position))
    return myNarrow(myFirstCMP + (static_cast<long long>(line) * myNumBinsAlongOrderingWithPadding + position) * myCMPInc);
  return convertCMPIndexToCMP(myCheckedBinToCMPIndex(bin));
}

inline int CMPBasicGrid::convertCMPToCMPIndex(int cmp) const {
  long long k = 0;
  long long line = 0;
  if (myIsPlain && myPlaceCMP(cmp, k, line)) return myNarrow(k + 1 - line * myPadding);
  return myCheckedCMPToCMPIndex(cmp);
}

inline BinPos CMPBasicGrid::convertCMPIndexToBin(int index) const {
  if (!myIsPlain || index < 1 || index > myNumBinsOfGrid) return myCheckedCMPIndexToBin(index);
  long long line = 0;
  long long position = 0;
  myAlongStep.divideNatural(static_cast<std::uint64_t>(index) - 1, line, position);
  if (myOrdering == ALONG_INLINES)
    return BinPos(myNarrow(myFirstInline + line * myInlineInc), myNarrow(myFirstCrossline + position * myCrosslineInc));
  return BinPos(myNarrow(myFirstInline + position * myInlineInc), myNarrow(myFirstCrossline + line * myCrosslineInc));
}

// The general formula, (number - first) / increment + 1.0, less 1.0, times
// the interval, from the origin. Where the increment is a positive power of
// 2 the quotient is exact and adding and taking 1.0 changes nothing (below
// 2^33 and never -0, it keeps its last bit within the 53 of a double), so
// the offset times the interval divided by the increment (exact too) is the
// same product; where the number lies a whole number of steps from the
// first, the quotient is that number; else the formula is worked as it
// stands.
inline double CMPBasicGrid::convertCrosslineToSurveyX(int crossline) const {
  long long const offset = static_cast<long long>(crossline) - myFirstCrossline;
  if (__builtin_expect(myCrosslineStepExact, 1))
    return mySurveyOrigin.getX() + static_cast<double>(offset) * myCrosslineStepLength;
  long long steps = 0;
  if (myCrosslineStep.divideWhole(offset, steps))
    return mySurveyOrigin.getX() + static_cast<double>(steps) * myCrosslineInterval;
  return convertCrosslineToSurveyX(static_cast<double>(crossline));
}

inline double CMPBasicGrid::convertInlineToSurveyY(int inlineNumber) const {
  long long const offset = static_cast<long long>(inlineNumber) - myFirstInline;
  if (__builtin_expect(myInlineStepExact, 1))
    return mySurveyOrigin.getY() + static_cast<double>(offset) * myInlineStepLength;
  long long steps = 0;
  if (myInlineStep.divideWhole(offset, steps))
    return mySurveyOrigin.getY() + static_cast<double>(steps) * myInlineInterval;
  return convertInlineToSurveyY(static_cast<double>(inlineNumber));
}

inline hCoordinate CMPBasicGrid::convertBinToSurvey(BinPos const& bin) const {
  // One test for the common grid whose both step lengths are exact.
  if (__builtin_expect(myInlineStepExact & myCrosslineStepExact, 1))
    return hCoordinate(
        mySurveyOrigin.getX() +
            static_cast<double>(static_cast<long long>(bin.getCrossline()) - myFirstCrossline) * myCrosslineStepLength,
        mySurveyOrigin.getY() +
            static_cast<double>(static_cast<long long>(bin.getInline()) - myFirstInline) * myInlineStepLength);
  return hCoordinate(convertCrosslineToSurveyX(bin.getCrossline()), convertInlineToSurveyY(bin.getInline()));
}

inline hCoordinate CMPBasicGrid::convertSurveyToRW(hCoordinate survey) const {
  hCoordinate const c = survey - mySurveyOrigin + myRotatedOrigin;
  return hCoordinate(c.getX() * myCos - c.getY() * mySin, c.getY() * myCos + c.getX() * mySin);
}

// The grid's report: its numbering, CMP ordering, padding, units, rotation
// and the four corners with their CMPs, real-world and survey coordinates,
// line by line (each line flushed), in the stream's number format.
std::ostream& operator<<(std::ostream& out, CMPBasicGrid const& grid);

#endif

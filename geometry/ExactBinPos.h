#ifndef GEOMETRY_EXACTBINPOS_H
#define GEOMETRY_EXACTBINPOS_H

// A position in the CMP grid by fractional inline and crossline numbers,
// as the grid's conversions from coordinates give it. Read-only once built.
class ExactBinPos {
 public:
  ExactBinPos(double inlineNumber, double crosslineNumber) : myInline(inlineNumber), myCrossline(crosslineNumber) {}
  ExactBinPos(ExactBinPos const&) = default;
  ExactBinPos& operator=(ExactBinPos const&) = default;
  virtual ~ExactBinPos();

  double getInline() const { return myInline; }
  double getCrossline() const { return myCrossline; }

 private:
  double myInline;
  double myCrossline;
};

#endif

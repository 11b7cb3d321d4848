#ifndef GEOMETRY_BINPOS_H
#define GEOMETRY_BINPOS_H

#include <iosfwd>

class TwoIntKey;

// A bin of the CMP grid by its inline and crossline numbers as the survey
// labels them (not 1-based indexes). A plain value; (0, 0) by default.
class BinPos {
 public:
  BinPos() : myInline(0), myCrossline(0) {}
  BinPos(int inlineNumber, int crosslineNumber) : myInline(inlineNumber), myCrossline(crosslineNumber) {}
  // The prime as inline, the secondary as crossline.
  explicit BinPos(TwoIntKey const& key);

  int getInline() const { return myInline; }
  int getCrossline() const { return myCrossline; }
  void setInline(int inlineNumber) { myInline = inlineNumber; }
  void setCrossline(int crosslineNumber) { myCrossline = crosslineNumber; }

  bool operator==(BinPos const& other) const { return myInline == other.myInline && myCrossline == other.myCrossline; }
  bool operator!=(BinPos const& other) const { return !(*this == other); }
  // Inline first, then crossline, signed.
  bool operator<(BinPos const& other) const {
    return myInline < other.myInline || (myInline == other.myInline && myCrossline < other.myCrossline);
  }

 private:
  int myInline;
  int myCrossline;
};

// Writes "[inline,crossline]" in the stream's integer format.
std::ostream& operator<<(std::ostream& out, BinPos const& bin);

#endif

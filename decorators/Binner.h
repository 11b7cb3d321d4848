#ifndef DECORATORS_BINNER_H
#define DECORATORS_BINNER_H

#include <iosfwd>
#include <list>
#include <memory>
#include <vector>

#include "decorators/BinnerIndex.h"
#include "decorators/BinnerSingleBin.h"
#include "utility/DataType.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

// The bin definitions for one attribute: closed intervals, each with a value
// of its own (normally its centre), made in runs of equal steps by addBins.
// binValues replaces each value of an array by the value of the first bin
// (in the order made) that holds it, found by a binary search over the bins'
// bounds (BinnerIndex, built at the first binValues after the bins changed);
// a value below every bin or above every bin is handled by the lower or upper
// option; a value between bins is kept. A plain value object: copies share
// the (unchanging) bins and their index.
//
// Text form, one item a line, keywords matched with case:
//   BinnerStart
//   attributename OFFSET
//   minvalue 100        (one line per addBins call, then likewise)
//   maxvalue 3000       maxvalue, increment and width lines
//   increment 50
//   width 0
//   loweroption 2
//   upperoption 2
//   BinnerEnd
// Numbers are written with the stream's precision: set it for exact values.
class Binner {
 public:
  // What happens to a value outside all bins (stored as an int; every value
  // other than 0 and 1 keeps the value).
  enum UnbinnedValueOptions : int { SetNoValue = 0, UseOuterBinValue = 1, KeepValue = 2 };

  // The most bins a Binner holds (each value binned walks the bins).
  static const unsigned int MaxBins;

  // No bins; both options KeepValue; no attribute name.
  Binner();
  // Member by member; the copy shares the bins.
  Binner(Binner const& other) = default;
  Binner& operator=(Binner const& other) = default;
  virtual ~Binner();

  // Records the four arguments, then makes bins. Increment 0: one bin from
  // max - width / 2 to max + width / 2 with the value min. Any other
  // increment: bins of that width centred on min, min + increment, ... up to
  // max (none when max < min). A negative increment, a step too small to
  // advance the bounds, or more than MaxBins bins in all is refused, and
  // nothing is recorded.
  virtual void addBins(double min, double max, double increment, double width);
  virtual void setLowerOption(UnbinnedValueOptions option);
  virtual void setUpperOption(UnbinnedValueOptions option);
  virtual UnbinnedValueOptions getLowerOption();
  virtual UnbinnedValueOptions getUpperOption();
  // Bins the n values at values (int16, int32, int64, float32 or float64) in
  // place; returns how many a bin replaced (not those an option replaced).
  // Other types: 0 and nothing changed. A NaN is kept.
  virtual unsigned int binValues(void* values, DataType type, unsigned int n) const;
  virtual unsigned int numberOfBins() const;
  virtual std::list<hHandle<BinnerSingleBin> > const& getBinList() const;

  void putAttributeName(hUCString const& name);
  hUCString const& getAttributeName() const;
  // The arguments of every addBins call, in call order.
  std::list<double> const& getOriginalMinValues() const;
  std::list<double> const& getOriginalMaxValues() const;
  std::list<double> const& getOriginalIncrements() const;
  std::list<double> const& getOriginalWidths() const;
  // Widens the outermost bounds to a bin's bounds (strictly: on equal bounds
  // the earlier bin's value stays), with the bin's value.
  void checkBinableValues(double min, double max, double value);
  // Removes the bins and the recorded arguments; keeps options and name.
  void clearCurrentDefinitions();

  // The text form. Reading: a first word other than "BinnerStart" is
  // consumed and changes nothing. Then the block is read up to "BinnerEnd"
  // or the end of the stream; unknown words are skipped. A keyword without a
  // number after it, or fewer maxvalue, increment or width entries than
  // minvalue entries, is refused (fatal) with the Binner unchanged;
  // otherwise the definitions are replaced by the block's, through addBins.
  friend std::ostream& operator<<(std::ostream& out, Binner const& binner);
  friend std::istream& operator>>(std::istream& in, Binner& binner);

 private:
  template <class T>
  unsigned int binAValue(T* values, unsigned int n) const;
  // Walks the bins of one addBins run, refusing what addBins refuses with
  // room bins left, and hands each bin to make; returns their number.
  template <class Make>
  static unsigned int myWalkRun(double min, double max, double increment, double width, unsigned int room,
                                Make const& make);

  UnbinnedValueOptions myLowerOption;
  UnbinnedValueOptions myUpperOption;
  double myLowestMin;
  double myLowestMinValue;
  double myHighestMax;
  double myHighestMaxValue;
  std::list<hHandle<BinnerSingleBin> > myBins;
  // The bins again, side by side, for binning.
  std::vector<BinnerSingleBin> myBinsInOrder;
  // The search structure over myBinsInOrder, made when first needed and
  // dropped when the bins change; taken and set atomically, so that binValues
  // and copies may run on several threads at once.
  class IndexCache {
   public:
    IndexCache() = default;
    IndexCache(IndexCache const& other) : myIndex(std::atomic_load(&other.myIndex)) {}
    IndexCache& operator=(IndexCache const& other) {
      std::atomic_store(&myIndex, std::atomic_load(&other.myIndex));
      return *this;
    }
    // The index of bins, made now when there is none.
    std::shared_ptr<BinnerIndex const> get(std::vector<BinnerSingleBin> const& bins) const;
    void drop() { std::atomic_store(&myIndex, std::shared_ptr<BinnerIndex const>()); }

   private:
    mutable std::shared_ptr<BinnerIndex const> myIndex;
  };
  IndexCache myIndex;
  hUCString myAttributeName;
  std::list<double> myMinValues;
  std::list<double> myMaxValues;
  std::list<double> myIncrements;
  std::list<double> myWidths;
};

#endif

#ifndef UTILITY_TIMER_H
#define UTILITY_TIMER_H

#include "utility/hString.h"

// Measures the wall-clock and processor time spent between start() and
// stop() and keeps the totals over all measurements.
class Timer {
 public:
  Timer(hString const& name);
  Timer(char const* name);

  // Sets all times and stamps to 0, and the count too when clearCount is true.
  void reset(bool clearCount);
  // Begins a measurement (a second start simply restarts it).
  void start();
  // Ends the running measurement and adds it to the totals; without one,
  // only clears the current times.
  void stop();

  double getTotalElapsedTime() const;
  double getTotalCPUTime() const;
  double getCurrentElapsedTime() const;
  double getCurrentCPUTime() const;
  // The totals divided by the count; 0 when nothing was measured.
  double getAverageElapsedTime() const;
  double getAverageCPUTime() const;

  // "<name>: CPU <s> Elapsed <s> (Called:<n> time[s])".
  hString getTotalTimes() const;
  // Appends that text and a newline to the file; reports an error when the
  // file cannot be opened for appending.
  void getTotalTimes(char const* file) const;
  void getTotalTimes(hString const& file) const;

 private:
  hString myName;
  double myTotalElapsed;
  double myTotalCPU;
  double myCurrentElapsed;
  double myCurrentCPU;
  double myStartElapsed;
  double myStartCPU;
  int myCount;
};

#endif

/*
 * Accumulates wall-clock and processor time over start/stop pairs. start() stamps both clocks.
 * stop() turns the stamps into the current times, adds them to the totals, counts the measurement
 * and clears the stamps, so a nonzero elapsed stamp marks a running measurement. Averages divide
 * the totals by that count, and getTotalTimes formats the totals as one line, either returned or
 * appended to a file.
 */
#include "utility/Timer.h"

#include <cstdio>

#include "utility/Message.h"
#include "utility/hUtl.h"

Timer::Timer(hString const& name)
    : myName(name),
      myTotalElapsed(0.0),
      myTotalCPU(0.0),
      myCurrentElapsed(0.0),
      myCurrentCPU(0.0),
      myStartElapsed(0.0),
      myStartCPU(0.0),
      myCount(0) {}

// A null name becomes an empty text before delegating to the hString constructor.
Timer::Timer(char const* name) : Timer(hString(name != nullptr ? name : "")) {}

// The stamps are cleared too, so a stop() right after reset() measures nothing.
void Timer::reset(bool clearCount) {
  myTotalElapsed = myTotalCPU = 0.0;
  myCurrentElapsed = myCurrentCPU = 0.0;
  myStartElapsed = myStartCPU = 0.0;
  if (clearCount) myCount = 0;
}

// A second start() overwrites the stamps without adding anything to the totals.
void Timer::start() {
  myCurrentElapsed = myCurrentCPU = 0.0;
  myStartElapsed = hUtl::theTime();
  myStartCPU = hUtl::cpuTime();
}

void Timer::stop() {
  // A zero elapsed stamp means nothing is running. For example, after stop() twice in a row, the
  // second call only zeroes the current times and leaves totals and count alone.
  if (myStartElapsed > 0.0) {
    double cpu = hUtl::cpuTime();
    double elapsed = hUtl::theTime();
    myCurrentElapsed = elapsed - myStartElapsed;
    myCurrentCPU = cpu - myStartCPU;
    myTotalElapsed += myCurrentElapsed;
    myTotalCPU += myCurrentCPU;
    ++myCount;
    myStartElapsed = myStartCPU = 0.0;
  } else {
    myCurrentElapsed = myCurrentCPU = 0.0;
  }
}

double Timer::getTotalElapsedTime() const { return myTotalElapsed; }
double Timer::getTotalCPUTime() const { return myTotalCPU; }
double Timer::getCurrentElapsedTime() const { return myCurrentElapsed; }
double Timer::getCurrentCPUTime() const { return myCurrentCPU; }
// Guards the division. Totals of 3.0 over a count of 2 give 1.5.
double Timer::getAverageElapsedTime() const { return myCount == 0 ? 0.0 : myTotalElapsed / myCount; }
double Timer::getAverageCPUTime() const { return myCount == 0 ? 0.0 : myTotalCPU / myCount; }

hString Timer::getTotalTimes() const {
  hString text;
  // The suffix is "" only for a count of 1, so 0 and 2 both print "times".
  text.printf("%s: CPU %.3f Elapsed %.3f (Called:%d time%s)", myName.c_str(), myTotalCPU, myTotalElapsed, myCount,
              myCount == 1 ? "" : "s");
  return text;
}

void Timer::getTotalTimes(char const* file) const {
  // The file is opened in append mode. A null name opens nothing and takes the error path, which
  // prints an empty name.
  std::FILE* out = file != nullptr ? std::fopen(file, "a") : nullptr;
  if (out == nullptr) {
    Message::error("Timer::getTotalTimes", 0, "Could not open the output file %s ... !", file != nullptr ? file : "");
    return;
  }
  hString text = getTotalTimes();
  std::fprintf(out, "%s\n", text.c_str());
  std::fclose(out);
}

void Timer::getTotalTimes(hString const& file) const { getTotalTimes(file.c_str()); }

/*
 * Keeps a table of eleven process-wide clocks, each of which totals time and process counters over
 * the runs between a start and a stop. A start records a wall-clock reading from gettimeofday, the
 * user and system ticks from times, and the rusage counters. A stop adds the differences since
 * that start to the totals. The public routines look up their clock through clockNumbered or
 * initialisedClock, which print a message and return null on misuse, so the call then does nothing
 * more.
 */
#include "baselib/base/UtTimer.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdio>

namespace {

// This is the highest valid clock number, so the table has lastClock + 1 entries.
constexpr int32_t lastClock = 10;

struct Clock {
  bool initialised = false;
  bool running = false;
  double elapsed = 0;    // seconds
  double processor = 0;  // seconds
  int32_t minorFaults = 0;
  int32_t majorFaults = 0;
  int32_t swaps = 0;
  int32_t blockInputs = 0;
  int32_t blockOutputs = 0;
  // Readings at the last start.
  struct timeval wall = {};
  clock_t ticks = 0;  // user + system
  struct rusage usage = {};
};

Clock clocks[lastClock + 1];

long ticksPerSecond() {
  static long const ticks = sysconf(_SC_CLK_TCK);
  // sysconf returns -1 when it cannot answer. The tick rate then falls back to 100 per second, and
  // the answer is read only once.
  return ticks > 0 ? ticks : 100;
}

clock_t processTicks() {
  struct tms t;
  times(&t);
  return t.tms_utime + t.tms_stime;
}

// The clock of that number, or null after the message for a bad number.
Clock* clockNumbered(int32_t n) {
  if (n < 0 || n > lastClock) {
    std::fprintf(stderr, " Clock numbers must be 0-%d\n", lastClock);
    return nullptr;
  }
  return &clocks[n];
}

// The initialised clock of that number, or null after the message.
Clock* initialisedClock(int32_t n) {
  Clock* clock = clockNumbered(n);
  if (clock != nullptr && !clock->initialised) {
    std::fprintf(stderr, " Clock %d has not been initialised.\n", n);
    return nullptr;
  }
  return clock;
}

void start(Clock& clock) {
  gettimeofday(&clock.wall, nullptr);
  clock.ticks = processTicks();
  getrusage(RUSAGE_SELF, &clock.usage);
  clock.running = true;
}

// The rusage counters are long, and each difference is narrowed to the 32-bit totals.
int32_t difference(long now, long then) { return static_cast<int32_t>(now - then); }

void stop(Clock& clock) {
  struct timeval wall;
  gettimeofday(&wall, nullptr);
  clock_t const ticks = processTicks();
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // The microsecond difference may be negative and still gives the right sum. From 1.9 s to 3.1 s
  // it is 2 s plus -0.8 s, which makes 1.2 s.
  clock.elapsed += static_cast<double>(wall.tv_sec - clock.wall.tv_sec) +
                   static_cast<double>(wall.tv_usec - clock.wall.tv_usec) / 1000000.0;
  clock.processor += static_cast<double>(ticks - clock.ticks) / static_cast<double>(ticksPerSecond());
  clock.minorFaults += difference(usage.ru_minflt, clock.usage.ru_minflt);
  clock.majorFaults += difference(usage.ru_majflt, clock.usage.ru_majflt);
  clock.swaps += difference(usage.ru_nswap, clock.usage.ru_nswap);
  clock.blockInputs += difference(usage.ru_inblock, clock.usage.ru_inblock);
  clock.blockOutputs += difference(usage.ru_oublock, clock.usage.ru_oublock);
  clock.running = false;
}

}  // namespace

extern "C" {

void UT_tminit(int32_t n) {
  Clock* clock = clockNumbered(n);
  if (clock == nullptr) return;
  *clock = Clock();
  clock->initialised = true;
  start(*clock);
}

void ut_tminit_(int32_t* n) { UT_tminit(*n); }

void UT_tmstart(int32_t n) {
  Clock* clock = initialisedClock(n);
  if (clock != nullptr) start(*clock);
}

void ut_tmstart_(int32_t* n) { UT_tmstart(*n); }

void UT_tmstop(int32_t n) {
  Clock* clock = initialisedClock(n);
  if (clock == nullptr) return;
  if (!clock->running) {
    std::fprintf(stderr, " Clock %d in not running.\n", n);
    return;
  }
  stop(*clock);
}

void ut_tmstop_(int32_t* n) { UT_tmstop(*n); }

void UT_tmtime(int32_t n, double* elapsed, double* processor) {
  Clock* clock = initialisedClock(n);
  if (clock == nullptr) return;
  bool const wasRunning = clock->running;
  if (wasRunning) stop(*clock);
  *elapsed = clock->elapsed;
  *processor = clock->processor;
  if (wasRunning) start(*clock);
}

void ut_tmtime_(int32_t* n, double* elapsed, double* processor) { UT_tmtime(*n, elapsed, processor); }
}

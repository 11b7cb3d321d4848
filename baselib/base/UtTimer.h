#ifndef BASELIB_BASE_UTTIMER_H
#define BASELIB_BASE_UTTIMER_H

#include <cstdint>

// Eleven numbered clocks (0 to 10) that total the elapsed and processor time
// of program phases, with the page faults, swaps and block operations of the
// process over the same runs. Clocks are process-wide and start
// uninitialised. A misuse (a clock number outside 0-10, a clock never
// initialised, stopping a clock that is not running) prints a line on
// standard error and the call does nothing else. The lower-case routines take
// their arguments by reference.
extern "C" {

// Clears the clock's totals, marks it initialised and starts it.
void UT_tminit(int32_t clock);
void ut_tminit_(int32_t* clock);
// Takes the start readings and marks the clock running.
void UT_tmstart(int32_t clock);
void ut_tmstart_(int32_t* clock);
// Adds the run since the start to the totals and marks the clock stopped.
void UT_tmstop(int32_t clock);
void ut_tmstop_(int32_t* clock);
// The totals in seconds; a running clock is stopped and started again, so
// the totals include the current run and the clock goes on running.
void UT_tmtime(int32_t clock, double* elapsed, double* processor);
void ut_tmtime_(int32_t* clock, double* elapsed, double* processor);
}

#endif

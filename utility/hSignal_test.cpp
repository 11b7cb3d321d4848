/*
 * Tests the signal helpers from utility/hSignal.h: the SIGUSR1 and SIGUSR2 installers, plain
 * install and reset, the failure returns, the default action after a reset, and floating-point
 * error trapping. Each handler test installs recordSignal, reads the disposition back with
 * sigaction, sends the signal to this process and polls the two shared counters. The counters are
 * never cleared, so every wait asks for a running total. The death tests run their bodies in child
 * processes, so a trap or a fatal SIGUSR2 there does not end the test runner.
 */
#include "utility/hSignal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Written only by recordSignal; volatile sig_atomic_t lets the handler and the polling loop in
// waitForSignals share them.
volatile sig_atomic_t lastSignal = 0;
volatile sig_atomic_t signalCount = 0;

void recordSignal(int signal) {
  lastSignal = signal;
  signalCount = signalCount + 1;
}

// Waits (at most about five seconds) until count signals have been handled.
bool waitForSignals(int count) {
  // 5000 pauses of one millisecond give the five-second bound, and the loop stops early once the
  // count is reached.
  for (int i = 0; i < 5000 && signalCount < count; ++i) {
    timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  // The count is checked again after the loop, so a signal handled during the last pause still
  // counts.
  return signalCount >= count;
}

// Passing a null new action makes sigaction only report the current one, leaving the disposition
// unchanged.
struct sigaction currentAction(int signal) {
  struct sigaction action = {};
  sigaction(signal, nullptr, &action);
  return action;
}

TEST(hSignal, UserSignalHandlersRunWithRestartFlag) {
  ASSERT_EQ(signalSIGUSR1(recordSignal), 0);
  struct sigaction action = currentAction(SIGUSR1);
  EXPECT_EQ(action.sa_handler, recordSignal);
  // signalSIGUSR1 must set SA_RESTART, whereas setSignalHandler must not (see the next test).
  EXPECT_NE(action.sa_flags & SA_RESTART, 0);
  ASSERT_EQ(raiseSIGUSR1(getpid()), 0);
  ASSERT_TRUE(waitForSignals(1));
  EXPECT_EQ(lastSignal, SIGUSR1);

  ASSERT_EQ(signalSIGUSR2(recordSignal), 0);
  EXPECT_NE(currentAction(SIGUSR2).sa_flags & SA_RESTART, 0);
  ASSERT_EQ(raiseSIGUSR2(getpid()), 0);
  // signalCount already holds 1 from the SIGUSR1 above, so the second signal is awaited as a total
  // of 2.
  ASSERT_TRUE(waitForSignals(2));
  EXPECT_EQ(lastSignal, SIGUSR2);
}

TEST(hSignal, SetSignalHandlerInstallsWithoutFlags) {
  ASSERT_EQ(setSignalHandler(SIGUSR1, recordSignal), 0);
  struct sigaction action = currentAction(SIGUSR1);
  EXPECT_EQ(action.sa_handler, recordSignal);
  // A handler installed through setSignalHandler carries no SA_RESTART.
  EXPECT_EQ(action.sa_flags & SA_RESTART, 0);
  ASSERT_EQ(raiseSIGUSR1(getpid()), 0);
  ASSERT_TRUE(waitForSignals(1));
  EXPECT_EQ(lastSignal, SIGUSR1);

  ASSERT_EQ(resetSignalHandler(SIGUSR1), 0);
  // After the reset the disposition reads back as SIG_DFL.
  EXPECT_EQ(currentAction(SIGUSR1).sa_handler, SIG_DFL);
}

TEST(hSignal, FailuresAreReturned) {
  EXPECT_EQ(setSignalHandler(-1, recordSignal), -1);
  // The disposition of SIGKILL cannot be changed, so the reset must report failure.
  EXPECT_EQ(resetSignalHandler(SIGKILL), -1);
  EXPECT_EQ(raiseSIGUSR1(0x7ffffff0), -1);  // no such process
  EXPECT_EQ(raiseSIGUSR2(0x7ffffff0), -1);
}

// Installs a handler, resets it and sends SIGUSR2 to this process; exits
// normally when nothing ends the process within about five seconds.
void sendSIGUSR2AfterReset() {
  // The return values are ignored, because only how the child process ends is checked.
  signalSIGUSR2(recordSignal);
  resetSignalHandler(SIGUSR2);
  raiseSIGUSR2(getpid());
  waitForSignals(1);
  // Reached only when SIGUSR2 did not end the process; the exit status 0 then makes the death test
  // fail, since it expects death by SIGUSR2.
  std::exit(0);
}

TEST(hSignalDeathTest, DefaultActionEndsTheProcess) {
  // The "threadsafe" style re-runs the test binary for the child instead of forking the running
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(sendSIGUSR2AfterReset(), testing::KilledBySignal(SIGUSR2), "");
}

// Runs one floating-point operation on volatile operands.
double run(int operation) {
  // Volatile operands keep the compiler from folding the operations away, so they run at run time
  // under the floating-point environment then in force.
  volatile double zero = 0.0;
  volatile double one = 1.0;
  volatile double big = DBL_MAX;
  volatile double tiny = DBL_MIN;
  volatile double three = 3.0;
  switch (operation) {
    case 0:
      return one / zero;  // division by zero
    case 1:
      return big * big;  // overflow
    case 2:
      return zero / zero;  // invalid operation
    case 3:
      return tiny * tiny;  // underflow
    case 4:
      return one / three;  // inexact
    default:
      return 0.0;
  }
}

TEST(hSignalDeathTest, EnabledTrapsRaiseSIGFPE) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only division by zero, overflow and the invalid operation must trap; underflow and inexact are
  // checked by the next test.
  for (int operation : {0, 1, 2}) {
    EXPECT_EXIT(
        {
          resetSignalHandler(SIGFPE);
          enableFloatingPointErrorSignals(true);
          volatile double r = run(operation);
          (void)r;
          std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "")
        << "operation " << operation;
  }
}

TEST(hSignal, UnderflowAndInexactStayMaskedWhenEnabled) {
  enableFloatingPointErrorSignals(true);
  // DBL_MIN squared is far below the smallest representable magnitude, so the product rounds to
  // 0.0 and must not trap.
  EXPECT_EQ(run(3), 0.0);
  EXPECT_GT(run(4), 0.333);
  // Trapping is switched off again so the tests that follow run with every exception masked.
  enableFloatingPointErrorSignals(false);
}

TEST(hSignal, DisablingMasksEveryExceptionAgain) {
  enableFloatingPointErrorSignals(true);
  enableFloatingPointErrorSignals(false);
  // With every exception masked, the three operations give infinity, infinity and NaN instead of
  // SIGFPE.
  EXPECT_TRUE(std::isinf(run(0)));
  EXPECT_TRUE(std::isinf(run(1)));
  EXPECT_TRUE(std::isnan(run(2)));
  EXPECT_EQ(run(3), 0.0);
}

#if defined(__x86_64__) || defined(__i386__)
unsigned short x87ControlWord() {
  unsigned short word = 0;
  // fnstcw stores the x87 control word without first checking for pending exceptions.
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

unsigned int sseControl() {
  unsigned int word = 0;
  // stmxcsr stores the SSE control and status register.
  __asm__ __volatile__("stmxcsr %0" : "=m"(word));
  return word;
}

TEST(hSignal, ControlWordsOfX86) {
  enableFloatingPointErrorSignals(true);
  EXPECT_EQ(x87ControlWord(), 0x1372);
  // Only the bits under 0x1F80 are compared: enabling must clear exactly the three bits subtracted
  // there, and disabling (below) must set all of them again.
  EXPECT_EQ(sseControl() & 0x1F80u, 0x1F80u & ~(0x0080u | 0x0200u | 0x0400u));
  enableFloatingPointErrorSignals(false);
  EXPECT_EQ(x87ControlWord(), 0x037F);
  EXPECT_EQ(sseControl() & 0x1F80u, 0x1F80u);
}
#endif

}  // namespace

#include "utility/hSignal.h"

#include <signal.h>
#include <sys/types.h>

#if !defined(__x86_64__) && !defined(__i386__)
#include <fenv.h>
#endif

namespace {

int install(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signal, &action, nullptr);
}

}  // namespace

extern "C" {

int setSignalHandler(int signal, void (*handler)(int)) { return install(signal, handler, 0); }

int resetSignalHandler(int signal) { return install(signal, SIG_DFL, 0); }

int signalSIGUSR1(void (*handler)(int)) { return install(SIGUSR1, handler, SA_RESTART); }

int signalSIGUSR2(void (*handler)(int)) { return install(SIGUSR2, handler, SA_RESTART); }

int raiseSIGUSR1(int pid) { return kill(static_cast<pid_t>(pid), SIGUSR1); }

int raiseSIGUSR2(int pid) { return kill(static_cast<pid_t>(pid), SIGUSR2); }

void enableFloatingPointErrorSignals(bool enable) {
#if defined(__x86_64__) || defined(__i386__)
  // x87 control word; pending exception flags are cleared first so that
  // unmasking does not trap on an old flag.
  unsigned short controlWord = enable ? 0x1372 : 0x037F;
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(controlWord));
#if defined(__SSE__)
  // SSE does the double arithmetic on x86-64: same three exceptions.
  constexpr unsigned int flagBits = 0x003F;      // exception flags
  constexpr unsigned int allMasks = 0x1F80;      // IM DM ZM OM UM PM
  constexpr unsigned int trapped = 0x0080 | 0x0200 | 0x0400;  // IM ZM OM
  unsigned int mxcsr = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
  mxcsr = (mxcsr & ~flagBits) | allMasks;
  if (enable) mxcsr &= ~trapped;
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#endif
#else
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  if (enable) feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}
}

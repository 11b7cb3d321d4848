#ifndef UTILITY_HSIGNAL_H
#define UTILITY_HSIGNAL_H

// Small helpers for POSIX signals and floating-point traps. Each returns the
// result of the system call it makes (0, or -1 with errno set) and reports
// nothing.
extern "C" {

// Installs handler for signal, with an empty blocked-signal mask and no flags.
int setSignalHandler(int signal, void (*handler)(int));
// Restores the default action for signal (empty mask, no flags).
int resetSignalHandler(int signal);
// Install handler for SIGUSR1 / SIGUSR2 with SA_RESTART and an empty mask.
int signalSIGUSR1(void (*handler)(int));
int signalSIGUSR2(void (*handler)(int));
// Send SIGUSR1 / SIGUSR2 to the process pid.
int raiseSIGUSR1(int pid);
int raiseSIGUSR2(int pid);
// true: invalid operation, division by zero and overflow trap (SIGFPE);
// denormal operand, underflow and inexact stay masked; x87 with 64-bit
// precision and rounding to nearest (control word 0x1372). false: every
// floating-point exception masked (0x037F). Both the x87 unit and SSE are set.
void enableFloatingPointErrorSignals(bool enable);
}

#endif

/*
 * Routes the base library's error, warning, fatal and help reports either to an installed hook or
 * to the facility's own printers, and keeps process-wide error and warning counts and the first
 * fatal error. Each report entry checks its hook's installed flag and routine together. The unset
 * calls clear only the flag. A fatal report first records the first fatal error, then checks the
 * workspace memory, then goes to the fatal hook or printer, and then calls er_abort_. The
 * upper-case forms measure terminated texts and pass the address of a local mnemonic. The
 * ErFacility forms format into a 4096-byte buffer first.
 */
#include "baselib/base/ErFacility.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "baselib/base/FixedText.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/UtProcess.h"
#include "utility/Message.h"

namespace {

// A hook is used only when installed is set and routine is non-null, so unsetting leaves the
// routine in place but silent.
struct Hook {
  bool installed = false;
  ErHook routine = nullptr;
};

// Process-wide state of the facility: hooks, counts and the first fatal error.
Hook theErrorHook;
Hook theWarnHook;
Hook theFatalHook;
Hook theAbortHook;
Hook theHelpHook;
int32_t theErrorCount = 0;
int32_t theWarningCount = 0;
ErFacility::FirstFatal theFirstFatal;

// Limits applied to the kept first fatal error: an 80-character module keeps its first 59
// characters and a 1500-character text its first 1023.
constexpr size_t firstFatalModuleKept = 59;
constexpr size_t firstFatalTextKept = 1023;
// vsnprintf cuts a longer formatted text to 4095 characters plus the terminator.
constexpr size_t formatBufferSize = 4096;

void install(Hook& hook, ErHook routine) {
  hook.routine = routine;
  hook.installed = true;
}

void keepFirstFatal(char const* module, int32_t const* mnemonic, char const* text, int32_t moduleLength,
                    int32_t textLength) {
  // Only the first call records. A fatal error reported later, even from inside a fatal hook,
  // leaves the kept one unchanged.
  if (theFirstFatal.kept) return;
  theFirstFatal.kept = true;
  theFirstFatal.module = FixedText::whole(module, moduleLength).substr(0, firstFatalModuleKept);
  // A null mnemonic is kept as 0.
  theFirstFatal.mnemonic = mnemonic ? *mnemonic : 0;
  theFirstFatal.text = FixedText::whole(text, textLength).substr(0, firstFatalTextKept);
}

// A null text measures 0, so the by-reference routines receive a zero-length field.
int32_t length(char const* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

}  // namespace

extern "C" {

void er_error_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  if (theErrorHook.installed && theErrorHook.routine)
    theErrorHook.routine(module, mnemonic, text, moduleLength, textLength);
  else
    er_emessage_(module, mnemonic, text, moduleLength, textLength);
}

void er_warn_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  if (theWarnHook.installed && theWarnHook.routine)
    theWarnHook.routine(module, mnemonic, text, moduleLength, textLength);
  else
    er_wmessage_(module, mnemonic, text, moduleLength, textLength);
}

void er_fatal_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  // Recording comes before the hook, so the abort hook sees the first error even if a fatal hook
  // reports another fatal error.
  keepFirstFatal(module, mnemonic, text, moduleLength, textLength);
  // The memory check runs before the hook; its output precedes anything the fatal hook prints.
  UT_verify();
  if (theFatalHook.installed && theFatalHook.routine)
    theFatalHook.routine(module, mnemonic, text, moduleLength, textLength);
  else
    er_fmessage_(module, mnemonic, text, moduleLength, textLength);
  // Whatever the hook or printer did, the report ends in the abort path; er_fatal_ is declared
  // noreturn.
  er_abort_(module, mnemonic, text, moduleLength, textLength);
}

void er_abort_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  // With an abort hook, the hook runs and then UT_abort. Without one, er_doabort_ ends the process
  // through ut_abort_.
  if (theAbortHook.installed && theAbortHook.routine) {
    theAbortHook.routine(module, mnemonic, text, moduleLength, textLength);
    UT_abort();
  }
  er_doabort_();
}

void er_doabort_() { ut_abort_(); }

void er_emessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength) {
  // Counting happens only here and in er_wmessage_, so hooked reports and fatal reports are never
  // counted.
  ++theErrorCount;
  // The level lengths 5 and 7 are the lengths of "ERROR" and "WARNING".
  er_message_("ERROR", module, mnemonic, text, 5, moduleLength, textLength);
}

void er_wmessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength) {
  ++theWarningCount;
  er_message_("WARNING", module, mnemonic, text, 7, moduleLength, textLength);
}

void er_fmessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength) {
  er_message_("FATAL", module, mnemonic, text, 5, moduleLength, textLength);
}

void er_help_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  if (theHelpHook.installed && theHelpHook.routine)
    theHelpHook.routine(module, mnemonic, text, moduleLength, textLength);
  else
    er_dohelp_(module, mnemonic, text, moduleLength, textLength);
}

void er_seterror_(ErHook routine) { install(theErrorHook, routine); }
void er_setwarn_(ErHook routine) { install(theWarnHook, routine); }
void er_setfatal_(ErHook routine) { install(theFatalHook, routine); }
// er_setup_ installs the abort hook consulted by er_abort_.
void er_setup_(ErHook routine) { install(theAbortHook, routine); }
void er_sethelp_(ErHook routine) { install(theHelpHook, routine); }

// Clearing the flag is enough: the report entries test installed before using routine.
void er_unseterror_() { theErrorHook.installed = false; }
void er_unsetwarn_() { theWarnHook.installed = false; }
void er_unsetfatal_() { theFatalHook.installed = false; }
void er_unsetup_() { theAbortHook.installed = false; }
void er_unsethelp_() { theHelpHook.installed = false; }

void ER_error(char const* module, int32_t mnemonic, char const* text) {
  // The mnemonic's address is that of this call's own copy, so a hook that writes through it
  // changes nothing for the caller.
  er_error_(module, &mnemonic, text, length(module), length(text));
}

void ER_warn(char const* module, int32_t mnemonic, char const* text) {
  er_warn_(module, &mnemonic, text, length(module), length(text));
}

void ER_fatal(char const* module, int32_t mnemonic, char const* text) {
  er_fatal_(module, &mnemonic, text, length(module), length(text));
}

void ER_help(char const* module, int32_t mnemonic, char const* text) {
  er_help_(module, &mnemonic, text, length(module), length(text));
}
}

namespace ErFacility {

FirstFatal const& firstFatal() { return theFirstFatal; }

int32_t errorCount() { return theErrorCount; }

int32_t warningCount() { return theWarningCount; }

void messageErrorHook(char const* module, int32_t*, char const* text, int32_t moduleLength, int32_t textLength) {
  // The mnemonic is dropped: the message always goes out with code 0, and the text is passed
  // through "%s" so that percent signs in it are not read as format directives.
  Message::error(FixedText::whole(module, moduleLength).c_str(), 0, "%s",
                 FixedText::whole(text, textLength).c_str());
}

void messageInfoHook(char const* module, int32_t*, char const* text, int32_t moduleLength, int32_t textLength) {
  Message::info(FixedText::whole(module, moduleLength).c_str(), 0, "%s",
                FixedText::whole(text, textLength).c_str());
}

void error(char const* module, int32_t mnemonic, char const* format, ...) {
  char text[formatBufferSize];
  va_list args;
  va_start(args, format);
  // The varargs are consumed once, into a local buffer, before the by-value entry point measures
  // the text with strlen.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ER_error(module, mnemonic, text);
}

void warn(char const* module, int32_t mnemonic, char const* format, ...) {
  char text[formatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ER_warn(module, mnemonic, text);
}

void fatal(char const* module, int32_t mnemonic, char const* format, ...) {
  char text[formatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ER_fatal(module, mnemonic, text);
}

// Bypasses every hook and count: the formatted text goes to Message::fatal with the module as
// origin and the mnemonic as code, which raises UtlExcept, as the test of this file checks.
void failCall(char const* module, int32_t mnemonic, char const* format, ...) {
  char text[formatBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Message::fatal(module, mnemonic, "%s", text);
}

}  // namespace ErFacility

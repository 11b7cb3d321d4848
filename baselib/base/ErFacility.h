#ifndef BASELIB_BASE_ERFACILITY_H
#define BASELIB_BASE_ERFACILITY_H

#include <cstdint>
#include <string>

// The base library's error facility: every routine of the base library
// reports an error, a warning or a fatal error here with a module name (the
// reporting routine), a mnemonic number and a text. A program may install
// hooks that take the reports over; without them the reports go to the
// facility's message printer.
//
// Texts of the by-reference routines are blank-padded fields whose lengths
// follow the other arguments; the upper-case entry points take terminated
// texts.
extern "C" {

// The signature of every hook: module, mnemonic, text, module length, text length.
typedef void (*ErHook)(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                       int32_t textLength);

// Error after which the caller goes on: the error hook, else er_emessage_.
void er_error_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength);
// Warning: the warning hook, else er_wmessage_.
void er_warn_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength);
// Fatal error: keeps the first fatal error, checks the workspace memory
// (UT_verify), hands the report to the fatal hook (else er_fmessage_) and
// ends the process through er_abort_.
[[noreturn]] void er_fatal_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                            int32_t textLength);
// The final abort: the abort hook followed by UT_abort, else er_doabort_.
[[noreturn]] void er_abort_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                            int32_t textLength);
[[noreturn]] void er_doabort_();

// Count an error (a warning) and print the block; er_fmessage_ counts nothing.
void er_emessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength);
void er_wmessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength);
void er_fmessage_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                  int32_t textLength);

// Install a hook (error, warning, fatal, abort, help).
void er_seterror_(ErHook routine);
void er_setwarn_(ErHook routine);
void er_setfatal_(ErHook routine);
void er_setup_(ErHook routine);
void er_sethelp_(ErHook routine);
// Remove it: the routine is kept but no longer called.
void er_unseterror_();
void er_unsetwarn_();
void er_unsetfatal_();
void er_unsetup_();
void er_unsethelp_();

// Value forms with terminated texts.
void ER_error(char const* module, int32_t mnemonic, char const* text);
void ER_warn(char const* module, int32_t mnemonic, char const* text);
[[noreturn]] void ER_fatal(char const* module, int32_t mnemonic, char const* text);
}

// What the rest of the base library needs of the facility beyond its routines.
namespace ErFacility {

// The first fatal error of the process, kept once and never replaced.
struct FirstFatal {
  bool kept = false;
  std::string module;  // at most 59 characters
  int32_t mnemonic = 0;
  std::string text;  // at most 1023 characters
};
FirstFatal const& firstFatal();
// Errors and warnings printed by the facility itself (hooked reports are not counted).
int32_t errorCount();
int32_t warningCount();

// Reports through the facility with a printf-style text (the routines of the
// base library format their texts first).
void error(char const* module, int32_t mnemonic, char const* format, ...) __attribute__((format(printf, 3, 4)));
void warn(char const* module, int32_t mnemonic, char const* format, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void fatal(char const* module, int32_t mnemonic, char const* format, ...)
    __attribute__((format(printf, 3, 4)));

// The failure of one call. The library lives inside the application's
// process, so a report that concerns only the call at hand (a bad argument, a
// request that cannot be served) does not end the process: it is raised as a
// fatal report of the message facility, with the module as origin and the
// mnemonic as code, which the default handler chain prints and raises as
// UtlExcept. Process-ending reports (a damaged workspace heap) use fatal().
[[noreturn]] void failCall(char const* module, int32_t mnemonic, char const* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace ErFacility

#endif

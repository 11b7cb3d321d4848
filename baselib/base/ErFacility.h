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

// The message printer: a header line (not for warnings) naming the level,
// program, process, host and time; the main line " <level>:<module>:<text>"
// with the level right-aligned in 7 columns and the text in lines of 100
// characters; for the first report of a run with a mnemonic, the help
// section. A run of reports from one module prints 100 blocks, then one
// " Truncating error messages from <module>" line, then nothing until
// another module reports.
void er_message_(char const* level, char const* module, int32_t* mnemonic, char const* text, int32_t levelLength,
                 int32_t moduleLength, int32_t textLength);

// Interactive help: the help hook, else er_dohelp_, which counts the request
// and prints what is known of the mnemonic.
void er_help_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength);
void er_dohelp_(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                int32_t textLength);

// 0 when no fatal error is kept; else a new text(*) item list of the module,
// the mnemonic as decimal text and the text.
int32_t er_getfatal_();
// An item list of one integer: 1 the error count, 2 the warning count, 5
// the help count; 6 er_getfatal_; 0 for any other code.
int32_t er_getinfo_(int32_t* about);

// Mnemonic look-up in the help databases (which this system does not carry:
// every look-up of a mnemonic other than 0 finds nothing). The name comes
// back blank; status 0 found, 1 not found, 3 mnemonic 0, 4 module name not
// decoded, 5 database error, 6 structure-system error, 7 recursive call,
// 8 wrong data type of the entry found.
void er_open_(int32_t* flag, char const* module, int32_t* mnemonic, char* name, int32_t* status,
              int32_t moduleLength, int32_t nameLength);
void er_chklocal_(int32_t* flag, char const* module, int32_t* mnemonic, char* name, int32_t* status,
                  int32_t moduleLength, int32_t nameLength);
void er_chkmain_(int32_t* flag, char const* module, int32_t* mnemonic, char* name, int32_t* status,
                 int32_t moduleLength, int32_t nameLength);
// Forgets the last look-up.
void er_close_();
// Append the description, suggested action, log text or help text of the
// last look-up (or the line that says why there is none) after the last
// non-blank line of the text array in element k of the 32-bit structure id.
void er_desc_(int32_t* id, int32_t* k);
void er_action_(int32_t* id, int32_t* k);
void er_log_(int32_t* id, int32_t* k);
void er_gethlp_(int32_t* id, int32_t* k);
// Copies the lines of one text array of the entry found (1 description,
// 2 action, 3 log, 4 help) after the last non-blank line of the caller's.
void er_getdata_(int32_t* kind, int32_t* id, int32_t* k);
// The first line after the last non-blank line of a text array, the blank
// lines from there to the end, and -1 in full when the last line is not
// blank (next is then the size + 1).
void er_findnxt_(int32_t* id, int32_t* k, int32_t* next, int32_t* free, int32_t* full);
// Prints the description and action lines of two text arrays.
void er_batch_(int32_t* id, int32_t* descriptionK, int32_t* actionK);
void er_init_();
void er_erblock_();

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
void ER_help(char const* module, int32_t mnemonic, char const* text);
// The status stays with the entry point's own copy.
void ER_open(int32_t flag, char const* module, int32_t mnemonic, char* name, int32_t status);
void ER_desc(int32_t id, int32_t k);
void ER_action(int32_t id, int32_t k);
void ER_log(int32_t id, int32_t k);
int32_t ER_getinfo(int32_t about);
void ER_close(char const* text);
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
// Help requests printed by er_dohelp_.
int32_t helpCount();

// The look-up structure in the 64-bit workspace (0 until the first
// mnemonic look-up): element 4 the status of the last look-up, element 5 the
// entry found (0 for none), a structure whose element 4 is its data type
// (helpEntryType for a help entry) and elements 5 to 8 the text arrays of
// its help text, description, action and log text.
int64_t lookupStructure();
constexpr int32_t helpEntryType = 1;

// Hooks that hand the base library's errors and warnings to the message
// facility: an error becomes Message::error, a warning Message::info, with
// the module as origin, code 0 and the text printed as it stands.
void messageErrorHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                      int32_t textLength);
void messageInfoHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                     int32_t textLength);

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

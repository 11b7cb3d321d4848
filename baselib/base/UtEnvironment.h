#ifndef BASELIB_BASE_UTENVIRONMENT_H
#define BASELIB_BASE_UTENVIRONMENT_H

#include <cstdint>
#include <string>

// Environment, identity and program arguments for the base library:
// environment variables, the current directory, the process, user, host and
// machine, the job's name, number and project, the project administrator and
// the program's argument list. The lower-case routines take every argument
// by reference (texts blank padded, their lengths last; a text-valued routine
// takes its result field first); the upper-case ones take values and
// terminated texts. A logical result is -1 for true and 0 for false.
extern "C" {

// --- environment --------------------------------------------------------------
// The variable into the buffer (at most n characters and a NUL, so n + 1
// bytes): -1 when it is set; 0, with an empty buffer, when it is not.
int32_t UT_getenv(char const* name, char* buffer, int32_t n);
// The name without its trailing blanks; the value blank padded or cut.
int32_t ut_getenv_(char const* name, char* value, int32_t nameLength, int32_t valueLength);
// Sets the variable (name and value without trailing blanks); an existing
// one is always replaced. 0, or -1 for a name that is empty or holds "=".
int32_t UT_setenv(char const* name, char const* value, int32_t overwrite);
int32_t ut_setenv_(char const* name, char const* value, int32_t* overwrite, int32_t nameLength,
                   int32_t valueLength);
// PWD when set, cut to n - 1 characters; else the working directory, or an
// empty text when it cannot be had. The buffer holds n bytes.
char* UT_getcwd(char* buffer, int32_t n);
void ut_getcwd_(char* text, int32_t length);

// --- process, user, host, machine ------------------------------------------
int32_t UT_getpid();
int32_t ut_getpid_();
int32_t ut_getuid_();
// Login name of the real user (empty when the password database has none),
// at most n characters and a NUL.
char* UT_getuser(char* buffer, int32_t n);
void ut_getuser_(char* text, int32_t length);
// The name of the user id; an unknown id leaves the result as it was.
void ut_username_(char* result, int32_t resultLength, int32_t* uid);
// This host's name: at most n characters and a NUL; 0, or -1 when the
// system cannot tell it.
int32_t UT_hostname(char* buffer, int32_t n);
void ut_hostname_(char* text, int32_t length);
// 1 when the name resolves to an address, else 0 (an empty name too).
int32_t UT_ishostvalid(char const* host);
int32_t ut_ishostvalid_(char const* host, int32_t length);
// True when the tag is exactly the machine tag "linux_64_s92", length included.
int32_t ut_ismachine_(char const* tag, int32_t length);

// --- job -------------------------------------------------------------------------
// JOB_NAME, or argument 0 when it is blank, from its last "/" on.
void ut_jobname_(char* result, int32_t resultLength);
// At most min(n, 128) characters of it without trailing blanks, and a NUL.
void UT_jobname(char* buffer, int32_t n);
// JOB_NUMBER (8 characters, blanks ignored) as a number; the process id
// when it is unset, blank or not a number.
int32_t ut_jobnumber_();
int32_t UT_jobnumber();
// JOB_PROJECT, at most 20 characters; blank when unset.
void ut_jobproject_(char* result, int32_t resultLength);
// The site parameter PROJECT_ADMIN (up to 128 characters); the call fails
// "PROJECT_ADMIN SG parameter not defined." (UT_gettpa) without it. The
// buffer of UT_gettpa holds 129 bytes.
void ut_gettpa_(char* text, int32_t length);
char* UT_gettpa(char* buffer);
// The project: the first word (at most 20 characters) of the first line of
// "/.project" in the home directory, replaced by the word after the first
// argument "-p" (in any case) that has a following argument, when that one
// is not blank and does not begin with "-".
void ut_project_(char* result, int32_t resultLength);

// --- program arguments ----------------------------------------------------
// The argument list: a structure of 7 elements of the 32-bit workspace
// (element 4 argument 0, element 5 the text list of arguments 1 ..., word 6
// the count), made on first use from the process's command line; its id.
extern int32_t ut_args_;
void ut_getlist_();
// Fills the list when there is no command line: count 0, argument 0 "hesk?".
void ut_getlistc_(int32_t* list);
int32_t ut_iargc_();
// Argument i (0 the program), blank padded or cut; a negative i or one
// beyond the count fails the call (UT_getarg, 5).
void ut_getarg_(int32_t* i, char* text, int32_t length);
// Removes argument i (from 1); later ones move down; fails the call below 1
// or beyond the count (UT_delarg, 5).
void ut_delarg_(int32_t* i);
}

namespace UtEnvironment {

// The first value of a site parameter as text (at most 128 characters,
// without trailing blanks); false when the parameter is not defined.
bool siteParameter(char const* name, std::string& value);

}  // namespace UtEnvironment

#endif

#ifndef BASELIB_BASE_BASESEAMS_H
#define BASELIB_BASE_BASESEAMS_H

// The routines beyond its core that the base library calls: the file
// system's opener, the site parameters' start-up and look-up, the operator's
// dialogue and debug switch, and usage accounting. The base library reaches
// them through the function pointers of current(), which are the routines
// themselves unless a test program sets doubles in their place (to test the
// base library on its own, or to keep accounting quiet); a test that sets
// them restores them when it ends.
//
//   BaseSeams::current().siteOpen(site, &status, siteLength);  // in the library
//   BaseSeams const saved = BaseSeams::current();               // in a test
//   BaseSeams::current().siteOpen = recordingSiteOpen;
//   BaseSeams::current() = saved;

#include <cstdint>

struct BaseSeams {
  // fs_open_: opens a file-system object.
  void (*fileOpen)(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* ident,
                   int32_t* status, int32_t nameLength);
  // sg_open_: the site-parameter start-up.
  void (*siteOpen)(char const* name, int32_t* status, int32_t nameLength);
  // sg_getinfo_: a site parameter's values as a 32-bit item list (0 when unknown).
  int32_t (*siteInfo)(char const* name, int32_t nameLength);
  // oc_interact_: a question put to the operator.
  void (*operatorInteract)(int32_t* scope, char const* brief, int32_t* idmessage, int32_t* offmessage, int32_t* n,
                           char const* mnemonics, char const* options, int32_t* choice, int32_t* reply,
                           int32_t briefLength, int32_t mnemonicLength, int32_t optionLength);
  // oc_debug_: operator communications in debug mode.
  void (*operatorDebug)();
  // ut_initaccnt_ and ut_endaccnt_: usage accounting's start and end lines.
  void (*accountingStart)();
  void (*accountingEnd)(int32_t* status);

  // The seams the base library calls: real() unless a test has set others.
  static BaseSeams& current();
  // The routines themselves.
  static BaseSeams const& real();
};

#endif

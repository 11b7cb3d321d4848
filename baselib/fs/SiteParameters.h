#ifndef BASELIB_FS_SITEPARAMETERS_H
#define BASELIB_FS_SITEPARAMETERS_H

#include <cstdint>
#include <string>
#include <vector>

// Site parameters of the base library: named, typed values (INT, FLT, TXT
// and the arrays INTA, FLTA, TXTA) loaded once per process from the site's
// ".sg" file of this host's cluster, each overridden by an environment
// variable "SG_" + name whose value is split at '@' into texts. The
// start-up (sg_open_) presets the file system, loads the file and
// re-initialises the file system from the FS_* parameters.
//
// The grammar of a ".sg" file: keywords in the first 20 columns (ENTRY,
// FORMAT, DATA, DESCRIPTION), each with its argument on the next line from
// column 2; DATA lines "default = v", "current = v", "upper = v", "lower = v",
// "access = v"; a line holding ">>" ends the file.
//
//   ENTRY
//    FS_MAXOPEN
//   FORMAT
//    INT
//   DATA
//    default = 5000
//
//   int32_t list = sg_getinfo_("FS_MAXOPEN", 10);   // a new item list, 0 when unknown
class SiteParameters {
 public:
  // Parses the lines of a ".sg" file into the database (errors fail the call
  // "Error loading sg file" after their lines on standard output).
  static void load(std::vector<std::string> const& lines);
  // The first value of a parameter as an integer, as a text (without trailing
  // blanks), or every value as texts; false when the parameter is not defined.
  static bool integer(char const* name, int32_t& value);
  static bool text(char const* name, std::string& value);
  static bool list(char const* name, std::vector<std::string>& values);
  // A yes/no parameter, its first value in any case: 1 yes, 0 no, -1 not
  // defined, -2 anything else.
  static int yesNo(char const* name);
  // Forgets the database: the next look-up loads the site file again (the
  // tests' reset between cases, which stand for new processes).
  static void forget();
};

extern "C" {
// The start-up: status 0; presets the file system, loads the site file,
// re-initialises the file system. The name is not used.
void sg_open_(char const* name, int32_t* status, int32_t nameLength);
// Loads the database once per process (a file that cannot be opened leaves it empty).
void sg_getsg_();
// The values of a parameter (name in any case) as a new item list of the
// 64-bit workspace (sg_getinfo8_) or of the 32-bit workspace (sg_getinfo_);
// 0 when it is unknown. The environment override answers a text list.
int64_t sg_getinfo8_(char const* name, int32_t nameLength);
int32_t sg_getinfo_(char const* name, int32_t nameLength);
int32_t SG_getinfo(char const* name);
int64_t SG_getinfo8(char const* name);
// The environment override of a parameter as a new text list; 0 when unset.
int64_t sg_checkenv_(char const* name, int32_t nameLength);
// The entry of that name (from 1) in the order of the names; 0 for none.
int32_t sg_find_(char const* name, int32_t nameLength);
// Appends an entry of that name; its number.
int32_t sg_add_(char const* name, int32_t nameLength);
// Initial values of the common area (nothing to do at run time).
void sg_block_();
}

#endif

#ifndef BASELIB_FS_FORTRANUNITS_H
#define BASELIB_FS_FORTRANUNITS_H

#include <cstdint>
#include <string>

// The unit table that stands in for the record-oriented I/O of a Fortran run
// time, which this system does not have: a unit number is connected to a file
// with a status ("old", "new"), an access ("sequential", "direct", "append")
// and a form ("formatted", "unformatted"), read and written by lines, and
// disconnected keeping or deleting the file. Each call answers an I/O status
// as the run time would: 0 success, -1 end of file on a read, else a code:
//   13   the file may not be opened (permission, read-only file system)
//   135  the unit is connected already
//   127, 131  the same two for a read-only connection
//   any other positive value: the system's error number.
// Units 5 and 6 are connected from the start to standard input and output,
// unit 0 to standard error.
//
//   int32_t iostat = FortranUnits::open(12, "site.sg", "old", "sequential", "formatted", 0, true);
//   std::string line;
//   while (FortranUnits::readLine(12, line) == 0) ...
//   FortranUnits::close(12, "keep");
class FortranUnits {
 public:
  // Connects the unit to the file.
  static int32_t open(int32_t unit, std::string const& file, std::string const& status, std::string const& access,
                      std::string const& form, int32_t recordLength, bool readOnly);
  // Disconnects the unit; "delete" removes the file. A unit that is not
  // connected is no error.
  static int32_t close(int32_t unit, std::string const& disposition);
  // The next line without its line end; -1 at the end of the file.
  static int32_t readLine(int32_t unit, std::string& line);
  // Writes the text and a line end.
  static int32_t writeLine(int32_t unit, std::string const& text);
  // True when the unit is connected.
  static bool connected(int32_t unit);
  // The file of a connected unit; empty otherwise.
  static std::string file(int32_t unit);
};

#endif

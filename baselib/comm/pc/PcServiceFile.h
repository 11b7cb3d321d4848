#ifndef BASELIB_COMM_PC_PCSERVICEFILE_H
#define BASELIB_COMM_PC_PCSERVICEFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

// The service file named by the site parameter CC_SERVICEFILE, which PC and
// the command channels read for the TCP ports of named services: one service
// a line, its name and its port ("opdaemon 1237"). Lines are read with
// bounded widths: a line longer than 126 characters, and so a name longer
// than that, matches nothing; a line whose port is outside 1 to 65535 is
// refused with an error and matches nothing either.
//
//   int32_t port = PcServiceFile::find(stream, "opdaemon");   // 0: not there
class PcServiceFile {
 public:
  // The longest line (and so the longest name) that is read.
  static constexpr size_t longestLine = 126;

  // The port of the first line whose name is the service; 0 when none is.
  static int32_t find(FILE* stream, std::string const& service);
  // The port a line gives the service (name, blanks, number); false when
  // the line names another service or is not of that form. A number outside
  // 1 to 65535 is refused with an error that quotes the line (false).
  static bool portOf(std::string const& line, std::string const& service, int32_t& port);
  // The port the file at path gives the service; 0 when it names none or
  // cannot be opened.
  static int32_t fromFile(std::string const& path, std::string const& service);
  // The TCP port of the services database; 0 when the name is unknown.
  static int32_t fromDatabase(std::string const& service);
};

#endif

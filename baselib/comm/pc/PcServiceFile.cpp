// Service ports: the service file of the site, else the services database.
#include "baselib/comm/pc/PcServiceFile.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsStream.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/LineReader.h"

namespace {

// The service file's name, read once per process.
std::string const& serviceFileName() {
  // The site parameter is read at the first call and kept for the life of the process; a later
  // change to CC_SERVICEFILE is not seen.
  static std::string const name = [] {
    std::string value;
    SiteParameters::text("CC_SERVICEFILE", value);
    return value;
  }();
  return name;
}

}  // namespace

int32_t PcServiceFile::fromDatabase(std::string const& service) {
  servent entry;
  servent* found = nullptr;
  // A buffer too small for the entry makes getservbyname_r fail, which reads here as an unknown
  // name (0).
  std::vector<char> work(4096);
  if (getservbyname_r(service.c_str(), "tcp", &entry, work.data(), work.size(), &found) != 0 || found == nullptr)
    return 0;
  // s_port is held in network byte order.
  return ntohs(static_cast<uint16_t>(found->s_port));
}

int32_t PcServiceFile::fromFile(std::string const& file, std::string const& service) {
  // A file that has gone since it was chosen names no service.
  if (FS_exist(file.c_str()) == 0) return 0;
  std::vector<char> path(file.begin(), file.end());
  // The path is zero-terminated and padded with zeros to at least 129 bytes: a 10-character path
  // gives 129 bytes, a 200-character one 201.
  path.resize(std::max<size_t>(path.size() + 1, 129), '\0');
  int32_t ident = 0, status = 0;
  FS_open(0x800802, path.data(), 0, 0, &ident, &status);
  // An ident of 0 means the open failed; such a file gives no port.
  if (ident == 0) return 0;
  int32_t port = find(FS_filep(ident), service);
  FS_close(ident, 0, &status);
  return port;
}

bool PcServiceFile::portOf(std::string const& line, std::string const& service, int32_t& port) {
  char word[longestLine + 1] = {};
  int consumed = 0;
  if (line.size() > longestLine) return false;
  // %126s takes at most longestLine characters, so word always fits its 127 bytes; consumed is the
  // offset just past the name, 10 for "  opdaemon\t\t4000".
  if (std::sscanf(line.c_str(), "%126s%n", word, &consumed) != 1) return false;
  if (service != word) return false;
  char const* number = line.c_str() + consumed;
  char* end = nullptr;
  errno = 0;
  // strtoll skips the blanks before the number and stops at its end, so words after the port are
  // allowed.
  long long value = std::strtoll(number, &end, 10);
  if (end == number) return false;
  // A number that is no TCP port would reach another port once cut to 16 bits.
  if (errno == ERANGE || value < 1 || value > 65535) {
    ErFacility::error("PC_getport", 0, "Port outside 1 to 65535 refused in the service file line \"%s\".",
                      line.c_str());
    return false;
  }
  port = static_cast<int32_t>(value);
  return true;
}

int32_t PcServiceFile::find(FILE* stream, std::string const& service) {
  if (stream == nullptr) return 0;
  LineReader lines(stream, longestLine);
  std::string line;
  while (lines.next(line)) {
    // A line longer than a line may be matches nothing.
    int32_t port = 0;
    if (!lines.cut() && portOf(line, service, port)) return port;
  }
  return 0;
}

extern "C" {

void PC_getport(char const* service, int32_t* port) {
  std::string name = service == nullptr ? "" : service;
  std::string const& file = serviceFileName();
  // An unset or vanished file sends the look-up to the services database; an existing file answers
  // alone, even for a name only the database knows.
  if (file.empty() || FS_exist(file.c_str()) == 0) {
    *port = PcServiceFile::fromDatabase(name);
    return;
  }
  *port = PcServiceFile::fromFile(file, name);
}

void pc_getport_(char const* service, int32_t* port, int32_t serviceLength) {
  PC_getport(FixedText::trimmed(service, serviceLength).c_str(), port);
}
}

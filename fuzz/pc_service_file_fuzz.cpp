// Feeds arbitrary bytes to the reading of the service file: the first line
// of an input names the service, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "baselib/comm/pc/PcServiceFile.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string input(reinterpret_cast<char const*>(data), size);
  std::size_t end = input.find('\n');
  if (end == std::string::npos) return 0;
  std::string service = input.substr(0, end);
  std::string file = input.substr(end + 1);
  if (file.empty()) return 0;
  FILE* stream = fmemopen(&file[0], file.size(), "r");
  if (stream == nullptr) return 0;
  int32_t port = PcServiceFile::find(stream, service);
  std::fclose(stream);
  int32_t again = 0;
  if (port != 0 && !PcServiceFile::portOf(service + " " + std::to_string(port), service, again)) __builtin_trap();
  return 0;
}

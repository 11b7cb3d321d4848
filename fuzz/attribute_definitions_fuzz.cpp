// Feeds arbitrary bytes, as the attribute-definition file, to its reader.
// Every definition read must be one the table may hold (class equal to the
// name, a type attributes accept, a valid length, no instances, no time
// axis); the table is listed, packed, read back into an empty table and
// packed again, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/Attribute.h"
#include "model/Packer.h"
#include "naming/AttributeDefinitionTable.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

bool acceptable(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64 ||
         type == hSTRING;
}

std::vector<unsigned char> bytesOf(AttributeDefinitionTable const& table) {
  Packer packer(0);
  table.pack(packer);
  packer.send(nullptr, 0);
  unsigned char const* buffer = nullptr;
  int length = 0;
  packer.getBuffer(&buffer, length, 0);
  return std::vector<unsigned char>(buffer, buffer + length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", data, size);
  AttributeDefinitionTable& table = AttributeDefinitionTable::instance();
  table.reload();

  {
    std::ostringstream listing;
    std::streambuf* standard = std::cout.rdbuf(listing.rdbuf());
    table.printTable();
    std::cout.rdbuf(standard);
  }

  Packer packer(0);
  table.pack(packer);
  packer.send(nullptr, 0);
  unsigned char const* buffer = nullptr;
  int length = 0;
  packer.getBuffer(&buffer, length, 0);
  std::vector<unsigned char> first(buffer, buffer + length);

  {
    Packer reader(packer);
    short magic = 0, version = 0;
    reader.unpackFrame(magic, version);
    unsigned int n = 0;
    reader.unpack(n);
    for (unsigned int i = 0; i < n; ++i) {
      Attribute a;
      reader.unpack(a);
      check(a.getNameID() == a.getClassID());
      check(a.getName().length() > 0);
      check(acceptable(a.getDataType()));
      check(a.getLength() >= 0 || a.getLength() == Attribute::VARIABLE_LENGTH);
      check(a.getNInstances() == 0);
      check(a.getSampleRate() == 0.0 && a.getFirstTime() == 0.0);
      check(table.hasDefinition(a.getName()));
      check(table.getDefinition(a.getName()).compare(a));
    }
    reader.endFrame();
  }

  table.dropTable();
  table.unpack(packer);
  std::vector<unsigned char> second = bytesOf(table);
  check(first == second);
  return 0;
}

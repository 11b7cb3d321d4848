#include "naming/LoadAttributeDefinitions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/Attribute.h"
#include "naming/AttributeDefinitionTable.h"
#include "utility/DataType.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hUCString.h"

namespace {

// The length a LENGTH word stands for; false for a word that is none.
bool lengthOf(hString word, int& length) {
  word.toLowerCase();
  if (word == "variable") {
    length = Attribute::VARIABLE_LENGTH;
    return true;
  }
  if (word == "vector") {
    length = Attribute::VECTOR_LENGTH;
    return true;
  }
  if (!word.isInteger()) return false;
  errno = 0;
  long long value = std::strtoll(word.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  length = static_cast<int>(value);
  return true;
}

}  // namespace

LoadAttributeDefinitions::LoadAttributeDefinitions() = default;

LoadAttributeDefinitions::~LoadAttributeDefinitions() = default;

void LoadAttributeDefinitions::doLoad(std::istream& in, hString const&) {
  for (;;) {
    hUCString name;
    hString typeName;
    hString lengthWord;
    in >> name;
    if (name.length() == 0) return;
    in >> typeName;
    in >> lengthWord;
    DataType type = hUtl::dataTypeFromName(typeName);
    int length = 0;
    // A name with a NUL byte is no name: names compare as C strings.
    bool badName = std::strlen(name.c_str()) != static_cast<std::size_t>(name.length());
    if (badName || type == hNOTYPE || !lengthOf(lengthWord, length)) continue;
    try {
      MessageHandling quiet(MessageHandling::optionException, nullptr);
      Attribute definition(name, name, type, length, 0.0, 0.0);
      AttributeDefinitionTable::instance().addDefinition(definition);
    } catch (UtlExcept const&) {
      // A definition the attribute refuses is left out.
    }
  }
}

/*
 * Maps project-type values to display names and texts to values. Every name-taking function shares
 * one case-insensitive scan of the alias table; the getProjectType overloads fail on an unknown
 * name and the isValidProjectType overloads do not. The prompt instead chooses by an answer's
 * first letter, and nothing is kept between calls.
 */
#include "framework/ProjectType.h"

#include <iostream>

#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace ProjectType {

namespace {

// Indexed by the enum value, so the order must follow NOTYPE to TAM, and 8 gives Tamsu. Each
// display name is also an alias in some case, so a display name maps back to its type.
char const* const kDisplayNames[] = {"NoType", "Kelvo",  "Rulm",     "Hesk", "UnitTest",
                                     "FlatFile", "Memory", "InMemory", "Tamsu"};

struct Alias {
  char const* name;
  PROJECT_TYPE type;
};

// Tried in this order; the first equal alias decides.
Alias const kAliases[] = {
    {"notype", NOTYPE},      {"kelvo", KELVO},         {"k", KELVO},          {"kelvo3", KELVO},
    {"rulm", RULM},          {"r", RULM},              {"hesk", HESK},        {"h", HESK},
    {"kelvoh", HESK},        {"flat_file", FLAT_FILE}, {"f", FLAT_FILE},      {"flatfile", FLAT_FILE},
    {"flat file", FLAT_FILE}, {"memory", MEMORY},      {"m", MEMORY},         {"inmemory", INMEMORY},
    {"i", INMEMORY},         {"unittest", UNITTEST},   {"tam", TAM},          {"t", TAM},
    {"tamsu", TAM}};

// The matcher of every name-taking function: always sets type.
bool myConvertProjectType(char const* name, PROJECT_TYPE& type) {
  if (name == nullptr || name[0] == '\0') {
    type = NOTYPE;
    return true;
  }
  for (Alias const& alias : kAliases) {
    // The whole text is compared, so a blank before or after a known alias makes it unknown.
    if (hString::stricmp(name, alias.name) == 0) {
      type = alias.type;
      return true;
    }
  }
  type = NOTYPE;
  return false;
}

// The type an operator's answer chooses by its first letter; false when the
// letter chooses none. Tamsu in-process access is always built in.
bool myChooseByLetter(hString const& answer, PROJECT_TYPE& type) {
  if (answer.isEmpty()) return false;
  // Only the first letter counts, so kool gives KELVO. The letters h, u and n choose nothing,
  // which is why a Hesk, UnitTest or NoType default is rejected.
  switch (answer[0]) {
    case 'k':
      type = KELVO;
      return true;
    case 'r':
      type = RULM;
      return true;
    case 'f':
      type = FLAT_FILE;
      return true;
    case 'm':
      type = MEMORY;
      return true;
    case 'i':
      type = INMEMORY;
      return true;
    case 't':
      type = TAM;
      return true;
    default:
      return false;
  }
}

}  // namespace

hString getProjectTypeName(PROJECT_TYPE type) {
  int value = static_cast<int>(type);
  // Checked before indexing the table, so -1 and 9 are fatal.
  if (value < NOTYPE || value > TAM)
    Message::fatal("ProjectType::getProjectTypeName", 0, "Unknown PROJECT_TYPE %d.", value);
  return hString(kDisplayNames[value]);
}

PROJECT_TYPE getProjectType(char const* name) {
  PROJECT_TYPE type = NOTYPE;
  // A null name converts successfully, so this message never formats a null pointer.
  if (!myConvertProjectType(name, type))
    Message::fatal("ProjectType::getProjectType", 0, "Unknown PROJECT_TYPE name %s.", name);
  return type;
}

PROJECT_TYPE getProjectType(hString const& name) { return getProjectType(name.c_str()); }

PROJECT_TYPE getProjectType(hLCString const& name) { return getProjectType(name.c_str()); }

bool isValidProjectType(char const* name, PROJECT_TYPE& type) { return myConvertProjectType(name, type); }

bool isValidProjectType(hString const& name, PROJECT_TYPE& type) { return myConvertProjectType(name.c_str(), type); }

bool isValidProjectType(hLCString const& name, PROJECT_TYPE& type) {
  return myConvertProjectType(name.c_str(), type);
}

void enter(PROJECT_TYPE& type, std::istream& in, std::ostream& out) {
  for (;;) {
    // The answer folds whatever is typed to lower case.
    hLCString answer(getProjectTypeName(type));
    bool inputEnded = false;
    try {
      hUtl::enterc("type of project Kelvo, Rulm, Tam", answer, in, out);
    } catch (UtlExcept const&) {
      // Nothing more can be read; the default stands as on an empty line.
      inputEnded = true;
    }
    answer.strip();
    PROJECT_TYPE chosen = type;
    if (myChooseByLetter(answer, chosen)) {
      type = chosen;
      return;
    }
    // Without this the loop would ask forever on a stream that can give no more answers.
    if (inputEnded)
      Message::fatal("ProjectType::enter", 0, "The input ended before a known project type was entered.");
    // Rejections go to std::cout, while prompts go to out.
    std::cout << "Unknown project Type:" << answer << '\n'
              << "Choose kelvo or rulm.\n"
              << "    or f for flatfile" << std::endl;
  }
}

}  // namespace ProjectType

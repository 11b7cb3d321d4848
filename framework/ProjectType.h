#ifndef FRAMEWORK_PROJECTTYPE_H
#define FRAMEWORK_PROJECTTYPE_H

#include <cstdint>
#include <iosfwd>

#include "utility/hLCString.h"
#include "utility/hString.h"

// The project types of catalogs, projects, store names and descriptions, with
// their display names and the aliases by which a text names them. The values
// travel as plain integers (message buffers, store details, descriptions), so
// they are fixed: 0 to 8 in this order. No state is kept.
namespace ProjectType {

enum PROJECT_TYPE : int32_t {
  NOTYPE = 0,
  KELVO = 1,
  RULM = 2,
  HESK = 3,
  UNITTEST = 4,
  FLAT_FILE = 5,
  MEMORY = 6,
  INMEMORY = 7,
  TAM = 8
};

// The display name ("NoType", "Kelvo", ... "Tamsu"); a value outside 0 to 8 is
// fatal "Unknown PROJECT_TYPE %d.".
hString getProjectTypeName(PROJECT_TYPE type);

// The type a name or alias denotes, compared without regard to the case of
// A to Z; a null or empty name gives NOTYPE. Any other unknown name is fatal
// "Unknown PROJECT_TYPE name %s.".
PROJECT_TYPE getProjectType(char const* name);
PROJECT_TYPE getProjectType(hString const& name);
PROJECT_TYPE getProjectType(hLCString const& name);

// The same match without failing: true and the type for a known name (a null
// or empty name gives NOTYPE), false and NOTYPE otherwise.
bool isValidProjectType(char const* name, PROJECT_TYPE& type);
bool isValidProjectType(hString const& name, PROJECT_TYPE& type);
bool isValidProjectType(hLCString const& name, PROJECT_TYPE& type);

// Asks an operator on the two streams for a type, the current one offered as
// the default, until an answer starts with a letter it knows (k, r, f, m, i or
// t). A rejected answer prints the choices on the standard output. When the
// input ends, the default is taken as an empty line would take it; a default
// that cannot be chosen then is fatal, since no answer can come any more.
void enter(PROJECT_TYPE& type, std::istream& in, std::ostream& out);

}  // namespace ProjectType

#endif

/*
 * Builds and compares descriptions of where a project catalog lives: a project type with a server
 * host and a data host for the catalog types, or a file for a flat file. Every non-default
 * constructor first runs the default one and then hands its values to setCapi or setFlatFile.
 * setCapi checks the type, fills a blank data host and checks Hesk and Rulm servers, all on local
 * copies. It writes the four fields only after every check has passed. Equality and order compare
 * the type first and then one key text chosen per type by myKeyText.
 */
#include "naming/ProjectCatalogDescription.h"

#include <ostream>

#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "naming/FullProjectName.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hDatabases.h"
#include "utility/hUtl.h"

namespace {

// The two server hosts on which this site does not run the Rulm data server
// (matched as parts of the server text).
char const* const refusedRulmServers[] = {"rulmfs1", "rulmfs2"};

// The type words of a full name whose colon a caller may have forgotten.
bool isTypeWord(hString const& word) {
  // The match is exact and case-sensitive, so "kelvo" is a type word but "Kelvo" is not, and
  // "Kelvo" gets the plain "Unrecognised server" message instead of the hint.
  for (char const* w : {"k", "kelvo", "h", "hesk", "r", "rulm"}) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

// The other members start default-constructed: blank hosts and an empty file name, which is the
// state that isEmpty tests for.
ProjectCatalogDescription::ProjectCatalogDescription() : myProjectType(ProjectType::NOTYPE) {}

ProjectCatalogDescription::ProjectCatalogDescription(ProjectType::PROJECT_TYPE type, hString const& server,
                                                     hString const& dataHost)
    : ProjectCatalogDescription() {
  // The delegation sets every field before setCapi runs; if setCapi throws, the construction fails
  // as a whole.
  setCapi(type, server, dataHost);
}

ProjectCatalogDescription::ProjectCatalogDescription(FullProjectName const& name) : ProjectCatalogDescription() {
  // The name's host becomes the data host, so a blank host is filled by setCapi like any other.
  setCapi(name.getProjectType(), name.getServerName(), name.getHostName());
}

ProjectCatalogDescription::ProjectCatalogDescription(hFilename const& file) : ProjectCatalogDescription() {
  setFlatFile(file);
}

ProjectCatalogDescription::ProjectCatalogDescription(ProjectCatalogDescription const& other)
    : myProjectType(other.myProjectType),
      myServerHost(other.myServerHost),
      myDataHost(other.myDataHost),
      myFlatFile(other.myFlatFile) {}

ProjectCatalogDescription::~ProjectCatalogDescription() = default;

ProjectCatalogDescription& ProjectCatalogDescription::operator=(ProjectCatalogDescription const& other) {
  // Self-assignment returns at once; each field otherwise copies the other's field.
  if (this == &other) return *this;
  myProjectType = other.myProjectType;
  myServerHost = other.myServerHost;
  myDataHost = other.myDataHost;
  myFlatFile = other.myFlatFile;
  return *this;
}

void ProjectCatalogDescription::setCapi(ProjectType::PROJECT_TYPE type, hString const& server,
                                        hString const& dataHost) {
  // Only the listed types pass. FLAT_FILE, MEMORY and any value outside the list throw here,
  // before any field is touched.
  switch (type) {
    case ProjectType::NOTYPE:
    case ProjectType::KELVO:
    case ProjectType::RULM:
    case ProjectType::HESK:
    case ProjectType::UNITTEST:
    case ProjectType::INMEMORY:
    case ProjectType::TAM:
      break;
    default:
      throw UtlExcept("ProjectType must be either HESK, KELVO or RULM", "ProjectCatalogDescription::setCapi()", __LINE__,
                      "ProjectCatalogDescription");
  }
  // The resolved values go into local copies so that a throw from any check below leaves the
  // stored fields as they were.
  hString host(dataHost);
  // The data host comes from the argument, else the default project's host, else the local host
  // name. A value of " \t" counts as blank and is replaced in the same way.
  if (host.isBlank() && ProjectFactory::hasDefaultProject()) host = ProjectFactory::getDefaultProject()->getProjectHost();
  if (host.isBlank()) host = hUtl::gethostname();

  hString serverHost(server);
  // For Hesk, a blank server becomes the default server, and the result must be a database known
  // to the default hDatabases table.
  if (type == ProjectType::HESK) {
    if (serverHost.isBlank()) serverHost = hUtl::getDefaultServer();
    if (!hDatabases::getDefault().isValidDatabase(serverHost)) {
      // The hint uses the dataHost argument, not the resolved host. With server "r" and a blank
      // data host it therefore reads "r:::<project>:<store>". The tests catch this fatal message
      // as a UtlExcept, so the general message below is not reached after it.
      if (isTypeWord(serverHost)) {
        Message::fatal("ProjectCatalogDescription::setCapi()", 0,
                       "Invalid server '%s', maybe you meant %s::%s:<project>:<store> (missing colon after %s)",
                       serverHost.c_str(), serverHost.c_str(), dataHost.c_str(), serverHost.c_str());
      }
      Message::fatal("ProjectCatalogDescription::setCapi", 0, "Unrecognised server '%s'.", serverHost.c_str());
    }
  } else if (type == ProjectType::RULM) {
    // A blank Rulm server takes the resolved data host, so the refused-host check below also
    // applies to the data host.
    if (serverHost.isBlank()) serverHost = host;
    for (char const* refused : refusedRulmServers) {
      // The match is a case-sensitive substring search. "xrulmfs2.example.org" is refused because
      // it contains "rulmfs2", while "RULMFS1" passes.
      if (serverHost.search(refused, 0) >= 0) {
        hString reason("The RulmDataServer cannot be run on the '");
        // The message names both refused hosts, whichever one matched.
        reason << refusedRulmServers[0] << "' or '" << refusedRulmServers[1] << "' servers";
        throw UtlExcept(reason, hString("ProjectCatalogDescription::setCapi"), __LINE__, "ProjectCatalogDescription");
      }
    }
  }
  // The fields are assigned only here, after every check. Clearing the file keeps getPath and
  // isEmpty from reporting a file left over from an earlier setFlatFile.
  myProjectType = type;
  myServerHost = serverHost;
  myDataHost = host;
  myFlatFile = hFilename();
}

// No check is made here. For "far:/d/x.sgy" the data host becomes "far" and the server is blank.
void ProjectCatalogDescription::setFlatFile(hFilename const& file) {
  myProjectType = ProjectType::FLAT_FILE;
  myServerHost.erase();
  myDataHost = file.getHost();
  myFlatFile = file;
}

ProjectType::PROJECT_TYPE ProjectCatalogDescription::getProjectType() const { return myProjectType; }

hString ProjectCatalogDescription::getServerHost() const { return myServerHost; }

hString ProjectCatalogDescription::getDataHost() const { return myDataHost; }

// getPath and getFlatFileName return the same field.
hFilename ProjectCatalogDescription::getPath() const { return myFlatFile; }

hFilename ProjectCatalogDescription::getFlatFileName() const { return myFlatFile; }

bool ProjectCatalogDescription::isCapi() const {
  // INMEMORY is not a catalog type here, even though setCapi accepts it. FLAT_FILE, MEMORY and any
  // other value also give false.
  switch (myProjectType) {
    case ProjectType::NOTYPE:
    case ProjectType::KELVO:
    case ProjectType::RULM:
    case ProjectType::HESK:
    case ProjectType::UNITTEST:
    case ProjectType::TAM:
      return true;
    default:
      return false;
  }
}

bool ProjectCatalogDescription::isFlatFile() const { return myProjectType == ProjectType::FLAT_FILE; }

bool ProjectCatalogDescription::isInMemory() const { return myProjectType == ProjectType::INMEMORY; }

hString ProjectCatalogDescription::toString() const {
  // Examples: Kelvo with server "" and host "alpha" gives "Kelvo::alpha:". A default description
  // gives "NoType:::", INMEMORY gives "InMemory:", and a flat file gives "FlatFile:far:/d/x.sgy:".
  hString text = ProjectType::getProjectTypeName(myProjectType);
  if (!isInMemory()) {
    if (isCapi()) {
      text << ":" << myServerHost << ":" << myDataHost;
    } else if (isFlatFile()) {
      text << ":" << myFlatFile.getFilename();
    }
  }
  text << ":";
  return text;
}

bool ProjectCatalogDescription::isEmpty() const {
  // A NOTYPE description made by setCapi is not empty, because setCapi always fills the data host.
  return myProjectType == ProjectType::NOTYPE && myServerHost.isBlank() && myDataHost.isBlank() &&
         myFlatFile.getFilename() == hFilename().getFilename();
}

hString ProjectCatalogDescription::myKeyText() const {
  if (isCapi()) {
    // Hesk and Tamsu are keyed by server, the other catalog types by data host, and flat files by
    // file name. Every other type gets a blank key, so two in-memory descriptions always compare
    // equal.
    if (myProjectType == ProjectType::HESK || myProjectType == ProjectType::TAM) return myServerHost;
    return myDataHost;
  }
  if (isFlatFile()) return myFlatFile.getFilename();
  return hString();
}

bool ProjectCatalogDescription::operator==(ProjectCatalogDescription const& other) const {
  // The types must match first, so Kelvo with data host "h" differs from Rulm with server and data
  // host "h".
  if (myProjectType != other.myProjectType) return false;
  return myKeyText() == other.myKeyText();
}

bool ProjectCatalogDescription::operator<(ProjectCatalogDescription const& other) const {
  // The order follows type-name text, not enum value: "FlatFile" sorts before "Kelvo", and "Tamsu"
  // before "UnitTest".
  hString const name = ProjectType::getProjectTypeName(myProjectType);
  hString const otherName = ProjectType::getProjectTypeName(other.myProjectType);
  if (name < otherName) return true;
  // This returns false when this name sorts after the other, or when two different types share one
  // name; only identical types reach the key comparison.
  if (name != otherName || myProjectType != other.myProjectType) return false;
  // Example: Kelvo("z","a") < Kelvo("a","b"), because the data hosts "a" < "b" decide and the
  // servers are ignored.
  return myKeyText() < other.myKeyText();
}

std::ostream& operator<<(std::ostream& out, ProjectCatalogDescription const& description) {
  hString const text = description.toString();
  if (!text.isEmpty()) out << text.c_str();
  return out;
}

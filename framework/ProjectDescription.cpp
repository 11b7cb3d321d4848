/*
 * Implements the project description: a catalog description plus a lower-case project name. The
 * constructors and setters set the catalog part and then the name. The text constructor goes
 * through myParse. It splits "type:server:host:name", rereads the whole text as a FullProjectName
 * when the first word names no type, and fills blank fields from ProjectFactory's default project
 * before setCapi. toString, equality and ordering extend the catalog part's versions with the
 * name.
 */
#include "framework/ProjectDescription.h"

#include <ostream>

#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "naming/FactorySeams.h"
#include "utility/Message.h"

ProjectDescription::ProjectDescription() = default;

ProjectDescription::ProjectDescription(ProjectCatalogDescription const& catalog, hString const& name)
    : ProjectCatalogDescription(catalog), myProjectName(name) {}

ProjectDescription::ProjectDescription(FullProjectName const& name)
    : ProjectCatalogDescription(name), myProjectName(name.getProject()) {}

ProjectDescription::ProjectDescription(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                                       hString const& name)
    : ProjectCatalogDescription(type, server, dataHost), myProjectName(name) {}

// Goes through this class's setFlatFile, so the name becomes the file's directory.
ProjectDescription::ProjectDescription(hFilename const& file) { setFlatFile(file); }

ProjectDescription::ProjectDescription(hString const& text) { myParse(text); }

// Delegates to the default constructor and then to operator=, so copying and assigning share one
// path.
ProjectDescription::ProjectDescription(ProjectDescription const& other) : ProjectDescription() { *this = other; }

ProjectDescription::~ProjectDescription() = default;

ProjectDescription& ProjectDescription::operator=(ProjectDescription const& other) {
  // Guards `copy = copy`; the test checks that the fields survive it.
  if (this == &other) return *this;
  ProjectCatalogDescription::operator=(other);
  myProjectName = other.myProjectName;
  return *this;
}

void ProjectDescription::setCapi(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                                 hLCString const& name) {
  ProjectCatalogDescription::setCapi(type, server, dataHost);
  myProjectName = name;
}

void ProjectDescription::setFlatFile(hFilename const& file) {
  ProjectCatalogDescription::setFlatFile(file);
  // The name is the directory, lower-cased by hLCString: "/Data/x.sgy" gives "/data", while the
  // flat file name keeps its case.
  myProjectName = file.getDirectory();
}

void ProjectDescription::myParse(hString const& text) {
  hString word;
  hString rest;
  // Without any ':' the whole text becomes the word and rest is blank. So "p" is tried as a type
  // word and "flatfile" alone gives a flat file with a blank name.
  text.splitAtToken(word, rest, ':');
  ProjectType::PROJECT_TYPE type = ProjectType::NOTYPE;
  ProjectType::isValidProjectType(word, type);  // an unknown word leaves NOTYPE
  switch (type) {
    case ProjectType::KELVO:
    case ProjectType::RULM:
    case ProjectType::HESK:
    case ProjectType::UNITTEST:
    case ProjectType::TAM:
    // A word that names a type not listed here reaches the default case and is fatal; the tests
    // use "memory" and "m".
    case ProjectType::NOTYPE: {
      hString server;
      hString host;
      hString name;
      bool const noTypeWord = type == ProjectType::NOTYPE;
      // With no type word, the full text is reread as a FullProjectName: "host1:p" gives host
      // host1 and name p, and ":srv:host:p" gives srv, host and p. A leading blank, as in "
      // kelvo:s:h:p", is refused inside FullProjectName.
      if (noTypeWord) {
        FullProjectName full(text);
        type = full.getProjectType();
        server = full.getServerName();
        host = full.getHostName();
        name = full.getProject();
      } else {
        hString remainder;
        // Three splits take server, host and name in turn. "kelvo:::" leaves all three blank.
        rest.splitAtToken(server, remainder, ':');
        rest = remainder;
        rest.splitAtToken(host, remainder, ':');
        rest = remainder;
        rest.splitAtToken(name, remainder, ':');  // text after a fourth ':' is dropped
      }
      // Only blank fields are taken from the default project. The type is taken only when the text
      // had no type word, so "kelvo:::" stays Kelvo while "" takes the default's type.
      if (ProjectFactory::hasDefaultProject()) {
        hHandle<Project> fallback = ProjectFactory::getDefaultProject();
        if (server.isBlank()) server = fallback->getServerHost();
        if (host.isBlank()) host = fallback->getProjectHost();
        if (name.isBlank()) name = fallback->getName();
        if (noTypeWord) type = fallback->getProjectType();
      }
      // hLCString lower-cases the name ("MyProj" gives "myproj"), and the catalog's setCapi fills
      // a still-blank data host with this host's name.
      setCapi(type, server, host, hLCString(name));
      break;
    }
    case ProjectType::FLAT_FILE: {
      // Drops one trailing ':' so that "flatfile:/a/b.dat:" and "flatfile:/a/b.dat" are equal.
      // This lets toString's "FlatFile:/data/x.sgy:" read back.
      if (rest.length() > 0 && rest[rest.length() - 1] == ':') rest.truncate(rest.length() - 1);
      setFlatFile(hFilename(rest));
      break;
    }
    case ProjectType::INMEMORY:
      // Everything after the type word is ignored: "inmemory:anything" gives InMemory with this
      // host as its data host.
      setCapi(ProjectType::INMEMORY, hString(), hString(), hLCString());
      break;
    default:
      // The tests catch this as a UtlExcept with this origin and message.
      Message::fatal("ProjectDescription(hString)", 0, "Unknown project type '%s'.", word.c_str());
  }
}

hString ProjectDescription::toString() const {
  hString text = ProjectCatalogDescription::toString();
  // The catalog text already ends in ':', so "Kelvo:srv1:host1:" becomes
  // "Kelvo:srv1:host1:myproj". A flat file's name comes from its file and is not written.
  if (!isFlatFile()) text << myProjectName;
  return text;
}

bool ProjectDescription::isEmpty() const { return ProjectCatalogDescription::isEmpty() && myProjectName.isBlank(); }

hLCString ProjectDescription::getProjectName() const { return myProjectName; }

void ProjectDescription::setProjectName(hLCString const& name) { myProjectName = name; }

FullProjectName ProjectDescription::getFullProjectName() const {
  // The type goes in by name. A server holding ':' makes FullProjectName raise.
  return FullProjectName(ProjectType::getProjectTypeName(getProjectType()), getServerHost(), getDataHost(),
                         myProjectName);
}

void ProjectDescription::setDefaultProjectType() {
  // Uses the catalog's own setCapi, so the name is untouched and the hosts are kept; only the type
  // changes.
  ProjectCatalogDescription::setCapi(FactorySeams::current().getCapiMakerProjectType(), getServerHost(),
                                     getDataHost());
}

bool ProjectDescription::operator==(ProjectDescription const& other) const {
  // Whether the server counts is decided by the catalog part: Kelvo descriptions with servers "a"
  // and "b" compare equal, Tamsu ones do not.
  return ProjectCatalogDescription::operator==(other) && myProjectName == other.myProjectName;
}

bool ProjectDescription::operator<(ProjectDescription const& other) const {
  // Lexicographic: a smaller catalog part wins outright, and the name decides only between equal
  // catalog parts. So data host "a" with name "z" sorts before data host "b" with name "a".
  if (ProjectCatalogDescription::operator<(other)) return true;
  if (!ProjectCatalogDescription::operator==(other)) return false;
  return myProjectName < other.myProjectName;
}

std::ostream& operator<<(std::ostream& out, ProjectDescription const& description) {
  hString const text = description.toString();
  // An empty text writes nothing, and no line end is added.
  if (!text.isEmpty()) out << text.c_str();
  return out;
}

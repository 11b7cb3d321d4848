/*
 * Holds the four parts of a project name and converts between them and the colon-separated text.
 * The parsing constructor and sortProjectName split text into parts, and getFullName and
 * operator<< rebuild it through buildFullNameWithoutCheck. The part constructors refuse a server
 * holding a colon. Type words and type values go through ProjectType in both directions, so an
 * unknown word or an out-of-range value raises its UtlExcept.
 */
#include "naming/FullProjectName.h"

#include <cstring>
#include <iostream>

#include "utility/UtlExcept.h"

FullProjectName::FullProjectName() : myProjectType(ProjectType::NOTYPE) {}

FullProjectName::FullProjectName(FullProjectName const& other)
    : myServerName(other.myServerName),
      myProject(other.myProject),
      myProjectType(other.myProjectType),
      myHostName(other.myHostName) {}

FullProjectName::FullProjectName(hString const& projectType, hString const& serverName, hString const& hostName,
                                 hLCString const& project)
    : myProjectType(ProjectType::NOTYPE) {
  // Checked before the type word is converted, so a bad server is reported even when the type word
  // is unknown too.
  if (!myIsValidServerName(serverName))
    throw UtlExcept("Invalid serverName for Store Name", "FullProjectName::FullProjectName()", __LINE__, __FILE__);
  myProjectType = ProjectType::getProjectType(projectType);
  myServerName = serverName;
  myHostName = hostName;
  myProject = project;
}

FullProjectName::FullProjectName(ProjectType::PROJECT_TYPE projectType, hString const& serverName,
                                 hString const& hostName, hLCString const& project)
    : myProjectType(ProjectType::NOTYPE) {
  if (!myIsValidServerName(serverName))
    throw UtlExcept("Invalid serverName for Store Name", "FullProjectName::FullProjectName()", __LINE__, __FILE__);
  myProjectType = projectType;
  myServerName = serverName;
  myHostName = hostName;
  myProject = project;
}

// The type starts as NOTYPE, so a text of three parts or fewer yields a name without a type.
FullProjectName::FullProjectName(hString const& fullName) : myProjectType(ProjectType::NOTYPE) {
  sortProjectName(fullName);
}

FullProjectName::~FullProjectName() = default;

FullProjectName& FullProjectName::operator=(FullProjectName const& other) {
  if (this == &other) return *this;
  myServerName = other.myServerName;
  myProject = other.myProject;
  myProjectType = other.myProjectType;
  myHostName = other.myHostName;
  return *this;
}

void FullProjectName::sortProjectName(hString const& fullName) {
  // The parts are split off first and assigned only once the type word has
  // been accepted, so a refused text leaves the name as it was.
  hString rest, project;
  // No colon: the whole text is the project, so "MyProj" stores "myproj", and the other parts keep
  // their values.
  if (fullName.splitAtLastToken(rest, project, ':') < 0) {
    myProject = fullName;
    return;
  }
  hString secondRest, host;
  // Two parts: for "P:" the project is empty and the host is "P".
  if (rest.splitAtLastToken(secondRest, host, ':') < 0) {
    myProject = project;
    myHostName = rest;
    return;
  }
  hString typeWord, server;
  // Three parts set the server, host and project but leave the type as it was.
  if (secondRest.splitAtLastToken(typeWord, server, ':') < 0) {
    myProject = project;
    myHostName = host;
    myServerName = secondRest;
    return;
  }
  // A type word that itself holds colons (more than four parts) names no type.
  ProjectType::PROJECT_TYPE type = typeWord.isEmpty() ? ProjectType::NOTYPE : ProjectType::getProjectType(typeWord);
  myProject = project;
  myHostName = host;
  myServerName = server;
  myProjectType = type;
}

hString FullProjectName::getFullName() const {
  return buildFullNameWithoutCheck(myProjectType, myServerName, myHostName, myProject);
}

hString FullProjectName::buildFullNameWithoutCheck(ProjectType::PROJECT_TYPE projectType, hString const& serverName,
                                                   hString const& hostName, hLCString const& project) {
  hString text;
  // Worked case: NOTYPE, "s", "", "p" gives "s", then "s:". The host is blank but the text is not,
  // so a colon still follows: "s::", then "s::p". That text parses back to the same parts.
  if (projectType != ProjectType::NOTYPE) {
    text = ProjectType::getProjectTypeName(projectType);
    text += ":";
  }
  if (!serverName.isBlank()) text += serverName;
  if (!text.isBlank()) text += ":";
  if (!hostName.isBlank()) text += hostName;
  if (!text.isBlank()) text += ":";
  if (!project.isBlank()) text += project;
  return text;
}

void FullProjectName::setDefaultProjectType() { myProjectType = ProjectType::TAM; }

bool FullProjectName::operator==(FullProjectName const& other) const {
  return myProjectType == other.myProjectType && myServerName == other.myServerName && myHostName == other.myHostName &&
         myProject == other.myProject;
}

// The type line is printed by name even for NOTYPE.
void FullProjectName::print() const {
  std::cout << ProjectType::getProjectTypeName(myProjectType) << '\n'
            << myServerName << '\n'
            << myHostName << '\n'
            << myProject << std::endl;
}

namespace {

// Whether the whole text, embedded NULs included, holds a colon.
bool holdsColon(hString const& text) {
  return std::memchr(text.c_str(), ':', static_cast<std::size_t>(text.length())) != nullptr;
}

}  // namespace

bool FullProjectName::myIsValidServerName(hString const& serverName) { return !holdsColon(serverName); }

bool FullProjectName::myIsValidProject(hLCString const& project) { return !holdsColon(project); }

std::ostream& operator<<(std::ostream& out, FullProjectName const& name) {
  hString text = name.getFullName();
  if (!text.isEmpty()) out << text;
  return out;
}

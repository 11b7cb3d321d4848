#ifndef NAMING_FULLPROJECTNAME_H
#define NAMING_FULLPROJECTNAME_H

#include <iosfwd>

#include "framework/ProjectType.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

// The name of a project: an optional project type, server and data host, then
// the project, written [[[type:]server:]host:]project. Server and host keep
// their case; the project is lower case. A plain value, copied and compared.
class FullProjectName {
 public:
  FullProjectName();
  FullProjectName(FullProjectName const& other);
  // The server must hold no colon (UtlExcept "Invalid serverName for Store
  // Name", raised before anything else); the type name is converted by
  // ProjectType::getProjectType.
  FullProjectName(hString const& projectType, hString const& serverName, hString const& hostName,
                  hLCString const& project);
  FullProjectName(ProjectType::PROJECT_TYPE projectType, hString const& serverName, hString const& hostName,
                  hLCString const& project);
  // Parses the text form (see sortProjectName).
  FullProjectName(hString const& fullName);
  virtual ~FullProjectName();

  FullProjectName& operator=(FullProjectName const& other);

  // Splits the text at its colons from the right: project, host, server and
  // the type word before them; only the parts the text holds are assigned.
  // An empty type word gives no type; any other must name a project type.
  void sortProjectName(hString const& fullName);

  // The text form; see buildFullNameWithoutCheck.
  hString getFullName() const;
  // The text form of the parts, validating nothing: the type's name and ":"
  // when there is a type, then the server, ":", the host, ":" and the
  // project, each part and each colon left out while the text so far (or the
  // part) is blank.
  static hString buildFullNameWithoutCheck(ProjectType::PROJECT_TYPE projectType, hString const& serverName,
                                           hString const& hostName, hLCString const& project);

  hString getServerName() const { return myServerName; }
  hString getHostName() const { return myHostName; }
  hLCString getProject() const { return myProject; }
  ProjectType::PROJECT_TYPE getProjectType() const { return myProjectType; }

  // Plain assignments, no validation.
  void setServerName(hString const& serverName) { myServerName = serverName; }
  void setHostName(hString const& hostName) { myHostName = hostName; }
  void setProject(hLCString const& project) { myProject = project; }
  void setProjectType(ProjectType::PROJECT_TYPE projectType) { myProjectType = projectType; }
  // The project type that in-process access serves (Tamsu).
  void setDefaultProjectType();

  // All four parts equal, texts compared exactly.
  bool operator==(FullProjectName const& other) const;
  bool operator!=(FullProjectName const& other) const { return !(*this == other); }

  // Type name, server, host and project on four lines of the standard output.
  void print() const;

 protected:
  // A server or project name may not hold a colon.
  static bool myIsValidServerName(hString const& serverName);
  static bool myIsValidProject(hLCString const& project);

 private:
  hString myServerName;
  hLCString myProject;
  ProjectType::PROJECT_TYPE myProjectType;
  hString myHostName;
};

// Writes getFullName() when it is not empty.
std::ostream& operator<<(std::ostream& out, FullProjectName const& name);

#endif

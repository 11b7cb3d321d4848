#ifndef FRAMEWORK_PROJECTDESCRIPTION_H
#define FRAMEWORK_PROJECTDESCRIPTION_H

#include <iosfwd>

#include "naming/FullProjectName.h"
#include "naming/ProjectCatalogDescription.h"
#include "utility/hLCString.h"

// Names one project completely: its catalog (type, server host and data
// host, or a flat file) and its lower-case name. A plain value, copied,
// compared, ordered, printed and parsed. Its text form is what the user's
// default-project setting and the recent-project list hold:
// "type:server:host:project" (type "FlatFile" with "file:" instead).
//
//   ProjectDescription d(hString("kelvo:srv1:host1:MyProj"));
//   d.getProjectName();   // "myproj"
//   d.toString();         // "Kelvo:srv1:host1:myproj"
//
// Blank fields of a parsed text are filled from the project factory's
// default project when there is one, and a still-blank data host with this
// host's name (ProjectCatalogDescription::setCapi).
class ProjectDescription : public ProjectCatalogDescription {
 public:
  // Empty: no type, blank hosts and name.
  ProjectDescription();
  ProjectDescription(ProjectCatalogDescription const& catalog, hString const& name);
  explicit ProjectDescription(FullProjectName const& name);
  // Type, server host, data host and project name, through setCapi.
  ProjectDescription(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                     hString const& name);
  // A flat file; the name is the file's directory.
  explicit ProjectDescription(hFilename const& file);
  // Parses the text form; a Memory type word is fatal "Unknown project type
  // '%s'." (origin "ProjectDescription(hString)").
  explicit ProjectDescription(hString const& text);
  ProjectDescription(ProjectDescription const& other);
  ~ProjectDescription() override;
  ProjectDescription& operator=(ProjectDescription const& other);

  // The catalog's setCapi, then the name.
  void setCapi(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
               hLCString const& name);
  // The catalog's setFlatFile; the name becomes the file's directory.
  void setFlatFile(hFilename const& file);

  // The catalog's text followed, except for a flat file, by the name.
  hString toString() const override;
  // An empty catalog part and a blank name.
  bool isEmpty() const override;
  virtual hLCString getProjectName() const;
  virtual void setProjectName(hLCString const& name);
  // The four parts as a FullProjectName; a server holding ':' raises
  // UtlExcept "Invalid serverName for Store Name".
  virtual FullProjectName getFullProjectName() const;
  // setCapi again with the in-process maker's type and the own hosts.
  virtual void setDefaultProjectType();

  // Equal catalog parts and names.
  bool operator==(ProjectDescription const& other) const;
  bool operator!=(ProjectDescription const& other) const { return !(*this == other); }
  // The catalog part first, then the name.
  bool operator<(ProjectDescription const& other) const;

 private:
  void myParse(hString const& text);

  hLCString myProjectName;
};

// Writes toString() when it is not empty; no line end.
std::ostream& operator<<(std::ostream& out, ProjectDescription const& description);

#endif

#ifndef NAMING_PROJECTCATALOGDESCRIPTION_H
#define NAMING_PROJECTCATALOGDESCRIPTION_H

#include <iosfwd>

#include "framework/ProjectType.h"
#include "utility/hFilename.h"
#include "utility/hString.h"

class FullProjectName;

// Names the catalog in which a project or store lives: for the catalog
// project types (no type, Kelvo, Rulm, Hesk, unit-test, Tamsu) a type, a
// server host and a data host; for a flat file the file; for an in-memory
// store only its type. A plain value; project and store descriptions derive
// from it. setCapi validates: it fills a blank data host from the default
// project (else this host), checks a Hesk server against the database table
// and refuses the Rulm data server on the site's refused hosts.
//
//   ProjectCatalogDescription d(ProjectType::KELVO, "", "");
//   d.getDataHost();   // the default project's host, else this host's name
//   d.toString();      // "Kelvo::<host>:"
class ProjectCatalogDescription {
 public:
  // No type, blank hosts, an empty file name.
  ProjectCatalogDescription();
  // setCapi with the three values.
  ProjectCatalogDescription(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost);
  // setCapi with the name's type, server and host.
  explicit ProjectCatalogDescription(FullProjectName const& name);
  // setFlatFile with the file.
  explicit ProjectCatalogDescription(hFilename const& file);
  ProjectCatalogDescription(ProjectCatalogDescription const& other);
  virtual ~ProjectCatalogDescription();
  ProjectCatalogDescription& operator=(ProjectCatalogDescription const& other);

  // Validates and sets a catalog, in-memory or no-type description (see the
  // class comment); a failure leaves the description as it was. FlatFile and
  // Memory raise UtlExcept "ProjectType must be either HESK, KELVO or RULM".
  void setCapi(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost);
  // Type FlatFile, blank server, the file's host as data host. No check.
  void setFlatFile(hFilename const& file);

  virtual ProjectType::PROJECT_TYPE getProjectType() const;
  virtual hString getServerHost() const;
  virtual hString getDataHost() const;
  // Both give the flat-file name.
  virtual hFilename getPath() const;
  virtual hFilename getFlatFileName() const;
  // Types NoType, Kelvo, Rulm, Hesk, UnitTest and Tamsu.
  virtual bool isCapi() const;
  virtual bool isFlatFile() const;
  virtual bool isInMemory() const;
  // Type name, then (unless in-memory) ":" server ":" data host for the
  // catalog types or ":" file for a flat file, then ":".
  virtual hString toString() const;
  // No type, blank hosts and an empty file name.
  virtual bool isEmpty() const;

  // Same type; then the server (Hesk, Tamsu), the data host (other catalog
  // types) or the file name (flat file); other kinds need the type only.
  bool operator==(ProjectCatalogDescription const& other) const;
  bool operator!=(ProjectCatalogDescription const& other) const { return !(*this == other); }
  // By type name first, then by the field that equality compares.
  bool operator<(ProjectCatalogDescription const& other) const;

 private:
  // The text that equality and order compare within one type.
  hString myKeyText() const;

  ProjectType::PROJECT_TYPE myProjectType;
  hString myServerHost;
  hString myDataHost;
  hFilename myFlatFile;
};

// Writes toString() when it is not empty.
std::ostream& operator<<(std::ostream& out, ProjectCatalogDescription const& description);

#endif

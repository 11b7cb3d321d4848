#ifndef TAMSU_HQVDPROJECT_H
#define TAMSU_HQVDPROJECT_H

// One Qvd project on one Qvd server, as the Tamsu catalogs and projects
// hand it to hQvdActivate::project before they call the Qvd client. The
// client serves one project at a time; the activation number tells whether
// this project is the one it serves now.

#include "utility/hString.h"

class hQvdProject {
 public:
  // A blank server stands for the default database entry's name.
  hQvdProject(hString const& project, hString const& server);
  ~hQvdProject();
  hQvdProject(hQvdProject const&) = delete;
  hQvdProject& operator=(hQvdProject const&) = delete;

  // The Qvd project name (QVDPROJ).
  hString const& getProject() const { return myProject; }
  // The server: a folder under the support files' "CapiTam/".
  hString const& getServer() const { return myServer; }
  // The number of this project's last activation; 0 before the first.
  int getActivation() const { return myActivation; }

 private:
  friend class hQvdActivate;

  hString myProject;
  hString myServer;
  int myActivation;
};

#endif

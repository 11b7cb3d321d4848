#ifndef TAMSU_HQVDACTIVATE_H
#define TAMSU_HQVDACTIVATE_H

// The switch between Qvd projects. The Qvd client serves one project per
// process (one root, one current session); project() closes the client and
// starts it again on another project's server only when that project is not
// the active one. The first activation installs the filter that turns the
// client's log lines into messages with the origin "CapiTam".
// Process-wide state, unguarded: Tamsu classes run on the caller's thread.
//
//   hQvdProject p("line12", "main");
//   hQvdActivate::project(p);  // QVDROOT=<support files>CapiTam/main, QVDPROJ=line12
//   QvdListProjectSite(...);

class hQvdProject;

class hQvdActivate {
 public:
  // Makes p the active Qvd project; failures are fatal. A server naming no
  // folder directly under "CapiTam/" ("." or "..", or one holding "/") is refused.
  static void project(hQvdProject& p);
  // The activation number of the active project; -1 when none. Objects the
  // client handed out under another number have been freed since.
  static int active();

 private:
  friend class TamsuProcessState;  // test support: the switch as at load between test cases

  static bool firstTime;  // cleared by the first activation, which installs the print hook
  static int current;     // activation number of the active project; -1: none
  static int counter;     // the next number handed out
};

#endif

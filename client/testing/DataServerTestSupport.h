#ifndef CLIENT_TESTING_DATASERVERTESTSUPPORT_H
#define CLIENT_TESTING_DATASERVERTESTSUPPORT_H

// Test support for the data-server client (included by tests only): the
// stand-in started as the catalog's data server, serving the projects under
// a root of the test's release directory, and the request codes of one
// client object read from its log.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
#include "client/testing/PortalTestSupport.h"
#include "model/testing/AttributeTestSupport.h"

namespace dataservertest {

// The stand-in, named by the catalog's command-line property, serves the
// projects "alpha" and "beta" (empty directories) under projects/.
class DataServerTest : public portaltest::PortalTest {
 protected:
  DataServerTest() {
    myRoot = myRelease.dir().file("projects");
    ::mkdir(myRoot.c_str(), 0700);
    ::mkdir((myRoot + "/alpha").c_str(), 0700);
    ::mkdir((myRoot + "/beta").c_str(), 0700);
    ::setenv("KELVO_STANDIN_PROJECTS", myRoot.c_str(), 1);
    ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
    ::unsetenv("HSERVER");
  }

  // A catalog of this host's Kelvo projects.
  static hHandle<ClientProjectCatalog> catalog() {
    return hHandle<ClientProjectCatalog>(new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
  }
  // A project of the catalog, opened under name.
  static hHandle<ClientProject> project(hHandle<ClientProjectCatalog> const& on, char const* name = "alpha") {
    hHandle<ClientProject> made(new ClientProject(on));
    made->open(hLCString(name));
    return made;
  }

  // The request codes that the client object of PortalID id sent so far.
  std::vector<int> requests(int id) const {
    std::vector<int> codes;
    std::string const prefix = "request " + std::to_string(id) + " ";
    for (std::string const& line : log())
      if (line.compare(0, prefix.size(), prefix) == 0) codes.push_back(std::stoi(line.substr(prefix.size())));
    return codes;
  }
  // The codes sent since the first `from` of them.
  std::vector<int> requestsSince(int id, size_t from) const {
    std::vector<int> all = requests(id);
    return std::vector<int>(all.begin() + long(std::min(from, all.size())), all.end());
  }

  // Kills the running stand-ins (the connection breaks) and reaps them.
  static void killStandins() {
    for (pid_t pid : portaltest::childProcesses()) ::kill(pid, SIGKILL);
    EXPECT_TRUE(portaltest::StandinReaper::waitForAll());
  }

  std::string myRoot;
};

// The description of an attribute without values.
inline Attribute described(char const* name, DataType type = hINT32, int length = 1) {
  return Attribute(name, "", type, length, 0.0, 0.0);
}

}  // namespace dataservertest

#endif

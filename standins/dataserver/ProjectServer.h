#ifndef STANDINS_DATASERVER_PROJECTSERVER_H
#define STANDINS_DATASERVER_PROJECTSERVER_H

#include <map>
#include <string>

#include "framework/InMemoryStore.h"
#include "utility/hHandle.h"

class Packer;

// The projects the data-server stand-in serves: each directory under the
// root is a project, each file "NAME.ims" in it a store, kept as the packed
// frame of an in-memory store. The requests of the catalog, project and
// attribute-set twins are answered by forwarding them to these stores; a
// failure is raised (UtlExcept) for the caller to send as a server message.
class ProjectServer {
 public:
  explicit ProjectServer(std::string root);

  // Answers one request of the twin id of the given type (its parent twin
  // is parent): reads the request after its code and packs the reply,
  // code first. Unknown codes and failures of the stores raise.
  void serve(int id, std::string const& type, int parent, int code, Packer& request, Packer& reply);
  // Forgets the twin (its destroy message): an open set is closed, a
  // writeable one saved.
  void drop(int id);

  // The file that holds a store and the saving and loading of one.
  static void save(InMemoryStore const& store, std::string const& file);
  static hHandle<InMemoryStore> load(std::string const& file);

 private:
  struct ProjectState {
    std::string name;  // empty while closed
  };
  struct SetState {
    int project = 0;
    hHandle<InMemoryStore> store;
    std::string file;
    bool writeable = false;
  };

  void myCatalog(int code, Packer& request, Packer& reply);
  void myProject(int id, int code, Packer& request, Packer& reply);
  void mySet(int id, int parent, int code, Packer& request, Packer& reply);
  // The directory of the open project of the twin id; raises when closed.
  std::string myProjectDirectory(int id) const;
  // The file of a store of the project; a name that would leave the
  // project's directory raises.
  std::string myStoreFile(int project, std::string const& name) const;
  void myClose(SetState& set);

  std::string myRoot;
  std::map<int, ProjectState> myProjects;
  std::map<int, SetState> mySets;
};

#endif

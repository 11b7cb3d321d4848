#ifndef STANDINS_DATASERVER_PROJECTSERVER_H
#define STANDINS_DATASERVER_PROJECTSERVER_H

#include <functional>
#include <map>
#include <string>

#include "framework/InMemoryStore.h"
#include "framework/Store.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"

class Packer;

// The projects the data-server stand-in serves: each directory under the
// root is a project, each file "NAME.ims" in it a store, kept as the packed
// frame of an in-memory store, and each SEG-Y file "NAME.sgy" (or
// "NAME.segy") a read-only store opened through the store factory (its
// ".syf" layout beside it). The requests of the catalog, project and
// attribute-set twins are answered by forwarding them to these stores; a
// failure is raised (UtlExcept) for the caller to send as a server message.
//
// Every store is served in one version, servedVersion: listings name it
// "NAME.1"; an open (212, 213) asks for version 1, or for 0 or a negative
// version, which mean the current one; any other version does not exist.
//
// A listing of a project's stores (requests 103, 104) lists every store that
// opens; a file that does not open is left out and reported through the
// notice call-back, as a server reports it to its client.
class ProjectServer {
 public:
  // The one version of every served store.
  static int const servedVersion = 1;

  // log (may be empty) receives a line "open NAME VERSION" for every open
  // request, with the version as asked; notice (may be empty) the text of
  // every file a listing leaves out.
  explicit ProjectServer(std::string root, std::function<void(std::string const&)> log = nullptr,
                         std::function<void(std::string const&)> notice = nullptr);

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
    hHandle<Store> store;           // the open store, in memory or on disk
    hHandle<InMemoryStore> memory;  // the same store when it is kept in memory
    std::string file;
    std::string name;  // as opened
    int version = -1;
    bool writeable = false;
    // The attribute range reads of a store on disk go through, its buffer
    // kept from one read to the next.
    Attribute reads;
  };

  void myCatalog(int code, Packer& request, Packer& reply);
  void myProject(int id, int code, Packer& request, Packer& reply);
  void mySet(int id, int parent, int code, Packer& request, Packer& reply);
  // The directory of the open project of the twin id; raises when closed.
  std::string myProjectDirectory(int id) const;
  // The file of a store of the project: the served file of that name when
  // one exists, else its in-memory file; a name that would leave the
  // project's directory raises.
  std::string myStoreFile(int project, std::string const& name) const;
  // The served store of a file, open for reading.
  static hHandle<Store> myOpenServed(std::string const& file);
  // The reply of a range read (request 224): an attribute of a fixed length
  // and a numeric type goes out by reference, from the stored values of a
  // store in memory, else from the set's read buffer.
  void myReadRange(SetState& set, Packer& request, Packer& reply);
  void myClose(SetState& set);

  std::string myRoot;
  std::function<void(std::string const&)> myLog;
  std::function<void(std::string const&)> myNotice;
  std::map<int, ProjectState> myProjects;
  std::map<int, SetState> mySets;
};

#endif

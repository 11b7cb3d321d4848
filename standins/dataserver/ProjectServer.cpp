/*
 * Serves project requests from a directory tree: each subdirectory of the root is a project, and
 * each regular file in it with a served suffix is a store. ".ims" files are packed InMemoryStore
 * images that load reads and save writes whole; the other suffixes are opened through
 * StoreFactory. serve dispatches by twin type to myCatalog, myProject or mySet. myProjects maps a
 * Project twin's id to its opened project name, and mySets maps an AttributeSet twin's id to its
 * store, file and writeable flag. A set resolves files through its parent project, which must have
 * been opened with request 98. Errors go through Message::fatal, and drop forgets a twin, closing
 * and saving its store.
 */
#include "standins/dataserver/ProjectServer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <sstream>
#include <vector>

#include "framework/ProjectType.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "framework/StoreFactory.h"
#include "framework/StoreOpenOptions.h"
#include "model/Packer.h"
#include "model/PropertyI.h"
#include "naming/AttributeSetDetails.h"
#include "naming/ProjectList.h"
#include "naming/ProjectListEntry.h"
#include "naming/StoreCreationOptions.h"
#include "naming/StoreDescription.h"
#include "naming/StoreDetails.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hDate.h"
#include "utility/hUtl.h"

namespace {

// Stores this server creates, loads whole and saves carry this suffix; it is also the path given
// to a name that has no file yet.
char const* const kSuffix = ".ims";
// The suffixes of the served files, in the order a name is looked for.
char const* const kServedSuffixes[] = {".ims", ".sgy", ".segy"};

// The name must be longer than the suffix, so a file named just ".ims" is not a store. "a.segy"
// gives ".segy", and the match is case-sensitive.
std::string servedSuffix(std::string const& name) {
  for (char const* suffix : kServedSuffixes) {
    std::string const s = suffix;
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) return s;
  }
  return "";
}

// The subdirectories of directory, or its served store files, sorted.
std::vector<std::string> entries(std::string const& directory, bool directories) {
  // An unreadable directory gives an empty list. Because stat follows links, a link to a directory
  // counts as a project. Names are sorted bytewise, so listings come out in the same order on
  // every run.
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (::stat((directory + "/" + name).c_str(), &info) != 0) continue;
    if (directories && S_ISDIR(info.st_mode)) names.push_back(name);
    if (!directories && S_ISREG(info.st_mode) && !servedSuffix(name).empty()) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The store name of a served file name.
std::string storeName(std::string const& file) { return file.substr(0, file.size() - servedSuffix(file).size()); }

// The project the server's stores are made on: a unit-test project of this
// host, since the stand-in keeps no project state of its own in them.
hHandle<Project> const& storeProject() {
  // The function-local static is built on first use and shared by every store that is loaded or
  // created.
  static hHandle<Project> project(
      new UTProject(hHandle<ProjectCatalog>(new UTProjectCatalog(hUtl::gethostname(), ProjectType::UNITTEST))));
  return project;
}

// These names could leave the project directory or name no file, so they are refused.
bool isSafeName(std::string const& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// These helpers each unpack the next entry as the given type, so calling them in separate
// statements reads a request's arguments in order.
hString text(Packer& request) {
  hString value;
  request.unpack(value);
  return value;
}

int int32(Packer& request) {
  int value = 0;
  request.unpack(value);
  return value;
}

unsigned int uint32(Packer& request) {
  unsigned int value = 0;
  request.unpack(value);
  return value;
}

bool boolean(Packer& request) {
  bool value = false;
  request.unpackBool(value);
  return value;
}

std::vector<unsigned int> uint32List(Packer& request) {
  std::vector<unsigned int> values;
  unsigned int scratch = 0;
  unpack(request, std::back_inserter(values), scratch);
  return values;
}

long long fileSize(std::string const& file) {
  struct stat info;
  // A file that cannot be stat'ed reports size -1.
  return ::stat(file.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

StoreDetails details(Store const& store, std::string const& name, std::string const& file) {
  // The version is always servedVersion, the host is this machine and the size is that of the file
  // on disk.
  return StoreDetails(hLCString(name.c_str()), ProjectServer::servedVersion, store.getClass(), store.getSubClass(),
                      store.getNInstances(), hUtl::gethostname(), hString(), hDate(hDate::stateINVALID),
                      hString("D"), fileSize(file), -1, ProjectType::KELVO);
}

}  // namespace

ProjectServer::ProjectServer(std::string root, std::function<void(std::string const&)> log,
                             std::function<void(std::string const&)> notice)
    : myRoot(std::move(root)), myLog(std::move(log)), myNotice(std::move(notice)) {}

hHandle<Store> ProjectServer::myOpenServed(std::string const& file) {
  // ".ims" files are loaded whole. Other served files are checked for existence first, so a
  // missing one fails with the same text as load.
  if (servedSuffix(file) == kSuffix) {
    hHandle<Store> store;
    return store.assign(load(file));
  }
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) Message::fatal("ProjectServer::load", 0, "Store %s does not exist.", file.c_str());
  return StoreFactory::openStore(StoreDescription(hFilename(file.c_str())), hLCString(), nullptr);
}

void ProjectServer::save(InMemoryStore const& store, std::string const& file) {
  Packer packed(1008);
  packed.pack(store);
  unsigned char const* bytes = nullptr;
  int length = 0;
  // The store is written to "file.new" and renamed over the file, so the store file is replaced
  // whole and a failed write leaves the old one in place.
  packed.getBuffer(&bytes, length, 0);
  std::string const temporary = file + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes), length);
    if (!out.good()) Message::fatal("ProjectServer::save", 0, "Cannot write the store file %s.", file.c_str());
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0)
    Message::fatal("ProjectServer::save", 0, "Cannot write the store file %s.", file.c_str());
}

hHandle<InMemoryStore> ProjectServer::load(std::string const& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in.is_open()) Message::fatal("ProjectServer::load", 0, "Store %s does not exist.", file.c_str());
  std::streamoff const size = in.tellg();
  // The bound keeps the size below the int limit, since the Packer is given the length as an int.
  if (size < 0 || size > std::streamoff(2100000000))
    Message::fatal("ProjectServer::load", 0, "Store %s cannot be read.", file.c_str());
  // Read in one go into a buffer the message adopts: the bytes are not copied
  // again before the store takes its values from them.
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(size) + 1]);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.get()), size))
    Message::fatal("ProjectServer::load", 0, "Store %s cannot be read.", file.c_str());
  Packer packed(static_cast<int>(size), bytes.release());
  // Every loaded store is made on the shared storeProject.
  hHandle<InMemoryStore> store(new InMemoryStore(storeProject()));
  packed.unpack(*store);
  packed.discard();
  return store;
}

void ProjectServer::serve(int id, std::string const& type, int parent, int code, Packer& request, Packer& reply) {
  if (type == "ProjectCatalog")
    myCatalog(code, request, reply);
  else if (type == "Project")
    myProject(id, code, request, reply);
  else if (type == "AttributeSet")
    mySet(id, parent, code, request, reply);
  else
    Message::fatal("DataServer", 0, "Unknown object type %s.", type.c_str());
}

void ProjectServer::drop(int id) {
  // The set state is copied and its entry erased before myClose, so a failing save cannot leave
  // the id behind in mySets.
  myProjects.erase(id);
  auto found = mySets.find(id);
  if (found == mySets.end()) return;
  SetState set = found->second;
  mySets.erase(found);
  if (!set.store.isEmpty() && set.store->isOpen()) myClose(set);
}

std::string ProjectServer::myProjectDirectory(int id) const {
  auto found = myProjects.find(id);
  // A project cleared by request 99 counts as not open, so later requests fail here.
  if (found == myProjects.end() || found->second.name.empty())
    Message::fatal("DataServer", 0, "The project is not open.");
  return myRoot + "/" + found->second.name;
}

std::string ProjectServer::myStoreFile(int project, std::string const& name) const {
  // Only the part before the first '/' names the store: "seis/x" resolves to "seis". Each suffix
  // is tried in kServedSuffixes order, so when seis.ims and seis.sgy both exist, seis.ims wins.
  // With neither present the ".ims" path is returned, which is where a create writes.
  std::string const store = name.substr(0, name.find('/'));
  if (!isSafeName(store)) Message::fatal("DataServer", 0, "Invalid store name '%s'.", name.c_str());
  std::string const base = myProjectDirectory(project) + "/" + store;
  for (char const* suffix : kServedSuffixes) {
    struct stat info;
    if (::stat((base + suffix).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return base + suffix;
  }
  return base + kSuffix;
}

void ProjectServer::myCatalog(int code, Packer&, Packer& reply) {
  // Request 2, the announcement, is acknowledged with 2, and request 1 lists the root's
  // subdirectories as projects.
  if (code == 2) {
    reply.pack(2);
  } else if (code == 1) {
    ProjectList list;
    for (std::string const& name : entries(myRoot, true)) {
      ProjectListEntry entry;
      entry.setName(hLCString(name.c_str()));
      list.add(entry);
    }
    reply.pack(1);
    reply.pack(list);
  } else {
    Message::fatal("DataServer", 0, "Unknown catalog request %d.", code);
  }
}

void ProjectServer::myProject(int id, int code, Packer& request, Packer& reply) {
  switch (code) {
    case 98: {
      // Opening a project needs a safe name that is an existing directory under the root; the
      // reply 101 follows once the name is recorded for this twin.
      std::string const name = hLCString(text(request)).c_str();
      struct stat info;
      if (!isSafeName(name) || ::stat((myRoot + "/" + name).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        Message::fatal("DataServer", 0, "Project %s does not exist.", name.c_str());
      myProjects[id].name = name;
      reply.pack(101);
      return;
    }
    case 99:
      myProjects[id].name.clear();
      reply.pack(101);
      return;
    case 103:
    case 104: {
      hLCString const storeClass(text(request));
      hLCString const subClass(text(request));
      std::string const directory = myProjectDirectory(id);
      std::list<hString> names;
      std::list<StoreDetails> found;
      // A blank class or subclass matches everything. Request 103 answers with the names and 104
      // with the details, which are built in the same loop and order.
      for (std::string const& entry : entries(directory, false)) {
        std::string const file = directory + "/" + entry;
        std::string const name = storeName(entry);
        hHandle<Store> store;
        try {
          store = myOpenServed(file);
        } catch (UtlExcept const& e) {
          // One bad file does not hide the others.
          if (myNotice)
            myNotice("Store " + name + " (" + file + ") cannot be read and is not listed: " + e.getReason().c_str());
          continue;
        }
        if (!storeClass.isBlank() && store->getClass() != storeClass) continue;
        if (!subClass.isBlank() && store->getSubClass() != subClass) continue;
        // Listed as the data server names its stores: "NAME.VERSION".
        names.push_back(hString((name + "." + std::to_string(servedVersion)).c_str()));
        found.push_back(details(*store, name, file));
      }
      reply.pack(code);
      if (code == 103)
        pack(reply, names.begin(), names.end());
      else
        pack(reply, found.begin(), found.end());
      return;
    }
    case 105: {
      std::string const name = text(request).c_str();
      // A name with no file resolves to the ".ims" path, whose unlink fails, so the answer is
      // false.
      std::string const file = myStoreFile(id, hLCString(name.c_str()).c_str());
      reply.pack(105);
      reply.packBool(::unlink(file.c_str()) == 0);
      return;
    }
    case 106:
      reply.pack(106);
      reply.pack(0);  // one version per store: nothing to purge
      return;
    case 107: {
      std::string const file = myStoreFile(id, hLCString(text(request)).c_str());
      struct stat info;
      reply.pack(107);
      // The store exists when stat succeeds on the resolved path, under any served suffix.
      reply.packBool(::stat(file.c_str(), &info) == 0);
      return;
    }
    case 108:
    case 109: {
      std::string const name = hLCString(text(request)).c_str();
      std::string const file = myStoreFile(id, name);
      hHandle<Store> store = myOpenServed(file);
      reply.pack(code);
      // Request 108 answers with the store's details, and 109 with a single attribute set named
      // after the store and holding all its instances.
      if (code == 108) {
        reply.pack(details(*store, storeName(file.substr(file.rfind('/') + 1)), file));
      } else {
        std::list<AttributeSetDetails> sets{
            AttributeSetDetails(hLCString(storeName(file.substr(file.rfind('/') + 1)).c_str()), store->getNInstances())};
        pack(reply, sets.begin(), sets.end());
      }
      return;
    }
    default:
      Message::fatal("DataServer", 0, "Unknown project request %d.", code);
  }
}

void ProjectServer::myClose(SetState& set) {
  // A store packs only while it is open: a writeable one is saved first.
  bool const writeable = set.writeable;
  // The flag is cleared before the save. If the save fails, the store stays open but is no longer
  // marked writeable, so a later close does not save again.
  set.writeable = false;
  if (writeable && !set.memory.isEmpty()) save(*set.memory, set.file);
  set.store->close();
}

namespace {

// Values that can go out by reference: numbers of a fixed length.
bool byReference(Attribute const& a) {
  // Only fixed-length, non-string attributes of positive length can be packed as a range straight
  // from stored data.
  return !a.isVariableLength() && a.getLength() > 0 && a.getDataType() != hSTRING;
}

}  // namespace

void ProjectServer::myReadRange(SetState& set, Packer& request, Packer& reply) {
  Store& store = *set.store;
  hUCString const name(text(request));
  unsigned int const first = uint32(request);
  unsigned int const last = uint32(request);
  // Fast path: an in-memory store packs the requested range directly, provided 1 <= first <= last
  // <= instances. For example first 3 and last 5 of 10 instances packs three values without a copy
  // into set.reads.
  if (!set.memory.isEmpty() && store.hasAttribute(name)) {
    Attribute const& stored = set.memory->readAttributeAndData(name);
    if (byReference(stored) && first >= 1 && first <= last && last <= stored.getNInstances()) {
      reply.pack(224);
      stored.packRange(reply, first, last);
      return;
    }
  }
  // The description as the store gives it, over the buffer of the last read
  // when that has the same layout.
  Attribute& values = set.reads;
  Attribute const description = store.getAttribute(name);
  unsigned int const kept = values.getNInstances();
  // The previous read's buffer is reused only when it holds instances, has no data handler and has
  // the same data type and length. releaseData takes it out before the description overwrites
  // values, and resize hands it back.
  bool const sameLayout = kept != 0 && !values.hasDataHandler() && byReference(values) &&
                          values.getDataType() == description.getDataType() &&
                          values.getLength() == description.getLength();
  void* buffer = sameLayout ? values.releaseData() : nullptr;
  values = description;
  if (buffer != nullptr) values.resize(kept, buffer, nullptr, nullptr);
  store.read(values, first, last);
  reply.pack(224);
  // Fixed-length numbers with instances go out as a range; anything else, such as strings or an
  // empty read, goes out as a whole attribute.
  if (values.getNInstances() != 0 && byReference(values))
    values.packRange(reply, 1, values.getNInstances());
  else
    reply.pack(values);
}

void ProjectServer::mySet(int id, int parent, int code, Packer& request, Packer& reply) {
  // operator[] creates the state on a twin's first request, and parent is refreshed on every one.
  SetState& set = mySets[id];
  set.project = parent;
  bool const open = !set.store.isEmpty() && set.store->isOpen();
  // Only create, the two opens, close and the name request work without an open store, so store is
  // non-null for every other code below.
  if (code != 202 && code != 212 && code != 213 && code != 209 && code != 204 && !open)
    Message::fatal("DataServer", 0, "The attribute set is not open.");
  Store* store = set.store.isEmpty() ? nullptr : set.store.get();
  switch (code) {
    case 202: {
      hLCString const name(text(request));
      hLCString const className(text(request));
      hLCString const subClass(text(request));
      KeyList keys(request);
      StoreCreationOptions options;
      bool const hasOptions = boolean(request);
      if (hasOptions) request.unpack(options);
      // The file is resolved before the old store is closed, so an invalid name fails with the
      // previous store untouched.
      std::string const file = myStoreFile(parent, name.c_str());
      hHandle<InMemoryStore> made(new InMemoryStore(storeProject()));
      made->create(name, className, subClass, keys, hasOptions ? &options : nullptr);
      if (open) myClose(set);
      set.store.assign(made);
      set.memory = made;
      set.file = file;
      set.version = servedVersion;
      set.writeable = true;
      // The new store is saved at once, so its file exists on disk before any attribute is added.
      save(*made, file);
      break;
    }
    case 212:
    case 213: {
      hLCString const name(text(request));
      int const version = int32(request);
      hLCString const className(text(request));
      hLCString const subClass(text(request));
      StoreOpenOptions options;
      bool const hasOptions = boolean(request);
      if (hasOptions) request.unpack(options);
      (void)className;
      (void)subClass;
      if (myLog) myLog("open " + std::string(name.c_str()) + " " + std::to_string(version));
      // Version 0 (or a negative one) asks for the current version.
      if (version > 0 && version != servedVersion)
        Message::fatal("DataServer", 0, "Store %s has no version %d.", name.c_str(), version);
      std::string const file = myStoreFile(parent, name.c_str());
      hHandle<Store> loaded;
      hHandle<InMemoryStore> memory;
      if (servedSuffix(file) == kSuffix) {
        memory = load(file);
        hLCString const storedName = memory->getName();
        hLCString const storedClass = memory->getClass();
        hLCString const storedSubClass = memory->getSubClass();
        // The loaded image is closed and reopened under its stored name and class: read-only for
        // 212, for update with 213.
        memory->close();
        if (code == 212)
          memory->open(storedName, -1, storedClass, storedSubClass, hasOptions ? &options : nullptr);
        else
          memory->update(storedName, -1, storedClass, storedSubClass, hasOptions ? &options : nullptr);
        loaded.assign(memory);
      } else {
        // Only ".ims" stores can be updated; the other formats open read-only.
        if (code == 213) Message::fatal("DataServer", 0, "Store %s is read-only.", name.c_str());
        loaded = myOpenServed(file);
      }
      // The previous store is closed only after the new one has loaded, so a failing open leaves
      // the earlier set in place.
      if (open) myClose(set);
      set.store = loaded;
      set.memory = memory;
      set.name = name.c_str();
      set.file = file;
      set.version = servedVersion;
      set.writeable = code == 213;
      break;
    }
    case 201:
      reply.pack(201);
      reply.pack(store->getNInstances());
      return;
    case 204:
      reply.pack(204);
      // The reply is empty when no store is open. In-memory stores report their stored name, and
      // others the name as it was asked for.
      reply.pack(!open ? hString() : !set.memory.isEmpty() ? hString(store->getName()) : hString(set.name.c_str()));
      return;
    case 205:
      reply.pack(205);
      reply.pack(set.version);
      return;
    case 206:
      reply.pack(206);
      reply.pack(hString(store->getClass()));
      return;
    case 207:
      reply.pack(207);
      reply.pack(hString(store->getSubClass()));
      return;
    case 208:
      reply.pack(208);
      reply.pack(store->getKeyList());
      return;
    case 209:
      if (open) myClose(set);
      break;
    case 210:
    case 220: {
      std::list<Attribute> list;
      if (code == 210) {
        list = store->getAttributeList();
      } else {
        hUCString const className(text(request));
        list = store->getAttributeList(className, AttributeMatch::AttributeMatchType(int32(request)));
      }
      reply.pack(code);
      pack(reply, list.begin(), list.end());
      return;
    }
    case 211: {
      Attribute description;
      request.unpack(description);
      store->addAttribute(description);
      break;
    }
    case 214:
      store->addInstances(uint32(request));
      break;
    case 215: {
      unsigned int const first = uint32(request);
      unsigned int const last = uint32(request);
      Attribute values;
      request.unpack(values);
      store->write(values, first, last);
      break;
    }
    case 216: {
      std::vector<unsigned int> const instances = uint32List(request);
      Attribute values;
      request.unpack(values);
      store->write(values, instances);
      break;
    }
    case 217: {
      Attribute values;
      Attribute groups;
      request.unpack(values);
      request.unpack(groups);
      unsigned int const first = uint32(request);
      unsigned int const last = uint32(request);
      store->write(values, groups, first, last);
      break;
    }
    case 218: {
      Attribute values;
      request.unpack(values);
      KeyList keys(request);
      store->write(values, keys);
      break;
    }
    case 224:
      myReadRange(set, request, reply);
      return;
    case 219:
    case 225:
    case 226:
    case 227:
    case 230: {
      // Each of these reads starts from the attribute's description and has the store fill it;
      // only 230 also packs the group sizes.
      Attribute values = store->getAttribute(hUCString(text(request)));
      std::vector<unsigned int> sizes;
      if (code == 219) {
        store->getUnique(values, hUtlSort::SortOrder::SortOrderType(int32(request)));
      } else if (code == 225) {
        store->read(values, uint32List(request));
      } else if (code == 226) {
        Attribute groups;
        request.unpack(groups);
        unsigned int const first = uint32(request);
        unsigned int const last = uint32(request);
        store->read(values, groups, first, last);
      } else if (code == 227) {
        KeyList keys(request);
        store->read(values, keys);
      } else {
        store->getGroupsAndSizes(values, sizes, hUtlSort::SortOrder::SortOrderType(int32(request)));
      }
      reply.pack(code);
      reply.pack(values);
      if (code == 230) pack(reply, sizes.begin(), sizes.end());
      return;
    }
    case 221:
      reply.pack(221);
      reply.pack(store->getAttribute(hUCString(text(request))));
      return;
    case 222:
      reply.pack(222);
      reply.packBool(store->hasAttribute(hUCString(text(request))));
      return;
    case 223: {
      hUCString const name(text(request));
      hUCString const className(text(request));
      store->setAttributeClass(name, className);
      break;
    }
    case 228:
      reply.pack(228);
      store->packProperties(reply);
      return;
    case 229: {
      PropertyI properties;
      properties.unpackProperties(request);
      // The store's properties are replaced as a whole, not merged.
      store->clearProperties();
      store->addProperties(properties);
      break;
    }
    default:
      Message::fatal("DataServer", 0, "Unknown attribute-set request %d.", code);
  }
  // Requests that change or close a store are answered with their code alone, while reads have
  // already returned with their own reply.
  reply.pack(code);
}

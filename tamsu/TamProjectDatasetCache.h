#ifndef TAMSU_TAMPROJECTDATASETCACHE_H
#define TAMSU_TAMPROJECTDATASETCACHE_H

// The catalogue of the stores of one open Tamsu project: every table of the
// project's Qvd datasets and every grid dataset (type "SGD"), by store name
// in lower case. It reads the database lazily, with one base-information
// request and one grid listing, when a query finds it empty (and once more
// when hasStore misses), and answers from memory until it is emptied.
// Scans and lists go in the byte order of the names. Owned by its project,
// which it refers back to for the Qvd session. Not for concurrent use.
//
//   std::list<hLCString> names;
//   cache.getStoreList("", "", names);  // the table stores, then the grids

#include <list>
#include <map>

#include "naming/StoreDetails.h"
#include "tamsu/TamProject.h"
#include "utility/hDate.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class TamProject::DatasetCache {
 public:
  // One table of a dataset, or one grid dataset.
  struct Entry {
    // Not a grid, empty texts, counts 0, dated now.
    Entry();

    bool isGrid;
    hLCString name;  // "type,version,ident,domain"; three parts for a grid
    hString type;
    hString version;
    hString ident;
    hString domain;
    int nAttributes;
    int nInstances;
    hDate date;
    hString tableText;  // the table's ident
  };

  // An empty cache of project.
  explicit DatasetCache(TamProject& project);
  ~DatasetCache();
  DatasetCache(DatasetCache const&) = delete;
  DatasetCache& operator=(DatasetCache const&) = delete;

  // Forgets every entry.
  void empty();
  // Forgets the entry of that name, if any.
  void remove(hLCString const& name);
  // Finds the dataset of those parts ignoring case (for "SGD" the version and
  // ident only) and gives the parts the cache's capitalisation: true; false
  // with the parts unchanged when there is none.
  bool locateNameComponents(hString& type, hString& version, hString& ident, hString& domain);
  // Gives version and ident the capitalisation of the cache: each is kept
  // when some entry holds it exactly, else takes the first that equals it
  // ignoring case. The type is not used.
  void findBestMatch(hString const& type, hString& version, hString& ident);
  // The store's details, and its number of instances in nInstances when not
  // null; fatal "The store '%s' does not exist!" without a new read.
  StoreDetails getStoreDetails(hLCString const& name, unsigned int* nInstances = nullptr);
  // Whether a store of that name exists, reading the database once more on a miss.
  bool hasStore(hLCString const& name);
  // Fills list with the names of the stores that pass the class filter
  // (blank: tables then grids; "grid": grids; other: tables); the subclass is not used.
  std::list<hLCString>& getStoreList(hLCString const& storeClass, hLCString const& subClass,
                                     std::list<hLCString>& list);
  // The same with details; a store of class "horizon" is listed with 1 instance.
  std::list<StoreDetails>& getStoreDetailsList(hLCString const& storeClass, hLCString const& subClass,
                                               std::list<StoreDetails>& list);

 private:
  typedef std::map<hString, hHandle<Entry> > Entries;

  // Reads the base information and the grid listing into empty maps.
  void myPopulateCache();
  // Whether both maps are empty.
  bool myIsEmpty() const;
  // The details of an entry; listed: as a list shows them.
  StoreDetails myDetails(Entry const& entry, bool listed) const;
  // The store lists: element(entry) for each entry that passes the filter.
  template <class T, class Element>
  std::list<T>& myFillList(char const* origin, hLCString const& storeClass, std::list<T>& list, Element element);

  TamProject& myProject;
  Entries myTables;
  Entries myGrids;
};

#endif

/*
 * Keeps the open project's stores in two maps keyed by store name: tables from the base
 * information of every dataset, and grids from a listing of the SGD datasets. myPopulateCache
 * fills both maps in one pass. Each query fills them first when both are empty, and hasStore reads
 * once more on a miss. empty and remove change only the maps and make no Qvd call. StoreDetails
 * are built on request from the held Entry by myDetails.
 */
#include "tamsu/TamProjectDatasetCache.h"

#include <cstring>

#include "framework/ProjectCatalog.h"
#include "qvd/Qvd.h"
#include "qvd/QvdCode.h"
#include "tamsu/CapiTam.h"
#include "tamsu/NameDetails.h"
#include "tamsu/QvdBaseGetInfo.h"
#include "tamsu/QvdHelper.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "utility/Message.h"
#include "utility/hUCString.h"
#include "utility/hUtl.h"

namespace {

// The widths of a record of the grid listing: ident, then version.
constexpr std::size_t listedIdentWidth = 24;
// A record takes 24 + 16 = 40 bytes, so record 3 starts at byte 120.
constexpr std::size_t listedVersionWidth = 16;

// strnlen stops at width, so a field that fills its width with no terminator gives exactly width
// characters.
hString boundedText(char const* field, std::size_t width) {
  return hString(static_cast<int>(strnlen(field, width)), field);
}

// Frees the base-information records however the population ends.
class GeninfoRelease {
 public:
  // Frees the records when the scope ends, including when Message::fatal throws from inside it.
  explicit GeninfoRelease(_S_geninfo& info) : myInfo(info) {}
  ~GeninfoRelease() { QvdHelper::free(&myInfo); }
  GeninfoRelease(GeninfoRelease const&) = delete;
  GeninfoRelease& operator=(GeninfoRelease const&) = delete;

 private:
  _S_geninfo& myInfo;
};

// Entries equal ignoring case (ASCII letters).
bool same(hString const& a, hString const& b) { return a.stricmp(b) == 0; }

}  // namespace

// The date starts at the current time; population overwrites it for tables, and grids keep it.
TamProject::DatasetCache::Entry::Entry()
    : isGrid(false), nAttributes(0), nInstances(0), date(hDate::stateNOW) {}

TamProject::DatasetCache::DatasetCache(TamProject& project) : myProject(project) {}

TamProject::DatasetCache::~DatasetCache() {
  try {
    empty();
  } catch (...) {
    // A destructor passes nothing on; the maps go all the same.
  }
}

// Empty stands for not read, so a project without datasets is read again at every query.
bool TamProject::DatasetCache::myIsEmpty() const { return myTables.empty() && myGrids.empty(); }

void TamProject::DatasetCache::empty() {
  char const* const origin = "TamProject::DatasetCache::empty";
  CapiTam::printTimer(origin, 1);
  myTables.clear();
  myGrids.clear();
  CapiTam::printTimer(origin, 2);
}

void TamProject::DatasetCache::remove(hLCString const& name) {
  char const* const origin = "TamProject::DatasetCache::remove";
  CapiTam::printTimer(origin, 1);
  // A cache that was never read stays unread; the name is looked for in tables first, then in
  // grids.
  if (myIsEmpty()) return;
  CapiTam::printTimer(origin, 2);
  if (myTables.erase(name) != 0)
    CapiTam::printTimer(origin, 3);
  else if (myGrids.erase(name) != 0)
    CapiTam::printTimer(origin, 4);
  else
    CapiTam::printTimer(origin, 5);
}

void TamProject::DatasetCache::myPopulateCache() {
  char const* const origin = "TamProject::DatasetCache::myPopulateCache";
  // Emptying first means a fatal below leaves both maps empty, so the next query reads again.
  empty();
  myProject.setSession();
  CapiTam::printTimer(origin, 1);

  _S_geninfo info{};
  {
    GeninfoRelease release(info);
    // Wildcards for every part ask for all datasets of the active project.
    if (QvdBaseGetInfo("*", "*", "*", &info) != 0)
      Message::fatal(origin, 0, "Error getting general info for project %s@%s:%s", myProject.getName().c_str(),
                     myProject.getProjectCatalog()->getServer().c_str(), qvdErrorString);
    CapiTam::printTimer(origin, 2);
    _S_vr const* dataset = info.first;
    // Both loops are bounded by their counts and by a null link, and never follow the last
    // record's next.
    for (int d = 0; d < info.count && dataset != nullptr; ++d) {
      _S_tab const* table = dataset->first;
      for (int t = 0; t < dataset->nTables && table != nullptr; ++t) {
        hHandle<Entry> entry(new Entry());
        entry->type = dataset->type;
        entry->version = dataset->version;
        entry->ident = dataset->ident;
        entry->domain = table->domain;
        NameDetails::buildName(entry->type, entry->version, entry->ident, entry->domain, entry->name);
        entry->nAttributes = table->nAttributes;
        // Instance counts and dates arrive as text; the date is read as a count of seconds.
        entry->nInstances = static_cast<int>(hString(table->nInstances).readi());
        entry->date.setSeconds(static_cast<long>(hString(table->date).readi64()));
        entry->tableText = table->text;
        // emplace keeps the first entry under a name; later duplicates are dropped.
        myTables.emplace(hString(entry->name), entry);  // the first of a name stays
        table = t + 1 < dataset->nTables ? table->next : nullptr;
      }
      dataset = d + 1 < info.count ? dataset->next : nullptr;
    }
  }
  CapiTam::printTimer(origin, 3);

  // A Qvd object for type SGD with wildcard domain, version and ident; listing it fills its
  // listRecords.
  QvdObject grids = QvdCreate(qvdSession, QvdNtype, qvd::packCode("SGD"), QvdNdomain, qvd::wildcardCode, QvdNversion,
                              "*", QvdNident, "*", 0);
  CapiTam::printTimer(origin, 4);
  // Only an error, not a fatal: the tables stay and grids stay empty, and no object exists to
  // remove.
  if (grids == nullptr) {
    Message::error(origin, 0, "Unable to list the grid datasets of project %s@%s:%s", myProject.getName().c_str(),
                   myProject.getProjectCatalog()->getServer().c_str(), qvdErrorString);
    return;
  }
  // The object's class lists it only when it provides a list function.
  if (grids->objectClass != nullptr && grids->objectClass->list != nullptr) grids->objectClass->list(grids);
  if (grids->listCount > 0 && grids->listRecords != nullptr) {
    CapiTam::printTimer(origin, 5);
    for (int i = 0; i < grids->listCount; ++i) {
      char const* const record = grids->listRecords + std::size_t(i) * (listedIdentWidth + listedVersionWidth);
      hHandle<Entry> entry(new Entry());
      entry->isGrid = true;
      entry->type = "SGD";
      entry->ident = boundedText(record, listedIdentWidth);
      entry->version = boundedText(record + listedIdentWidth, listedVersionWidth);
      // A grid's domain stays empty when its name is built.
      NameDetails::buildName(entry->type, entry->version, entry->ident, entry->domain, entry->name);
      myGrids.emplace(hString(entry->name), entry);
    }
    CapiTam::printTimer(origin, 6);
  }
  QvdRemove(grids);
  CapiTam::printTimer(origin, 7);
}

// SGD searches the grids on version and ident; any other type needs all four parts to match in
// tables. Comparisons ignore case, the first hit in map order wins, and the held spelling is
// written back.
bool TamProject::DatasetCache::locateNameComponents(hString& type, hString& version, hString& ident,
                                                    hString& domain) {
  char const* const origin = "TamProject::DatasetCache::locateNameComponents";
  CapiTam::printTimer(origin, 1);
  if (myIsEmpty()) myPopulateCache();
  CapiTam::printTimer(origin, 1);
  if (type.stricmp("SGD") != 0) {
    CapiTam::printTimer(origin, 2);
    for (auto const& [name, entry] : myTables) {
      if (same(entry->type, type) && same(entry->version, version) && same(entry->ident, ident) &&
          same(entry->domain, domain)) {
        type = entry->type;
        version = entry->version;
        ident = entry->ident;
        domain = entry->domain;
        CapiTam::printTimer(origin, 3);
        return true;
      }
    }
  } else {
    CapiTam::printTimer(origin, 4);
    for (auto const& [name, entry] : myGrids) {
      if (same(entry->version, version) && same(entry->ident, ident)) {
        version = entry->version;
        ident = entry->ident;
        CapiTam::printTimer(origin, 5);
        return true;
      }
    }
  }
  CapiTam::printTimer(origin, 6);
  return false;
}

// type is not used; both maps are searched for version and ident.
void TamProject::DatasetCache::findBestMatch(hString const&, hString& version, hString& ident) {
  char const* const origin = "TamProject::DatasetCache::myFindBestMatch";
  CapiTam::printTimer(origin, 1);
  if (myIsEmpty()) myPopulateCache();
  CapiTam::printTimer(origin, 1);

  // Each part is settled by an exact match; until then the first entry that
  // holds it in other capitals gives the candidate.
  struct Part {
    hString& given;
    bool settled;
    bool hasCandidate;
    hString candidate;
    // With given "v1" and entries "V1" and then "v1", the first gives the candidate and the second
    // settles the part, so "v1" stays; with only "V1", finish sets "V1".
    void visit(hString const& held) {
      if (settled) return;
      if (given == held)
        settled = true;
      else if (!hasCandidate && given.stricmp(held) == 0) {
        candidate = held;
        hasCandidate = true;
      }
    }
    void finish() {
      // An empty candidate never replaces the given text.
      if (!settled && hasCandidate && candidate.length() != 0) given = candidate;
    }
  };
  Part versionPart{version, false, false, hString()};
  Part identPart{ident, false, false, hString()};
  // Stops once both parts are settled; candidates found in tables carry over into the grid search.
  auto settledBy = [&](Entries const& entries) {
    for (auto const& [name, entry] : entries) {
      versionPart.visit(entry->version);
      identPart.visit(entry->ident);
      if (versionPart.settled && identPart.settled) return true;
    }
    return false;
  };
  if (settledBy(myTables)) return;
  CapiTam::printTimer(origin, 2);
  if (settledBy(myGrids)) return;
  versionPart.finish();
  identPart.finish();
  CapiTam::printTimer(origin, 3);
}

StoreDetails TamProject::DatasetCache::myDetails(Entry const& entry, bool listed) const {
  // Grids get fixed details: class "grid", subclass "cmp", 0 instances, text "unknown" and the
  // current date.
  if (entry.isGrid)
    return StoreDetails(entry.name, 0, hLCString("grid"), hLCString("cmp"), 0, hString(), hString("unknown"),
                        hDate(hDate::stateNOW), hString("D"), 0, 1, ProjectType::TAM);
  hString name;
  NameDetails::buildName(entry.type, entry.version, entry.ident, entry.domain, name);
  hLCString storeClass;
  hLCString subClass;
  // Class and subclass come from the table's type and domain.
  TamClassNamesTranslator::convertTamToKelvoH(hUCString(entry.type), hUCString(entry.domain), storeClass, subClass);
  // In a listing, a "horizon" store shows 1 instance; otherwise the table's count is used.
  unsigned int const nInstances = listed && storeClass == "horizon" ? 1u : static_cast<unsigned int>(entry.nInstances);
  // Instances times attributes times 4: 100 instances of 5 attributes give 2000.
  long long const size = static_cast<long long>(entry.nInstances) * entry.nAttributes * 4;
  // The host name is read once per process and shared by every call.
  static hString const host = hUtl::gethostname();
  return StoreDetails(hLCString(name), 0, storeClass, subClass, nInstances, host, entry.tableText, entry.date,
                      hString("D"), size, 1, ProjectType::TAM);
}

StoreDetails TamProject::DatasetCache::getStoreDetails(hLCString const& name, unsigned int* nInstances) {
  char const* const origin = "TamProject::DatasetCache::getStoreDetails";
  CapiTam::printTimer(origin, 1);
  if (myIsEmpty()) myPopulateCache();
  CapiTam::printTimer(origin, 2);
  // Tables are searched before grids; a name in neither is fatal.
  Entries::const_iterator found = myTables.find(name);
  if (found != myTables.end()) {
    CapiTam::printTimer(origin, 3);
  } else {
    CapiTam::printTimer(origin, 4);
    found = myGrids.find(name);
    if (found == myGrids.end()) Message::fatal(origin, 0, "The store '%s' does not exist!", name.c_str());
    CapiTam::printTimer(origin, 5);
  }
  if (nInstances != nullptr) *nInstances = found->second->isGrid ? 0u : unsigned(found->second->nInstances);
  return myDetails(*found->second, false);
}

bool TamProject::DatasetCache::hasStore(hLCString const& name) {
  char const* const origin = "TamProject::DatasetCache::hasStore";
  CapiTam::printTimer(origin, 1);
  // read notes a population made by this call, so a miss right after a fresh read is not read
  // again.
  bool read = false;
  if (myIsEmpty()) {
    myPopulateCache();
    read = true;
  }
  CapiTam::printTimer(origin, 2);
  if (myTables.count(name) != 0) {
    CapiTam::printTimer(origin, 3);
    return true;
  }
  CapiTam::printTimer(origin, 4);
  if (myGrids.count(name) != 0) {
    CapiTam::printTimer(origin, 5);
    return true;
  }
  CapiTam::printTimer(origin, 6);
  if (!read) {
    // The store may be new since the last read.
    myPopulateCache();
    if (myTables.count(name) != 0) {
      CapiTam::printTimer(origin, 7);
      return true;
    }
    if (myGrids.count(name) != 0) {
      CapiTam::printTimer(origin, 8);
      return true;
    }
  }
  CapiTam::printTimer(origin, 9);
  return false;
}

// A blank class gives tables then grids, "grid" gives only grids, and any other class gives only
// tables. The list is cleared before filling.
template <class T, class Element>
std::list<T>& TamProject::DatasetCache::myFillList(char const* origin, hLCString const& storeClass,
                                                   std::list<T>& list, Element element) {
  CapiTam::printTimer(origin, 1);
  if (myIsEmpty()) myPopulateCache();
  list.clear();
  CapiTam::printTimer(origin, 2);
  bool const blank = storeClass.isBlank();
  if (blank || storeClass != "grid") {
    CapiTam::printTimer(origin, 3);
    for (auto const& [name, entry] : myTables) list.push_back(element(name, *entry));
  }
  CapiTam::printTimer(origin, 4);
  if (blank || storeClass == "grid") {
    CapiTam::printTimer(origin, 5);
    for (auto const& [name, entry] : myGrids) list.push_back(element(name, *entry));
  }
  CapiTam::printTimer(origin, 6);
  return list;
}

std::list<hLCString>& TamProject::DatasetCache::getStoreList(hLCString const& storeClass, hLCString const&,
                                                             std::list<hLCString>& list) {
  // Gives each map key as a lower-case name.
  return myFillList("TamProject::DatasetCache::getStoreList", storeClass, list,
                    [](hString const& name, Entry const&) { return hLCString(name); });
}

std::list<StoreDetails>& TamProject::DatasetCache::getStoreDetailsList(hLCString const& storeClass, hLCString const&,
                                                                       std::list<StoreDetails>& list) {
  // listed is true, so horizon stores show 1 instance.
  return myFillList("TamProject::DatasetCache::getStoreDetailsList", storeClass, list,
                    [this](hString const&, Entry const& entry) { return myDetails(entry, true); });
}

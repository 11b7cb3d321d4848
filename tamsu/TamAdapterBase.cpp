/*
 * Implements the adapter that links one Tamsu store record to one Qvd dataset. open and create
 * install a new NameDetails in the shared record. init, load and writeAll wrap the concrete hooks
 * between myOpen and myClose, and myOpen returns early when a dataset is already open.
 * myWriteMode, set by create and cleared by open, decides whether myClose replaces the stored
 * dataset. myActivation remembers the client activation at open, so that a handle made stale by a
 * restart is dropped instead of closed.
 */
#include "tamsu/TamAdapterBase.h"

#include "qvd/Qvd.h"
#include "tamsu/CapiTam.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamQvd.h"
#include "tamsu/hQvdActivate.h"
#include "utility/Message.h"

namespace {

// Mode values passed to TamQvd::openDataset.
constexpr int readMode = 1;
constexpr int writeMode = 2;

}  // namespace

// myActivation is -1 until the first open records the client's activation.
TamAdapterBase::TamAdapterBase(TamProject& project)
    : myDataset(nullptr),
      myInfo(new TamStoreAttributeSetInfo()),
      myWriteMode(false),
      myProject(project),
      myActivation(-1) {}

// A stale handle is only dropped. Otherwise the dataset is closed and removed with no status check
// and no QvdReplace, even after a create.
TamAdapterBase::~TamAdapterBase() {
  if (myDataset == nullptr || myDatasetIsStale()) return;
  char const* const origin = "TamAdapterBase::~TamAdapterBase";
  CapiTam::printTimer(origin, 1);
  QvdClose(myDataset);
  CapiTam::printTimer(origin, 2);
  QvdRemove(myDataset);
  CapiTam::printTimer(origin, 3);
  myDataset = nullptr;
}

void TamAdapterBase::open(hLCString const& name) {
  // The close must come before myWriteMode is cleared, so that a dataset opened for writing after
  // create is still replaced.
  if (myDataset != nullptr) myClose();
  myProject.setSession();
  myInfo->setNameDetails(hHandle<NameDetails>(new NameDetails(myProject, name, true)));
  myWriteMode = false;
  NameDetails& details = getNameDetails();
  // update reports whether the project locates the dataset. Grids ("SGD") skip this check and go
  // on to the open, which fails on its own if the grid is absent.
  if (!details.update() && details.type != "SGD")
    Message::fatal("TamAdapterBase::open", 0, "Store not found %s", myStoreName().c_str());
  // The dataset stays open for init, which closes it when done.
  myOpenForRead();
}

void TamAdapterBase::create(hString const& name, KeyList const& keys) {
  myWriteMode = true;
  myProject.setSession();
  myInfo->setNameDetails(hHandle<NameDetails>(new NameDetails(myProject, hLCString(name), true)));
  // Guards against assigning the record's own key list to itself.
  if (&myInfo->myKeyList != &keys) myInfo->myKeyList = keys;
}

hLCString const& TamAdapterBase::getSubClass() const {
  // Never freed, so the returned reference stays valid for the whole run.
  static hLCString const* const generic = new hLCString("generic");
  return *generic;
}

void TamAdapterBase::openAttributeSet(hLCString const&) {}

void TamAdapterBase::updateAttributeSet(hLCString const&) {}

std::list<hLCString> TamAdapterBase::getAttributeSetList() const {
  std::list<hLCString> names;
  getAttributeSetList(names);
  return names;
}

void TamAdapterBase::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(getAttributeSetName());
}

// For example "fd,v1,alice,3d". A grid has an empty domain and gives "sgd,rev3,grid5,". hLCString
// lower-cases the result.
hLCString TamAdapterBase::getAttributeSetName() const {
  NameDetails const& details = getNameDetails();
  hString name = details.type;
  name += ",";
  name += details.version;
  name += ",";
  name += details.ident;
  name += ",";
  name += details.domain;
  return hLCString(name);
}

hLCString TamAdapterBase::getPrimaryAttributeSetName() const { return getAttributeSetName(); }

hHandle<TamStoreAttributeSetInfo> TamAdapterBase::getAttributeSetInfo() { return myInfo; }

unsigned int TamAdapterBase::getNInstances() const { return myInfo->getNInstances(); }

// Dereferences the record's handle, which is empty until open or create sets it.
NameDetails& TamAdapterBase::getNameDetails() { return *myInfo->myNameDetails; }

NameDetails const& TamAdapterBase::getNameDetails() const { return *myInfo->myNameDetails; }

std::list<Attribute>& TamAdapterBase::getAttributeList() { return myInfo->myAttributes; }

std::list<Attribute> const& TamAdapterBase::getAttributeList() const { return myInfo->myAttributes; }

KeyList& TamAdapterBase::getKeyList() { return myInfo->myKeyList; }

KeyList const& TamAdapterBase::getKeyList() const { return myInfo->myKeyList; }

void TamAdapterBase::init(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) {
  char const* const origin = "TamAdapterBase::init";
  CapiTam::printTimer(origin, 1);
  // Runs on the dataset left open by open. Without a preceding open, myDataset is null here.
  doInit(keys, attributes, properties);
  CapiTam::printTimer(origin, 2);
  myClose();
  CapiTam::printTimer(origin, 3);
}

void TamAdapterBase::load(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) {
  char const* const origin = "TamAdapterBase::load";
  CapiTam::printTimer(origin, 1);
  // Returns at once when open has already opened the dataset, so load right after open sends no
  // second request.
  myOpenForRead();
  CapiTam::printTimer(origin, 2);
  doLoad(keys, attributes, properties);
  CapiTam::printTimer(origin, 3);
  myClose();
  CapiTam::printTimer(origin, 4);
}

void TamAdapterBase::writeAll(std::list<Attribute> const& attributes, PropertyI const& properties) {
  char const* const origin = "TamAdapterBase::writeAll";
  CapiTam::printTimer(origin, 1);
  // Returns early when a dataset is already open, even one opened for reading. The hooks then
  // write into that dataset.
  myOpenForWrite();
  CapiTam::printTimer(origin, 2);
  doWriteAll(attributes, properties);
  CapiTam::printTimer(origin, 3);
  myClose();
  CapiTam::printTimer(origin, 4);
}

void TamAdapterBase::myOpenForRead() {
  myOpen(readMode, "TamAdapterBase::myOpenForRead", "Requested Store '%s' does not exist.%s");
}

void TamAdapterBase::myOpenForWrite() {
  myOpen(writeMode, "TamAdapterBase::myOpenForWrite", "Requested Store '%s' could not be created.%s");
}

void TamAdapterBase::myOpen(int mode, char const* origin, char const* refusal) {
  // myDatasetIsStale clears a dead handle, so the open goes ahead with a fresh dataset.
  if (myDataset != nullptr && !myDatasetIsStale()) return;
  CapiTam::printTimer(origin, 1);
  myProject.setSession();
  CapiTam::printTimer(origin, 2);
  NameDetails const& details = getNameDetails();
  myDataset = TamQvd::openDataset(details.ident.c_str(), QvdDtTyp(details.type.c_str()), details.version.c_str(), mode);
  // refusal takes the store name and then the client's error text for its two %s.
  if (myDataset == nullptr) Message::fatal(origin, 0, refusal, myStoreName().c_str(), qvdErrorString);
  // Records the activation that myDatasetIsStale later compares against.
  myActivation = hQvdActivate::active();
  CapiTam::printTimer(origin, 3);
}

void TamAdapterBase::myClose() {
  if (myDataset == nullptr || myDatasetIsStale()) return;
  char const* const origin = "TamAdapterBase::myClose";
  CapiTam::printTimer(origin, 1);
  // The version text is taken before any call, for the failure messages below.
  char const* const version = getNameDetails().version.c_str();
  int status = QvdClose(myDataset);
  if (status != 0) Message::fatal(origin, 0, "Error closing store %s:%s", version, qvdErrorString);
  CapiTam::printTimer(origin, 2);
  // myWriteMode is not cleared here, so each writeAll after one create replaces again.
  if (myWriteMode) {
    status = QvdReplace(myDataset);
    if (status != 0) Message::fatal(origin, 0, "Error replacing store %s:%d:%s", version, status, qvdErrorString);
  }
  CapiTam::printTimer(origin, 3);
  // Removed and cleared only after a successful close and any replace; a fatal report above ends
  // the function first.
  QvdRemove(myDataset);
  myDataset = nullptr;
  CapiTam::printTimer(origin, 4);
}

void TamAdapterBase::myWrite(QvdObject& object, int n) {
  // Any count other than n, short or negative, is fatal.
  int const written = QvdWrite(object, n);
  if (written != n)
    Message::fatal("TamAdapterBase::myWrite", 0, "Error writing data %d %s:%s", written,
                   getNameDetails().version.c_str(), qvdErrorString);
}

hString TamAdapterBase::myStoreName() const {
  hString name;
  getNameDetails().getName(name);
  return name;
}

bool TamAdapterBase::myDatasetIsStale() {
  // The handle counts as stale only when the client's activation differs from the one recorded at
  // open. In that case it is cleared without any close, and a null handle is never stale.
  if (myDataset == nullptr || hQvdActivate::active() == myActivation) return false;
  myDataset = nullptr;
  return true;
}

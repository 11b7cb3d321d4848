#ifndef NAMING_STOREDESCRIPTION_H
#define NAMING_STOREDESCRIPTION_H

#include <iosfwd>
#include <memory>

#include "framework/ProjectDescription.h"
#include "framework/Store.h"
#include "naming/FullStoreName.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class InMemoryStore;
struct StoreDescriptionRegistration;

// What opens, creates or updates a store, in one of three kinds that the
// project type decides: a store in a project (store name, version,
// attribute-set name and store class: the catalog types); a flat file with
// the name of its format and a format specification; or an in-memory store,
// designated by a share of its handle and by an address that its text form
// carries. A plain value with a text form that reads back:
//
//   StoreDescription d(hString("kelvo:srv:host1:proj:stack.3/traces#seismic#"));
//   d.getStoreName();   // "stack"; getVersion() 3, getAttributeSetName() "traces"
//   d.toString();       // "Kelvo:srv:host1:proj:stack.3/traces#seismic#"
//
// Names, classes and attribute sets are lower case; format and
// specification keep their letters. An in-memory description built from a
// store handle registers the store under its address for as long as that
// description or a copy of it lives; a description read back from text
// finds the store only through that registry (the address is never turned
// back into a pointer), so an address nobody registered gives no store.
class StoreDescription : public ProjectDescription {
 public:
  StoreDescription();
  // A flat file; store name = the file's name, project = its directory.
  explicit StoreDescription(hFilename const& file);
  // The name's project parts through setCapi; its store, version and
  // attribute set (the part after the slash).
  explicit StoreDescription(FullStoreName const& name);
  StoreDescription(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                   hString const& project, hString const& store, hLCString const& storeClass, int version,
                   hLCString const& attributeSetName);
  StoreDescription(ProjectDescription const& project, hString const& store, hLCString const& storeClass, int version,
                   hLCString const& attributeSetName);
  // Reads the text form. An in-memory text without an address is fatal "An
  // InMemoryStore must have an address!".
  explicit StoreDescription(hString const& text);
  // An in-memory description of the store the handle holds (an empty handle
  // is fatal), named as the store is.
  explicit StoreDescription(hHandle<Store>& store);
  // An in-memory description named name; an empty handle is accepted.
  StoreDescription(hHandle<InMemoryStore>& store, hString const& name);
  StoreDescription(StoreDescription const& other);
  ~StoreDescription() override;
  // Shares the store handle and its registration.
  StoreDescription& operator=(StoreDescription const& other);

  // The project part through ProjectDescription::setCapi, then the store
  // parts; format, specification and the in-memory store stay.
  void setCapi(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost, hString const& project,
               hString const& store, hLCString const& storeClass, int version, hLCString const& attributeSetName);
  // A flat file: store name = the file's name, no class, version 0.
  void setFlatFile(hFilename const& file);

  hString toString() const override;
  // The project part is empty and the store name blank.
  bool isEmpty() const override;

  virtual hString getStoreName() const;
  virtual void setStoreName(hString const& name);
  virtual int getVersion() const;
  virtual void setVersion(int version);
  virtual hLCString getStoreClass() const;
  virtual void setStoreClass(hLCString const& storeClass);
  // The FullStoreName of the parts (its checks apply).
  virtual FullStoreName getFullStoreName() const;
  virtual hLCString getAttributeSetName() const;
  virtual void setAttributeSetName(hLCString const& name);
  // A short display text: a flat file's full name; otherwise the project
  // text, ":", store, ".", version and "/" with the attribute set.
  virtual hString getTitle() const;
  virtual void setFileFormat(hString const& format);
  virtual hString getFileFormat() const;
  virtual void setFormatSpec(hString const& spec);
  virtual hString getFormatSpec() const;

  // The designated store: the own store handle, else the store registered
  // under the address, else an empty handle.
  hHandle<Store> getStore() const;
  // The same, with the store name put into name.
  hHandle<Store> getAddressAndName(hLCString& name) const;

  // Checks a store-name text against the naming grammar of every project
  // type; on failure message says where the text goes wrong (it is emptied
  // first). Raises nothing.
  static bool validateStoreName(hString const& name, hString& message);
  // False only for a flat file whose full name exceeds 128 characters; the
  // explanation is then appended to message.
  bool isValid(hString& message) const;

  // Every field but the store handle, in order.
  bool operator==(StoreDescription const& other) const;
  bool operator!=(StoreDescription const& other) const { return !(*this == other); }
  // Project part, store name, class, version, attribute set.
  bool operator<(StoreDescription const& other) const;

 private:
  void myParse(hString const& text);
  // Registers the own store under the address.
  void myRegister();

  hLCString myStoreName;
  hLCString myStoreClass;
  int myVersion;
  hLCString myAttributeSetName;
  hString myFileFormat;
  hString myFormatSpec;
  hHandle<Store> myStore;
  long long myAddress;
  std::shared_ptr<StoreDescriptionRegistration> myRegistration;
};

// Writes toString() when it is not empty.
std::ostream& operator<<(std::ostream& out, StoreDescription const& description);

#endif

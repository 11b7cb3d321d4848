#ifndef TAMSU_TAMADAPTERBASE_H
#define TAMSU_TAMADAPTERBASE_H

// The adapter between one Qvd dataset and the in-memory data of one Tamsu
// store (TamStoreAttributeSetInfo: key list, attributes) and the store's
// properties. The store owns one adapter, chosen by the dataset's type, and
// reads and writes the whole dataset through it. The base opens the dataset
// for reading or writing, closes it (replacing the stored dataset after a
// write prepared by create) and runs init, load and writeAll around the
// concrete adapter's hooks, which run while the dataset is open:
//   doInit      fills keys, attributes and properties from the structure;
//   doLoad      fills the attributes' values;
//   doWriteAll  creates the dataset's tables and writes values and properties.
// Failures are fatal reports from "TamAdapterBase::<operation>".
//
//   adapter.open("fd,v1,alice,3d");
//   adapter.init(adapter.getKeyList(), adapter.getAttributeList(), store);
//   adapter.load(adapter.getKeyList(), adapter.getAttributeList(), store);

#include <list>

#include "model/Attribute.h"
#include "model/KeyList.h"
#include "model/PropertyI.h"
#include "qvd/QvdObjectRec.h"
#include "tamsu/NameDetails.h"
#include "tamsu/TamStoreAttributeSetInfo.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class TamProject;

class TamAdapterBase {
 public:
  // No dataset open, a new empty record, write mode off.
  explicit TamAdapterBase(TamProject& project);
  // Closes and removes an open dataset without replacing it or reporting.
  virtual ~TamAdapterBase();
  TamAdapterBase(TamAdapterBase const&) = delete;
  TamAdapterBase& operator=(TamAdapterBase const&) = delete;

  // Opens the named dataset for reading (closing an open one first); fatal
  // "Store not found %s" when the project does not locate a dataset other
  // than a grid.
  virtual void open(hLCString const& name);
  // Prepares a write of the named dataset with those keys; opens nothing.
  virtual void create(hString const& name, KeyList const& keys);
  // The store class of the adapter's data.
  virtual hLCString const& getClass() const = 0;
  // "generic".
  virtual hLCString const& getSubClass() const;
  // Do nothing.
  virtual void openAttributeSet(hLCString const& name);
  virtual void updateAttributeSet(hLCString const& name);
  // A new list holding getAttributeSetName().
  virtual std::list<hLCString> getAttributeSetList() const;
  // Clears names and appends getAttributeSetName().
  virtual void getAttributeSetList(std::list<hLCString>& names) const;
  // "type,version,ident,domain" in lower case, always three commas.
  virtual hLCString getAttributeSetName() const;
  // getAttributeSetName().
  virtual hLCString getPrimaryAttributeSetName() const;
  // The shared record.
  virtual hHandle<TamStoreAttributeSetInfo> getAttributeSetInfo();
  // The record's instance count.
  virtual unsigned int getNInstances() const;
  // The record's NameDetails; an empty handle is the hHandle failure.
  virtual NameDetails& getNameDetails();
  virtual NameDetails const& getNameDetails() const;
  // The record's attributes and keys.
  virtual std::list<Attribute>& getAttributeList();
  virtual std::list<Attribute> const& getAttributeList() const;
  virtual KeyList& getKeyList();
  virtual KeyList const& getKeyList() const;

  // doInit, then closes the dataset that open opened.
  void init(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties);
  // Opens for reading (unless open), doLoad, closes.
  void load(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties);
  // Opens for writing, doWriteAll, closes (replacing the stored dataset after create).
  void writeAll(std::list<Attribute> const& attributes, PropertyI const& properties);

 protected:
  virtual void doInit(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) = 0;
  virtual void doLoad(KeyList& keys, std::list<Attribute>& attributes, PropertyI& properties) = 0;
  virtual void doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) = 0;

  // Open myDataset in mode 1 or 2 unless a dataset is open.
  void myOpenForRead();
  void myOpenForWrite();
  // Closes myDataset (replacing the stored dataset in write mode) and removes it.
  void myClose();
  // QvdWrite of n records of object; fatal "Error writing data %d %s:%s" unless n were written.
  void myWrite(QvdObject& object, int n);
  // The store's full name (NameDetails::getName).
  hString myStoreName() const;

  QvdObject myDataset;

 private:
  void myOpen(int mode, char const* origin, char const* refusal);
  // True when the client has been started again since myDataset was opened:
  // the object is gone, so the handle is dropped.
  bool myDatasetIsStale();

  hHandle<TamStoreAttributeSetInfo> myInfo;
  bool myWriteMode;
  TamProject& myProject;
  int myActivation;
};

#endif

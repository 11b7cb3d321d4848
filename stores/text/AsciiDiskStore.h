#ifndef STORES_TEXT_ASCIIDISKSTORE_H
#define STORES_TEXT_ASCIIDISKSTORE_H

#include <list>
#include <memory>
#include <vector>

#include "baselib/base/FS.h"
#include "framework/DiskStore.h"
#include "model/AttributeMatch.h"
#include "model/KeyList.h"
#include "model/PropertyI.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class AsciiCollator;
class AsciiDataReader;
class AsciiFormat;
class StoreDescription;

// The disk store over one ASCII column file, laid out by the AsciiFormat
// that the store description's format specification names. Opening reads
// the whole file into memory once; the collator arranges it into record
// sets, each one attribute set of the store (the surfaces of a horizon file,
// the runs of one shape type of a shape file, the single set of any other
// file), and a data reader turns the current set into values. Horizon and
// fold-map files also publish their CMP bin grid, value name and surface
// name as store properties, shape files the type, size, opacity and colour
// of the current set.
//
// A created store writes a file of the format: the values of each attribute
// set are kept in memory and written as text lines when the set ends
// (createAttributeSet, for dynamic formats) and at close; horizon files get
// a grid header built from the properties given, a surface line per set and
// the final surface count.
//
//   AsciiDiskStore store((hHandle<Project>()));
//   store.open(description);                       // a flat-file description
//   Attribute z = store.getAttribute("Z");
//   store.read(z, 1, store.getNInstances());
//
// One thread at a time.
class AsciiDiskStore : public DiskStore {
 public:
  // The line end of every line the store writes.
  static hString const NEWLINE;

  // Not open, no format, current set 1.
  explicit AsciiDiskStore(hHandle<Project> project);
  // Closes the file without writing what is pending.
  ~AsciiDiskStore() override;

  // --- opening ---------------------------------------------------------------------------
  // Builds the format from the description (completed from the file when
  // dynamic) and opens its flat file; fatal unless it names a flat file.
  void open(StoreDescription const& description);
  // Opens the file by the format built before; a file that cannot be opened
  // leaves the store not open, without a report.
  void open(hFilename const& file) override;
  using DiskStore::open;
  bool isOpen() const override;

  // --- creating and writing ----------------------------------------------------------------
  // Builds the format from the description's specification and creates its
  // flat file; fatal unless it names a flat file.
  void create(StoreDescription const& description);
  // Creates the file (fatal when it cannot be) for the format built before.
  virtual void create(hFilename const& file);
  using DiskStore::create;
  // Horizon formats only: takes the domain, surface name and grid values.
  void addProperty(Property const& property) override;
  // Replaces the instance count of the set being written.
  void addInstances(unsigned int n) override;
  // Keeps a copy of the values of a whole attribute (instances 1 to the count).
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  using DiskStore::write;
  // Dynamic formats: an attribute of the set; others: checks the name.
  void addAttribute(Attribute const& description) override;
  // Dynamic formats: writes the set and starts the next one.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;

  // --- answers -----------------------------------------------------------------------------
  unsigned int getNInstances() const override;
  // The format's store class and subclass ("generic" and empty without a format); version 0.
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  int getVersion() const override;
  // The file's root name, lower case; fatal when not open.
  hLCString getName() const override;
  hLCString getAttributeSetName() const override;
  // 1 once loaded.
  int getLength() const;
  // The layout of the file; null before open or create.
  AsciiFormat const* getFormat() const { return myFormat.get(); }
  // Writes what is pending (and the surface count of a created horizon
  // file), then closes the file.
  void close() override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;

  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;

  // Instances first to last (1 .. getNInstances()) of the current set.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // Refused ("Need code").
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;

  // The store's name, then horizon_2, horizon_3 ... up to the format's record sets.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  // Selects a set by its name (blank or the store's name: the first).
  void openAttributeSet(hLCString const& name) override;

 private:
  void myMustBeOpen(char const* origin) const;
  void myMustBeCreated(char const* origin) const;
  void myCloseFile();
  unsigned int myGetNInstances();
  void myConstructPropertyList();
  void myBuildAttributeListForCurrentSet();
  void myDoBufferedWrites();
  void myFinishWrite();
  hString myGetHeaderProperties();
  void myWriteBytes(long long position, char const* bytes, long long count);

  hFilename myFilename;
  std::unique_ptr<FS::iFile> myFile;
  std::unique_ptr<char[]> myAsciiData;  // the file image and 8 NUL bytes
  std::unique_ptr<AsciiCollator> myCollator;
  std::unique_ptr<AsciiDataReader> myDataReader;
  std::list<Attribute> myAttributeList;
  unsigned int myNInstances = 0;
  int myLength = 0;
  KeyList myKeyList;
  bool myIsOpen = false;
  bool myCreated = false;
  hString myFormatSpecification;
  std::unique_ptr<AsciiFormat> myFormat;
  bool myWritesPending = false;
  hString myHeader;
  hUCString myDomain;
  hString myHorizonName;
  int mySurfaceCountOffset = -1;
  long long myWritePosition = 1;
  int myCurrentSet = 1;
  PropertyI myHeaderProperties;
};

#endif

#ifndef STORES_TRACE_FLATTRACESTORE_H
#define STORES_TRACE_FLATTRACESTORE_H

#include <list>
#include <map>
#include <string>

#include "baselib/base/FS.h"
#include "framework/DiskStore.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

// What the read-only stores over one trace file (SEG-Y, SEG-D) share: the
// open file, the attributes the file offers with their index by name, and
// the one attribute set, named like the file's root. A derived store opens
// the file through openFile, hands over its attributes with setAttributes
// and names the set; the queries here answer from those. Reports name the
// derived store (its class name as origin prefix, its "not opened" text).
class FlatTraceStore : public DiskStore {
 public:
  ~FlatTraceStore() override;

  bool isOpen() const override;
  // The file's root name; fatal before open.
  hLCString getName() const override;
  // Copies of the attributes in order (all, or those of the class); fatal before open.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // A copy of the named attribute; fatal when the file has none.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;
  // Accepts a blank name or the store's own; anything else is fatal.
  void openAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;

 protected:
  // className names the derived store in reports; notOpen is its text for
  // queries before open.
  FlatTraceStore(hHandle<Project> project, char const* className, char const* notOpen);

  // Opens the file read-only as a byte stream (fatal when it cannot be
  // opened) and marks the store open.
  void openFile(hFilename const& file);
  // Closes the file when open and marks the store closed.
  void closeFile();
  // Fatal with origin "<class>::<operation>" when the store is not open.
  void requireOpen(char const* operation) const;
  // "<class>::<operation>".
  std::string reportOrigin(char const* operation) const;
  // Replaces the attributes and rebuilds the index.
  void setAttributes(std::list<Attribute> const& attributes);
  // The attribute set takes the file's root name.
  void nameAttributeSet();

  hFilename myFileName;
  mutable FS::iFile myFile;

 private:
  std::string myClassName;
  char const* myNotOpen;
  hLCString myAttributeSetName;
  std::list<Attribute> myAttributes;
  std::map<hUCString, Attribute const*> myAttributeIndex;
  bool myIsOpen;
};

#endif

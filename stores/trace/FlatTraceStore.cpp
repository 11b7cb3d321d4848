/*
 * Implements the shared part of the stores over one trace file. openFile records the name and
 * opens the file, setAttributes copies the derived store's attributes and indexes them by name,
 * and nameAttributeSet takes the file's root name as the one attribute set. The queries answer
 * from these copies: getName and getAttributeList are fatal before open, while getAttribute and
 * hasAttribute consult only the index. Every report carries the derived store's class name and its
 * own "not opened" text.
 */
#include "stores/trace/FlatTraceStore.h"

#include "framework/Project.h"
#include "model/AttributeMatch.h"
#include "utility/Message.h"

FlatTraceStore::FlatTraceStore(hHandle<Project> project, char const* className, char const* notOpen)
    : DiskStore(project), myClassName(className), myNotOpen(notOpen), myIsOpen(false) {}

FlatTraceStore::~FlatTraceStore() { closeFile(); }

void FlatTraceStore::openFile(hFilename const& file) {
  myFileName = file;
  myFile = FS::open(file, Fs::FS_C, Fs::FS_STATUS, 0);
  if (!myFile.isGood()) myFile.terminate();
  myIsOpen = true;
}

void FlatTraceStore::closeFile() {
  // The guard on myIsOpen means the destructor or a repeated call never closes the file a second
  // time.
  if (myIsOpen) myFile.close();
  myIsOpen = false;
}

std::string FlatTraceStore::reportOrigin(char const* operation) const { return myClassName + "::" + operation; }

void FlatTraceStore::requireOpen(char const* operation) const {
  if (!myIsOpen) Message::fatal(reportOrigin(operation).c_str(), 0, "%s", myNotOpen);
}

void FlatTraceStore::setAttributes(std::list<Attribute> const& attributes) {
  myAttributes = attributes;
  myAttributeIndex.clear();
  // The index points into the member list, not the argument; std::list nodes keep their addresses,
  // so the pointers stay valid until the next setAttributes rebuilds them. With duplicate names,
  // emplace keeps the first attribute of that name.
  for (Attribute const& attribute : myAttributes) myAttributeIndex.emplace(attribute.getName(), &attribute);
}

void FlatTraceStore::nameAttributeSet() { myAttributeSetName = hLCString(myFileName.getRoot()); }

bool FlatTraceStore::isOpen() const { return myIsOpen; }

hLCString FlatTraceStore::getName() const {
  requireOpen("getName");
  return myAttributeSetName;
}

std::list<Attribute> FlatTraceStore::getAttributeList() const {
  requireOpen("getAttributeList");
  return myAttributes;
}

void FlatTraceStore::getAttributeList(std::list<Attribute>& list) const { list = getAttributeList(); }

std::list<Attribute> FlatTraceStore::getAttributeList(hUCString const& className,
                                                      AttributeMatch::AttributeMatchType mode) const {
  return AttributeMatch::select(getAttributeList(), className, mode);
}

Attribute FlatTraceStore::getAttribute(hUCString const& name) const {
  // There is no requireOpen here: before setAttributes the index is empty, so any name is reported
  // as missing rather than as not open.
  auto const found = myAttributeIndex.find(name);
  if (found == myAttributeIndex.end())
    Message::fatal(reportOrigin("getAttribute").c_str(), 0, "Attribute %s does not exist in file %s.", name.c_str(),
                   myFileName.c_str());
  return *found->second;
}

bool FlatTraceStore::hasAttribute(hUCString const& name) const {
  return myAttributeIndex.find(name) != myAttributeIndex.end();
}

unsigned int FlatTraceStore::getNAttributes() const { return static_cast<unsigned int>(myAttributes.size()); }

void FlatTraceStore::openAttributeSet(hLCString const& name) {
  if (!name.isBlank() && name != myAttributeSetName)
    Message::fatal(reportOrigin("openAttributeSet").c_str(), 0, "File '%s' does not have AttributeSet named '%s'.",
                   myFileName.c_str(), name.c_str());
}

std::list<hLCString> FlatTraceStore::getAttributeSetList() const {
  // The list holds exactly one name, even before open.
  return std::list<hLCString>(1, myAttributeSetName);
}

void FlatTraceStore::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(myAttributeSetName);
}

hLCString FlatTraceStore::getAttributeSetName() const { return myAttributeSetName; }

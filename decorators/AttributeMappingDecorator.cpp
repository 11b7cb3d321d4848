/*
 * Presents a decorated store through muParser expressions compiled from map lines, and in write
 * mode fills a store created at the first write. Construction or open builds a LocalData state, in
 * read or write mode depending on the store's instance count. processExpression trims and
 * lower-cases each line, and myAddExpression splits it into name, type and expression, picks the
 * output attribute and hands a ParserInfo to the state. Reads and writes then go through the state
 * and set myValidated, which blocks further compiling until clearExpressions or a new open.
 * myDeferredAttached records whether the base was pointed at the deferred store, and myDropState
 * undoes that.
 */
#include "decorators/AttributeMappingDecorator.h"

#include <fstream>
#include <istream>
#include <string>

#include "baselib/base/FS.h"
#include "decorators/ParserInfo.h"
#include "indexing/AttributeSetIndexingTable.h"
#include "naming/AttributeDefinitionTable.h"
#include "naming/StoreDescription.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hInstance.h"
#include "utility/hUCString.h"
#include "utility/hUtl.h"

namespace {

// Shared refusal texts; each call site supplies its own origin so the report names the operation.
char const* const notSupported = "Not supported by this decorator!";
char const* const notOpen = "Store not open yet!";
char const* const notForCreate = "Store not opened for create!";

// Passed to myAddExpression so that a failing line reports which mapping it was compiled for.
char const* const readOrigin = "AttributeMappingDecorator::myAddExpressionForRead";
char const* const writeOrigin = "AttributeMappingDecorator::myAddExpressionForWrite";


// The types a computed attribute may have.
bool isSupportedDataType(DataType type) {
  // Checked on every chosen output attribute, so a store attribute of another type is refused even
  // in read mode.
  return type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// White space as the map-file lines are trimmed of it.
char const* const whiteSpace = " \t\n\v\f\r";

// One line of a map file split by its grammar: the name token (up to a
// blank, tab, line end or "=") and the rest (after the character that ended
// the name, up to a carriage return, without leading white space and "=").
struct SplitLine {
  std::string name;
  std::string rest;
  // Stays false when either the name or the expression is missing, and myAddExpression treats that
  // as a format error.
  bool valid = false;
};

// Example: "ffid:i = fldr + 1" gives name "ffid:i", because ':' does not end a name, and rest
// "fldr + 1". "a=b" gives "a" and "b". "abc" alone has no terminator and is invalid.
SplitLine splitLine(std::string const& line) {
  static char const* const nameEnd = "\n \r\t=";
  SplitLine split;
  // Leading blanks and '=' are skipped, so a line of only those characters is invalid.
  std::string::size_type start = line.find_first_not_of(nameEnd);
  if (start == std::string::npos) return split;
  std::string::size_type end = line.find_first_of(nameEnd, start);
  if (end == std::string::npos) return split;
  split.name = line.substr(start, end - start);
  // end + 1 drops the one character that ended the name, whether a blank or '='.
  std::string rest = line.substr(end + 1);
  // Without a '\r', find gives npos and substr keeps the whole rest.
  rest = rest.substr(0, rest.find('\r'));
  // Both white space and '=' are skipped, so "a = = b" and "a == b" both leave "b".
  std::string::size_type body = rest.find_first_not_of(std::string(whiteSpace) + "=");
  // A name with nothing after it has no expression and is invalid.
  if (body == std::string::npos) return split;
  split.rest = rest.substr(body);
  split.valid = true;
  return split;
}

// The data type of a type word: a data-type name, else one of the short
// words; hNOTYPE for any other word.
DataType typeOfWord(hUCString const& word) {
  // Data-type names are tried first; the short words are only a fallback.
  DataType named = hUtl::dataTypeFromName(word);
  if (named != hNOTYPE) return named;
  static struct {
    char const* word;
    DataType type;
  } const words[] = {{"f", hFLOAT32},   {"float", hFLOAT32}, {"float32", hFLOAT32}, {"d", hFLOAT64},
                     {"double", hFLOAT64}, {"float64", hFLOAT64}, {"i", hINT32},      {"int", hINT32},
                     {"int32", hINT32},    {"int64", hINT64}};
  // The word is converted to hLCString before it is compared with the lower-case table, so "F" and
  // "Float" match.
  hLCString lower(word);
  for (auto const& entry : words) {
    if (lower == entry.word) return entry.type;
  }
  return hNOTYPE;
}

// A new attribute of length 1 computed by an expression.
Attribute* newComputed(hUCString const& name, DataType type) { return new Attribute(name, "", type, 1, 0.0, 0.0); }

// The definition of a name, else a new Int32 attribute.
Attribute* definedOrInt32(hUCString const& name) {
  AttributeDefinitionTable const& definitions = AttributeDefinitionTable::instance();
  // A defined name keeps its definition's type; only names with no definition fall back to Int32.
  if (definitions.hasDefinition(name)) return new Attribute(definitions.getDefinition(name));
  return newComputed(name, hINT32);
}

// The extension after the last "." of a name (empty without one), in lower case.
hLCString extensionOf(hString const& name) {
  hString left, right;
  name.splitAtLastToken(left, right, hString("."));
  return hLCString(right);
}

// An empty name is rejected before the file system is asked.
bool exists(hString const& name) { return !name.isEmpty() && FS::exists(hFilename(name)); }

}  // namespace

AttributeMappingDecorator::AttributeMappingDecorator(hHandle<Store> const& store)
    : StoreDecorator(store), myDecoratedStore(store) {
  // Over a closed store no state is built, and calls needing one are refused until open.
  if (myDecoratedStore->isOpen()) myOpen();
}

AttributeMappingDecorator::~AttributeMappingDecorator() {
  // The state goes before the handle because discarding it may close the store it holds.
  myData.reset();
  myDecoratedStore = hHandle<Store>();
}

void AttributeMappingDecorator::myOpen() {
  myData.reset();
  // Zero instances means a store still to be filled, so the decorator maps for write.
  myWriteMode = myDecoratedStore->getNInstances() == 0;
  // The third argument is the read flag, the inverse of the mode just chosen.
  myData.reset(new LocalData(myDecoratedStore, *this, !myWriteMode));
}

AttributeMappingDecorator::LocalData& AttributeMappingDecorator::myState(char const* origin) const {
  // Every operation that needs the mapping passes through here and fails under its own origin.
  if (!myData) Message::fatal(origin, 0, notOpen);
  return *myData;
}

AttributeMappingDecorator::LocalData& AttributeMappingDecorator::myOpenState(char const* origin) const {
  // The decorated store's open flag is tested before the state exists check.
  if (!myDecoratedStore->isOpen()) Message::fatal(origin, 0, notOpen);
  return myState(origin);
}

void AttributeMappingDecorator::myRefuseInWriteMode(char const* origin) const {
  // Uses the base class refuse rather than Message::fatal, unlike myRequireWriteMode.
  if (myWriteMode) refuse(origin, notSupported);
}

void AttributeMappingDecorator::myRequireWriteMode(char const* origin) const {
  if (!myWriteMode) Message::fatal(origin, 0, notForCreate);
}

// --- map files ---------------------------------------------------------------

bool AttributeMappingDecorator::resolveMapFilename(hFilename const& dataFile, hString const& mapName,
                                                   hFilename& found) {
  return myResolveMapFilename(dataFile.getFilename(), mapName, found);
}

bool AttributeMappingDecorator::resolveMapFilename(hString const& mapName, hFilename& found) {
  return myResolveMapFilename(hString(), mapName, found);
}

bool AttributeMappingDecorator::myResolveMapFilename(hString const& dataFile, hString const& mapName,
                                                     hFilename& found) {
  // A map name that names an existing file is taken as it is, with no extension changes.
  if (exists(mapName)) {
    found = hFilename(mapName);
    return true;
  }
  std::list<hString> candidates;
  if (!mapName.isEmpty()) candidates.push_back(mapName);
  // An empty map name falls back to the data file's name, whose extension is then rewritten.
  hString working = mapName.isEmpty() ? dataFile : mapName;
  // Neither a map nor a data file: nothing to look for.
  if (working.isEmpty()) return false;
  // Example: mapName "line.cst" gives candidates "line.cst", "line.cstf" and the system-files
  // directory plus "line.cstf". "/data/a.segy" as the data file gives only "/data/a.segy.cstf".
  hLCString const extension = extensionOf(working);
  if (extension == "cst")
    working += "f";
  else if (extension != "cstf")
    working += ".cstf";
  candidates.push_back(working);
  // Excludes drive-letter names such as "C:..." and names starting with '.', '/' or '\\'. working
  // is non-empty here, so index 0 is valid.
  bool const bareRelative =
      !(working.length() > 1 && working[1] == ':') && working[0] != '.' && working[0] != '/' && working[0] != '\\';
  // The directory and the name are joined by plain concatenation.
  if (bareRelative) candidates.push_back(hUtl::systemFilesDirectory() + working);
  // Candidates are tried in insertion order and the first existing one wins.
  for (hString const& candidate : candidates) {
    if (exists(candidate)) {
      found = hFilename(candidate);
      return true;
    }
  }
  return false;
}

void AttributeMappingDecorator::myCheckNotValidated(char const* origin) const {
  // myValidated is set by reads and writes; only clearExpressions or dropping the state clears it.
  if (myValidated) Message::fatal(origin, 0, "Cannot add an expression once we have validated the store!");
}

void AttributeMappingDecorator::processExpression(hFilename const& mapFile) {
  char const* const origin = "AttributeMappingDecorator::processExpression(filename)";
  myCheckNotValidated(origin);
  // Called only for its failure when there is no state.
  myState(origin);
  // Binary mode keeps any '\r' in the lines; trimming and splitLine remove it.
  std::ifstream in(mapFile.c_str(), std::ios::in | std::ios::binary);
  if (!in.is_open()) Message::fatal(origin, 0, "Failed to open the file '%s'!", mapFile.c_str());
  myProcessLines(in);
}

void AttributeMappingDecorator::myProcessLines(std::istream& in) {
  std::string raw;
  // The mode is read for each line, so every line of one file is compiled for the same mapping.
  while (std::getline(in, raw)) {
    // Comments are recognised on the raw line: an indented "#" is compiled.
    if (!raw.empty() && (raw[0] == '#' || raw[0] == ';')) continue;
    std::string::size_type first = raw.find_first_not_of(whiteSpace);
    // Lines of only white space are skipped.
    if (first == std::string::npos) continue;
    std::string::size_type last = raw.find_last_not_of(whiteSpace);
    // Example: "  a = b \r" gives first 2 and last 6, so the substring is "a = b".
    hLCString line(hString(raw.substr(first, last - first + 1).c_str()));
    if (myWriteMode)
      myAddExpressionForWrite(line);
    else
      myAddExpressionForRead(line);
  }
}

void AttributeMappingDecorator::processExpression(hString const& line) {
  char const* const origin = "AttributeMappingDecorator::processExpression(expr)";
  myCheckNotValidated(origin);
  myState(origin);
  // Lower-cased like file lines, so the same case-blind matching applies.
  hLCString const lower(line);
  if (myWriteMode)
    myAddExpressionForWrite(lower);
  else
    myAddExpressionForRead(lower);
}

void AttributeMappingDecorator::myAddExpressionForRead(hLCString const& line) {
  myAddExpression(line, true, readOrigin);
}

void AttributeMappingDecorator::myAddExpressionForWrite(hLCString const& line) {
  myAddExpression(line, false, writeOrigin);
}

void AttributeMappingDecorator::myAddExpression(hLCString const& line, bool forRead, char const* origin) {
  LocalData& data = myState(origin);
  try {
    // The hLCString is copied out with its length so that std::string can split it.
    SplitLine const split = splitLine(std::string(line.c_str(), static_cast<size_t>(line.length())));
    if (!split.valid) Message::fatal(origin, 0, "The expression '%s' is not in the correct format!", line.c_str());
    hString const rest(split.rest.c_str());
    // The name is non-empty when valid, so index 0 exists. Directive words are compared as
    // hUCString with the upper-case names, which matches the lower-cased line.
    if (split.name[0] == '!') {
      hUCString const word(split.name.c_str());
      if (word == "!STORECLASS") {
        data.setStoreClass(hLCString(rest));
      } else if (word == "!STORESUBCLASS") {
        data.setStoreSubClass(hLCString(rest));
      } else if (word == "!KEYLIST") {
        data.saveKeyNames(rest.c_str());
      } else if (word == "!ADD" || word == "!PRESERVE") {
        // Pass-through attributes only make sense when reading, so write mode just logs and goes
        // on.
        if (forRead)
          data.addExistingAttributes(rest.c_str());
        else
          Message::info(origin, 0, "The %s keyword is not supported for write!", word.c_str());
      }
      // Every '!' word returns here, so an unknown directive is ignored without a message.
      return;
    }

    // Called for each attribute line, never for directive lines.
    data.clearNewAttributes();
    hUCString const token(split.name.c_str());
    hString nameText, typeText;
    // Example: "ffid:i" splits into "ffid" and "i". A token without ':' leaves the type empty.
    token.splitAtToken(nameText, typeText, hString(":"));
    hUCString const name(nameText);
    hUCString const typeWord(typeText);
    // A type word alone (":f = fldr") names no attribute.
    if (name.isEmpty()) Message::fatal(origin, 0, "The expression '%s' is not in the correct format!", line.c_str());
    // hNOTYPE here means that the line gave no type.
    DataType type = hNOTYPE;
    if (!typeWord.isEmpty()) {
      type = typeOfWord(typeWord);
      if (type == hNOTYPE) {
        Message::fatal(origin, 0, "Did not understand the datatype %s in the expression '%s'!", typeWord.c_str(),
                       line.c_str());
      }
    }

    // Receives the whole line and the direction; its expression is set only after the output
    // attribute passes the checks.
    hHandle<ParserInfo> info(new ParserInfo(myDecoratedStore, line, forRead));
    std::unique_ptr<Attribute> output;
    bool const inStore = myDecoratedStore->hasAttribute(name);
    // Read mode: an explicit type always makes a new computed attribute. Otherwise the store's
    // attribute is copied, else the definition, else Int32.
    if (forRead) {
      if (type != hNOTYPE)
        output.reset(newComputed(name, type));
      else if (inStore)
        output.reset(new Attribute(myDecoratedStore->getAttribute(name)));
      else
        output.reset(definedOrInt32(name));
    } else if (inStore) {
      output.reset(new Attribute(myDecoratedStore->getAttribute(name)));
      if (type != hNOTYPE && type != output->getDataType()) {
        Message::fatal(origin, 0, "The map datatype for the attribute %s differers from the deifnition in the store!",
                       name.c_str());
      }
    } else if (type != hNOTYPE) {
      output.reset(newComputed(name, type));
    } else {
      output.reset(definedOrInt32(name));
    }
    // Applies to every path above, including attributes copied from the store or the definitions.
    if (!isSupportedDataType(output->getDataType())) {
      Message::fatal(origin, 0, "An unsupported datatype for the attribute %s was detected!",
                     output->getName().c_str());
    }
    if (output->isVariableLength()) {
      Message::fatal(origin, 0, "The attribute %s is variable length and we don't support these!!",
                     output->getName().c_str());
    }
    // Ownership passes to info only after both checks pass.
    info->setAttribute(output.release());
    info->setExpression(rest.c_str());
    data.addVariable(info);
  } catch (mu::ParserError const& error) {
    // Parser errors from building the ParserInfo or setting its expression are reported with the
    // offending line.
    ParserInfo::fatalExpression(origin, line, error);
  }
}

void AttributeMappingDecorator::clearExpressions() {
  // Requires an open decorated store, unlike processExpression.
  LocalData& data = myOpenState("AttributeMappingDecorator::clearExpressions");
  // Cleared so that processExpression is accepted again.
  myValidated = false;
  data.clearExpressions();
}

void AttributeMappingDecorator::forgetState() {
  // The state's hold on its store is released before the state is destroyed.
  if (myData) myData->releaseStore();
  myData.reset();
}

// --- write mode ----------------------------------------------------------------

void AttributeMappingDecorator::create(StoreDescription const& description, hLCString const&, KeyList const&,
                                       StoreCreationOptions const* options) {
  // Fails without a state. Only the description and options are kept; the subclass and key
  // arguments are not used.
  myState("AttributeMappingDecorator::create(description)").setDeferredStore(description, options);
  myWriteMode = true;
}

void AttributeMappingDecorator::addInstances(unsigned int n) {
  char const* const origin = "AttributeMappingDecorator::addInstances";
  myRequireWriteMode(origin);
  LocalData& data = myState(origin);
  // This does not go through myAfterWrite, so the base is not repointed and the mapping is not
  // marked used.
  data.createDeferredStore();
  data.getStore()->addInstances(n);
}

void AttributeMappingDecorator::addAttribute(Attribute const&) {
  // Only the mode is checked; the description is dropped.
  myRequireWriteMode("AttributeMappingDecorator::addAttribute");
}

void AttributeMappingDecorator::writeIMSRange(InMemoryStore const& source, unsigned int first, unsigned int last) {
  char const* const origin = "AttributeMappingDecorator::writeIMSRange(range)";
  myRequireWriteMode(origin);
  LocalData& data = myState(origin);
  // The deferred store is created before writing, and myAfterWrite runs only after a write that
  // returned.
  data.createDeferredStore();
  data.write(source, first, last);
  myAfterWrite();
}

void AttributeMappingDecorator::writeIMSList(InMemoryStore const& source, std::vector<unsigned int> const& instances) {
  char const* const origin = "AttributeMappingDecorator::writeIMSRange(list)";
  myRequireWriteMode(origin);
  LocalData& data = myState(origin);
  data.createDeferredStore();
  data.write(source, instances);
  myAfterWrite();
}

void AttributeMappingDecorator::myAfterWrite() {
  // Only the first write repoints the base at the state's store; myDropState points it back.
  if (!myDeferredAttached) {
    setDecoratedStore(myData->getStore());
    myDeferredAttached = true;
  }
  // Marks the mapping used, so later processExpression calls are refused.
  myValidated = true;
}

// --- refused -------------------------------------------------------------------

void AttributeMappingDecorator::create(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
                                       StoreCreationOptions const*) {
  // Refused because it would bypass the map.
  refuse("AttributeMappingDecorator::create(name)", notSupported);
}

void AttributeMappingDecorator::create(FullStoreName const&, hLCString const&, hLCString const&, KeyList const&,
                                       StoreCreationOptions const*) {
  refuse("AttributeMappingDecorator::create(fsn)", notSupported);
}

void AttributeMappingDecorator::update(hLCString const&, int, hLCString const&, hLCString const&,
                                       StoreOpenOptions const*) {
  refuse("AttributeMappingDecorator::update(name)", notSupported);
}

void AttributeMappingDecorator::update(FullStoreName const&, hLCString const&, hLCString const&,
                                       StoreOpenOptions const*) {
  refuse("AttributeMappingDecorator::update(fsn)", notSupported);
}

void AttributeMappingDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("AttributeMappingDecorator::write(range)", notSupported);
}

void AttributeMappingDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("AttributeMappingDecorator::write(list)", notSupported);
}

void AttributeMappingDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("AttributeMappingDecorator::write(groups)", notSupported);
}

void AttributeMappingDecorator::write(Attribute const&, KeyList const&) {
  refuse("AttributeMappingDecorator::write(keys)", notSupported);
}

// --- open and close ------------------------------------------------------------

void AttributeMappingDecorator::open(hLCString const& name, int version, hLCString const& className,
                                     hLCString const& subClass, StoreOpenOptions const* options) {
  // The old state goes first: discarding it closes the store it holds, which
  // must not be the store just opened.
  myDropState();
  // This happens after myDropState, so the closing described in the comment above cannot hit the
  // reopened store.
  myDecoratedStore->open(name, version, className, subClass, options);
  // Always built with the read flag, unlike myOpen, which decides by instance count.
  myData.reset(new LocalData(myDecoratedStore, *this, true));
}

void AttributeMappingDecorator::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                     StoreOpenOptions const* options) {
  myDropState();
  myDecoratedStore->open(name, className, subClass, options);
  myData.reset(new LocalData(myDecoratedStore, *this, true));
}

void AttributeMappingDecorator::close() {
  // Closed before the state is dropped, then the mode goes back to read.
  myDecoratedStore->close();
  myDropState();
  myWriteMode = false;
}

void AttributeMappingDecorator::myDropState() {
  // Reset before repointing so that the base never refers to the deferred store after the state
  // that owns it is gone.
  myData.reset();
  // The base goes back to the decorated store it was built over.
  if (myDeferredAttached) setDecoratedStore(myDecoratedStore);
  myDeferredAttached = false;
  // A new state may compile a new map.
  myValidated = false;
}

// --- queries -------------------------------------------------------------------

unsigned int AttributeMappingDecorator::getNInstances() const {
  // This is the state's store, the deferred one once created, not necessarily myDecoratedStore.
  return myOpenState("AttributeMappingDecorator::getNInstances").getStore()->getNInstances();
}

hLCString AttributeMappingDecorator::getClass() const {
  return myOpenState("AttributeMappingDecorator::getClass").getStoreClass();
}

hLCString AttributeMappingDecorator::getSubClass() const {
  return myOpenState("AttributeMappingDecorator::getClass").getStoreSubClass();
}

KeyList AttributeMappingDecorator::getKeyList() const {
  return myOpenState("AttributeMappingDecorator::getKeyList").getKeyList();
}

void AttributeMappingDecorator::getKeyList(KeyList& keys) const {
  keys = myOpenState("AttributeMappingDecorator::getKeyList(kl)").getKeyList();
}

std::list<Attribute> AttributeMappingDecorator::getAttributeList() const {
  LocalData& data = myOpenState("AttributeMappingDecorator::getAttributeList");
  // In write mode the map presents nothing, so the query goes straight to the decorated store.
  if (myWriteMode) return myDecoratedStore->getAttributeList();
  return data.getAttributeList();
}

void AttributeMappingDecorator::getAttributeList(std::list<Attribute>& list) const {
  LocalData& data = myOpenState("AttributeMappingDecorator::getAttributeList(alist)");
  if (myWriteMode)
    myDecoratedStore->getAttributeList(list);
  else
    list = data.getAttributeList();
}

std::list<Attribute> AttributeMappingDecorator::getAttributeList(hUCString const& className,
                                                                 AttributeMatch::AttributeMatchType mode) const {
  LocalData& data = myOpenState("getAttributeList::getAttributeList(match)");
  if (myWriteMode) return myDecoratedStore->getAttributeList(className, mode);
  hUCString wanted(className);
  // Example: " TRACE " is stripped to "TRACE" before the exact comparison.
  wanted.strip();
  std::list<Attribute> matching;
  for (Attribute const& attribute : data.getAttributeList()) {
    hUCString const& itsClass = attribute.getClass();
    // In CLASS_OR_BLANK mode, attributes with a blank class match as well.
    if (itsClass == wanted || (mode == AttributeMatch::CLASS_OR_BLANK && itsClass.isBlank()))
      matching.push_back(attribute);
  }
  return matching;
}

Attribute AttributeMappingDecorator::getAttribute(hUCString const& name) const {
  LocalData& data = myOpenState("AttributeMappingDecorator::getAttribute");
  if (myWriteMode) return myDecoratedStore->getAttribute(name);
  return data.getAttribute(name);
}

bool AttributeMappingDecorator::hasAttribute(hUCString const& name) const {
  LocalData& data = myOpenState("AttributeMappingDecorator::hasAttribute");
  if (myWriteMode) return myDecoratedStore->hasAttribute(name);
  return data.hasAttribute(name);
}

// --- reads ---------------------------------------------------------------------

void AttributeMappingDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  char const* const origin = "AttributeMappingDecorator::read(range)";
  myRefuseInWriteMode(origin);
  LocalData& data = myState(origin);
  // Vector attributes bypass the mapping and are read from the decorated store.
  if (values.isVector())
    myDecoratedStore->read(values, first, last);
  else
    data.read(values, first, last);
  // Set even by const reads (the flag is mutable), so a read also ends compiling.
  myValidated = true;
}

void AttributeMappingDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  // Example: {5,6,7} is forwarded as read(values, 5, 7), which does its own checks.
  if (hUtl::isListARange(instances)) {
    read(values, instances.front(), instances.back());
    return;
  }
  char const* const origin = "AttributeMappingDecorator::read(list)";
  myRefuseInWriteMode(origin);
  LocalData& data = myState(origin);
  if (values.isVector())
    myDecoratedStore->read(values, instances);
  else
    data.read(values, instances);
  myValidated = true;
}

void AttributeMappingDecorator::read(Attribute& values, Attribute const& groups, unsigned int first,
                                     unsigned int last) const {
  char const* const origin = "AttributeMappingDecorator::read(groups)";
  // The groups are read while values are filled, so sharing one object is refused.
  if (&values == &groups) {
    Message::fatal(origin, 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  }
  myRefuseInWriteMode(origin);
  LocalData& data = myState(origin);
  std::vector<unsigned int> instances;
  // There is no vector shortcut here: the groups become instance numbers and every attribute goes
  // through the state.
  data.getIndexingTable().locateByGroups(groups, first, last, instances);
  data.read(values, instances);
  myValidated = true;
}

void AttributeMappingDecorator::read(Attribute& values, KeyList const& keys) const {
  char const* const origin = "AttributeMappingDecorator::read(keys)";
  myRefuseInWriteMode(origin);
  LocalData& data = myState(origin);
  // Pass-through attributes are read by key from the state's store; others are located by key
  // first, then read as a list.
  if (data.isPassThrough(values)) {
    data.getStore()->read(values, keys);
  } else {
    std::vector<unsigned int> instances;
    data.getIndexingTable().locateByKeys(keys, instances, false);
    data.read(values, instances);
  }
  myValidated = true;
}

void AttributeMappingDecorator::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  // Not refused in write mode, and it does not mark the mapping used.
  myOpenState("AttributeMappingDecorator::getUnique").getIndexingTable().getUnique(values, order);
}

void AttributeMappingDecorator::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                                  hUtlSort::SortOrder::SortOrderType order) const {
  char const* const origin = "AttributeMappingDecorator::getGroupsAndSizes";
  myRefuseInWriteMode(origin);
  // Unlike getUnique, this is refused in write mode and marks the mapping used.
  myState(origin).getIndexingTable().getGroupsAndSizes(groups, sizes, order);
  myValidated = true;
}

// --- the rest ------------------------------------------------------------------

void AttributeMappingDecorator::openAttributeSet(hLCString const& name) {
  myDecoratedStore->openAttributeSet(name);
  // The set is opened before it is checked, so the check reads the decorated store's name.
  if (myDecoratedStore->getName() != myDecoratedStore->getPrimaryAttributeSetName()) {
    // A refused call leaves the decorated store on its primary set (a blank
    // set name names it).
    myDecoratedStore->openAttributeSet(hLCString());
    // Refused only after the primary set has been restored.
    Message::fatal("AttributeMappingDecorator::openAttributeSet", 0,
                   "We only support mapping the primary attribute set!");
  }
}

Store& AttributeMappingDecorator::operator=(PropertyI const& properties) {
  // Called only for its check that the store is open; the base does the assignment.
  myOpenState("AttributeMappingDecorator::operator=");
  return StoreDecorator::operator=(properties);
}

hHandle<Store> AttributeMappingDecorator::getDecoratedStore() {
  // Returns the state's store rather than myDecoratedStore, so after the first write it is the
  // deferred store.
  return myOpenState("AttributeMappingDecorator::getDecoratedStore").getStore();
}

/*
 * Translates every call between the names, types and values callers use (the Hesk side) and those
 * of the wrapped set (the Capi side), using the AttributeTranslationTable named after the set's
 * project type, then forwards to AttributeSetDecorator. Reads fetch the wrapped set's description
 * once per name through myCreateAttributeToBeRead, let the base read into it and move the
 * converted result into the caller's attribute. Writes are classified once per name by
 * myGetAttributeData and then converted, renamed or passed as they are. The Hesk attribute list is
 * built lazily by myGetAttributeList, indexed by name through pointers into the list, and cleared
 * together with that index.
 */
#include "naming/TranslatingAttributeSetDecorator.h"

#include <cstring>

#include "framework/Project.h"
#include "framework/ProjectType.h"
#include "model/AttributeMatch.h"
#include "naming/AttributeTranslationTable.h"
#include "utility/Message.h"

// The wrapped set's project is reached here, so a set without a project, or a project type without
// a name, fails in the constructor rather than at the first call.
TranslatingAttributeSetDecorator::TranslatingAttributeSetDecorator(hHandle<AttributeSet> const& set)
    : AttributeSetDecorator(set),
      myTranslationTableName(ProjectType::getProjectTypeName(AttributeSetDecorator::getProject()->getProjectType())) {}

TranslatingAttributeSetDecorator::~TranslatingAttributeSetDecorator() = default;

// The table is looked up by name on every use; no pointer to it is held by the decorator.
AttributeTranslationTable const& TranslatingAttributeSetDecorator::myTranslationTable() const {
  return *AttributeTranslationTable::instance(myTranslationTableName);
}

// --- descriptions and keys -------------------------------------------------------------------

void TranslatingAttributeSetDecorator::create(hLCString const& name, hLCString const& className,
                                              hLCString const& subClass, KeyList const& keys,
                                              StoreCreationOptions const* options) {
  // Each key is converted from a copy, so the caller's key list is left as it was.
  KeyList capiKeys;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    Attribute description(*key);
    capiKeys.addKey(*myTranslationTable().convertToCapi(description));
  }
  AttributeSetDecorator::create(name, className, subClass, capiKeys, options);
}

void TranslatingAttributeSetDecorator::close() {
  // The list is forgotten also when the close fails: it is rebuilt on demand.
  try {
    AttributeSetDecorator::close();
  } catch (...) {
    // The index holds pointers into the list, so the two are always cleared together, never
    // leaving an entry that points into a freed element.
    myAttributeIndex.clear();
    myAttributeList.clear();
    throw;
  }
  myAttributeIndex.clear();
  myAttributeList.clear();
}

// Keys are appended to what keys already holds; a converted name already present there is refused
// by addKey.
void TranslatingAttributeSetDecorator::getKeyList(KeyList& keys) const {
  KeyList capiKeys;
  AttributeSetDecorator::getKeyList(capiKeys);
  for (KeyList::const_iterator key = capiKeys.beginKey(); key != capiKeys.endKey(); ++key) {
    Attribute description(*key);
    keys.addKey(*myTranslationTable().convertToHesk(description));
  }
}

KeyList TranslatingAttributeSetDecorator::getKeyList() const {
  KeyList keys;
  getKeyList(keys);
  return keys;
}

void TranslatingAttributeSetDecorator::myConvertKeyList(KeyList& out, KeyList const& in) const {
  unsigned int const n = in.getNKeys();
  // findKey counts from 1, so i runs from 1 to n; out must start empty so that key i of out is the
  // counterpart of key i of in in the second pass.
  for (unsigned int i = 1; i <= n; ++i) {
    Attribute description(*in.findKey(i, nullptr));
    out.addKey(*myTranslationTable().convertToCapi(description));
  }
  // The key list takes descriptions only: the converted values follow.
  for (unsigned int i = 1; i <= n; ++i) {
    Attribute withValues;
    withValues.copyData(*in.findKey(i, nullptr));
    hHandle<Attribute> converted = myTranslationTable().convertToCapi(withValues);
    out.findKey(i, nullptr)->transferData(*converted);
  }
}

// --- the attribute list ----------------------------------------------------------------------

std::list<Attribute>& TranslatingAttributeSetDecorator::myGetAttributeList() const {
  // An empty list stands for "not built", so a wrapped set with no attributes is asked again at
  // every query.
  if (!myAttributeList.empty()) return myAttributeList;
  try {
    std::list<Attribute> capiList = AttributeSetDecorator::getAttributeList();
    for (Attribute& capi : capiList) {
      hHandle<Attribute> hesk = myTranslationTable().convertToHesk(capi);
      // std::list keeps the address of each element as later ones are pushed, so the pointer to
      // back() taken next stays valid while the list grows.
      myAttributeList.push_back(Attribute(*hesk));
      // The first attribute of a name keeps the entry.
      myAttributeIndex.emplace(myAttributeList.back().getName(), &myAttributeList.back());
    }
  } catch (...) {
    // A part of the list would stand for the whole until the next close.
    myAttributeIndex.clear();
    myAttributeList.clear();
    throw;
  }
  return myAttributeList;
}

std::list<Attribute> TranslatingAttributeSetDecorator::getAttributeList() const { return myGetAttributeList(); }

void TranslatingAttributeSetDecorator::getAttributeList(std::list<Attribute>& list) const {
  list = myGetAttributeList();
}

std::list<Attribute> TranslatingAttributeSetDecorator::getAttributeList(hUCString const& className,
                                                                        AttributeMatch::AttributeMatchType mode) const {
  return AttributeMatch::select(myGetAttributeList(), className, mode);
}

// The list is built first because the index is filled only while the list is built.
bool TranslatingAttributeSetDecorator::hasAttribute(hUCString const& name) const {
  myGetAttributeList();
  return myAttributeIndex.find(name) != myAttributeIndex.end();
}

Attribute TranslatingAttributeSetDecorator::getAttribute(hUCString const& name) const {
  myGetAttributeList();
  std::map<hUCString, Attribute*>::const_iterator found = myAttributeIndex.find(name);
  if (found == myAttributeIndex.end()) {
    // Message::fatal raises, so the copy below is reached only for a listed name.
    Message::fatal("TranslatingAttributeSetDecorator::getAttribute", 0, "Attrbute '%s' does not exist.", name.c_str());
  }
  return Attribute(*found->second);
}

void TranslatingAttributeSetDecorator::addAttribute(Attribute const& description) {
  AttributeSetDecorator::addAttribute(*myCreateAttributeToBeAdded(description));
  // This append must come before myGetAttributeList, which returns a non-empty list as it stands.
  // With no list yet, the build lists the new attribute from the wrapped set instead. Example:
  // SHORTS added as 16-bit is listed as the wrapped set's 32-bit form, while an attribute added
  // after a list is listed as passed.
  if (!myAttributeList.empty()) myAttributeList.push_back(Attribute(description));
  std::list<Attribute>& list = myGetAttributeList();
  // emplace leaves an entry already under this name, so when the build just listed the attribute,
  // its own entry is kept.
  if (!list.empty()) myAttributeIndex.emplace(description.getName(), &list.back());
}

void TranslatingAttributeSetDecorator::setAttributeClass(hUCString const& name, hUCString const& className) {
  // Lookup by the Hesk name: a Capi name such as OFFS is not listed and raises here.
  Attribute const listed = getAttribute(name);
  hHandle<Attribute> capi = myCreateAttributeToBeRead(listed);
  AttributeSetDecorator::setAttributeClass(capi->getName(), className);
}

hHandle<Attribute> TranslatingAttributeSetDecorator::myCreateAttributeToBeRead(Attribute const& attribute) const {
  // The cache is keyed by the Hesk name's ID and is not emptied by close, so after the first read
  // of a name the wrapped set is not asked for its description again.
  std::map<hUCStringTable::ID, Attribute>::const_iterator cached = myReadAttributeCache.find(attribute.getNameID());
  if (cached != myReadAttributeCache.end()) return hHandle<Attribute>(new Attribute(cached->second));
  Attribute description(attribute);
  hHandle<Attribute> capi = myTranslationTable().convertToCapi(description);
  // The wrapped set's own description under the Capi name, whose type and length the read will
  // follow.
  hHandle<Attribute> result(new Attribute(AttributeSetDecorator::getAttribute(capi->getName())));
  myReadAttributeCache.emplace(attribute.getNameID(), Attribute(*result));
  return result;
}

hHandle<Attribute> TranslatingAttributeSetDecorator::myCreateAttributeToBeAdded(Attribute const& attribute) const {
  Attribute description(attribute);
  return myTranslationTable().convertToCapi(description);
}

// --- reading ---------------------------------------------------------------------------------

void TranslatingAttributeSetDecorator::myConvertAndTransferReadData(Attribute& target, Attribute& read) const {
  // transferData gives target the converted name, type and values, so a caller who asked for CDP
  // as 32-bit floats gets it back as 32-bit integers.
  hHandle<Attribute> hesk = myTranslationTable().convertToHesk(read);
  target.transferData(*hesk);
}

hHandle<Attribute> TranslatingAttributeSetDecorator::myConvertGroup(Attribute const& groups, unsigned int first,
                                                                    unsigned int last) const {
  static char const origin[] = "TranslatingAttributeSetDecorator::myConvertGroup";
  unsigned int const n = groups.getNInstances();
  // last 0 means the group's last value: for a group {9, 2, 1} with first 2, last becomes 3 and
  // count is 2, selecting {2, 1}.
  if (last == 0) last = n;
  // The group's own instance check refuses a group without values and a
  // first value outside it.
  void const* from = groups.getPointer(first);
  if (last < first || last > n) {
    Message::fatal(origin, 0, "Group values %u to %u are outside the %u values of group attribute %s.", first, last,
                   n, groups.getName().c_str());
  }
  if (groups.isVariableLength()) {
    Message::fatal(origin, 0, "The group attribute %s has a variable length and cannot select groups.",
                   groups.getName().c_str());
  }
  unsigned int const count = last - first + 1;
  Attribute selected(groups);
  selected.resize(count, nullptr, nullptr, nullptr);
  // elements counts single values (instances times values per instance); zero elements leave the
  // resized copy without any data copied.
  long long const elements = static_cast<long long>(count) * groups.getLength();
  if (elements > 0) {
    // Strings are assigned one object at a time rather than copied as bytes; other types copy
    // count instances of getNBytes bytes each.
    if (groups.getDataType() == hSTRING) {
      hString const* text = static_cast<hString const*>(from);
      hString* to = selected.getStringPointer(1);
      for (long long i = 0; i < elements; ++i) to[i] = text[i];
    } else {
      long long const bytes = static_cast<long long>(count) * groups.getNBytes();
      std::memcpy(selected.getPointer(1), from, static_cast<size_t>(bytes));
    }
  }
  // The selection is converted to the Capi side, so for example an untranslated 16-bit group
  // reaches the wrapped set as 32 bits.
  return myTranslationTable().convertToCapi(selected);
}

template <class Read>
void TranslatingAttributeSetDecorator::myRead(Attribute& values, Read const& readCapi) const {
  hHandle<Attribute> toRead = myCreateAttributeToBeRead(values);
  // The caller's buffer is lent to the read when it has the layout the read
  // gives, so that a repeated read fills memory already in use; a
  // conversion that leaves the values as they are hands it back.
  if (values.getNInstances() != 0 && !values.hasDataHandler() && !values.isVariableLength() &&
      values.getDataType() != hSTRING && values.getDataType() == toRead->getDataType() &&
      values.getLength() == toRead->getLength() && !toRead->isVariableLength()) {
    unsigned int const n = values.getNInstances();
    // releaseData hands the caller's buffer over, so values holds no data until the transfer below
    // gives it the result.
    toRead->resize(n, values.releaseData(), nullptr, nullptr);
  }
  readCapi(*toRead);
  myConvertAndTransferReadData(values, *toRead);
}

void TranslatingAttributeSetDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  myRead(values, [&](Attribute& capi) { AttributeSetDecorator::read(capi, first, last); });
}

void TranslatingAttributeSetDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myRead(values, [&](Attribute& capi) { AttributeSetDecorator::read(capi, instances); });
}

void TranslatingAttributeSetDecorator::read(Attribute& values, Attribute const& groups, unsigned int first,
                                            unsigned int last) const {
  // The selection becomes a new group numbered from 1, so the wrapped read takes all of it with 1
  // and 0.
  hHandle<Attribute> capiGroups = myConvertGroup(groups, first, last);
  myRead(values, [&](Attribute& capi) { AttributeSetDecorator::read(capi, *capiGroups, 1, 0); });
}

void TranslatingAttributeSetDecorator::read(Attribute& values, KeyList const& keys) const {
  KeyList capiKeys;
  // The keys are converted with their values before the read, for example INLINE 2 and
  // KELVO.CROSSLINE 20 become ILINE 2 and CROSSLINE 20.
  myConvertKeyList(capiKeys, keys);
  myRead(values, [&](Attribute& capi) { AttributeSetDecorator::read(capi, capiKeys); });
}

void TranslatingAttributeSetDecorator::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myRead(values, [&](Attribute& capi) { AttributeSetDecorator::getUnique(capi, order); });
}

void TranslatingAttributeSetDecorator::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                                         hUtlSort::SortOrder::SortOrderType order) const {
  myRead(groups, [&](Attribute& capi) { AttributeSetDecorator::getGroupsAndSizes(capi, sizes, order); });
}

// --- writing ---------------------------------------------------------------------------------

TranslatingAttributeSetDecorator::AttributeData const& TranslatingAttributeSetDecorator::myGetAttributeData(
    Attribute const& attribute) const {
  // The classification is kept per name ID for the decorator's life, so the first write of a name
  // fixes its mode whatever type later writes of that name carry.
  std::map<hUCStringTable::ID, AttributeData>::const_iterator found = myAttributeDataCache.find(attribute.getNameID());
  if (found != myAttributeDataCache.end()) return found->second;
  AttributeTranslationTable const& table = myTranslationTable();
  AttributeData data;
  // A data change is tested first, so a name that changes both type and name converts its values
  // rather than being renamed.
  if (table.isCapiDataChanged(attribute)) {
    data.mode = CONVERT_DATA;
  } else if (!table.isCapiNameDifferent(attribute)) {
    data.mode = PASS_THROUGH;
  } else {
    data.mode = RENAME;
    data.heskName = attribute.getName();
    Attribute description(attribute);
    data.capiName = table.convertToCapi(description)->getName();
  }
  // std::map keeps references to its elements valid across later inserts, so the returned
  // reference stays usable by the caller.
  return myAttributeDataCache.emplace(attribute.getNameID(), data).first->second;
}

template <class Write>
void TranslatingAttributeSetDecorator::myWrite(Attribute const& values, Write const& writeCapi) {
  AttributeData const& data = myGetAttributeData(values);
  switch (data.mode) {
    case CONVERT_DATA: {
      // The converted copy goes to the wrapped set; the caller's values are left as they were.
      hHandle<Attribute> capi = myTranslationTable().convertToCapi(values);
      writeCapi(*capi);
      return;
    }
    case RENAME: {
      // The caller's own values go under the Capi name for this write only.
      Attribute& renamed = const_cast<Attribute&>(values);
      // The caller's own attribute is renamed so that its values reach the wrapped set without a
      // copy; the name is restored on the normal path and on the exception path alike.
      renamed.setName(data.capiName);
      try {
        writeCapi(renamed);
      } catch (...) {
        renamed.setName(data.heskName);
        throw;
      }
      renamed.setName(data.heskName);
      return;
    }
    case PASS_THROUGH:
    // Any other mode value is handled as a pass-through.
    default:
      writeCapi(values);
      return;
  }
}

void TranslatingAttributeSetDecorator::write(Attribute const& values, unsigned int first, unsigned int last) {
  myWrite(values, [&](Attribute const& capi) { AttributeSetDecorator::write(capi, first, last); });
}

void TranslatingAttributeSetDecorator::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  myWrite(values, [&](Attribute const& capi) { AttributeSetDecorator::write(capi, instances); });
}

void TranslatingAttributeSetDecorator::write(Attribute const& values, Attribute const& groups, unsigned int first,
                                             unsigned int last) {
  // As in the group read, the selection is written as a new group taken whole with 1 and 0.
  hHandle<Attribute> capiGroups = myConvertGroup(groups, first, last);
  myWrite(values, [&](Attribute const& capi) { AttributeSetDecorator::write(capi, *capiGroups, 1, 0); });
}

void TranslatingAttributeSetDecorator::write(Attribute const& values, KeyList const& keys) {
  KeyList capiKeys;
  myConvertKeyList(capiKeys, keys);
  myWrite(values, [&](Attribute const& capi) { AttributeSetDecorator::write(capi, capiKeys); });
}

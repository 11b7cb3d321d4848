/*
 * Holds the translation tables, one per name, in a process-wide list. Each table is filled by
 * LoadAttributeTranslations, which calls addTranslation once per file entry. Entries live in a
 * deque, and two ID-to-position maps find them from the Capi name or the Hesk class. Conversions
 * use the matching translator when there is one; otherwise they copy the attribute, adding or
 * removing the TABLE. prefix and widening 16-bit data on the way to Capi. The loaded and loading
 * flags let a failed load be retried on the next use and stop a lookup from starting a second load
 * while the file is being read.
 */
#include "naming/AttributeTranslationTable.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>

#include "naming/AttributeDefinitionTable.h"
#include "naming/LoadAttributeTranslations.h"

namespace {

// Whether name begins with prefix (both upper case).
bool beginsWith(hUCString const& name, hUCString const& prefix) {
  // Checking the length first keeps memcmp within name. For example, "KELVO.CDP" begins with
  // "KELVO".
  return name.length() >= prefix.length() &&
         std::memcmp(name.c_str(), prefix.c_str(), static_cast<size_t>(prefix.length())) == 0;
}

// The attribute as 32-bit integers: same name, class, length and time axis,
// each value sign-extended; variable lengths keep their per-instance lengths.
hHandle<Attribute> widened(Attribute const& attribute) {
  // The new attribute has the 32-bit type but no instances yet.
  hHandle<Attribute> result(new Attribute(attribute.getName(), attribute.getClass(), hINT32,
                                          attribute.getLength(), attribute.getSampleRate(),
                                          attribute.getFirstTime()));
  // With no instances there is nothing to size or copy.
  unsigned int n = attribute.getNInstances();
  if (n == 0) return result;
  if (attribute.isVariableLength()) {
    std::unique_ptr<int[]> lengths(new int[n]);
    std::memcpy(lengths.get(), attribute.getLengthsPointer(), sizeof(int) * n);
    // Until release() the unique_ptr still owns the buffer, so it is freed here only if resize
    // throws.
    result->resize(n, nullptr, lengths.get(), nullptr);
    lengths.release();
  } else {
    result->resize(n, nullptr, nullptr, nullptr);
  }
  // The total counts values over all instances, variable lengths included.
  long long total = attribute.getTotalLength();
  if (total == 0) return result;
  short const* from = static_cast<short const*>(attribute.getPointer(1));
  int* to = static_cast<int*>(result->getPointer(1));
  // Each short is assigned to an int with its sign kept: -3 stays -3 and 40000 cannot occur.
  for (long long i = 0; i < total; ++i) to[i] = from[i];
  return result;
}

}  // namespace

std::list<hHandle<AttributeTranslationTable>>& AttributeTranslationTable::myTables() {
  // A function-local static is created on first use, so the list exists before any table is made.
  static std::list<hHandle<AttributeTranslationTable>> tables;
  return tables;
}

AttributeTranslationTable* AttributeTranslationTable::instance(hString const& name) {
  std::list<hHandle<AttributeTranslationTable>>& tables = myTables();
  for (hHandle<AttributeTranslationTable> const& table : tables) {
    // Names are compared exactly: "Kelvo" and "KELVO" are different tables.
    if (table->getName() == name) {
      // A table whose earlier load failed reads its file again here, and raises again if the file
      // is still bad.
      table->myMakeSureLoaded();
      return table.get();
    }
  }
  // Listed before it is read: the file reader finds the table by its name.
  tables.push_back(hHandle<AttributeTranslationTable>(new AttributeTranslationTable(name)));
  AttributeTranslationTable* table = tables.back().get();
  // If init raises, the table stays in the list, empty and not loaded.
  table->init();
  return table;
}

hString AttributeTranslationTable::buildFileName(hString const& name) {
  hString fileName(name);
  // For example, "Kelvo" gives "KelvoAttributeTranslations3.txt".
  fileName += "AttributeTranslations3.txt";
  return fileName;
}

AttributeTranslationTable::AttributeTranslationTable(hString const& name)
    : myName(name), myIsLoaded(false), myIsLoading(false) {}

AttributeTranslationTable::~AttributeTranslationTable() = default;

hString const& AttributeTranslationTable::getName() const { return myName; }

void AttributeTranslationTable::myClear() {
  myTranslators.clear();
  myCapiNameIndex.clear();
  myHeskClassIndex.clear();
  myNamesTranslations.clear();
}

void AttributeTranslationTable::init() {
  myClear();
  myIsLoaded = false;
  // While this is set, myMakeSureLoaded does nothing, so calls the loader makes through
  // instance(name) do not start a nested load.
  myIsLoading = true;
  try {
    LoadAttributeTranslations loader;
    loader.load(buildFileName(myName), myName);
  } catch (...) {
    // Nothing of a failed load is kept; the next use reads the file again.
    myIsLoading = false;
    myClear();
    // The error goes on to the caller, leaving both flags false.
    throw;
  }
  myIsLoading = false;
  myIsLoaded = true;
}

void AttributeTranslationTable::reload() { init(); }

void AttributeTranslationTable::myMakeSureLoaded() const {
  // Lookups are const, and a retry has to refill the table.
  if (!myIsLoaded && !myIsLoading) const_cast<AttributeTranslationTable*>(this)->init();
}

void AttributeTranslationTable::addTranslation(hHandle<DataTranslator> translator) {
  // The size before push_back is the index the new translator gets.
  int position = static_cast<int>(myTranslators.size());
  myTranslators.push_back(translator);
  hHandle<Attribute> capi = translator->getCapiAttribute(nullptr);
  hHandle<Attribute> hesk = translator->getHeskAttribute(nullptr);
  // The first translator of a Capi name and of a Hesk class keeps the entry.
  myCapiNameIndex.emplace(capi->getNameID(), position);
  myHeskClassIndex.emplace(hesk->getClassID(), position);
  // Pairs are stored as (Hesk name, Capi name), one for each entry, duplicates included.
  myNamesTranslations.emplace_back(hesk->getName(), capi->getName());
}

hHandle<DataTranslator> AttributeTranslationTable::myFindTranslatorByClass(Attribute const& attribute) const {
  // An attribute with an empty class is looked up by its name ID in the class index.
  hUCStringTable::ID key = attribute.getClass().length() == 0 ? attribute.getNameID() : attribute.getClassID();
  auto found = myHeskClassIndex.find(key);
  if (found == myHeskClassIndex.end()) return hHandle<DataTranslator>();
  // The index holds the translator's position in the deque.
  return myTranslators[static_cast<size_t>(found->second)];
}

hHandle<DataTranslator> AttributeTranslationTable::myFindToCapiTranslator(Attribute const& attribute) const {
  myMakeSureLoaded();
  return myFindTranslatorByClass(attribute);
}

hHandle<DataTranslator> AttributeTranslationTable::myFindToHeskTranslator(Attribute const& attribute) const {
  myMakeSureLoaded();
  // An attribute with a class is looked up as from the Hesk side.
  if (!attribute.getClass().isBlank()) return myFindTranslatorByClass(attribute);
  auto found = myCapiNameIndex.find(attribute.getNameID());
  if (found == myCapiNameIndex.end()) return hHandle<DataTranslator>();
  hHandle<DataTranslator> const& translator = myTranslators[static_cast<size_t>(found->second)];
  // A name match alone is not enough: the attribute must fit the translator's Hesk description, or
  // no translator applies.
  if (!translator->isHeskCompatible(attribute)) return hHandle<DataTranslator>();
  return translator;
}

void AttributeTranslationTable::getToCapiTranslator(Attribute const& attribute,
                                                    hHandle<DataTranslator>& translator) {
  translator = myFindToCapiTranslator(attribute);
}

void AttributeTranslationTable::getToHeskTranslator(Attribute const& attribute,
                                                    hHandle<DataTranslator>& translator) {
  translator = myFindToHeskTranslator(attribute);
}

bool AttributeTranslationTable::isCapiDataChanged(Attribute const& attribute) const {
  hHandle<DataTranslator> translator = myFindToCapiTranslator(attribute);
  // The type change is measured against the attribute's current type; untranslated attributes
  // report false.
  return !translator.isEmpty() && translator->getCapiType() != attribute.getDataType();
}

bool AttributeTranslationTable::isHeskDataChanged(Attribute const& attribute) const {
  hHandle<DataTranslator> translator = myFindToHeskTranslator(attribute);
  return !translator.isEmpty() && translator->getHeskType() != attribute.getDataType();
}

bool AttributeTranslationTable::isCapiNameDifferent(Attribute const& attribute) const {
  hHandle<DataTranslator> translator = myFindToCapiTranslator(attribute);
  if (!translator.isEmpty()) return translator->getCapiName() != attribute.getName();
  // With no translator, the Capi name differs exactly when the stripping in convertToCapi could
  // apply.
  return beginsWith(attribute.getName(), hUCString(myName));
}

bool AttributeTranslationTable::isHeskNameDifferent(Attribute const& attribute) const {
  // The conversion moves values out of its argument, so it works on a copy and leaves the caller's
  // attribute intact.
  Attribute copy(attribute);
  hHandle<Attribute> result = convertToHesk(copy);
  return result->getNameID() != copy.getNameID();
}

bool AttributeTranslationTable::myStripPrefix(hUCString const& name, hUCString& rest) const {
  hUCString prefix(myName);
  int length = prefix.length();
  // The name must be longer than the prefix and have a dot right after it: "KELVO.CDP" gives
  // "CDP", while "KELVO" and "KELVOX" give false.
  if (name.length() <= length || !beginsWith(name, prefix) || name[length] != '.') return false;
  rest = name.substr(static_cast<unsigned int>(length + 1), static_cast<unsigned int>(name.length() - length - 1));
  return true;
}

hHandle<Attribute> AttributeTranslationTable::convertToHesk(Attribute& attribute) const {
  hHandle<DataTranslator> translator = myFindToHeskTranslator(attribute);
  if (!translator.isEmpty()) {
    // The type is taken before the translator changes the attribute.
    DataType type = attribute.getDataType();
    hHandle<Attribute> result = translator->convertToHesk(attribute);
    // A later conversion back through an original-data converter restores it.
    result->setOriginalDataType(type);
    return result;
  }
  hHandle<Attribute> result(new Attribute(attribute));
  // The attribute is copied, then its values are moved into the copy.
  result->transferData(attribute);
  // Only names defined on the Hesk side get the prefix. For example, CDP in table Kelvo becomes
  // KELVO.CDP.
  if (AttributeDefinitionTable::instance().hasDefinition(result->getName())) {
    hUCString prefixed(myName);
    prefixed += ".";
    prefixed += result->getName();
    result->setName(prefixed);
  }
  return result;
}

hHandle<Attribute> AttributeTranslationTable::convertToCapi(Attribute& attribute) const {
  hHandle<DataTranslator> translator = myFindToCapiTranslator(attribute);
  if (!translator.isEmpty()) return translator->convertToCapi(attribute);
  hHandle<Attribute> result;
  // Only 16-bit data is widened; widened() copies the values rather than moving them.
  if (attribute.getDataType() == hINT16) {
    result = widened(attribute);
  } else {
    result = hHandle<Attribute>(new Attribute(attribute));
    // With no instances, nothing is moved.
    if (attribute.getNInstances() != 0) result->transferData(attribute);
  }
  hUCString rest;
  // The prefix is stripped from the name the attribute had on arrival.
  if (myStripPrefix(attribute.getName(), rest)) result->setName(rest);
  return result;
}

hHandle<Attribute> AttributeTranslationTable::convertToCapi(Attribute const& attribute) const {
  hHandle<DataTranslator> translator = myFindToCapiTranslator(attribute);
  if (!translator.isEmpty()) return translator->convertToCapi(attribute);
  hHandle<Attribute> result(new Attribute(attribute));
  // The values are copied, so the argument keeps them. Unlike the converting form, this form
  // leaves 16-bit data as it is.
  result->copyData(attribute);
  hUCString rest;
  if (myStripPrefix(attribute.getName(), rest)) result->setName(rest);
  return result;
}

hHandle<Attribute>& AttributeTranslationTable::convertToCapi(Attribute& attribute,
                                                             hHandle<Attribute>& result) const {
  // Forwards to the one-argument form that moves values.
  result = convertToCapi(attribute);
  return result;
}

hHandle<Attribute>& AttributeTranslationTable::convertToCapi(Attribute const& attribute,
                                                             hHandle<Attribute>& result) const {
  // Forwards to the one-argument form that copies values.
  result = convertToCapi(attribute);
  return result;
}

hHandle<Attribute>& AttributeTranslationTable::convertToHesk(Attribute& attribute,
                                                             hHandle<Attribute>& result) const {
  result = convertToHesk(attribute);
  return result;
}

void AttributeTranslationTable::getAttributeNamesTranslations(std::vector<NamePair>& pairs) {
  myMakeSureLoaded();
  pairs = myNamesTranslations;
  // Pairs sort by Hesk name first, then by Capi name.
  std::sort(pairs.begin(), pairs.end());
}

#ifndef NAMING_ATTRIBUTETRANSLATIONTABLE_H
#define NAMING_ATTRIBUTETRANSLATIONTABLE_H

#include <deque>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "model/Attribute.h"
#include "naming/DataTranslator.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

// The attribute translations of one name (a project type's display name,
// "Kelvo" or "Rulm"), read from the system file of that name followed by
// "AttributeTranslations3.txt" (LoadAttributeTranslations). It finds the
// translator that applies to an attribute, converts whole attributes in
// either direction, passes attributes that no translation covers through,
// tells whether a name or a data type changes, and lists the name pairs.
//
// Look-ups: from the Hesk side by the attribute's class (its name when the
// class is blank) among the Hesk classes; from the Capi side, for an
// attribute without class, by its name among the Capi names, the translator
// applying only when the attribute has the shape of its Hesk description;
// for an attribute with a class, by class as from the Hesk side. The first
// entry of the file for a Capi name and for a Hesk class answers.
//
// An untranslated attribute whose name is a defined Hesk attribute goes to
// the Hesk side named TABLE.NAME in upper case (KELVO.CDP), so that it is
// not taken for the defined one; the way back removes that prefix. An
// untranslated 16-bit integer attribute comes back to the Capi side as a
// 32-bit one from the converting (non-const) convertToCapi.
//
// One table per name for the life of the process, created and loaded by the
// first instance() of the name. A load that fails (missing file, bad entry)
// raises its error and leaves the table empty and not loaded: the next
// instance() of the name, and any use of a table pointer already handed
// out, reads the file again (and fails again while the file is bad), so a
// table never translates with a partial set of entries. Unguarded: one
// request at a time.
class AttributeTranslationTable {
 public:
  typedef std::pair<hUCString, hUCString> NamePair;

  // The table of the name (exact, case-sensitive), created and loaded on the
  // first request; never null, valid until the process ends.
  static AttributeTranslationTable* instance(hString const& name);
  static hString buildFileName(hString const& name);

  explicit AttributeTranslationTable(hString const& name);
  virtual ~AttributeTranslationTable();
  AttributeTranslationTable(AttributeTranslationTable const&) = delete;
  AttributeTranslationTable& operator=(AttributeTranslationTable const&) = delete;

  hString const& getName() const;
  // Empties the table and reads its file.
  void init();
  // Called by the file reader for every entry, in file order.
  void addTranslation(hHandle<DataTranslator> translator);

  // A new attribute of the other side: the forms taking Attribute& move the
  // argument's values into the result, the const form copies them.
  virtual hHandle<Attribute> convertToCapi(Attribute& attribute) const;
  virtual hHandle<Attribute> convertToCapi(Attribute const& attribute) const;
  virtual hHandle<Attribute> convertToHesk(Attribute& attribute) const;
  // Whether the name changes going to that side (for an untranslated
  // attribute going to the Capi side: whether it begins with the table name).
  virtual bool isCapiNameDifferent(Attribute const& attribute) const;
  virtual bool isHeskNameDifferent(Attribute const& attribute) const;
  virtual void reload();
  // Whether the data type changes going to that side; false when untranslated.
  virtual bool isCapiDataChanged(Attribute const& attribute) const;
  virtual bool isHeskDataChanged(Attribute const& attribute) const;
  // Set translator to the translator of that direction, or to an empty handle.
  virtual void getToHeskTranslator(Attribute const& attribute, hHandle<DataTranslator>& translator);
  virtual void getToCapiTranslator(Attribute const& attribute, hHandle<DataTranslator>& translator);
  // Replaces pairs with the (Hesk name, Capi name) pair of every entry, sorted.
  virtual void getAttributeNamesTranslations(std::vector<NamePair>& pairs);
  // Assign the one-argument form's result to result and return it.
  virtual hHandle<Attribute>& convertToCapi(Attribute& attribute, hHandle<Attribute>& result) const;
  virtual hHandle<Attribute>& convertToCapi(Attribute const& attribute, hHandle<Attribute>& result) const;
  virtual hHandle<Attribute>& convertToHesk(Attribute& attribute, hHandle<Attribute>& result) const;

 private:
  typedef std::map<hUCStringTable::ID, int> Index;

  // Test support (naming/testing/NamingTables.h) puts every table back in the
  // state of a failed load, so that the next use reads the file again.
  friend class NamingTables;

  // The tables made so far, in order of their first request.
  static std::list<hHandle<AttributeTranslationTable>>& myTables();
  void myClear();
  // Reads the file again when a load failed (and none is under way).
  void myMakeSureLoaded() const;
  hHandle<DataTranslator> myFindTranslatorByClass(Attribute const& attribute) const;
  hHandle<DataTranslator> myFindToCapiTranslator(Attribute const& attribute) const;
  hHandle<DataTranslator> myFindToHeskTranslator(Attribute const& attribute) const;
  // The name after "TABLE." when the name carries the table's prefix.
  bool myStripPrefix(hUCString const& name, hUCString& rest) const;

  std::deque<hHandle<DataTranslator>> myTranslators;
  hString myName;
  Index myCapiNameIndex;
  Index myHeskClassIndex;
  std::vector<NamePair> myNamesTranslations;
  bool myIsLoaded;
  bool myIsLoading;
};

#endif

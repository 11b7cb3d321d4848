#ifndef NAMING_TRANSLATINGATTRIBUTESETDECORATOR_H
#define NAMING_TRANSLATINGATTRIBUTESETDECORATOR_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "decorators/AttributeSetDecorator.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

class AttributeTranslationTable;

// Shows an attribute set in the vocabulary of the attribute-translation table
// of its project's type ("Kelvo", "Rulm"). The wrapped set names, types and
// sizes its attributes as its project keeps them (the Capi side); callers of
// the decorator see and pass the table's names, types and values (the Hesk
// side). Attribute lists, look-ups, key lists, reads, unique values and
// group sizes are converted to the Hesk side; keys, groups, added attributes
// and written values are converted to the Capi side. Instance numbers,
// instance lists, ranges, sort orders and group sizes pass unchanged.
//
// Open, update, the instance count, the set's names and getNAttributes reach
// the wrapped set untranslated (the forwarding base).
//
// Caches: the Hesk-side attribute list with its index by name, fetched once
// between open and close (emptied by close); the wrapped set's description
// of each attribute read or classed through the decorator, and the write
// classification of each attribute name written, both kept for the
// decorator's life. A failure while the list is built leaves it empty.
//
// Writes are classified once per name: a data type that the translation
// changes converts the values (CONVERT_DATA); a name that needs no change
// hands the caller's attribute over as it is (PASS_THROUGH); otherwise the
// caller's attribute is renamed to its Capi name for the duration of the
// write and gets its own name back afterwards, also when the write raises
// (RENAME).
//
// Group selections (first to last of a group attribute, last 0 for the
// group's last instance) are copied into a new group attribute of exactly
// those values and converted to the Capi side; a range outside the group
// and a variable-length group are refused.
//
// One thread at a time; the caches are mutable state filled by const calls.
class TranslatingAttributeSetDecorator : public AttributeSetDecorator {
 public:
  // Over the set (which must have a project whose type has a name); the
  // table is not loaded before the first conversion.
  explicit TranslatingAttributeSetDecorator(hHandle<AttributeSet> const& set);
  ~TranslatingAttributeSetDecorator() override;

  // The full-store-name forms call the plain forms below with the store name.
  using AttributeSetDecorator::create;

  // Creates the wrapped set with the keys converted to the Capi side.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Closes the wrapped set and forgets the attribute list.
  void close() override;
  // The wrapped set's keys converted to the Hesk side (a new list).
  KeyList getKeyList() const override;
  // Appends the wrapped set's keys, converted to the Hesk side, to keys.
  void getKeyList(KeyList& keys) const override;
  // The writes: the values in the mode of their name, groups and keys
  // converted to the Capi side.
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  // Adds the Capi-side form to the wrapped set and lists the attribute.
  void addAttribute(Attribute const& description) override;
  // The wrapped set's distinct values, in its order, converted.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // The Hesk-side attribute list (a copy; into list: replaces its contents).
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // The listed attributes of the class (mode CLASS_OR_BLANK: and of blank
  // class), in list order.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // The reads: values fills with the converted result, taking its whole
  // description; values names the attribute wanted.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  // The listed attribute of the Hesk-side name; fatal when none is listed.
  Attribute getAttribute(hUCString const& name) const override;
  // Whether an attribute is listed under the Hesk-side name.
  bool hasAttribute(hUCString const& name) const override;
  // Sets the class of the wrapped set's counterpart of a listed attribute;
  // the cached descriptions keep their class.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  // The wrapped set's groups converted; sizes as the wrapped set gives them.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

 private:
  // How the values of one Hesk-side name are written.
  enum Mode : std::int32_t { PASS_THROUGH = 0, CONVERT_DATA = 1, RENAME = 2 };
  struct AttributeData {
    Mode mode = PASS_THROUGH;
    hUCString capiName;  // RENAME: the name in the wrapped set
    hUCString heskName;  // RENAME: the caller's name
  };

  AttributeTranslationTable const& myTranslationTable() const;
  // Builds the list and its index when the list is empty.
  std::list<Attribute>& myGetAttributeList() const;
  // The wrapped set's own description of the counterpart of a Hesk-side
  // attribute (fetched once per name), as a new attribute.
  hHandle<Attribute> myCreateAttributeToBeRead(Attribute const& attribute) const;
  // The Capi-side form of a description copy of the attribute.
  hHandle<Attribute> myCreateAttributeToBeAdded(Attribute const& attribute) const;
  // Fills the empty out with the Capi-side form of in, values included.
  void myConvertKeyList(KeyList& out, KeyList const& in) const;
  // The Capi-side group attribute of the group values first to last.
  hHandle<Attribute> myConvertGroup(Attribute const& groups, unsigned int first, unsigned int last) const;
  // Converts what the wrapped set read into target, which takes it over.
  void myConvertAndTransferReadData(Attribute& target, Attribute& read) const;
  // The write classification of the attribute's name, made on first use.
  AttributeData const& myGetAttributeData(Attribute const& attribute) const;
  // Runs readCapi on the wrapped set's description of the attribute that
  // values names and moves the converted result into values.
  template <class Read>
  void myRead(Attribute& values, Read const& readCapi) const;
  // Runs writeCapi with the values of the mode of their name: the caller's
  // attribute, a converted copy or the caller's attribute renamed.
  template <class Write>
  void myWrite(Attribute const& values, Write const& writeCapi);

  hString myTranslationTableName;
  mutable std::list<Attribute> myAttributeList;
  mutable std::map<hUCStringTable::ID, AttributeData> myAttributeDataCache;
  mutable std::map<hUCString, Attribute*> myAttributeIndex;
  mutable std::map<hUCStringTable::ID, Attribute> myReadAttributeCache;
};

#endif

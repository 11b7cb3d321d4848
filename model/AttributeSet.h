#ifndef MODEL_ATTRIBUTESET_H
#define MODEL_ATTRIBUTESET_H

#include <list>
#include <vector>

#include "model/Attribute.h"
#include "model/AttributeMatch.h"
#include "model/KeyList.h"
#include "model/PropertyI.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"
#include "utility/hUtlSort.h"

class AttributeSetBuffer;
class FullStoreName;
class Project;
class StoreCreationOptions;
class StoreOpenOptions;

// The interface of every attribute set and store: a named, classed collection
// of attributes over instances numbered from 1 (a range is first to last
// inclusive), with a key list and a property list.
//
// Reads and writes select the attribute by the name of the values attribute.
// A read fills it with the selected instances in the order of the selection:
// a range, a list, the instances of the groups first to last of a group
// attribute whose values are given, or, for each row of values held by the
// key attributes of a key list, the one instance whose keys hold that row.
// A write stores the instances of the values attribute, in order, into the
// selected instances.
//
// The order of the virtual operations is fixed; implementations keep it.
class AttributeSet : public PropertyI {
 public:
  // Keeps nothing of the project: implementations hold it.
  explicit AttributeSet(hHandle<Project> const& project);
  ~AttributeSet() override;

  virtual bool isOpen() const = 0;
  virtual void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
                      StoreCreationOptions const* options) = 0;
  virtual void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      KeyList const& keys, StoreCreationOptions const* options) = 0;
  virtual void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) = 0;
  virtual void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) = 0;
  virtual void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) = 0;
  virtual void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) = 0;
  virtual unsigned int getNInstances() const = 0;
  virtual hLCString getClass() const = 0;
  virtual hLCString getSubClass() const = 0;
  virtual hLCString getName() const = 0;
  virtual int getVersion() const = 0;
  virtual void close() = 0;
  virtual KeyList getKeyList() const = 0;
  // Assigns getKeyList() to keys.
  virtual void getKeyList(KeyList& keys) const;
  virtual void addInstances(unsigned int n) = 0;
  virtual void write(Attribute const& values, unsigned int first, unsigned int last) = 0;
  virtual void write(Attribute const& values, std::vector<unsigned int> const& instances) = 0;
  virtual void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) = 0;
  virtual void write(Attribute const& values, KeyList const& keys) = 0;
  virtual void addAttribute(Attribute const& description) = 0;
  // The distinct values of the attribute named by values, in the given order.
  virtual void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const = 0;
  // Descriptions of all attributes, without values.
  virtual std::list<Attribute> getAttributeList() const = 0;
  // Assigns getAttributeList() to list.
  virtual void getAttributeList(std::list<Attribute>& list) const;
  // Descriptions of the attributes of the class (and, with CLASS_OR_BLANK,
  // of a blank class).
  virtual std::list<Attribute> getAttributeList(hUCString const& className,
                                                AttributeMatch::AttributeMatchType mode) const = 0;
  virtual void read(Attribute& values, unsigned int first, unsigned int last) const = 0;
  virtual void read(Attribute& values, std::vector<unsigned int> const& instances) const = 0;
  virtual void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const = 0;
  virtual void read(Attribute& values, KeyList const& keys) const = 0;
  virtual Attribute getAttribute(hUCString const& name) const = 0;
  virtual bool hasAttribute(hUCString const& name) const = 0;
  virtual void setAttributeClass(hUCString const& name, hUCString const& className) = 0;
  virtual unsigned int getNAttributes() const = 0;
  // The distinct values of the attribute named by groups and the number of
  // instances of each, in the given order.
  virtual void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                 hUtlSort::SortOrder::SortOrderType order) const = 0;
  virtual hHandle<Project> getProject() const = 0;
  // Makes buffer an empty buffer of the set's layout; false (buffer
  // unchanged) for a set that keeps no buffer, as here.
  virtual bool prepareBuffer(AttributeSetBuffer& buffer) const;
  // Fills a prepared buffer with the instances first to last; refused here.
  virtual void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const;
};

#endif

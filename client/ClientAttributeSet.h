#ifndef CLIENT_CLIENTATTRIBUTESET_H
#define CLIENT_CLIENTATTRIBUTESET_H

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "client/COB.h"
#include "model/AttributeSet.h"
#include "utility/hHandle.h"

class ClientProject;
class Packer;
class StoreOpenOptions;

// The attribute set of a store of a data-server project. It holds no data:
// every operation is one request (codes 201 to 230) over the connection of
// its project's catalog. It caches what cannot change while it is open
// (name, version, class, subclass, key list, attribute list, number of
// instances), keeps property changes locally until a writeable set is
// closed, and after a lost connection replays its open or update.
class ClientAttributeSet : public AttributeSet, public COB {
 public:
  // Registers under the project's client object; sends no request.
  explicit ClientAttributeSet(hHandle<ClientProject> const& project);
  // Closes an open set; a failed close is reported, never raised.
  ~ClientAttributeSet() override;

  // Property changes: fatal unless the set is writeable; sent at close.
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(PropertyI::iterator position) override;
  void clearProperties() override;
  // Not supported: fatal.
  void setPropertyList(PropertyI const& other) override;

  bool isOpen() const override;
  // Request 202; open and writeable, with the arguments cached.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Request 212 and the fetches of an opening; read-only.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // Request 213 and the fetches of an opening; writeable.
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // The cached count.
  unsigned int getNInstances() const override;
  // Cached, else requests 206, 207, 204, 205.
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  hLCString getName() const override;
  int getVersion() const override;
  // Properties of a writeable set (229), then request 209.
  void close() override;
  // Cached, else request 208.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Request 214; the cached count grows on success.
  void addInstances(unsigned int n) override;
  // Requests 215 to 218.
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  // Request 211; appended to a cached attribute list on success.
  void addAttribute(Attribute const& description) override;
  // Request 219.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // Cached, else request 210.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // Request 220, not cached.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // Requests 224 to 227.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  // From the cached list when there, else request 221.
  Attribute getAttribute(hUCString const& name) const override;
  // From the cached list when there, else request 222.
  bool hasAttribute(hUCString const& name) const override;
  // Request 223; drops the cached attribute list.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  // Request 230.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  hHandle<Project> getProject() const override;

  // Open state, instance and attribute counts, attributes and properties.
  virtual bool operator==(AttributeSet const& other) const;
  virtual bool operator!=(AttributeSet const& other) const;
  // Not supported: fatal.
  virtual ClientAttributeSet& operator=(PropertyI const& other);

 protected:
  // Replays the open or update of an open set.
  void doCommsReinitialize() override;

 private:
  enum Cached : std::uint32_t { NAME = 1, CLASS = 2, SUBCLASS = 4, VERSION = 8, ATTRIBUTES = 16, KEYS = 32 };

  void myGetOK(Packer& message, char const* origin, int expected) const;
  // The cached text of the flag, else the reply of the request (code),
  // which is cached.
  hLCString const& myCachedText(std::uint32_t flag, hLCString& value, int code, char const* origin) const;
  void myDoOpen(hLCString const& name, int version, hLCString const& className, hLCString const& subClass, int code,
                StoreOpenOptions const* options);
  unsigned int myGetNInstances() const;
  void myGetProperties();
  void mySendProperties() const;
  void myResetCache();
  void myCheckWriteable(char const* operation) const;
  void myAddProperty(Property const& property);
  // A request with one text argument and an Attribute frame in reply, read
  // into values. instances is the number of instances asked for (0: not
  // known). The values may come straight into values' own buffer. When
  // checked, a reply of another instance count, length or type than values
  // describes is fatal; a failed read leaves values with its description and
  // no instances.
  void myReadAttribute(Packer& message, char const* origin, int code, Attribute& values, unsigned int instances,
                       bool checked) const;

  hHandle<ClientProject> myProject;
  bool myIsOpen;
  bool myIsWriteable;
  mutable std::uint32_t myCacheFlags;
  mutable hLCString myName;
  mutable int myVersion;
  mutable hLCString myClass;
  mutable hLCString mySubClass;
  mutable std::list<Attribute> myAttributes;
  mutable KeyList myKeys;
  std::unique_ptr<StoreOpenOptions> myOpenOptions;
  unsigned int myNInstances;
};

#endif

#ifndef FRAMEWORK_INMEMORYATTRIBUTESET_H
#define FRAMEWORK_INMEMORYATTRIBUTESET_H

#include <memory>
#include <vector>

#include "model/AttributeChangeCount.h"
#include "model/CapiAttributeSet.h"
#include "model/Packable.h"
#include "utility/hHandle.h"
#include "utility/hUCStringTable.h"

class AttributeSetBuffer;
class Packer;

// An attribute set whose whole content lives in memory: its attributes, with
// the values of all instances, in one AttributeSetBuffer, and nothing is ever
// read from or written to a file or a server. The checks of every interface
// operation are those of CapiAttributeSet; this class writes the hooks.
//
// Beyond the interface it hands out the stored attributes and their value
// arrays themselves (never copies), edits the buffer (delete or keep
// instances, rename or delete attributes, replace the key list or an
// attribute's data) and loads a range of instances from another attribute
// set that hands out buffers.
//
// Opening, updating or closing the set keeps its name, class, subclass, keys
// and values, whatever arguments are given; the version is always 0.
//
// Until the set is created, unpacked or loaded with preparation it has no
// buffer: opening or updating it is refused ("does not exist in memory"),
// other operations that reach the buffer fail on the empty handle, and its
// key list counts as empty.
//
// Frame (magic 3064, version 1): name, class, subclass, the properties, the
// key list, the number of attributes (Int32), the instance count (UInt32),
// then each attribute with its values in the buffer's order. unpack reads
// the whole frame before changing anything: a refused frame leaves the set
// as it was. A frame of a later version is read as far as this one knows it.
class InMemoryAttributeSet : public CapiAttributeSet, public Packable, public AttributeChangeCount {
 public:
  static const short Magic;
  static const short Version;

  explicit InMemoryAttributeSet(hHandle<Project> const& project);
  // A deep copy: description, keys, attributes and values.
  InMemoryAttributeSet(InMemoryAttributeSet const& other);
  InMemoryAttributeSet& operator=(InMemoryAttributeSet const&) = delete;
  ~InMemoryAttributeSet() override;

  // Answers from the buffer, also on a closed set.
  bool hasAttribute(hUCString const& name) const override;
  // The buffer's change number (every new buffer has its own); 0 while the
  // set is closed or holds nothing.
  unsigned long long attributeChanges() const override;
  // Makes buffer a copy of the whole buffer, values included; true.
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  // Copies the instances first to last into a buffer prepared from this set.
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const override;

  void setClass(hLCString const& className);
  void setSubClass(hLCString const& subClass);
  bool hasAttribute(hUCStringTable::ID name) const;

  // The stored attributes themselves, with their values; the update forms
  // mark the attribute changed in the buffer.
  Attribute const& readAttributeAndData(hUCStringTable::ID name) const;
  Attribute const& readAttributeAndData(hUCString const& name) const;
  Attribute& updateAttributeAndData(hUCStringTable::ID name);
  Attribute& updateAttributeAndData(hUCString const& name);
  Attribute const& getAttributeAndData(hUCString const& name) const;
  Attribute& getAttributeAndData(hUCString const& name);

  // Moves the values of values (which then holds none) into the stored
  // attribute of its name. It must hold the set's number of instances and
  // name a stored attribute; a refusal changes nothing.
  void setAttributeAndData(Attribute& values);
  // Replaces the key list; every key must name a stored attribute. The
  // buffer is not changed.
  void setKeyList(KeyList const& keys);

  // The first value of an instance of the stored attribute (of that data
  // type and a fixed length); the non-const forms mark it changed.
  int* getInt32Pointer(hUCString const& name, unsigned int instance);
  int const* getInt32Pointer(hUCString const& name, unsigned int instance) const;
  long long* getInt64Pointer(hUCString const& name, unsigned int instance);
  long long const* getInt64Pointer(hUCString const& name, unsigned int instance) const;
  float* getFloat32Pointer(hUCString const& name, unsigned int instance);
  float const* getFloat32Pointer(hUCString const& name, unsigned int instance) const;
  double* getFloat64Pointer(hUCString const& name, unsigned int instance);
  double const* getFloat64Pointer(hUCString const& name, unsigned int instance) const;

  // Removes the last n instances; nothing on a set without instances. More
  // instances than the set holds is refused.
  void deleteInstances(unsigned int n);
  // Keeps the listed instances, in list order (repetitions allowed).
  void keepInstances(std::vector<unsigned int> const& instances);
  // The key list keeps naming the old attribute.
  void renameAttribute(hUCString const& oldName, hUCString const& newName);
  // Also removes a key of that name.
  void deleteAttribute(hUCString const& name);
  AttributeSetBuffer const& getAttributeSetBuffer() const;
  AttributeSetBuffer& getAttributeSetBuffer();

  // Loads instances from source. With prepare, the set first takes a copy of
  // the source's whole buffer and its name, class, subclass and keys (false,
  // and nothing changed, when the source hands out no buffer), and a closed
  // set is opened for update. Then, unless first is 0, the set holds exactly
  // the source's instances first to last. Without prepare the set must
  // already have the source's attributes.
  bool loadRangeFromStore(bool prepare, hHandle<AttributeSet> const& source, unsigned int first, unsigned int last);

  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

 protected:
  void doPreCreate(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
                   StoreCreationOptions const* options) override;
  void doPostCreate(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
                    StoreCreationOptions const* options) override;
  void doPreOpen(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                 StoreOpenOptions const* options) override;
  void doPostOpen(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                  StoreOpenOptions const* options) override;
  void doPreUpdate(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                   StoreOpenOptions const* options) override;
  void doPostUpdate(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) override;
  void doClose() override;
  unsigned int doGetNInstances() const override;
  hLCString doGetClass() const override;
  hLCString doGetSubClass() const override;
  hLCString doGetName() const override;
  int doGetVersion() const override;
  KeyList doGetKeyList() const override;
  void doGetKeyList(KeyList& keys) const override;
  void doAddInstances(unsigned int n) override;
  void doAddAttribute(Attribute const& description) override;
  bool doHasAttribute(hUCString const& name) const override;
  std::list<Attribute> doGetAttributeList() const override;
  void doGetAttributeList(std::list<Attribute>& list) const override;
  Attribute doGetAttribute(hUCString const& name) const override;
  void doSetAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int doGetNAttributes() const override;
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void doWriteRange(Attribute const& values, unsigned int first, unsigned int last) override;
  void doWriteList(Attribute const& values, std::vector<unsigned int> const& instances) override;

 private:
  // The in-memory store rebuilds its sets from frames read ahead.
  friend class InMemoryStore;

  // Takes over the whole content of other (description, properties, keys,
  // buffer) and counts as open; other is left without buffer and keys.
  void myTakeContent(InMemoryAttributeSet& other);
  // The buffer; fatal on a set without one.
  AttributeSetBuffer& myGetBuffer() const;
  // Refuses a set that holds nothing yet (no buffer), naming it name.
  void myMustExist(char const* origin, hLCString const& name) const;

  hLCString myName;
  hLCString myClass;
  hLCString mySubClass;
  std::unique_ptr<KeyList> myKeyList;
  hHandle<AttributeSetBuffer> myBuffer;
};

#endif

/*
 * A test double over Base in which every override first builds a text record of the call and
 * passes it to record. record may stop the test when the record starts with failOn, and otherwise
 * appends it to calls. After recording, property calls always go on to Base. Attribute-set calls
 * go to answeringSet when it is set, and otherwise return the public answer fields or fill the
 * caller's argument through mark. The helpers text, given and list turn arguments into the
 * record's words. Tests set the public fields before driving the code under test, then read and
 * clear the record with take or takeReads.
 */
#ifndef MODEL_TESTING_RECORDINGATTRIBUTESET_H
#define MODEL_TESTING_RECORDINGATTRIBUTESET_H

// For tests of forwarding classes: an attribute set that records every call of
// the attribute-set and property interfaces as one line of text naming the
// overload and its arguments ("read(range) CDP 3 7", "beginProperty() const"),
// and answers with fixed, recognisable values. Calls that fill an argument
// leave a mark on it (reads size the attribute to the count asked for), so a
// test can tell that the caller's own object arrived.
//
// RecordingOps<Base> adds the recording to any attribute set; Base is
// AttributeSetTestStub for a set, StoreTestStub for a store (see
// framework/testing/RecordingStore.h). Property operations are recorded and
// then done on the object's own property list.
//
// failOn makes every call whose record begins with that text a fatal report
// ("refused <record>") before anything is done.
//
// To record what a caller asks of a real set, point answeringSet at it: each
// attribute-set call is then recorded and passed on to that set, which gives
// the answers (reads fill the caller's attribute with its values); the
// property calls stay on the object's own list. takeReads gives the reads
// alone, each with its form and instances.

#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "model/Attribute.h"
#include "model/AttributeSetBuffer.h"
#include "model/KeyList.h"
#include "model/Property.h"
#include "model/testing/AttributeSetTestStub.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/hHandle.h"

// Base must provide every virtual overridden here and must derive from PropertyI, because
// giveNewProperties calls PropertyI::setPropertyList through this.
template <class Base>
class RecordingOps : public Base {
 public:
  // Names from a dependent base are not found by unqualified lookup inside a template, so the
  // iterator types are brought in for the property overrides.
  typedef typename Base::iterator iterator;
  typedef typename Base::const_iterator const_iterator;

  // Mutable because most attribute-set queries are const and must still append their record. A
  // test may read it directly, but take empties it.
  mutable std::vector<std::string> calls;
  // Matched as a prefix of each record, so "read(" stops every read overload and "open" stops both
  // open overloads.
  std::string failOn;
  // When set, open gives the object a new property list holding OPENED.
  bool newPropertiesOnOpen = false;
  // When set, answers every attribute-set call after recording it (the
  // caller keeps the set alive).
  AttributeSet* answeringSet = nullptr;

  // The fixed answers.
  bool openAnswer = true;
  // These are returned by the matching getters only while answeringSet is null, and a test may
  // change them before the call under test.
  hLCString nameAnswer = hLCString("survey_b");
  hLCString classAnswer = hLCString("shots");
  hLCString subClassAnswer = hLCString("raw");
  int versionAnswer = 7;
  unsigned int nInstancesAnswer = 42;
  unsigned int nAttributesAnswer = 2;
  hHandle<Project> projectAnswer;

  // The calls recorded since the last take, which empties the record.
  std::vector<std::string> take() {
    // Swapping rather than copying leaves calls empty, so the next take sees only later calls.
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }
  // The reads among the calls recorded since the last take ("read(range) CDP
  // 3 7", "read(list) CDP [5,4]", "read(groups) ...", "read(keys) ..."), in
  // order; empties the record.
  std::vector<std::string> takeReads() {
    std::vector<std::string> reads;
    for (std::string& call : take()) {
      // Only records that begin with "read(" are kept, so "readBufferRange" is left out. It is
      // still dropped from the record along with every other call.
      if (call.compare(0, 5, "read(") == 0) reads.push_back(call);
    }
    return reads;
  }

  // --- property interface
  void addProperty(Property const& property) override {
    // Every property override records first and then always goes to Base, even when answeringSet
    // is set, so property state lives on this object.
    record("addProperty " + text(property.getName()));
    Base::addProperty(property);
  }
  void addProperties(PropertyI const& other) override {
    record("addProperties");
    Base::addProperties(other);
  }
  void removeProperty(hUCString const& name) override {
    record("removeProperty(name) " + text(name));
    Base::removeProperty(name);
  }
  void removeProperty(iterator position) override {
    record("removeProperty(iterator)");
    Base::removeProperty(position);
  }
  // The const and non-const overloads record different text (a " const" suffix), so a test can
  // tell which one a forwarding class chose.
  iterator beginProperty() override {
    record("beginProperty()");
    return Base::beginProperty();
  }
  const_iterator beginProperty() const override {
    record("beginProperty() const");
    return Base::beginProperty();
  }
  iterator endProperty() override {
    record("endProperty()");
    return Base::endProperty();
  }
  const_iterator endProperty() const override {
    record("endProperty() const");
    return Base::endProperty();
  }
  iterator findProperty(Property const& property) override {
    record("findProperty(property) " + text(property.getName()));
    return Base::findProperty(property);
  }
  const_iterator findProperty(Property const& property) const override {
    record("findProperty(property) const " + text(property.getName()));
    return Base::findProperty(property);
  }
  iterator findProperty(hUCString const& name) override {
    record("findProperty(name) " + text(name));
    return Base::findProperty(name);
  }
  const_iterator findProperty(hUCString const& name) const override {
    record("findProperty(name) const " + text(name));
    return Base::findProperty(name);
  }
  void clearProperties() override {
    record("clearProperties");
    Base::clearProperties();
  }
  unsigned int getNProperties() const override {
    record("getNProperties");
    return Base::getNProperties();
  }
  bool hasProperty(Property const& property) const override {
    record("hasProperty(property) const " + text(property.getName()));
    return Base::hasProperty(property);
  }
  bool hasProperty(hUCString const& name) const override {
    record("hasProperty(name) const " + text(name));
    return Base::hasProperty(name);
  }
  bool isSet() const override {
    record("isSet");
    return Base::isSet();
  }
  void setPropertyList(PropertyI const& other) override {
    record("setPropertyList");
    Base::setPropertyList(other);
  }
  void packProperties(Packer& packer) const override {
    record("packProperties");
    Base::packProperties(packer);
  }
  void unpackProperties(Packer& packer) override {
    record("unpackProperties");
    Base::unpackProperties(packer);
  }

  // --- attribute-set interface
  bool isOpen() const override {
    record("isOpen");
    // Attribute-set overrides follow one pattern: record, then return or forward the answering
    // set's result, else the fixed answer. The record is made even when the call is forwarded.
    if (answeringSet != nullptr) return answeringSet->isOpen();
    return openAnswer;
  }
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override {
    // Store "s", class "c", subclass "d" with a two-key list and no options is recorded as
    // "create(name) s c d keys=2 no-options".
    record("create(name) " + text(name) + " " + text(className) + " " + text(subClass) + " keys=" +
           std::to_string(keys.getNKeys()) + given(options));
    if (answeringSet != nullptr) answeringSet->create(name, className, subClass, keys, options);
  }
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override {
    // The full name is written as store name, a dot and the version, e.g. "create(fullName)
    // lines.3 ...".
    record("create(fullName) " + text(name.getStoreName()) + "." + std::to_string(name.getVersion()) + " " +
           text(className) + " " + text(subClass) + " keys=" + std::to_string(keys.getNKeys()) + given(options));
    if (answeringSet != nullptr) answeringSet->create(name, className, subClass, keys, options);
  }
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override {
    record("open(name) " + text(name) + " " + std::to_string(version) + " " + text(className) + " " +
           text(subClass) + given(options));
    if (answeringSet != nullptr) answeringSet->open(name, version, className, subClass, options);
    // The new list is set after the answering set has opened, and only this overload consults
    // newPropertiesOnOpen.
    if (newPropertiesOnOpen) giveNewProperties();
  }
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override {
    record("open(fullName) " + text(name.getStoreName()) + "." + std::to_string(name.getVersion()) + " " +
           text(className) + " " + text(subClass) + given(options));
    if (answeringSet != nullptr) answeringSet->open(name, className, subClass, options);
  }
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override {
    record("update(name) " + text(name) + " " + std::to_string(version) + " " + text(className) + " " +
           text(subClass) + given(options));
    if (answeringSet != nullptr) answeringSet->update(name, version, className, subClass, options);
  }
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override {
    record("update(fullName) " + text(name.getStoreName()) + "." + std::to_string(name.getVersion()) + " " +
           text(className) + " " + text(subClass) + given(options));
    if (answeringSet != nullptr) answeringSet->update(name, className, subClass, options);
  }
  unsigned int getNInstances() const override {
    record("getNInstances");
    if (answeringSet != nullptr) return answeringSet->getNInstances();
    return nInstancesAnswer;
  }
  hLCString getClass() const override {
    record("getClass");
    if (answeringSet != nullptr) return answeringSet->getClass();
    return classAnswer;
  }
  hLCString getSubClass() const override {
    record("getSubClass");
    if (answeringSet != nullptr) return answeringSet->getSubClass();
    return subClassAnswer;
  }
  hLCString getName() const override {
    record("getName");
    if (answeringSet != nullptr) return answeringSet->getName();
    return nameAnswer;
  }
  int getVersion() const override {
    record("getVersion");
    if (answeringSet != nullptr) return answeringSet->getVersion();
    return versionAnswer;
  }
  void close() override {
    record("close");
    if (answeringSet != nullptr) answeringSet->close();
  }
  KeyList getKeyList() const override {
    record("getKeyList()");
    if (answeringSet != nullptr) return answeringSet->getKeyList();
    // Without an answering set, the key list holds one key: the CDP attribute from keyListAnswer.
    return keyListAnswer();
  }
  void getKeyList(KeyList& keys) const override {
    record("getKeyList(keys)");
    // Forwarding through return is allowed because both sides return void.
    if (answeringSet != nullptr) return answeringSet->getKeyList(keys);
    // Assignment replaces whatever keys the caller's list held.
    keys = keyListAnswer();
  }
  void addInstances(unsigned int n) override {
    record("addInstances " + std::to_string(n));
    if (answeringSet != nullptr) answeringSet->addInstances(n);
  }
  void write(Attribute const& values, unsigned int first, unsigned int last) override {
    record("write(range) " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
    if (answeringSet != nullptr) answeringSet->write(values, first, last);
  }
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override {
    // list appends the instances, so {5,4} gives " [5,4]".
    record("write(list) " + text(values.getName()) + list(instances));
    if (answeringSet != nullptr) answeringSet->write(values, instances);
  }
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override {
    record("write(groups) " + text(values.getName()) + " " + text(groups.getName()) + " " + std::to_string(first) +
           " " + std::to_string(last));
    if (answeringSet != nullptr) answeringSet->write(values, groups, first, last);
  }
  void write(Attribute const& values, KeyList const& keys) override {
    record("write(keys) " + text(values.getName()) + " keys=" + std::to_string(keys.getNKeys()));
    if (answeringSet != nullptr) answeringSet->write(values, keys);
  }
  void addAttribute(Attribute const& description) override {
    record("addAttribute " + text(description.getName()));
    if (answeringSet != nullptr) answeringSet->addAttribute(description);
  }
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override {
    record("getUnique " + text(values.getName()) + " " + std::to_string(static_cast<int>(order)));
    if (answeringSet != nullptr) return answeringSet->getUnique(values, order);
    // The caller's attribute is sized to 2 instances as the sign that it arrived.
    mark(values, 2);
  }
  std::list<Attribute> getAttributeList() const override {
    record("getAttributeList()");
    if (answeringSet != nullptr) return answeringSet->getAttributeList();
    return attributeListAnswer();
  }
  void getAttributeList(std::list<Attribute>& list) const override {
    record("getAttributeList(list)");
    if (answeringSet != nullptr) return answeringSet->getAttributeList(list);
    list = attributeListAnswer();
  }
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override {
    record("getAttributeList(class) " + text(className) + " " + std::to_string(static_cast<int>(mode)));
    if (answeringSet != nullptr) return answeringSet->getAttributeList(className, mode);
    // Whatever the class or mode, the fixed answer is the last entry of attributeListAnswer, the
    // TRACE attribute.
    return {attributeListAnswer().back()};
  }
  void read(Attribute& values, unsigned int first, unsigned int last) const override {
    record("read(range) " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
    if (answeringSet != nullptr) return answeringSet->read(values, first, last);
    // The range is inclusive: first 3 and last 7 size the attribute to 7 - 3 + 1 = 5 instances.
    mark(values, last - first + 1);
  }
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override {
    record("read(list) " + text(values.getName()) + list(instances));
    if (answeringSet != nullptr) return answeringSet->read(values, instances);
    // Sized to the number of instances asked, duplicates included: [5,5] gives 2.
    mark(values, static_cast<unsigned int>(instances.size()));
  }
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override {
    record("read(groups) " + text(values.getName()) + " " + text(groups.getName()) + " " + std::to_string(first) +
           " " + std::to_string(last));
    if (answeringSet != nullptr) return answeringSet->read(values, groups, first, last);
    mark(values, last - first + 1);
  }
  void read(Attribute& values, KeyList const& keys) const override {
    record("read(keys) " + text(values.getName()) + " keys=" + std::to_string(keys.getNKeys()));
    if (answeringSet != nullptr) return answeringSet->read(values, keys);
    // A key read is marked with 1 instance whatever the number of keys.
    mark(values, 1);
  }
  Attribute getAttribute(hUCString const& name) const override {
    record("getAttribute " + text(name));
    if (answeringSet != nullptr) return answeringSet->getAttribute(name);
    // The answer carries the name asked for, so a test can check that the name passed through
    // unchanged.
    return Attribute(name, "SEISMIC", hFLOAT32, 3, 4.0, 0.0);
  }
  bool hasAttribute(hUCString const& name) const override {
    record("hasAttribute " + text(name));
    if (answeringSet != nullptr) return answeringSet->hasAttribute(name);
    // Only "CDP" is reported present, matching the single key of keyListAnswer.
    return name == hUCString("CDP");
  }
  void setAttributeClass(hUCString const& name, hUCString const& className) override {
    record("setAttributeClass " + text(name) + " " + text(className));
    if (answeringSet != nullptr) answeringSet->setAttributeClass(name, className);
  }
  unsigned int getNAttributes() const override {
    record("getNAttributes");
    if (answeringSet != nullptr) return answeringSet->getNAttributes();
    return nAttributesAnswer;
  }
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override {
    record("getGroupsAndSizes " + text(groups.getName()) + " " + std::to_string(static_cast<int>(order)));
    if (answeringSet != nullptr) return answeringSet->getGroupsAndSizes(groups, sizes, order);
    // The groups are sized to 2 to pair with the two sizes 3 and 4 set next.
    mark(groups, 2);
    sizes = {3, 4};
  }
  hHandle<Project> getProject() const override {
    record("getProject");
    if (answeringSet != nullptr) return answeringSet->getProject();
    return projectAnswer;
  }
  bool prepareBuffer(AttributeSetBuffer& buffer) const override {
    record("prepareBuffer");
    if (answeringSet != nullptr) return answeringSet->prepareBuffer(buffer);
    // Without an answering set, the buffer calls fall to Base rather than to a fixed answer.
    return Base::prepareBuffer(buffer);
  }
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const override {
    record("readBufferRange");
    if (answeringSet != nullptr) return answeringSet->readBufferRange(buffer, first, last);
    Base::readBufferRange(buffer, first, last);
  }

  // Static, so a test can build the expected key list without an instance.
  static KeyList keyListAnswer() {
    KeyList keys;
    keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
    return keys;
  }
  // CDP comes first and TRACE second, and getAttributeList(class) relies on TRACE being last.
  static std::list<Attribute> attributeListAnswer() {
    return {Attribute("CDP", "", hINT32, 1, 0.0, 0.0), Attribute("TRACE", "SEISMIC", hFLOAT32, 100, 4.0, 0.0)};
  }

 protected:
  void record(std::string const& call) const {
    // The emptiness test matters: comparing against an empty prefix yields 0, so an empty failOn
    // would otherwise refuse every call.
    if (!failOn.empty() && call.compare(0, failOn.size(), failOn) == 0) {
      // The refusal is reported before the call reaches Base or answeringSet, because every
      // override calls record first.
      Message::fatal("RecordingOps", 0, "refused %s", call.c_str());
    }
    calls.push_back(call);
  }

  // Copies length() characters instead of stopping at the first null character of c_str().
  static std::string text(hString const& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }
  // Only whether options were given is recorded, not their contents.
  static std::string given(void const* options) { return options != nullptr ? " options" : " no-options"; }
  static std::string list(std::vector<unsigned int> const& instances) {
    std::ostringstream out;
    out << " [";
    // A comma goes before every element but the first, so an empty vector gives " []".
    for (size_t i = 0; i < instances.size(); ++i) out << (i ? "," : "") << instances[i];
    out << "]";
    return out.str();
  }
  // Sizes the caller's attribute to n instances, so that the test sees the
  // call reached its object.
  static void mark(Attribute& values, unsigned int n) { values.resize(n, nullptr, nullptr, nullptr); }

  // Calls PropertyI::setPropertyList directly, past the recording override, so replacing the list
  // adds no "setPropertyList" line to calls.
  void giveNewProperties() {
    PropertyI fresh;
    fresh.addProperty(Property(hUCString("OPENED"), 1));
    this->PropertyI::setPropertyList(fresh);
  }
};

typedef RecordingOps<AttributeSetTestStub> RecordingAttributeSet;

#endif

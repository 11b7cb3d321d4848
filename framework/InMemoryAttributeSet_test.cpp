/*
 * Tests InMemoryAttributeSet through its public interface and its frame. The helpers build
 * attributes that carry values, key lists, and a text rendering of a whole set (contentOf). Tests
 * compare that rendering before and after a call to show that a refused call left the set
 * unchanged. fill builds the six-instance set that most tests start from. Failures are checked
 * through the test support's failure and raisedBy by their method and reason text. The last tests
 * pack sets and unpack hand-written frames to cover the frame layout, version handling and
 * refusals.
 */
#include "framework/InMemoryAttributeSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "model/AttributeSetBuffer.h"
#include "model/Packer.h"
#include "model/Property.h"
#include "model/testing/AttributeSetTestStub.h"
#include "model/testing/AttributeTestSupport.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Turns an hString into std::string so that names and classes compare as plain text.
std::string text(hString const& s) { return testText(s); }

// Attribute copies carry no values, so the attributes that the tests fill
// live here and are handed out by reference.
Attribute& made(char const* name, DataType type, int length, std::vector<double> const& values) {
  // A std::list keeps each element at a fixed address as more are added, and being static it lives
  // for the whole program, so the returned references stay valid after the call.
  static std::list<Attribute> attributes;
  attributes.emplace_back(name, "", type, length, 0.0, 0.0);
  Attribute& a = attributes.back();
  // One instance per length values, by integer division, so trailing values that fill no whole
  // instance are dropped; 18 values with length 3 give 6 instances.
  unsigned int n = static_cast<unsigned int>(values.size() / static_cast<std::size_t>(length));
  // The attribute must hold n instances before the typed pointers below are taken; instances are
  // numbered from 1.
  a.resize(n, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= n; ++i) {
    for (int k = 0; k < length; ++k) {
      // Value k of instance i sits at (i - 1) * length + k; for i = 2, k = 0 and length 3 that is
      // index 3, which holds 4 in range(1, 18).
      double v = values[(i - 1) * static_cast<std::size_t>(length) + static_cast<std::size_t>(k)];
      // Any type other than Float32 and Int32 is written as Float64.
      if (type == hFLOAT32)
        a.getFloat32Pointer(i)[k] = static_cast<float>(v);
      else if (type == hINT32)
        a.getInt32Pointer(i)[k] = static_cast<int>(v);
      else
        a.getFloat64Pointer(i)[k] = v;
    }
  }
  return a;
}

// One Int32 value per instance.
Attribute& ints(char const* name, std::vector<double> const& values) { return made(name, hINT32, 1, values); }

// Both ends are included, so range(1, 18) has 18 values; it is empty when first > last.
std::vector<double> range(double first, double last) {
  std::vector<double> v;
  for (double x = first; x <= last; ++x) v.push_back(x);
  return v;
}

// An attribute that holds no values, used to add an attribute or as the target of a read.
Attribute description(char const* name, DataType type = hINT32, int length = 1) {
  return Attribute(name, "", type, length, 0.0, 0.0);
}

// Int32 keys in the order given.
KeyList keysNamed(std::vector<char const*> const& names) {
  KeyList keys;
  for (char const* n : names) keys.addKey(description(n));
  return keys;
}

// Each name is followed by a space, so expected strings end with one.
std::string keyNames(KeyList const& keys) {
  std::string s;
  for (Attribute const& k : keys) s += text(k.getName()) + " ";
  return s;
}

// Everything a set holds, as text: description, properties, keys, count and
// each attribute (in the set's order) with its values.
std::string contentOf(InMemoryAttributeSet const& set) {
  std::ostringstream out;
  out << text(set.getName()) << "|" << text(set.getClass()) << "|" << text(set.getSubClass()) << "|props:";
  // Each property is shown through its first string value.
  for (PropertyI::const_iterator p = set.beginProperty(); p != set.endProperty(); ++p)
    out << text(p->getName()) << "=" << text(p->getString(1)) << " ";
  out << "|keys:" << keyNames(set.getKeyList()) << "|n=" << set.getNInstances();
  for (Attribute const& a : set.getAttributeList()) {
    // The list gives attributes without values (as the test at 287 shows), so the values come from
    // the stored attribute.
    Attribute const& stored = set.readAttributeAndData(a.getName());
    out << "|" << text(a.getName()) << ":" << a.getDataType() << "x" << a.getLength() << ":";
    for (double v : attributeValues(stored)) out << v << " ";
  }
  return out.str();
}

// A created set "lines" of class "seismic", subclass "3d", keyed by INLINE and
// CROSSLINE, with 6 instances and a TRACE of 3 samples per instance.
void fill(InMemoryAttributeSet& set) {
  // Creating adds INLINE and CROSSLINE as attributes; fill then adds TRACE, so the set has 3
  // attributes.
  set.create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), keysNamed({"INLINE", "CROSSLINE"}), nullptr);
  set.addInstances(6);
  set.addAttribute(description("TRACE", hFLOAT32, 3));
  set.write(ints("INLINE", {1, 1, 1, 2, 2, 2}), 1, 6);
  set.write(ints("CROSSLINE", {10, 20, 30, 10, 20, 30}), 1, 6);
  // TRACE of instance i holds 3i-2 to 3i, so instance 2 holds 4, 5, 6.
  set.write(made("TRACE", hFLOAT32, 3, range(1, 18)), 1, 6);
}

class InMemoryAttributeSetTest : public QuietTest {};

TEST_F(InMemoryAttributeSetTest, CreateGivesTheKeyAttributesAndInstancesAreAdded) {
  InMemoryAttributeSet set{hHandle<Project>()};
  // Added before create, and the count of 0 below shows that creating drops it.
  set.addProperty(Property("OLD", 1));
  set.create(hLCString("Lines"), hLCString("Seismic"), hLCString("3D"), keysNamed({"INLINE", "CROSSLINE", "OFFSET"}),
             nullptr);
  EXPECT_EQ(set.getNProperties(), 0u);
  EXPECT_EQ(set.getNAttributes(), 3u);
  // The keys become attributes, but there are no instances yet.
  EXPECT_EQ(set.getNInstances(), 0u);
  EXPECT_EQ(set.getVersion(), 0);
  EXPECT_EQ(keyNames(set.getKeyList()), "INLINE CROSSLINE OFFSET ");
  set.addInstances(10);
  EXPECT_EQ(set.getNInstances(), 10u);
  set.addInstances(5);
  EXPECT_EQ(set.getNInstances(), 15u);
  // A new attribute takes the set's current count: 15 instances.
  set.addAttribute(description("TRACE", hFLOAT32, 4));
  EXPECT_EQ(set.readAttributeAndData(hUCString("TRACE")).getNInstances(), 15u);
  // getAttribute gives a description without values (0 instances), while the stored attribute
  // holds 15.
  Attribute trace = set.getAttribute(hUCString("TRACE"));
  EXPECT_EQ(trace.getNInstances(), 0u);
  EXPECT_EQ(trace.getLength(), 4);
  std::string names;
  for (Attribute const& a : set.getAttributeList()) names += text(a.getName()) + " ";
  EXPECT_EQ(names, "INLINE CROSSLINE OFFSET TRACE ");
}

TEST_F(InMemoryAttributeSetTest, WritesAndReadsByRangeAndList) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  Attribute trace = description("TRACE", hFLOAT32, 3);
  // Instances 2 and 3 of TRACE hold 4 to 9.
  set.read(trace, 2, 3);
  EXPECT_EQ(attributeValues(trace), range(4, 9));
  // A last of 0 reads to the end: instances 5 and 6, values 13 to 18.
  set.read(trace, 5, 0);
  EXPECT_EQ(attributeValues(trace), range(13, 18));
  // A list may repeat instances and is read in list order.
  set.read(trace, std::vector<unsigned int>{6, 1, 6});
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{16, 17, 18, 1, 2, 3, 16, 17, 18}));
  // A read into another numeric type converts.
  Attribute asDoubles = description("TRACE", hFLOAT64, 3);
  set.read(asDoubles, 1, 1);
  EXPECT_EQ(attributeValues(asDoubles), (std::vector<double>{1, 2, 3}));

  // The first value block goes to instance 4 and the second to instance 2.
  set.write(made("TRACE", hFLOAT32, 3, {-1, -2, -3, -4, -5, -6}), std::vector<unsigned int>{4, 2});
  set.write(ints("INLINE", {7}), 3, 3);
  set.read(trace, 1, 4);
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{1, 2, 3, -4, -5, -6, 7, 8, 9, -1, -2, -3}));
  Attribute inl = description("INLINE");
  set.read(inl, 1, 0);
  EXPECT_EQ(attributeValues(inl), (std::vector<double>{1, 1, 7, 2, 2, 2}));
  // A last beyond the 6 instances is refused by the shared check in CapiAttributeSet.
  EXPECT_EQ(failure([&] { set.read(trace, 1, 7); }),
            "CapiAttributeSet::myCheckFirstLast(): last instance 7 must be <= number of instances 6.");
}

TEST_F(InMemoryAttributeSetTest, GroupAndKeyAccessThroughTheIndexingTable) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  Attribute trace = description("TRACE", hFLOAT32, 3);
  // The group with INLINE 2 is instances 4 to 6; range 1, 0 covers the whole group, so the values
  // are 10 to 18.
  set.read(trace, ints("INLINE", {2}), 1, 0);
  EXPECT_EQ(attributeValues(trace), range(10, 18));
  KeyList keys = keysNamed({"INLINE", "CROSSLINE"});
  KeyList::iterator key = keys.begin();
  (key++)->copyData(ints("INLINE", {2, 1}));
  key->copyData(ints("CROSSLINE", {30, 20}));
  set.read(trace, keys);
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{16, 17, 18, 4, 5, 6}));
  // A write by keys reaches the same instances: zeros go to 6 and nines to 2.
  set.write(made("TRACE", hFLOAT32, 3, {0, 0, 0, 9, 9, 9}), keys);
  set.read(trace, std::vector<unsigned int>{2, 6});
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{9, 9, 9, 0, 0, 0}));
}

TEST_F(InMemoryAttributeSetTest, TypedPointersReachTheStoredValues) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  set.addAttribute(description("WIDE", hINT64));
  set.addAttribute(description("EXACT", hFLOAT64));
  // A pointer into the stored values of instance 2, whose first value is 4.
  float* samples = set.getFloat32Pointer(hUCString("TRACE"), 2);
  EXPECT_EQ(samples[0], 4.0f);
  samples[1] = 50.0f;
  InMemoryAttributeSet const& constSet = set;
  // The const form gives the same address, so both reach the stored values themselves.
  EXPECT_EQ(constSet.getFloat32Pointer(hUCString("TRACE"), 2), samples);
  EXPECT_EQ(constSet.getFloat32Pointer(hUCString("TRACE"), 2)[1], 50.0f);
  EXPECT_EQ(constSet.getInt32Pointer(hUCString("INLINE"), 4)[0], 2);
  *set.getInt32Pointer(hUCString("INLINE"), 4) = 8;
  *set.getInt64Pointer(hUCString("WIDE"), 6) = 1LL << 40;
  *set.getFloat64Pointer(hUCString("EXACT"), 1) = 0.25;
  EXPECT_EQ(*constSet.getInt64Pointer(hUCString("WIDE"), 6), 1LL << 40);
  EXPECT_EQ(*constSet.getFloat64Pointer(hUCString("EXACT"), 1), 0.25);
  EXPECT_EQ(&set.getAttributeAndData(hUCString("TRACE")), &constSet.getAttributeAndData(hUCString("TRACE")));
  // Writing through the non-const pointer has marked INLINE changed in the buffer.
  EXPECT_TRUE(set.getAttributeSetBuffer().isDirty(hUCString("INLINE")));

  Attribute trace = description("TRACE", hFLOAT32, 3);
  set.read(trace, 2, 2);
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{4, 50, 6}));
  // An unknown name is refused by the buffer's lookup.
  EXPECT_EQ(failure([&] { set.getFloat32Pointer(hUCString("NOPE"), 1); }),
            "AttributeSetBuffer::updateAttributeAndData: Attribute 'NOPE' is not stored in this AttributeSetBuffer.");
  // TRACE is Float32, so asking for Int32 raises.
  EXPECT_TRUE(raisedBy([&] { set.getInt32Pointer(hUCString("TRACE"), 1); }).raised);
  // Instance 7 is beyond the 6 the set holds.
  EXPECT_TRUE(raisedBy([&] { constSet.getFloat32Pointer(hUCString("TRACE"), 7); }).raised);
}

TEST_F(InMemoryAttributeSetTest, SetAttributeAndDataChecksCountThenName) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  std::string const before = contentOf(set);
  EXPECT_EQ(failure([&] {
              // Five values against 6 instances: the count is checked before the name, so the
              // count is what fails.
              set.setAttributeAndData(ints("NOPE", {1, 2, 3, 4, 5}));
            }),
            "InMemoryAttributeSet::setAttributeAndData: Attribute NOPE doesn't have the same number of instances as "
            "the Store lines ");
  // With 6 values the count passes and the unknown name is refused.
  EXPECT_EQ(failure([&] { set.setAttributeAndData(ints("NOPE", range(1, 6))); }),
            "InMemoryAttributeSet::setAttributeAndData: Attribute NOPE not found in lines ");
  // Both refusals left the set as it was.
  EXPECT_EQ(contentOf(set), before);
  Attribute& replacement = ints("CROSSLINE", range(31, 36));
  set.setAttributeAndData(replacement);
  // The values were moved, so the argument is left empty.
  EXPECT_EQ(replacement.getNInstances(), 0u);
  EXPECT_EQ(attributeValues(set.readAttributeAndData(hUCString("CROSSLINE"))), range(31, 36));
}

TEST_F(InMemoryAttributeSetTest, SetKeyListNeedsEveryKeyHeld) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  EXPECT_EQ(failure([&] {
              // TRACE is stored but NOPE is not; the whole list is refused and the old one kept.
              set.setKeyList(keysNamed({"TRACE", "NOPE"}));
            }),
            "InMemoryAttributeSet::setKeyList: Key NOPE does not exist in the Store lines ");
  EXPECT_EQ(keyNames(set.getKeyList()), "INLINE CROSSLINE ");
  set.setKeyList(keysNamed({"CROSSLINE"}));
  KeyList keys;
  set.getKeyList(keys);
  EXPECT_EQ(keyNames(keys), "CROSSLINE ");
  // Replacing the keys adds and removes no attribute.
  EXPECT_EQ(set.getNAttributes(), 3u);
}

TEST_F(InMemoryAttributeSetTest, KeepRenameAndDeleteEditTheBuffer) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  // Kept in list order with a repeat: CROSSLINE becomes 30, 10, 30.
  set.keepInstances({3, 1, 3});
  EXPECT_EQ(set.getNInstances(), 3u);
  EXPECT_EQ(attributeValues(set.readAttributeAndData(hUCString("CROSSLINE"))), (std::vector<double>{30, 10, 30}));

  set.renameAttribute(hUCString("INLINE"), hUCString("ILINE"));
  EXPECT_TRUE(set.hasAttribute(hUCString("ILINE")));
  EXPECT_FALSE(set.hasAttribute(hUCString("INLINE")));
  // After the rename the key list still names INLINE.
  EXPECT_EQ(keyNames(set.getKeyList()), "INLINE CROSSLINE ");
  set.deleteAttribute(hUCString("CROSSLINE"));
  // Deleting an attribute that is not held passes without failure.
  set.deleteAttribute(hUCString("NOT_HELD"));
  // Deleting CROSSLINE removed its key as well.
  EXPECT_EQ(keyNames(set.getKeyList()), "INLINE ");
  EXPECT_EQ(set.getNAttributes(), 2u);
  EXPECT_TRUE(set.hasAttribute(Attribute::getNameID(hUCString("TRACE"))));

  set.deleteInstances(1);
  EXPECT_EQ(set.getNInstances(), 2u);
  // Three from two is refused, and the count stays 2.
  EXPECT_EQ(failure([&] { set.deleteInstances(3); }),
            "InMemoryAttributeSet::deleteInstances: Cannot delete 3 instances from AttributeSet 'lines', which has 2.");
  EXPECT_EQ(set.getNInstances(), 2u);
  set.deleteInstances(2);
  EXPECT_EQ(set.getNInstances(), 0u);
  // On a set without instances nothing happens, even for 4.
  set.deleteInstances(4);
  EXPECT_EQ(set.getNInstances(), 0u);
}

TEST_F(InMemoryAttributeSetTest, ClosingAndReopeningKeepsTheContent) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  std::string const before = contentOf(set);
  set.close();
  // A closed set still answers from its buffer.
  EXPECT_TRUE(set.hasAttribute(hUCString("TRACE")));
  // The name, version, class and subclass given here are ignored; the content is unchanged.
  set.open(hLCString("other"), 7, hLCString("gridded"), hLCString(), nullptr);
  EXPECT_EQ(contentOf(set), before);
  // open gives a read-only set, and the refusal names the stored name 'lines'.
  EXPECT_EQ(failure([&] { set.addInstances(1); }),
            "CapiAttributeSet::addInstances: AttributeSet 'lines' is not open for modification.");
  set.close();
  set.update(hLCString("x"), 0, hLCString(), hLCString(), nullptr);
  set.setClass(hLCString("Gridded"));
  set.setSubClass(hLCString("2D"));
  // The class and subclass come back in lower case.
  EXPECT_EQ(text(set.getClass()), "gridded");
  EXPECT_EQ(text(set.getSubClass()), "2d");
  // update opened the set for modification, so 6 becomes 7.
  set.addInstances(1);
  EXPECT_EQ(set.getNInstances(), 7u);
}

TEST_F(InMemoryAttributeSetTest, CopyIsDeep) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  set.addProperty(Property("OWNER", hString("me")));
  InMemoryAttributeSet copy(set);
  EXPECT_EQ(contentOf(copy), contentOf(set));
  // Writing to the copy leaves the original's INLINE at 1.
  copy.write(ints("INLINE", {5}), 1, 1);
  copy.addProperty(Property("MORE", hString("x")));
  EXPECT_EQ(attributeValues(set.readAttributeAndData(hUCString("INLINE")))[0], 1.0);
  EXPECT_FALSE(set.hasProperty(hUCString("MORE")));
  Attribute trace = description("TRACE", hFLOAT32, 3);
  // The copy's own index finds INLINE 5, now at instance 1, whose TRACE is 1 to 3.
  copy.read(trace, ints("INLINE", {5}), 1, 1);
  EXPECT_EQ(attributeValues(trace), range(1, 3));
}

// A set that holds nothing yet (never created, unpacked or loaded) is refused
// when opened or updated, rather than opened to fail at its first use; what
// reaches its buffer directly fails on the empty handle.
TEST_F(InMemoryAttributeSetTest, SetWithoutBufferIsNotOpenedAndFailsOnTheEmptyHandle) {
  InMemoryAttributeSet set{hHandle<Project>()};
  // Without a buffer the call fails on the empty handle.
  EXPECT_EQ(failure([&] { set.hasAttribute(hUCString("X")); }), "hHandle::get(): Trying to get a NULL pointer");
  EXPECT_EQ(failure([&] { set.deleteInstances(1); }), "hHandle::get(): Trying to get a NULL pointer");
  AttributeSetBuffer buffer;
  EXPECT_EQ(failure([&] { set.prepareBuffer(buffer); }), "hHandle::get(): Trying to get a NULL pointer");
  // A copy of a set without a buffer has no buffer either.
  InMemoryAttributeSet copy(set);
  for (InMemoryAttributeSet* s : {&set, &copy}) {
    EXPECT_EQ(failure([&] { s->open(hLCString("x"), 0, hLCString(), hLCString(), nullptr); }),
              "InMemoryAttributeSet::open: The AttributeSet 'x' does not exist in memory.");
    EXPECT_EQ(failure([&] { s->update(hLCString("y"), 0, hLCString("c"), hLCString("d"), nullptr); }),
              "InMemoryAttributeSet::update: The AttributeSet 'y' does not exist in memory.");
    // Neither refused call left the set open.
    EXPECT_FALSE(s->isOpen());
  }
  // Once created it opens under any name, as it always does.
  set.create(hLCString("made"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  set.close();
  // Opened under "x", the set keeps its created name "made".
  set.open(hLCString("x"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(set.getNInstances(), 0u);
  EXPECT_EQ(testText(set.getName()), "made");
}

// --- buffers and loads ---------------------------------------------------------------

TEST_F(InMemoryAttributeSetTest, PrepareBufferCopiesTheWholeBuffer) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  AttributeSetBuffer buffer;
  // The copy holds all 6 instances with their values.
  EXPECT_TRUE(set.prepareBuffer(buffer));
  EXPECT_EQ(buffer.getNInstances(), 6u);
  EXPECT_EQ(attributeValues(buffer.readAttributeAndData(hUCString("TRACE"))), range(1, 18));
  // Reading instances 2 to 3 leaves the buffer with just those two: CROSSLINE 20 and 30.
  set.readBufferRange(buffer, 2, 3);
  EXPECT_EQ(buffer.getNInstances(), 2u);
  EXPECT_EQ(attributeValues(buffer.readAttributeAndData(hUCString("CROSSLINE"))), (std::vector<double>{20, 30}));
  // Preparing the set's own buffer from itself keeps its 6 instances.
  EXPECT_TRUE(set.prepareBuffer(set.getAttributeSetBuffer()));
  EXPECT_EQ(set.getNInstances(), 6u);
}

TEST_F(InMemoryAttributeSetTest, PreparedLoadTakesTheSourceDescriptionAndRange) {
  // Held as an AttributeSet, so the load goes through the general interface.
  hHandle<AttributeSet> source(new InMemoryAttributeSet(hHandle<Project>()));
  InMemoryAttributeSet& sourceSet = dynamic_cast<InMemoryAttributeSet&>(*source);
  fill(sourceSet);

  InMemoryAttributeSet all{hHandle<Project>()};
  // With first 0 the whole source is copied, and the set is opened for update.
  EXPECT_TRUE(all.loadRangeFromStore(true, source, 0, 0));
  EXPECT_TRUE(all.isOpen());
  EXPECT_TRUE(all.isWriteable());
  EXPECT_EQ(contentOf(all), contentOf(sourceSet));

  InMemoryAttributeSet part{hHandle<Project>()};
  // Instances 3 to 5: three instances, TRACE 7 to 15.
  EXPECT_TRUE(part.loadRangeFromStore(true, source, 3, 5));
  EXPECT_EQ(part.getNInstances(), 3u);
  EXPECT_EQ(text(part.getName()), "lines");
  EXPECT_EQ(keyNames(part.getKeyList()), "INLINE CROSSLINE ");
  EXPECT_EQ(attributeValues(part.readAttributeAndData(hUCString("TRACE"))), range(7, 15));

  // Without preparation: a range into the buffer the earlier load prepared.
  EXPECT_TRUE(part.loadRangeFromStore(false, source, 1, 2));
  EXPECT_EQ(attributeValues(part.readAttributeAndData(hUCString("CROSSLINE"))), (std::vector<double>{10, 20}));
  std::string const loaded = contentOf(part);
  // Without preparation and with first 0 nothing is loaded, so the content stays as it was.
  EXPECT_TRUE(part.loadRangeFromStore(false, source, 0, 0));
  EXPECT_EQ(contentOf(part), loaded);
}

TEST_F(InMemoryAttributeSetTest, LoadFromASetWithoutBuffersChangesNothing) {
  // A source that hands out no buffers; its name appears in the refusal.
  class NoBuffers : public AttributeSetTestStub {
   public:
    hLCString getName() const override { return hLCString("plain"); }
  };
  hHandle<AttributeSet> source(new NoBuffers);
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  std::string const before = contentOf(set);
  // With preparation the load answers false and changes nothing.
  EXPECT_FALSE(set.loadRangeFromStore(true, source, 1, 2));
  EXPECT_EQ(contentOf(set), before);
  // Without preparation the source's readBufferRange refuses.
  EXPECT_EQ(failure([&] { set.loadRangeFromStore(false, source, 1, 2); }),
            "AttributeSet::readBufferRange: This store 'plain' does not support this method.");
  EXPECT_EQ(contentOf(set), before);
}

// --- frame ---------------------------------------------------------------------------

TEST_F(InMemoryAttributeSetTest, PackAndUnpackGiveAnEqualOpenSet) {
  InMemoryAttributeSet set{hHandle<Project>()};
  fill(set);
  set.addProperty(Property("OWNER", hString("me")));
  Packer packer(0);
  packer.pack(set);
  std::unique_ptr<Packer> in = received(packer);
  InMemoryAttributeSet back{hHandle<Project>()};
  back.unpack(*in);
  // An unpacked set is open.
  EXPECT_TRUE(back.isOpen());
  EXPECT_EQ(contentOf(back), contentOf(set));
  // Its own indexing table serves group reads.
  Attribute trace = description("TRACE", hFLOAT32, 3);
  // CROSSLINE 20 is at instances 2 and 5, so TRACE gives 4 to 6 and 13 to 15.
  back.read(trace, ints("CROSSLINE", {20}), 1, 1);
  EXPECT_EQ(attributeValues(trace), (std::vector<double>{4, 5, 6, 13, 14, 15}));
}

TEST_F(InMemoryAttributeSetTest, NeverCreatedSetPacksAsAnEmptySet) {
  InMemoryAttributeSet set{hHandle<Project>()};
  Packer packer(0);
  packer.pack(set);
  std::unique_ptr<Packer> in = received(packer);
  InMemoryAttributeSet back{hHandle<Project>()};
  back.unpack(*in);
  EXPECT_TRUE(back.isOpen());
  // With no buffer the frame holds empty name, class and subclass, no properties, no keys and 0
  // instances.
  EXPECT_EQ(contentOf(back), "|||props:|keys:|n=0");
}

// A hand-written frame: the fields of fill()'s set with one key and one
// attribute, nAttributes and nInstances as given, then extra entries.
std::unique_ptr<Packer> frame(short magic, short version, int nAttributes, unsigned int nInstances,
                              std::vector<Attribute const*> const& attributes, bool extra) {
  Packer p(0);
  p.packFrame(magic, version);
  p.pack(hString("Hand"));
  p.pack(hString("C"));
  p.pack(hString("D"));
  PropertyI properties;
  properties.addProperty(Property("P", 1));
  properties.packProperties(p);
  p.pack(keysNamed({"INLINE"}));
  // The count is packed as given, so it can disagree with the attributes that follow.
  p.pack(nAttributes);
  p.pack(nInstances);
  for (Attribute const* a : attributes) p.pack(*a);
  // Entries after the known fields, as a later version of the frame may carry.
  if (extra) {
    p.pack(42);
    p.pack(hString("from a newer writer"));
  }
  p.endFrame();
  // A value after the frame's end; reading it back shows how far unpack read.
  p.pack(99);
  return received(p);
}

TEST_F(InMemoryAttributeSetTest, NewerFrameIsReadAsFarAsThisVersionKnows) {
  Attribute& inl = ints("INLINE", {4, 5});
  // A version-2 frame with extra entries is read as a version-1 frame.
  std::unique_ptr<Packer> in = frame(3064, 2, 1, 2, {&inl}, true);
  InMemoryAttributeSet set{hHandle<Project>()};
  set.unpack(*in);
  EXPECT_EQ(contentOf(set), "hand|c|d|props:P=1 |keys:INLINE |n=2|INLINE:5x1:4 5 ");
  int after = 0;
  // Reading 99 next shows that unpack moved past the extra entries to the frame's end.
  in->unpack(after);
  EXPECT_EQ(after, 99);
}

TEST_F(InMemoryAttributeSetTest, RefusedFramesLeaveTheSetAsItWas) {
  Attribute& two = ints("INLINE", {4, 5});
  Attribute& three = ints("INLINE", {4, 5, 6});
  Attribute& duplicate = ints("INLINE", {7, 8});
  struct Case {
    std::unique_ptr<Packer> in;
    char const* expected;
  };
  std::vector<Case> cases;
  // The magic is one below 3064.
  cases.push_back({frame(3063, 1, 1, 2, {&two}, false),
                   "InMemoryAttributeSet::unpack(): Bad magic value, not an InMemoryAttributeSet."});
  // An attribute of 3 instances in a frame of 2.
  cases.push_back({frame(3064, 1, 1, 2, {&three}, false),
                   "InMemoryAttributeSet::unpack(): Bad frame: attribute 'INLINE' has 3 instances, the set 2."});
  // A negative count; the expected text is only the start of the message.
  cases.push_back(
      {frame(3064, 1, -1, 2, {}, false), "InMemoryAttributeSet::unpack(): Bad frame: -1 attributes in the "});
  // Two attributes of one name are refused by the buffer.
  cases.push_back(
      {frame(3064, 1, 2, 2, {&two, &duplicate}, false),
       "AttributeSetBuffer::addAttribute: Attribute 'INLINE' is already stored in this AttributeSetBuffer."});
  // A version-1 frame with trailing entries is refused too; only that it raises is checked.
  cases.push_back({frame(3064, 1, 1, 2, {&two}, true), nullptr});
  for (Case& c : cases) {
    InMemoryAttributeSet set{hHandle<Project>()};
    fill(set);
    set.addProperty(Property("OWNER", hString("me")));
    std::string const before = contentOf(set);
    // Closed first, so the test can show that a refused unpack does not open the set.
    set.close();
    Raised r = raisedBy([&] { set.unpack(*c.in); });
    ASSERT_TRUE(r.raised);
    if (c.expected != nullptr) {
      // Only the start of the method and reason, up to the expected text's length, is compared.
      EXPECT_EQ((r.method + ": " + r.reason).substr(0, std::strlen(c.expected)), c.expected);
    }
    EXPECT_FALSE(set.isOpen());
    // Reopening shows that name, properties, keys and values are all as before.
    set.open(hLCString("x"), 0, hLCString(), hLCString(), nullptr);
    EXPECT_EQ(contentOf(set), before);
  }
}

}  // namespace

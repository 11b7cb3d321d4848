/*
 * Tests AttributeSetBuffer, which stores named attributes for a shared count of instances. Some
 * attributes are held as their own arrays, and others as fixed-offset fields inside the fixed-size
 * records of a named record buffer. The helpers build a standard buffer: plain A and B, plus X and
 * Y in the 16-byte records of "RB". The tests then check adding, lookup, dirty flags, and
 * multiplex writing pending updates back into the records. They also cover instance counts,
 * renaming and deleting, layout copies, reads between buffers, byte-stream export and import, and
 * the identity CRC. The order the tests rely on is that updates mark an attribute dirty, multiplex
 * writes record fields back, and setNInstances clears every flag.
 */
#include "model/AttributeSetBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "framework/ByteSwappedRecordBuffer.h"
#include "framework/RecordBuffer.h"
#include "utility/DataType.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

using Instances = std::vector<unsigned int>;
using Layout = std::list<std::pair<Attribute, unsigned int> >;

// Lookups through these names ignore case and surrounding spaces: the tests find "A" as "a" and
// refuse " early " as a clash with "EARLY".
hUCString N(char const* name) { return hUCString(name); }

// Each helper makes an attribute holding one value per instance of the given type, with an empty
// unit; the record-buffer tests refuse anything other than one numeric value in that count
// position.
Attribute int32(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }
Attribute float32(char const* name) { return Attribute(name, "", hFLOAT32, 1, 0.0, 0.0); }
Attribute float64(char const* name) { return Attribute(name, "", hFLOAT64, 1, 0.0, 0.0); }

// Instance i of an attribute holds base + i (any numeric type).
void fill(AttributeSetBuffer& b, char const* name, double base) {
  // The update access marks the attribute dirty, so a fill stays dirty until settle or multiplex;
  // instances count from 1, so base 10 gives 11, 12, 13.
  Attribute& a = b.updateAttributeAndData(N(name));
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) a.setValue(i, base + i);
}

// A read access does not mark the attribute dirty; for a record field it copies the values out of
// the records. getValues flattens every instance into doubles, so variable-length instances appear
// one after another.
std::vector<double> valuesOf(AttributeSetBuffer& b, char const* name) {
  std::vector<double> values;
  b.readAttributeAndData(N(name)).getValues(values);
  return values;
}

// getAttributeList fills the caller's list and returns it; the tests see the attributes in
// position order, with record-buffer fields after the attributes added before them.
std::vector<std::string> namesOf(AttributeSetBuffer const& b) {
  std::list<Attribute> list;
  std::vector<std::string> names;
  for (Attribute const& a : b.getAttributeList(list)) names.push_back(a.getName().c_str());
  return names;
}

// Clears every dirty flag; values outside record buffers are kept, the
// records start again from zero.
void settle(AttributeSetBuffer& b) { b.setNInstances(b.getNInstances()); }

// Writes 4 raw bytes into the record of a 1-based instance, assuming RB's 16-byte records; e.g.
// instance 3, offset 4 is byte 36. The attribute and its dirty flag are not touched.
void putRecordValue(AttributeSetBuffer& b, unsigned int instance, int offset, void const* value) {
  // getPointer given a record buffer's name returns the start of its records.
  auto* records = static_cast<unsigned char*>(b.getPointer(hString("RB")));
  std::memcpy(records + (instance - 1) * 16 + offset, value, 4);
}

// Plain attributes A (Int32, 10 + i) and B (Float64, 0.5 + i), and the record
// buffer "RB" of 16-byte records holding X (Int32, 100 + i) at 0 and Y
// (Float32, 1000 + i) at 4; n instances, nothing dirty or loaded.
void build(AttributeSetBuffer& b, unsigned int n) {
  b.addAttribute(int32("A"));
  b.addAttribute(float64("B"));
  b.addRecordBuffer(hString("RB"), RecordBuffer(16), {int32("X"), float32("Y")});
  // Attributes added before the count is set are sized here, each to n instances, and RB gets n
  // records.
  b.setNInstances(n);
  fill(b, "A", 10);
  fill(b, "B", 0.5);
  // Settling must come before the raw writes below, since it restarts the records from zero and
  // would wipe them.
  settle(b);
  // The records are written raw, so X and Y are neither dirty nor loaded; their first read copies
  // these values out.
  for (unsigned int i = 1; i <= n; ++i) {
    int x = 100 + int(i);
    float y = 1000.0f + float(i);
    putRecordValue(b, i, 0, &x);
    putRecordValue(b, i, 4, &y);
  }
}

// Sees only what is in the records, so a pending update shows here only after multiplex; instance
// 2, offset 0 reads bytes 16 to 19.
int recordInt(AttributeSetBuffer& b, unsigned int instance, int offset) {
  auto const* records = static_cast<unsigned char const*>(b.getPointer(hString("RB")));
  int v;
  std::memcpy(&v, records + (instance - 1) * 16 + offset, 4);
  return v;
}

class AttributeSetBufferTest : public QuietTest {};

// --- attributes ----------------------------------------------------------------------------

TEST_F(AttributeSetBufferTest, AddedAttributesAreSizedToTheInstances) {
  AttributeSetBuffer b;
  b.addAttribute(int32("EARLY"));
  // An attribute added before any instances exist starts empty and clean.
  EXPECT_EQ(b.readAttributeAndData(N("EARLY")).getNInstances(), 0u);
  EXPECT_FALSE(b.isDirty(N("EARLY")));

  // After the count is set, a newly added attribute is sized to it and counts as dirty, even a
  // variable-length one.
  b.setNInstances(5);
  b.addAttribute(Attribute("LATE", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0));
  EXPECT_EQ(b.readAttributeAndData(N("LATE")).getNInstances(), 5u);
  EXPECT_TRUE(b.isDirty(N("LATE")));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"EARLY", "LATE"}));

  // The clash is detected after trimming and case folding, and the message names the stored
  // spelling.
  Raised r = raisedBy([&] { b.addAttribute(int32(" early ")); });
  EXPECT_EQ(r.reason, "Attribute 'EARLY' is already stored in this AttributeSetBuffer.");
  EXPECT_EQ(r.method, "AttributeSetBuffer::addAttribute");
}

TEST_F(AttributeSetBufferTest, RecordBufferAttributesLiveInTheRecords) {
  AttributeSetBuffer b;
  // The count is set before the record buffer is added, so RB is created with 3 records and X
  // starts clean.
  b.setNInstances(3);
  b.addRecordBuffer(hString("RB"), RecordBuffer(16), {int32("X"), float32("Y")});
  EXPECT_FALSE(b.isDirty(N("X")));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"X", "Y"}));

  // Values put straight into the records are what a read copies out.
  auto* records = static_cast<unsigned char*>(b.getPointer(hString("RB")));
  // Record i + 1 starts at byte 16 * i, with X at offset 0 and Y at offset 4.
  for (int i = 0; i < 3; ++i) {
    int x = 7 * i;
    float y = 0.25f * i;
    std::memcpy(records + 16 * i, &x, 4);
    std::memcpy(records + 16 * i + 4, &y, 4);
  }
  EXPECT_EQ(valuesOf(b, "X"), (std::vector<double>{0, 7, 14}));
  EXPECT_EQ(valuesOf(b, "Y"), (std::vector<double>{0, 0.25, 0.5}));
  EXPECT_FALSE(b.isDirty(N("X")));

  // An update is written back by multiplex.
  b.updateAttributeAndData(N("X")).setInt32(2, 70);
  // The update marks X dirty but leaves the records alone, so record 2 still holds 7 until
  // multiplex runs.
  EXPECT_TRUE(b.isDirty(N("X")));
  EXPECT_EQ(recordInt(b, 2, 0), 7);
  // multiplex returns true when every dirty record field was written back, and it clears their
  // flags.
  EXPECT_TRUE(b.multiplex());
  EXPECT_FALSE(b.isDirty(N("X")));
  EXPECT_EQ(recordInt(b, 2, 0), 70);

  // Record fields have no array of their own, so both pointer access and loadAttributeData are
  // refused for them.
  Raised r = raisedBy([&] { b.getPointer(hString("X")); });
  EXPECT_EQ(r.reason, "Attribute 'X' is part of a RecordBuffer. You cannot call getPointer for this Attribute");
  r = raisedBy([&] { b.loadAttributeData(N("Y")); });
  EXPECT_EQ(r.reason, "Attribute 'Y' is not allowed to be accessed like this.");
  EXPECT_EQ(r.method, "AttributeSetBuffer::loadAttributeData");
}

TEST_F(AttributeSetBufferTest, RefusedRecordBuffersAddNothing) {
  // Each case starts from a fresh build, so one refusal cannot affect the next.
  struct Case {
    char const* name;
    std::list<Attribute> attributes;
    std::string reason;
  };
  // In order: a repeated buffer name, a clash with plain A, a name repeated in the list, a text,
  // two values per instance, and fields of 8 + 8 + 4 = 20 bytes in 16-byte records.
  std::vector<Case> const cases = {
      {"RB", {int32("Z")}, "RecordBuffer 'RB' has already been added to this AttributeSetBuffer."},
      {"RC", {int32("Z"), int32("A")}, "Attribute 'A' is already stored in this AttributeSetBuffer."},
      {"RC", {int32("Z"), int32("Z")}, "Attribute 'Z' is already stored in this AttributeSetBuffer."},
      {"RC",
       {Attribute("S", "", hSTRING, 1, 0.0, 0.0)},
       "Attribute 'S' cannot live in a RecordBuffer: it must hold one numeric value."},
      {"RC",
       {Attribute("V", "", hINT16, 2, 0.0, 0.0)},
       "Attribute 'V' cannot live in a RecordBuffer: it must hold one numeric value."},
      {"RC",
       {float64("P"), float64("Q"), int32("Z")},
       "The attributes need 20 bytes, more than the 16 of a record of RecordBuffer 'RC'."},
  };
  for (Case const& c : cases) {
    AttributeSetBuffer b;
    build(b, 2);
    Raised r = raisedBy([&] { b.addRecordBuffer(hString(c.name), RecordBuffer(16), c.attributes); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, "AttributeSetBuffer::addRecordBuffer");
    // A refusal adds nothing, not even the valid Z listed before the clashing attribute.
    EXPECT_EQ(namesOf(b), (std::vector<std::string>{"A", "B", "X", "Y"})) << c.reason;
  }
}

TEST_F(AttributeSetBufferTest, LookUpsOfAbsentAttributesAreRefused) {
  AttributeSetBuffer b;
  build(b, 2);
  Attribute absent = int32("NONE");
  // The absent attribute is given the buffer's 2 instances, so setAttributeAndData fails on the
  // name and not on the count.
  absent.resize(2, nullptr, nullptr, nullptr);
  struct Case {
    std::function<void()> call;
    std::string method;
  };
  Case const cases[] = {
      {[&] { b.isDirty(N("NONE")); }, "AttributeSetBuffer::isDirty"},
      {[&] { b.setAttributeAndData(absent); }, "AttributeSetBuffer::setAttributeAndData"},
      {[&] { b.getPointer(hString("NONE")); }, "AttributeSetBuffer::getPointer"},
      {[&] { b.updateAttributeAndData(N("NONE")); }, "AttributeSetBuffer::updateAttributeAndData"},
      {[&] { b.updateAttributeAndData(absent.getNameID()); }, "AttributeSetBuffer::updateAttributeAndData"},
      {[&] { b.readAttributeAndData(N("NONE")); }, "AttributeSetBuffer::readAttributeAndData"},
      {[&] { b.readAttributeAndData(absent.getNameID()); }, "AttributeSetBuffer::readAttributeAndData"},
  };
  // Every lookup by name or by name ID gives the same reason, naming its own method.
  for (Case const& c : cases) {
    Raised r = raisedBy(c.call);
    EXPECT_EQ(r.reason, "Attribute 'NONE' is not stored in this AttributeSetBuffer.") << c.method;
    EXPECT_EQ(r.method, c.method);
  }
  // loadAttributeData reports an absent name with different wording.
  Raised r = raisedBy([&] { b.loadAttributeData(N("NONE")); });
  EXPECT_EQ(r.reason, "Attribute 'NONE' does not exist in this AttributeSetBuffer.");
  EXPECT_FALSE(b.hasAttribute(N("NONE")));
  EXPECT_TRUE(b.hasAttribute(N("a")));
  // Looking up by the ID of a freshly made "Y" finds the stored record field, so IDs depend on the
  // name alone.
  EXPECT_TRUE(b.hasAttribute(int32("Y").getNameID()));
  EXPECT_EQ(absent.getNInstances(), 2u);  // not taken over
  EXPECT_EQ(namesOf(b).size(), 4u);
}

TEST_F(AttributeSetBufferTest, PointersAndDirectAccess) {
  AttributeSetBuffer b;
  build(b, 3);
  // For a plain attribute, getPointer gives the address of its first instance, and the name is
  // matched without regard to case here too.
  EXPECT_EQ(b.getPointer(hString("A")), b.readAttributeAndData(N("A")).getPointer(1));
  EXPECT_EQ(b.getPointer(hString("b")), b.loadAttributeData(N("B")).getPointer(1));
  // The build's record values are in place: instance 3 holds 100 + 3.
  EXPECT_EQ(recordInt(b, 3, 0), 103);
  b.readAttributeAndData(N("A")).setInt32(1, 5);  // a read does not mark it dirty
  EXPECT_FALSE(b.isDirty(N("A")));
}

TEST_F(AttributeSetBufferTest, SettingAnAttributeTakesItsValues) {
  AttributeSetBuffer b;
  build(b, 3);
  Attribute values = int32("A");
  values.resize(3, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= 3; ++i) values.setInt32(i, -int(i));
  // The buffer takes over the values, leaving the source with no instances, and the attribute
  // becomes dirty.
  b.setAttributeAndData(values);
  EXPECT_EQ(values.getNInstances(), 0u);
  EXPECT_TRUE(b.isDirty(N("A")));
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{-1, -2, -3}));

  // A record-buffer attribute set to new values keeps them (the records are
  // older) until multiplex writes them back.
  Attribute x = int32("X");
  x.resize(3, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= 3; ++i) x.setInt32(i, 50 + int(i));
  // A record field set this way keeps the new values as its loaded copy, dirty, until multiplex
  // writes them into record 3 and the others.
  b.setAttributeAndData(x);
  EXPECT_EQ(valuesOf(b, "X"), (std::vector<double>{51, 52, 53}));
  EXPECT_TRUE(b.multiplex());
  EXPECT_EQ(recordInt(b, 3, 0), 53);

  // One of another size per instance leaves the record buffer.
  Attribute y = float64("Y");
  y.resize(3, nullptr, nullptr, nullptr);
  b.setAttributeAndData(y);
  // Y now has its own array, so getPointer, which was refused for record fields, returns its first
  // instance.
  EXPECT_EQ(b.getPointer(hString("Y")), b.readAttributeAndData(N("Y")).getPointer(1));

  Attribute wrong = int32("B");
  wrong.resize(2, nullptr, nullptr, nullptr);
  // A count that differs from the buffer's is refused, and B keeps its values from the build.
  Raised r = raisedBy([&] { b.setAttributeAndData(wrong); });
  EXPECT_EQ(r.reason, "New attribute 'B' has 2 instances, but the buffer has 3. They must be the same.");
  EXPECT_EQ(valuesOf(b, "B"), (std::vector<double>{1.5, 2.5, 3.5}));
}

TEST_F(AttributeSetBufferTest, MultiplexReportsRecordsThatNoLongerMatch) {
  AttributeSetBuffer plain;
  plain.addAttribute(int32("A"));
  // With no record buffers there is nothing to write back, so the result is true.
  EXPECT_TRUE(plain.multiplex());  // no record buffers

  AttributeSetBuffer b;
  build(b, 2);
  // X's element changes size through the update access: left out, false.
  Attribute& x = b.updateAttributeAndData(N("X"));
  // Assigning through the returned reference replaces X with a 2-byte Int16, which no longer
  // matches its 4-byte field.
  x = Attribute("X", "", hINT16, 1, 0.0, 0.0);
  x.resize(2, nullptr, nullptr, nullptr);
  // The mismatched field is left out, so multiplex returns false, X stays dirty, and record 1
  // keeps 101.
  EXPECT_FALSE(b.multiplex());
  EXPECT_TRUE(b.isDirty(N("X")));
  EXPECT_EQ(recordInt(b, 1, 0), 101);

  AttributeSetBuffer d;
  build(d, 2);
  // Deleting a record field counts it as deleted, because its bytes stay in the records; deleting
  // a plain attribute does not.
  d.deleteAttribute(N("Y"));
  EXPECT_EQ(d.getNDeleted(), 1u);
  fill(d, "X", 200);
  EXPECT_FALSE(d.multiplex());  // written back, but a deleted field remains
  EXPECT_EQ(recordInt(d, 2, 0), 202);
  EXPECT_FALSE(d.isDirty(N("X")));
}

// --- instances ----------------------------------------------------------------------------

TEST_F(AttributeSetBufferTest, SettingTheCount) {
  AttributeSetBuffer b;
  build(b, 5);
  // Taking the update access alone marks X dirty.
  b.updateAttributeAndData(N("X"));
  b.setNInstances(5);  // same count: values kept, flags cleared
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{11, 12, 13, 14, 15}));
  EXPECT_FALSE(b.isDirty(N("X")));
  // Growing resizes every attribute and gives RB 7 records.
  b.setNInstances(7);
  EXPECT_EQ(b.getNInstances(), 7u);
  EXPECT_EQ(b.readAttributeAndData(N("B")).getNInstances(), 7u);
  EXPECT_EQ(valuesOf(b, "X"), std::vector<double>(7, 0.0));  // new records are zero
  // A count of zero empties plain and record attributes alike.
  b.setNInstances(0);
  EXPECT_EQ(b.readAttributeAndData(N("A")).getNInstances(), 0u);
  EXPECT_EQ(b.readAttributeAndData(N("Y")).getNInstances(), 0u);
}

TEST_F(AttributeSetBufferTest, AddingAndDeletingInstancesKeepTheFirstOnes) {
  AttributeSetBuffer b;
  build(b, 5);
  valuesOf(b, "Y");  // loaded: grows with its own values too
  std::vector<std::vector<double> > before;
  for (char const* name : {"A", "B", "X", "Y"}) before.push_back(valuesOf(b, name));
  // Added instances go after the existing ones; the first 5 keep their values in every attribute
  // and in the records.
  b.addInstances(2);
  EXPECT_EQ(b.getNInstances(), 7u);
  int k = 0;
  for (char const* name : {"A", "B", "X", "Y"}) {
    std::vector<double> v = valuesOf(b, name);
    ASSERT_EQ(v.size(), 7u) << name;
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 5), before[k++]) << name;
  }
  EXPECT_EQ(recordInt(b, 5, 0), 105);

  // Instances are deleted from the end: 7 - 4 leaves 3. Loaded Y shrinks with the rest.
  b.deleteInstances(4);
  EXPECT_EQ(valuesOf(b, "B"), (std::vector<double>{1.5, 2.5, 3.5}));
  EXPECT_EQ(valuesOf(b, "Y"), (std::vector<double>{1001, 1002, 1003}));
  // Deleting zero instances changes nothing.
  b.deleteInstances(0);
  EXPECT_EQ(b.getNInstances(), 3u);

  // Asking for more than the count is refused before anything changes.
  Raised r = raisedBy([&] { b.deleteInstances(4); });
  EXPECT_EQ(r.reason, "Cannot delete 4 instances, the AttributeSetBuffer has only 3.");
  EXPECT_EQ(r.method, "AttributeSetBuffer::deleteInstances");
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{11, 12, 13}));

  // Deleting every instance leaves all attributes with zero instances.
  b.deleteInstances(3);
  EXPECT_EQ(b.getNInstances(), 0u);
  EXPECT_EQ(b.readAttributeAndData(N("A")).getNInstances(), 0u);
  EXPECT_EQ(b.readAttributeAndData(N("X")).getNInstances(), 0u);

  // Growing from none gives the record buffers their records again.
  b.addInstances(2);
  EXPECT_EQ(b.readAttributeAndData(N("X")).getNInstances(), 2u);
  EXPECT_NE(b.getPointer(hString("RB")), nullptr);
}

TEST_F(AttributeSetBufferTest, KeepingInstances) {
  AttributeSetBuffer b;
  build(b, 4);
  // The list gives 1-based instances to keep, in their new order, and may repeat them; the count
  // becomes the list's length, so {3, 1, 3} gives 13, 11, 13 for A.
  b.keepInstances(Instances{3, 1, 3});
  EXPECT_EQ(b.getNInstances(), 3u);
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{13, 11, 13}));
  EXPECT_EQ(valuesOf(b, "B"), (std::vector<double>{3.5, 1.5, 3.5}));
  EXPECT_EQ(valuesOf(b, "X"), (std::vector<double>{103, 101, 103}));
  EXPECT_EQ(valuesOf(b, "Y"), (std::vector<double>{1003, 1001, 1003}));

  struct Case {
    Instances list;
    std::string reason;
  };
  // The list may not be longer than the count, even with valid entries; entries outside 1 to 3 are
  // refused, and the message reports the smallest and largest entry.
  Case const cases[] = {
      {{1, 2, 3, 1}, "AttributeSetBuffer has 3 instances, but instance list has 4 values"},
      {{2, 0}, "AttributeSetBuffer has 3 instances,but values in list spans 0 to 2."},
      {{9, 1}, "AttributeSetBuffer has 3 instances,but values in list spans 1 to 9."},
  };
  for (Case const& c : cases) {
    Raised r = raisedBy([&] { b.keepInstances(c.list); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, "AttributeSetBuffer::keepInstances");
  }
  // The refused calls left the values as they were.
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{13, 11, 13}));

  // An empty list leaves no instances.
  b.keepInstances(Instances{});
  EXPECT_EQ(b.getNInstances(), 0u);
  EXPECT_EQ(b.readAttributeAndData(N("X")).getNInstances(), 0u);
}

// --- renaming and deleting --------------------------------------------------------------------

TEST_F(AttributeSetBufferTest, RenamingKeepsValuesAndPosition) {
  AttributeSetBuffer b;
  build(b, 3);
  b.updateAttributeAndData(N("X")).setInt32(1, -1);  // a change not yet in the records
  // Renaming keeps the position and values; X's pending change moves with the new name, and
  // multiplex still writes it into record 1.
  b.renameAttribute(N("A"), N("ALPHA"));
  b.renameAttribute(N("X"), N("XI"));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"ALPHA", "B", "XI", "Y"}));
  EXPECT_FALSE(b.hasAttribute(N("A")));
  EXPECT_EQ(valuesOf(b, "ALPHA"), (std::vector<double>{11, 12, 13}));
  EXPECT_EQ(valuesOf(b, "XI"), (std::vector<double>{-1, 102, 103}));
  EXPECT_TRUE(b.multiplex());
  EXPECT_EQ(recordInt(b, 1, 0), -1);

  // Renaming is refused when the source is missing or the target name is taken; the taken
  // attribute keeps its values.
  Raised r = raisedBy([&] { b.renameAttribute(N("A"), N("C")); });
  EXPECT_EQ(r.reason, "Attribute 'A' cannot be renamed to 'C', because it does not exist.");
  EXPECT_EQ(r.method, "AttributeSetBuffer::renameAttribute");
  r = raisedBy([&] { b.renameAttribute(N("B"), N("Y")); });
  EXPECT_EQ(r.reason, "Attribute 'B' cannot be renamed to 'Y', because 'Y' already exists.");
  EXPECT_EQ(valuesOf(b, "Y"), (std::vector<double>{1001, 1002, 1003}));
}

TEST_F(AttributeSetBufferTest, DeletingClosesUpThePositions) {
  AttributeSetBuffer b;
  b.addAttribute(int32("FIRST"));
  b.addAttribute(int32("SECOND"));
  b.addAttribute(int32("THIRD"));
  // The positions after SECOND close up.
  b.deleteAttribute(N("SECOND"));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"FIRST", "THIRD"}));
  EXPECT_EQ(b.getNDeleted(), 0u);  // it lived outside record buffers
  // Deleting a name that is not stored is ignored.
  b.deleteAttribute(N("ABSENT"));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"FIRST", "THIRD"}));
  // A new attribute goes at the end.
  b.addAttribute(int32("FOURTH"));
  EXPECT_EQ(namesOf(b), (std::vector<std::string>{"FIRST", "THIRD", "FOURTH"}));
}

// --- layout copies and reading between buffers -----------------------------------------------------

TEST_F(AttributeSetBufferTest, ACopyHasTheLayoutWithoutInstances) {
  AttributeSetBuffer b;
  build(b, 5);
  // Y's field remains in the records, and the deleted count of 1 is carried into the copies.
  b.deleteAttribute(N("Y"));
  unsigned int crc = b.getAttributeIDCRC();
  // Copying and assigning take over the layout, record buffers and deleted count but no instances;
  // the assignment drops OLD.
  AttributeSetBuffer copy(b);
  AttributeSetBuffer assigned;
  assigned.addAttribute(int32("OLD"));
  assigned = b;
  AttributeSetBuffer& self = assigned;
  assigned = self;  // assignment to itself changes nothing
  for (AttributeSetBuffer* c : {&copy, &assigned}) {
    EXPECT_EQ(c->getNInstances(), 0u);
    EXPECT_EQ(namesOf(*c), (std::vector<std::string>{"A", "B", "X"}));
    EXPECT_EQ(c->getNDeleted(), 1u);
    EXPECT_EQ(c->readAttributeAndData(N("A")).getNInstances(), 0u);
    // The same layout gives the same identity CRC.
    EXPECT_EQ(c->getAttributeIDCRC(), crc);
  }
  // Without a start, the destination is resized to the range length, 4 - 2 + 1 = 3, and filled
  // from instances 2 to 4; the source is unchanged.
  b.readBufferRange(assigned, 2, 4);
  EXPECT_EQ(assigned.getNInstances(), 3u);
  EXPECT_EQ(valuesOf(assigned, "A"), (std::vector<double>{12, 13, 14}));
  EXPECT_EQ(valuesOf(assigned, "B"), (std::vector<double>{2.5, 3.5, 4.5}));
  EXPECT_EQ(valuesOf(assigned, "X"), (std::vector<double>{102, 103, 104}));
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{11, 12, 13, 14, 15}));
}

TEST_F(AttributeSetBufferTest, ACopyHasRecordBuffersOfTheSameKind) {
  // A byte-swapped buffer of 8-byte records whose field at offset 0 holds an Int32.
  ByteSwappedRecordBuffer swapped(8);
  swapped.setType(0, hINT32);
  AttributeSetBuffer b;
  b.addRecordBuffer(hString("SW"), swapped, {int32("W")});
  b.setNInstances(2);
  // Base 0x01020300 plus the instance number gives 0x01020301 and 0x01020302.
  fill(b, "W", 0x01020300);
  EXPECT_TRUE(b.multiplex());
  // The copy gets a record buffer of the same swapping kind, so the raw record copy below keeps
  // the swapped bytes.
  AttributeSetBuffer copy(b);
  b.readBufferRange(copy, 1, 2);
  // The records hold the values in the other byte order; reading swaps them back.
  unsigned char first[4];
  std::memcpy(first, copy.getPointer(hString("SW")), 4);
  EXPECT_EQ(first[0], 0x01);
  EXPECT_EQ(first[3], 0x01);
  // Reading through the attribute swaps the bytes back into the values that were written.
  EXPECT_EQ(valuesOf(copy, "W"), (std::vector<double>{0x01020301, 0x01020302}));
}

TEST_F(AttributeSetBufferTest, ChangedRecordValuesTravelWithARangeRead) {
  AttributeSetBuffer b;
  build(b, 3);
  b.updateAttributeAndData(N("Y")).setFloat32(3, -3.0f);  // not yet in the records
  AttributeSetBuffer copy(b);
  // The range read carries Y's pending value, so instance 2 of the copy holds -3 and is dirty.
  b.readBufferRange(copy, 2, 3);
  EXPECT_EQ(valuesOf(copy, "Y"), (std::vector<double>{1002, -3}));
  EXPECT_TRUE(copy.isDirty(N("Y")));
  EXPECT_TRUE(copy.multiplex());
  float y = 0;
  // Byte 16 starts the copy's second record, and Y sits 4 bytes into it.
  std::memcpy(&y, static_cast<char const*>(copy.getPointer(hString("RB"))) + 16 + 4, 4);
  EXPECT_EQ(y, -3.0f);
}

TEST_F(AttributeSetBufferTest, BadRangesAndForeignLayoutsAreRefusedBeforeAnyChange) {
  AttributeSetBuffer b;
  build(b, 5);
  AttributeSetBuffer copy(b);
  // The copy now has 2 instances; the refused reads below must leave it at 2.
  b.readBufferRange(copy, 1, 2);
  struct Case {
    unsigned int first;
    unsigned int last;
  };
  // In order: first after last, last past 5, first zero, last zero, and both past the end.
  Case const cases[] = {{4, 2}, {1, 6}, {0, 3}, {3, 0}, {6, 6}};
  for (Case const& c : cases) {
    Raised r = raisedBy([&] { b.readBufferRange(copy, c.first, c.last); });
    EXPECT_EQ(r.reason, "Invalid instance range " + std::to_string(c.first) + "-" + std::to_string(c.last) +
                            ", AttributeSetBuffer has 5 instances.");
    EXPECT_EQ(r.method, "AttributeSetBuffer::readBufferRange");
    EXPECT_EQ(copy.getNInstances(), 2u);
  }

  AttributeSetBuffer other;
  other.addAttribute(int32("A"));
  other.addAttribute(float64("B"));
  other.setNInstances(1);
  // The destination lacks X; the refusal leaves its count unchanged.
  Raised r = raisedBy([&] { b.readBufferRange(other, 1, 3); });
  EXPECT_EQ(r.reason, "Attribute 'X' is not stored in the destination AttributeSetBuffer.");
  EXPECT_EQ(other.getNInstances(), 1u);
  // X is now plain in the destination but a record field in the source, so the layouts still
  // differ.
  other.addAttribute(int32("X"));
  other.addAttribute(float32("Y"));
  r = raisedBy([&] { b.readBufferRange(other, 1, 3); });
  EXPECT_EQ(r.reason, "Attribute 'X' is not kept the same way in the destination AttributeSetBuffer.");
  AttributeSetBuffer shorter;
  shorter.addAttribute(int32("A"));
  shorter.addAttribute(float64("B"));
  // Same fields and names, but 12-byte records against 16.
  shorter.addRecordBuffer(hString("RB"), RecordBuffer(12), {int32("X"), float32("Y")});
  r = raisedBy([&] { b.readBufferRange(shorter, 1, 3); });
  EXPECT_EQ(r.reason, "RecordBuffer 'RB' has records of 16 bytes, but 12 in the destination.");
  r = raisedBy([&] { b.readBufferRange(b, 1, 3); });
  EXPECT_EQ(r.reason, "An AttributeSetBuffer cannot be read into itself.");
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{11, 12, 13, 14, 15}));
}

// A destination of another layout is refused naming the first attribute of
// the set's order that does not match, whatever order the process interned
// the names in.
TEST_F(AttributeSetBufferTest, ALayoutRefusalNamesTheFirstMismatchInTheSetsOrder) {
  // Added in the order opposite to that of the names' interned identities.
  std::string added[2] = {"ORDER_P", "ORDER_Q"};
  // If the first name's ID is smaller, the names are swapped, so the name added first has the
  // larger ID; the expected message still names added[0].
  if (std::less<hUCStringTable::ID>()(Attribute::getNameID(N(added[0].c_str())),
                                      Attribute::getNameID(N(added[1].c_str()))))
    std::swap(added[0], added[1]);
  AttributeSetBuffer b;
  for (std::string const& name : added) b.addAttribute(int32(name.c_str()));
  b.setNInstances(1);
  AttributeSetBuffer lacking;
  lacking.addAttribute(int32("OTHER"));
  AttributeSetBuffer inRecords;
  // Both names live in a record buffer here, while in b they are plain attributes.
  inRecords.addRecordBuffer(hString("RB"), RecordBuffer(8), {int32(added[0].c_str()), int32(added[1].c_str())});
  lacking.setNInstances(1);
  inRecords.setNInstances(1);
  struct Case {
    AttributeSetBuffer* destination;
    std::string reason;
  } const cases[] = {
      {&lacking, "Attribute '" + added[0] + "' is not stored in the destination AttributeSetBuffer."},
      {&inRecords, "Attribute '" + added[0] + "' is not kept the same way in the destination AttributeSetBuffer."},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(raisedBy([&] { b.readBufferRange(*c.destination, 1, 1); }).reason, c.reason);
    // readBufferInstances checks the destination layout in the same order.
    EXPECT_EQ(raisedBy([&] { b.readBufferInstances(*c.destination, {1}, 1); }).reason, c.reason);
  }
}

TEST_F(AttributeSetBufferTest, ReadingARangeIntoPlace) {
  AttributeSetBuffer b;
  build(b, 5);
  AttributeSetBuffer copy(b);
  b.readBufferRange(copy, 1, 4);
  valuesOf(copy, "X");  // loaded before its records change
  // The start puts source instances 4 and 5 at the copy's instances 2 and 3; the count stays 4,
  // and copy instance 4 keeps 14 from the first read.
  b.readBufferRange(copy, 4, 5, 2);
  EXPECT_EQ(copy.getNInstances(), 4u);
  EXPECT_EQ(valuesOf(copy, "A"), (std::vector<double>{11, 14, 15, 14}));
  // The loaded X copy is updated too, not only the records.
  EXPECT_EQ(valuesOf(copy, "X"), (std::vector<double>{101, 104, 105, 104}));
  EXPECT_EQ(valuesOf(copy, "Y"), (std::vector<double>{1001, 1004, 1005, 1004}));

  struct Case {
    unsigned int first, last, start;
    std::string reason;
  };
  // Capacity: start 4 plus 2 instances would end at 5, past 4. A start of 4294967295 is reported
  // as -1.
  Case const cases[] = {
      {3, 2, 1, "Invalid instance range 3-2, AttributeSetBuffer has 5 instances."},
      {1, 2, 0, "Invalid destination instance 0 ... must be greater than zero."},
      {1, 2, 4,
       "Reading the instance range 1-2 to instance 4 exceeds the capacity of the buffer (4 instances)"},
      {1, 1, 4294967295u,
       "Reading the instance range 1-1 to instance -1 exceeds the capacity of the buffer (4 instances)"},
  };
  for (Case const& c : cases) {
    Raised r = raisedBy([&] { b.readBufferRange(copy, c.first, c.last, c.start); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, "AttributeSetBuffer::readBufferRange");
  }
  // A dirty destination is refused before any copying, so A keeps its values.
  copy.updateAttributeAndData(N("B"));
  Raised r = raisedBy([&] { b.readBufferRange(copy, 1, 1, 1); });
  EXPECT_EQ(r.reason, "Reading instances from/to dirty attribute set buffers is not supported yet!");
  EXPECT_EQ(valuesOf(copy, "A"), (std::vector<double>{11, 14, 15, 14}));
}

TEST_F(AttributeSetBufferTest, ReadingListedInstancesIntoPlace) {
  AttributeSetBuffer b;
  build(b, 5);
  AttributeSetBuffer copy(b);
  b.readBufferRange(copy, 1, 4);
  // Source instances 5, 1, 5 go to the copy's instances 2, 3, 4, so B becomes 1.5, 5.5, 1.5, 5.5.
  b.readBufferInstances(copy, Instances{5, 1, 5}, 2);
  EXPECT_EQ(valuesOf(copy, "B"), (std::vector<double>{1.5, 5.5, 1.5, 5.5}));
  EXPECT_EQ(valuesOf(copy, "Y"), (std::vector<double>{1001, 1005, 1001, 1005}));

  struct Case {
    Instances list;
    unsigned int start;
    std::string reason;
  };
  // In order: start 0; 3 instances from 3 would end at 5, past 4; entries 0 and 6 outside 1 to 5.
  Case const cases[] = {
      {{1}, 0, "Invalid destination instance 0 ... must be greater than zero."},
      {{1, 2, 3}, 3, "Reading the instances supplied exceeds the capacity of the buffer (4 instances)"},
      {{2, 0}, 1, "Invalid instance 0, AttributeSetBuffer has 5 instances."},
      {{2, 6}, 1, "Invalid instance 6, AttributeSetBuffer has 5 instances."},
  };
  for (Case const& c : cases) {
    Raised r = raisedBy([&] { b.readBufferInstances(copy, c.list, c.start); });
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, "AttributeSetBuffer::readBufferInstances");
  }
  // Nothing was copied by the refused calls, not even the valid instances before a bad one.
  EXPECT_EQ(valuesOf(copy, "A"), (std::vector<double>{11, 15, 11, 15}));
  // A dirty source is refused too.
  b.updateAttributeAndData(N("Y"));
  Raised r = raisedBy([&] { b.readBufferInstances(copy, Instances{1}, 1); });
  EXPECT_EQ(r.reason, "Reading instances from/to dirty attribute set buffers is not supported yet!");
}

TEST_F(AttributeSetBufferTest, ValueCopiesCarryStringsAndVariableLengths) {
  AttributeSetBuffer b;
  b.addAttribute(Attribute("NAME", "", hSTRING, 1, 0.0, 0.0));
  b.addAttribute(Attribute("SAMPLES", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0));
  b.setNInstances(3);
  Attribute& names = b.updateAttributeAndData(N("NAME"));
  Attribute& samples = b.updateAttributeAndData(N("SAMPLES"));
  for (unsigned int i = 1; i <= 3; ++i) {
    // Instance i holds a text of i 'x' characters and i samples of 10 * i + k.
    names.setString(i, hString(std::string(i, 'x').c_str()));
    samples.setInstanceLength(i, int(i));
    for (unsigned int k = 0; k < i; ++k) samples.getFloat32Pointer(i)[k] = float(10 * i + k);
  }
  settle(b);
  AttributeSetBuffer copy(b);
  // The copy is resized to 2 instances: its instance 2 is source instance 3, and the samples are
  // flattened as 20, 21, then 30, 31, 32.
  b.readBufferRange(copy, 2, 3);
  EXPECT_STREQ(copy.readAttributeAndData(N("NAME")).getString(2).c_str(), "xxx");
  EXPECT_EQ(valuesOf(copy, "SAMPLES"), (std::vector<double>{20, 21, 30, 31, 32}));
  // The copy keeps its 2 instances, and both become source instance 1, each with its one sample,
  // 10.
  b.readBufferInstances(copy, Instances{1, 1}, 1);
  EXPECT_STREQ(copy.readAttributeAndData(N("NAME")).getString(2).c_str(), "x");
  EXPECT_EQ(valuesOf(copy, "SAMPLES"), (std::vector<double>{10, 10}));
}

// --- byte streams ---------------------------------------------------------------------------

TEST_F(AttributeSetBufferTest, ExportAndImportOfARange) {
  AttributeSetBuffer b;
  b.addAttribute(int32("I"));
  b.addAttribute(float64("D"));
  b.setNInstances(4);
  fill(b, "I", 10);
  fill(b, "D", 0.5);
  settle(b);

  Layout layout;
  // The layout pairs each attribute with its byte offset within one row; the return value gives
  // the number of entries.
  ASSERT_EQ(b.getAttributeLayout(layout), 2u);
  unsigned int iAt = 0, dAt = 0;
  for (auto const& part : layout) (part.first.getName() == N("I") ? iAt : dAt) = part.second;
  // In attribute-map order, each at the sum of the sizes before it.
  EXPECT_TRUE((iAt == 0 && dAt == 4) || (dAt == 0 && iAt == 8));

  char bytes[32];
  std::memset(bytes, 0x55, sizeof bytes);
  // Two instances of 4 + 8 = 12 bytes are 24 bytes, and nothing past them is written.
  ASSERT_EQ(b.exportRange(bytes, 2, 3), 24u);
  for (unsigned int k = 0; k < 2; ++k) {  // instance 2, then instance 3
    int i = 0;
    double d = 0;
    // Row k starts at byte 12 * k and holds instance 2 + k.
    std::memcpy(&i, bytes + 12 * k + iAt, 4);
    std::memcpy(&d, bytes + 12 * k + dAt, 8);
    EXPECT_EQ(i, 12 + int(k));
    EXPECT_EQ(d, 2.5 + k);
  }
  EXPECT_EQ(bytes[24], 0x55);

  // The target takes the layout; base 0 fills give 1, 2, 3 in both attributes.
  AttributeSetBuffer target(b);
  target.setNInstances(3);
  fill(target, "I", 0);
  fill(target, "D", 0);
  settle(target);
  // The range must fit this buffer's count; its length, 2, gives the rows read from the start of
  // the stream into instances 1 and 2, while instance 3 keeps 3.
  target.importRange(bytes, 2, 3, 1);
  EXPECT_EQ(valuesOf(target, "I"), (std::vector<double>{12, 13, 3}));
  EXPECT_EQ(valuesOf(target, "D"), (std::vector<double>{2.5, 3.5, 3}));
}

// Many instances of small values: the stream is filled in several pieces.
TEST_F(AttributeSetBufferTest, LongStreamsRoundTrip) {
  unsigned int const n = 20000;
  AttributeSetBuffer b;
  b.addAttribute(int32("I"));
  // S holds three Int16 values per instance, 6 bytes, so each row is 4 + 6 = 10 bytes.
  b.addAttribute(Attribute("S", "", hINT16, 3, 0.0, 0.0));
  b.setNInstances(n);
  fill(b, "I", 0);
  Attribute& s = b.updateAttributeAndData(N("S"));
  for (unsigned int i = 1; i <= n; ++i)
    for (int k = 0; k < 3; ++k) s.getInt16Pointer(i)[k] = short(i % 1000 + k);
  settle(b);
  Layout layout;
  b.getAttributeLayout(layout);
  unsigned int iAt = layout.front().first.getName() == N("I") ? 0 : 6;

  std::vector<char> bytes(std::size_t(n) * 10);
  // Instances 3 to n - 1 make n - 3 rows of 10 bytes.
  ASSERT_EQ(b.exportRange(bytes.data(), 3, n - 1), (n - 3) * 10);
  for (unsigned int k : {0u, 6553u, 6554u, n - 4}) {
    int i = 0;
    std::memcpy(&i, bytes.data() + 10 * k + iAt, 4);
    // Row k holds instance k + 3.
    EXPECT_EQ(i, int(k + 3));
  }
  AttributeSetBuffer target(b);
  target.setNInstances(n);
  // The n - 3 rows land in the target's instances 1 to n - 3.
  target.importRange(bytes.data(), 3, n - 1, 1);
  std::vector<double> expected = valuesOf(b, "S");
  // Source S values from instance 3 on: the first 2 instances hold 2 * 3 = 6 values, and n - 3
  // instances remain.
  expected.erase(expected.begin(), expected.begin() + 6);
  expected.resize(std::size_t(n - 3) * 3);
  std::vector<double> got = valuesOf(target, "S");
  // The target's last 3 instances were not imported, so only the compared part is kept.
  got.resize(std::size_t(n - 3) * 3);
  EXPECT_EQ(got, expected);
}

// A value of the type at p, read bytewise.
double streamValue(char const* p, DataType type) {
  // memcpy reads the value at any address, which the odd stream offset below needs; the default
  // case reads Float64.
  switch (type) {
    case hINT32: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case hFLOAT32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case hINT64: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return double(v);
    }
    default: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
}

// Rows of several scalar attributes of one width, and of more than a fused
// pass takes, travel out of a range and back into another, through a stream
// that starts at an odd address; nothing beside the range is touched.
TEST_F(AttributeSetBufferTest, StreamsOfScalarsOfOneWidthRoundTrip) {
  struct Case {
    std::vector<DataType> types;
  } const cases[] = {
      {{hINT32, hFLOAT32}},
      {{hINT32, hINT32, hFLOAT32}},
      {std::vector<DataType>(5, hFLOAT32)},
      {std::vector<DataType>(8, hINT32)},
      {std::vector<DataType>(9, hINT32)},
      {{hFLOAT64, hINT64}},
      {std::vector<DataType>(4, hFLOAT64)},
      {std::vector<DataType>(7, hFLOAT64)},
  };
  unsigned int const n = 1000;
  for (Case const& c : cases) {
    // The trace names the attribute count and the byte width of the first type.
    SCOPED_TRACE(std::to_string(c.types.size()) + " parts of " + std::to_string(hUtl::dataTypeSize(c.types[0])));
    AttributeSetBuffer b;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.types.size(); ++k) {
      names.push_back("P" + std::to_string(k));
      b.addAttribute(Attribute(names.back().c_str(), "", c.types[k], 1, 0.0, 0.0));
    }
    b.setNInstances(n);
    // Attribute k holds 1000 * k + i for instance i.
    for (std::size_t k = 0; k < names.size(); ++k) fill(b, names[k].c_str(), 1000.0 * double(k));
    settle(b);
    Layout layout;
    b.getAttributeLayout(layout);
    unsigned int rowBytes = 0;
    // Row size is the sum of the part sizes, e.g. three 4-byte parts give 12.
    for (auto const& part : layout) rowBytes += static_cast<unsigned int>(part.first.getNBytes());

    // Instances 3 to n - 2 at bytes 1 on.
    unsigned int const first = 3, last = n - 2, count = last - first + 1;
    // One guard byte on each side; the stream starts at bytes 1, an odd offset.
    std::vector<char> bytes(std::size_t(count) * rowBytes + 2, 0x55);
    ASSERT_EQ(b.exportRange(bytes.data() + 1, first, last), count * rowBytes);
    EXPECT_EQ(bytes.front(), 0x55);
    EXPECT_EQ(bytes.back(), 0x55);
    for (unsigned int j : {0u, 1u, 5u, 16u, count - 1}) {
      for (auto const& part : layout) {
        // The attribute number k is read back from its name "P<k>".
        std::size_t k = std::stoul(std::string(part.first.getName().c_str()).substr(1));
        EXPECT_EQ(streamValue(bytes.data() + 1 + std::size_t(j) * rowBytes + part.second, part.first.getDataType()),
                  1000.0 * double(k) + first + j)
            << part.first.getName().c_str() << " row " << j;
      }
    }

    // Back into instances 2 to count + 1 of a copy whose values are 0.
    AttributeSetBuffer target(b);
    target.setNInstances(n);
    // Base -1 leaves instance i holding i - 1.
    for (std::string const& name : names) fill(target, name.c_str(), -1.0);
    settle(target);
    target.importRange(bytes.data() + 1, 1, count, 2);
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::vector<double> values = valuesOf(target, names[k].c_str());
      std::vector<double> expected(n);
      for (unsigned int i = 1; i <= n; ++i) expected[i - 1] = i - 1.0;
      // Instance i from 2 on gets row i - 2, i.e. source instance first + i - 2; for k = 1 and i =
      // 2 this is 1003.
      for (unsigned int i = 2; i <= count + 1; ++i) expected[i - 1] = 1000.0 * double(k) + first + (i - 2);
      EXPECT_EQ(values, expected) << names[k];
    }
  }
}

TEST_F(AttributeSetBufferTest, StreamsCarryRecordsWhole) {
  AttributeSetBuffer b;
  build(b, 3);
  b.deleteAttribute(N("X"));  // its field stays in the records
  // The layout starts with BEFORE at offset 99, which must stay in front.
  Layout layout(1, std::make_pair(int32("BEFORE"), 99u));
  ASSERT_EQ(b.getAttributeLayout(layout), 4u);  // appended to what was there
  layout.pop_front();
  std::vector<std::pair<std::string, unsigned int> > parts;
  for (auto const& part : layout) parts.emplace_back(part.first.getName().c_str(), part.second);
  // A and B in attribute-map order, 12 bytes; then the 16-byte record, Y at 4.
  EXPECT_EQ(parts.back(), (std::pair<std::string, unsigned int>("Y", 16)));
  EXPECT_EQ(parts[0].second, 0u);
  // A and B take 4 + 8 = 12 bytes; the record follows at 12, so Y is at 12 + 4 = 16.
  EXPECT_EQ(parts[1].second, parts[0].first == "A" ? 4u : 8u);

  // Each row is 12 bytes of attributes plus the 16-byte record, 28 in all.
  std::vector<char> bytes(3 * 28);
  ASSERT_EQ(b.exportRange(bytes.data(), 1, 3), 84u);
  AttributeSetBuffer target(b);
  target.setNInstances(3);
  valuesOf(target, "Y");  // loaded: emptied by the import
  target.importRange(bytes.data(), 1, 3, 1);
  EXPECT_EQ(valuesOf(target, "A"), (std::vector<double>{11, 12, 13}));
  EXPECT_EQ(valuesOf(target, "Y"), (std::vector<double>{1001, 1002, 1003}));
  EXPECT_EQ(recordInt(target, 2, 0), 102);  // the deleted field came along
}

TEST_F(AttributeSetBufferTest, RefusedStreams) {
  AttributeSetBuffer b;
  build(b, 3);
  char bytes[256] = {};
  struct Case {
    std::function<void()> call;
    std::string reason;
    std::string method;
  };
  // Range checks are shared by export and import. Importing 2 rows from instance 3 would end at 4,
  // past 3.
  Case const cases[] = {
      {[&] { b.exportRange(bytes, 0, 2); }, "Invalid instance range 0-2, AttributeSetBuffer has 3 instances.",
       "AttributeSetBuffer::exportRange"},
      {[&] { b.exportRange(bytes, 2, 4); }, "Invalid instance range 2-4, AttributeSetBuffer has 3 instances.",
       "AttributeSetBuffer::exportRange"},
      {[&] { b.importRange(bytes, 3, 2, 1); }, "Invalid instance range 3-2, AttributeSetBuffer has 3 instances.",
       "AttributeSetBuffer::importRange"},
      {[&] { b.importRange(bytes, 1, 2, 0); }, "Invalid destination instance 0 ... must be greater than zero.",
       "AttributeSetBuffer::importRange"},
      {[&] { b.importRange(bytes, 1, 2, 3); },
       "Importing the instance range 1-2 to instance 3 exceeds the capacity of the buffer (3 instances)",
       "AttributeSetBuffer::importRange"},
  };
  for (Case const& c : cases) {
    Raised r = raisedBy(c.call);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.method, c.method);
  }
  // The refused calls left A as it was.
  EXPECT_EQ(valuesOf(b, "A"), (std::vector<double>{11, 12, 13}));

  // Once X is dirty, export, import and layout building are all refused, and the layout list stays
  // empty.
  b.updateAttributeAndData(N("X"));
  EXPECT_EQ(raisedBy([&] { b.exportRange(bytes, 1, 1); }).reason,
            "Reading instances from/to dirty attribute set buffers is not supported yet!");
  EXPECT_EQ(raisedBy([&] { b.importRange(bytes, 1, 1, 1); }).reason,
            "Reading instances from/to dirty attribute set buffers is not supported yet!");
  Layout layout;
  Raised r = raisedBy([&] { b.getAttributeLayout(layout); });
  EXPECT_EQ(r.reason, "Building a layout containing dirty attribute set buffers is not supported yet!");
  EXPECT_EQ(r.method, "AttributeSetBuffer::getAttributeLayout");
  EXPECT_TRUE(layout.empty());

  // Texts have no byte form: no stream holds them.
  AttributeSetBuffer texts;
  texts.addAttribute(Attribute("NAME", "", hSTRING, 1, 0.0, 0.0));
  texts.setNInstances(2);
  settle(texts);
  for (auto call : std::vector<std::function<void()> >{[&] { texts.exportRange(bytes, 1, 2); },
                                                        [&] { texts.importRange(bytes, 1, 2, 1); },
                                                        [&] { texts.getAttributeLayout(layout); }})
    EXPECT_EQ(raisedBy(call).reason, "Attribute 'NAME' has no fixed byte form and cannot be part of a byte stream.");
}

// --- identity CRC ----------------------------------------------------------------------------

TEST_F(AttributeSetBufferTest, IdentityCRC) {
  AttributeSetBuffer b;
  b.addAttribute(int32("ONE"));
  // One attribute outside record buffers at position 0: the CRC of (0, 0,
  // "ONE"), folded into 0, words in little-endian order.
  unsigned char zero[4] = {0, 0, 0, 0};
  // The CRC is chained: seeded with 0, then two zero words, then the 3 name bytes.
  unsigned int one = hUtl::calculateCRC(zero, 4, 0);
  one = hUtl::calculateCRC(zero, 4, one);
  one = hUtl::calculateCRC(reinterpret_cast<unsigned char const*>("ONE"), 3, one);
  // The chained value is split into bytes least significant first, and then checksummed again from
  // 0.
  unsigned char folded[4] = {static_cast<unsigned char>(one), static_cast<unsigned char>(one >> 8),
                             static_cast<unsigned char>(one >> 16), static_cast<unsigned char>(one >> 24)};
  EXPECT_EQ(b.getAttributeIDCRC(), hUtl::calculateCRC(folded, 4, 0));

  std::vector<unsigned int> seen{b.getAttributeIDCRC()};
  // Each change must give a CRC that repeats on a second call and differs from every earlier one.
  auto expectNew = [&](char const* what) {
    unsigned int crc = b.getAttributeIDCRC();
    EXPECT_EQ(b.getAttributeIDCRC(), crc) << what;
    for (unsigned int earlier : seen) EXPECT_NE(crc, earlier) << what;
    seen.push_back(crc);
  };
  b.addAttribute(int32("TWO"));
  expectNew("added");
  b.renameAttribute(N("TWO"), N("ZWEI"));
  expectNew("renamed");
  b.addRecordBuffer(hString("RB"), RecordBuffer(4), {int32("R")});
  expectNew("record buffer");
  b.deleteAttribute(N("ONE"));
  expectNew("deleted");
  b.setNInstances(3);  // instances do not count
  EXPECT_EQ(b.getAttributeIDCRC(), seen.back());
}

}  // namespace

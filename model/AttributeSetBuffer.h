#ifndef MODEL_ATTRIBUTESETBUFFER_H
#define MODEL_ATTRIBUTESETBUFFER_H

#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "model/Attribute.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

class RecordBuffer;

// The values of one attribute set in memory: attributes over one common
// number of instances, numbered from 1. Each attribute keeps its values in
// its own array, or lives in a field of the fixed-length records of a record
// buffer (one record per instance, numeric values of one element only).
//
// A record-buffer attribute has its values only in the records until it is
// read or updated ("loaded": they are copied out into its own array); an
// update marks it dirty, and multiplex() writes dirty values back into the
// records. setNInstances and importRange return such attributes to the
// records-only state.
//
// Copying or assigning a buffer copies its layout only (attributes, record
// buffers, no instances); readBufferRange then fills such a copy. Attributes
// are paired by name and record buffers by name between two buffers; a
// destination of another layout is refused before anything changes.
//
// Attributes are kept in the order of their interned name identities
// ("attribute-map order"); the order the user sees is the order of addition,
// closed up after a deletion. exportRange and importRange move instances as
// a flat byte stream: per instance, the values of every attribute outside
// record buffers in attribute-map order, then the record of every record
// buffer in name order, in this machine's representation; getAttributeLayout
// describes it. String and variable-length attributes have no fixed byte
// form and cannot take part in the stream.
//
// Every refusal is a fatal report (Message::fatal) with the origin
// "AttributeSetBuffer::" and the operation; range, capacity, count, name and
// layout checks come before any change.
class AttributeSetBuffer {
 public:
  AttributeSetBuffer();
  // The layout of other, without instances.
  AttributeSetBuffer(AttributeSetBuffer const& other);
  AttributeSetBuffer& operator=(AttributeSetBuffer const& other);
  ~AttributeSetBuffer();

  unsigned int getNInstances() const;
  // Deleted attributes whose field still takes its place in the records.
  unsigned int getNDeleted() const;
  bool hasAttribute(hUCString const& name) const;
  bool hasAttribute(hUCStringTableData const* const& id) const;
  bool isDirty(hUCString const& name) const;
  // Refills list with the descriptions, in the user-visible order.
  std::list<Attribute>& getAttributeList(std::list<Attribute>& list) const;
  // CRC-32 over the identities of the attributes (record buffer, position,
  // name), kept until an attribute or record buffer is added, renamed or
  // deleted or an attribute replaced.
  unsigned int getAttributeIDCRC() const;
  // The number (AttributeChangeCount::next) of the latest change of the
  // attributes: taken when the buffer is made or assigned and whenever an
  // attribute or record buffer is added, renamed or deleted or an attribute
  // replaced (setAttributeAndData).
  unsigned long long getAttributeChanges() const { return myAttributeChanges; }
  // Appends (description, byte offset within an instance's part of the
  // stream) per attribute of the byte stream; the list's size.
  unsigned int getAttributeLayout(std::list<std::pair<Attribute, unsigned int> >& layout) const;

  // Adds an attribute sized to the instances (dirty when there are any).
  void addAttribute(Attribute const& description);
  // Adds a record buffer of the prototype's kind and record length whose
  // records hold the attributes side by side, one element each, in list order.
  void addRecordBuffer(hString name, RecordBuffer const& prototype, std::list<Attribute> const& attributes);
  // The attribute keeps its values, flags and position.
  void renameAttribute(hUCString const& oldName, hUCString const& newName);
  // Nothing for a name not held; a record-buffer attribute's field stays in
  // the records.
  void deleteAttribute(hUCString const& name);
  // Replaces the stored attribute of that name by values (description and
  // values; values is left without instances). values must have the buffer's
  // number of instances. A record-buffer attribute whose bytes per instance
  // change leaves its record buffer.
  void setAttributeAndData(Attribute& values);
  // The stored attribute with all its values; the update form marks it dirty.
  Attribute& updateAttributeAndData(hUCString const& name);
  Attribute& updateAttributeAndData(hUCStringTableData const* id);
  Attribute& readAttributeAndData(hUCString const& name);
  Attribute& readAttributeAndData(hUCStringTableData const* id);
  // An attribute outside record buffers, as it is.
  Attribute& loadAttributeData(hUCString const& name);
  // The start of the records of the record buffer of that name, else the
  // first value of the attribute of that name (not a record-buffer one).
  void* getPointer(hString const& name);

  // Sets the count; attributes whose count differs get new values.
  void setNInstances(unsigned int n);
  // Adds n instances at the end, keeping the values.
  void addInstances(unsigned int n);
  // Removes the last n instances (no more than there are).
  void deleteInstances(unsigned int n);
  // New instance i takes old instance instances[i - 1]; repetitions allowed.
  void keepInstances(std::vector<unsigned int> const& instances);

  // Resizes destination to last - first + 1 instances and fills it with the
  // instances first to last.
  void readBufferRange(AttributeSetBuffer& destination, unsigned int first, unsigned int last) const;
  // Copies the instances first to last into destination's instances from
  // destinationStart on; destination is not resized. Not for dirty buffers.
  void readBufferRange(AttributeSetBuffer& destination, unsigned int first, unsigned int last,
                       unsigned int destinationStart) const;
  void readBufferInstances(AttributeSetBuffer& destination, std::vector<unsigned int> const& instances,
                           unsigned int destinationStart) const;
  // Writes the stream of the instances first to last; its length in bytes.
  unsigned int exportRange(char* bytes, unsigned int first, unsigned int last) const;
  // Reads a stream of the instances first to last (numbers of the stream)
  // into instances destinationStart on.
  void importRange(char const* bytes, unsigned int first, unsigned int last, unsigned int destinationStart);
  // Writes dirty record-buffer attributes back into their records; false
  // when the records no longer match the layout (deleted attributes, or an
  // attribute whose element size changed, which is left out).
  bool multiplex();

  class AttributeSetBufferImp;

 private:
  std::unique_ptr<AttributeSetBufferImp> myImp;
  // The attributes have changed: a new change number, the CRC made afresh.
  void myAttributesChanged();

  mutable bool myCRCValid;
  mutable unsigned int myCRC;
  unsigned long long myAttributeChanges;
};

#endif

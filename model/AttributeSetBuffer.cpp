/*
 * Keeps the values of a set of attributes for instances numbered from 1, each attribute found by
 * the interned identity of its name. An attribute either holds its own values or is a fixed-width
 * field in the records of a named RecordBuffer; load copies such a field out on first access, and
 * multiplex writes changed (dirty) ones back. Every layout change drops the cached CRC and takes a
 * new change stamp. Instances are copied between buffers of one layout, after checkSameLayout, or
 * to and from a byte stream of one row per instance, laid out as getAttributeLayout reports.
 */
#include "model/AttributeSetBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "framework/RecordBuffer.h"
#include "model/AttributeChangeCount.h"
#include "model/AttributeHelper.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

typedef hUCStringTable::ID ID;

// Message formats shared by the checks below; rangeText takes first, last and the instance count
// in that order.
char const* const dirtyText = "Reading instances from/to dirty attribute set buffers is not supported yet!";
char const* const rangeText = "Invalid instance range %d-%d, AttributeSetBuffer has %d instances.";
char const* const notStoredText = "Attribute '%s' is not stored in this AttributeSetBuffer.";
char const* const startText = "Invalid destination instance %d ... must be greater than zero.";

// The interned identity of a name as attributes intern it (stripped), or
// null when no attribute was ever given that name; nothing is interned.
ID existingID(hUCString const& name) {
  ID id = hUCStringTable::invalidID;
  // Names are known without surrounding blanks and tabs; most have none and
  // are looked up as they stand, without a copy.
  char const* const text = name.c_str();
  int const n = name.length();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Only a name that begins or ends with a blank or tab is copied and stripped, so ' size\t' finds
  // the identity of 'size'; an empty name skips the test of its first and last characters.
  if (n > 0 && (blank(text[0]) || blank(text[n - 1]))) {
    hUCString stripped(name);
    stripped.strip();
    Attribute::getStringTable().exists(stripped, &id);
  } else {
    Attribute::getStringTable().exists(name, &id);
  }
  return id;
}

// An empty text for a null identity, so refusals for unknown names still format.
char const* nameOf(ID id) { return id != nullptr ? id->text.c_str() : ""; }

// Values of a fixed number of bytes per instance that may be copied as bytes.
bool hasByteForm(Attribute const& a) {
  // Only the five fixed-width numeric types qualify, and only when not variable-length; every
  // other type is refused wherever a byte form is needed.
  switch (a.getDataType()) {
    case hINT16:
    case hINT32:
    case hINT64:
    case hFLOAT32:
    case hFLOAT64:
      return !a.isVariableLength();
    default:
      return false;
  }
}

void copyBytes(void* to, void const* from, std::size_t n) {
  // A zero count returns before memcpy, so a null pointer for an empty range never reaches it.
  if (n > 0) std::memcpy(to, from, n);
}

void appendLittleEndian(unsigned char* bytes, std::uint32_t value) {
  // Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01 on any host.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned int crcOfWord(std::uint32_t value, unsigned int crc) {
  unsigned char bytes[4];
  appendLittleEndian(bytes, value);
  // Hashing the word in a fixed byte order keeps the CRC independent of the host's byte order; crc
  // carries the running value from earlier calls.
  return hUtl::calculateCRC(bytes, 4, crc);
}

// One part of an instance in the byte stream: a run of bytes per instance
// at a fixed stride.
struct StreamPart {
  unsigned char* base;  // instance 1
  std::size_t bytes;    // per instance, also the stride
};

// Copies one element of B bytes (any size when B is 0).
template <std::size_t B>
struct Element {
  // The size is the constant B; the run-time byte count is unused here.
  static void copy(unsigned char* to, unsigned char const* from, std::size_t) { std::memcpy(to, from, B); }
};
template <>
struct Element<0> {
  // The general case copies the run-time byte count, for widths other than 2, 4 and 8.
  static void copy(unsigned char* to, unsigned char const* from, std::size_t bytes) { std::memcpy(to, from, bytes); }
};

// Moves one part's values of n instances between its own block (column) and
// the rows of the stream, one element of `bytes` each.
template <std::size_t B>
void intoRows(unsigned char* rows, std::size_t rowBytes, unsigned char const* column, std::size_t bytes,
              std::size_t n) {
  // Row i starts i * rowBytes bytes in, element i of the column i * bytes in; with rowBytes 12 and
  // bytes 4, element 3 lands 36 bytes into the rows, at this part's place in the row.
  for (std::size_t i = 0; i < n; ++i) Element<B>::copy(rows + i * rowBytes, column + i * bytes, bytes);
}

template <std::size_t B>
void fromRows(unsigned char const* rows, std::size_t rowBytes, unsigned char* column, std::size_t bytes,
              std::size_t n) {
  // The reverse of intoRows: element i of the column is gathered from the same place in row i.
  for (std::size_t i = 0; i < n; ++i) Element<B>::copy(column + i * bytes, rows + i * rowBytes, bytes);
}

void moveColumn(unsigned char* rows, std::size_t rowBytes, unsigned char* column, std::size_t bytes, std::size_t n) {
  // The writable-rows overload moves column values into the rows. Widths of 2, 4 and 8 bytes get a
  // fixed-size copy; any other width, for example 12, takes the general one.
  switch (bytes) {
    case 2:
      return intoRows<2>(rows, rowBytes, column, bytes, n);
    case 4:
      return intoRows<4>(rows, rowBytes, column, bytes, n);
    case 8:
      return intoRows<8>(rows, rowBytes, column, bytes, n);
    default:
      return intoRows<0>(rows, rowBytes, column, bytes, n);
  }
}

void moveColumn(unsigned char const* rows, std::size_t rowBytes, unsigned char* column, std::size_t bytes,
                std::size_t n) {
  // The const-rows overload moves values out of the rows into the column, with the same choice of
  // copy by width.
  switch (bytes) {
    case 2:
      return fromRows<2>(rows, rowBytes, column, bytes, n);
    case 4:
      return fromRows<4>(rows, rowBytes, column, bytes, n);
    case 8:
      return fromRows<8>(rows, rowBytes, column, bytes, n);
    default:
      return fromRows<0>(rows, rowBytes, column, bytes, n);
  }
}

// The constness of stream picks the direction: a writable stream is filled from the column, a
// const one is copied into it. Used when a single part makes each row exactly its element.
void copyBlock(unsigned char* stream, unsigned char* column, std::size_t bytes) { std::memcpy(stream, column, bytes); }
void copyBlock(unsigned char const* stream, unsigned char* column, std::size_t bytes) {
  std::memcpy(column, stream, bytes);
}

// Rows of K elements of E bytes each (K scalar attributes of one width),
// moved between the stream and the K columns in one pass. Stride and widths
// are known at compile time, so the compiler turns the element copies into
// vector loads and shuffles; the columns and the stream never overlap.
template <std::size_t E, std::size_t K>
void moveRows(unsigned char* __restrict rows, unsigned char* const* columns, std::size_t n) {
  // Local copies of the column pointers, declared restrict, state that no column aliases another
  // or the rows.
  unsigned char* __restrict from[K];
  for (std::size_t k = 0; k < K; ++k) from[k] = columns[k];
  // Element k of 0-based instance i sits at (i * K + k) * E in the rows; with E 4 and K 3, the
  // second element of instance 2 starts at 28 bytes.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < K; ++k) std::memcpy(rows + (i * K + k) * E, from[k] + i * E, E);
}

template <std::size_t E, std::size_t K>
void moveRows(unsigned char const* __restrict rows, unsigned char* const* columns, std::size_t n) {
  unsigned char* __restrict to[K];
  for (std::size_t k = 0; k < K; ++k) to[k] = columns[k];
  // Scatters the rows back into the K columns, the reverse of the writable overload.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < K; ++k) std::memcpy(to[k] + i * E, rows + (i * K + k) * E, E);
}

template <std::size_t E, class Byte>
bool moveRowsOf(std::size_t k, Byte* rows, unsigned char* const* columns, std::size_t n) {
  // Turns the count into the constant K for 2 to 8 parts; any other count moves nothing and
  // returns false.
  switch (k) {
    case 2:
      moveRows<E, 2>(rows, columns, n);
      return true;
    case 3:
      moveRows<E, 3>(rows, columns, n);
      return true;
    case 4:
      moveRows<E, 4>(rows, columns, n);
      return true;
    case 5:
      moveRows<E, 5>(rows, columns, n);
      return true;
    case 6:
      moveRows<E, 6>(rows, columns, n);
      return true;
    case 7:
      moveRows<E, 7>(rows, columns, n);
      return true;
    case 8:
      moveRows<E, 8>(rows, columns, n);
      return true;
    default:
      return false;
  }
}

// The rows of 2 to 8 parts that are all 4 or all 8 bytes, in one pass;
// false (nothing moved) for any other layout.
template <class Byte>
bool moveEqualRows(std::vector<StreamPart> const& parts, std::uint64_t at, std::uint64_t n, Byte* stream) {
  // Column pointers already advanced to the first moved instance; eight slots match the largest K
  // that moveRowsOf handles.
  unsigned char* columns[8];
  std::size_t k = 0;
  std::size_t width = 0;
  for (StreamPart const& part : parts) {
    if (part.bytes == 0) continue;
    // A ninth non-empty part, or a width other than the first one's, gives up before anything is
    // moved, so the caller can fall back to the blocked copy.
    if (k == 8 || (width != 0 && part.bytes != width)) return false;
    width = part.bytes;
    columns[k++] = part.base + at * part.bytes;
  }
  // Other widths, such as three int16 attributes, are left to the caller's general path.
  if (width == 4) return moveRowsOf<4>(k, stream, columns, std::size_t(n));
  if (width == 8) return moveRowsOf<8>(k, stream, columns, std::size_t(n));
  return false;
}

// Moves n instances, from the 0-based instance at of the parts, between the
// parts and a stream of one row per instance: into the stream when it is
// writable, out of it when it is const. A single part is one block copy;
// rows of a few parts of one small width are moved in one pass; otherwise
// the rows are filled part by part in blocks that stay in the cache.
template <class Byte>
void moveInstances(std::vector<StreamPart> const& parts, std::uint64_t at, std::uint64_t n, Byte* stream) {
  std::size_t rowBytes = 0;
  std::size_t nonEmpty = 0;
  for (StreamPart const& part : parts) {
    rowBytes += part.bytes;
    if (part.bytes > 0) ++nonEmpty;
  }
  // A row of no bytes or an empty range moves nothing; the parts' bases may then be null.
  if (rowBytes == 0 || n == 0) return;
  // With one non-empty part a row is that part's element, so the n rows are one contiguous run of
  // n * bytes from its block.
  if (nonEmpty == 1) {
    for (StreamPart const& part : parts)
      if (part.bytes > 0) copyBlock(stream, part.base + at * part.bytes, std::size_t(n) * part.bytes);
    return;
  }
  if (moveEqualRows(parts, at, n, stream)) return;
  // A block is as many rows as fit 65536 bytes, at least one: rows of 28 bytes give 65536 / 28 =
  // 2340 rows; rows wider than 65536 bytes go one at a time.
  std::uint64_t const block = std::max<std::uint64_t>(1, (std::uint64_t(1) << 16) / rowBytes);
  for (std::uint64_t done = 0; done < n; done += block) {
    std::size_t m = std::size_t(std::min(block, n - done));
    Byte* rows = stream + done * rowBytes;
    // Each part fills its own slot in every row of the block, rows advancing past its bytes so the
    // next part lands after it; parts of no bytes take no slot.
    for (StreamPart const& part : parts) {
      if (part.bytes == 0) continue;
      moveColumn(rows, rowBytes, part.base + (at + done) * part.bytes, part.bytes, m);
      rows += part.bytes;
    }
  }
}

}  // namespace

// Holds all state of an AttributeSetBuffer: the instance count, attribute entries by interned
// name, record buffers by name, and deleted record-buffer fields. Entries point at BufferInfo
// objects owned by myRecordBuffers, so replacing a BufferInfo means redirecting those pointers.
class AttributeSetBuffer::AttributeSetBufferImp {
 public:
  // count enters getAttributeIDCRC; it is not lowered on delete, while cloneLayout and
  // keepInstances recount it from the attributes linked at the time.
  struct BufferInfo {
    int count = 0;  // attributes ever linked to it
    std::unique_ptr<RecordBuffer> buffer;
  };

  // A record-buffer attribute has values only in its records until load copies them in (loaded);
  // dirty marks values changed through this buffer, which for a record-buffer attribute are not
  // yet in its records.
  struct AttrInfo {
    bool stored = false;
    bool dirty = false;
    bool inRecordBuffer = false;
    bool loaded = false;
    int offset = 0;  // of the field in each record
    int index = -1;  // user-visible position
    // The width of one value as added; a field occupies exactly this many bytes at offset in every
    // record.
    std::uint32_t elementBytes = 0;
    Attribute attribute;
    // The record buffer holding the field; null for an attribute with its own values, including
    // one detached by setAttributeAndData.
    BufferInfo* buffer = nullptr;

    // True when attribute holds a value per instance: always for own-value attributes, for
    // record-buffer ones only once loaded; instance-count changes resize just these.
    bool hasOwnValues() const { return !inRecordBuffer || loaded; }
  };

  // Ordered by interned identity, not by name or index; stream parts, the CRC and the layout all
  // walk this order, so they agree with each other.
  typedef std::map<ID, AttrInfo> AttrMap;
  typedef std::map<hString, std::unique_ptr<BufferInfo> > BufferMap;

  // The count that record buffers and own-value attributes are allocated or resized to.
  std::uint32_t myNInstances = 0;
  AttrMap myAttributes;
  BufferMap myRecordBuffers;
  // Record-buffer attributes removed by deleteAttribute, kept for their field's place; while any
  // exist, multiplex reports false.
  AttrMap myDeletedAttributes;

  AttrInfo* find(ID id) {
    auto at = myAttributes.find(id);
    return at == myAttributes.end() ? nullptr : &at->second;
  }
  AttrInfo const* find(ID id) const {
    auto at = myAttributes.find(id);
    return at == myAttributes.end() ? nullptr : &at->second;
  }

  // The entry for an identity, or a fatal 'not stored' message naming the caller.
  AttrInfo& stored(ID id, char const* origin) {
    AttrInfo* info = find(id);
    if (info == nullptr) Message::fatal(origin, 0, notStoredText, nameOf(id));
    return *info;
  }
  AttrInfo& stored(hUCString const& name, char const* origin) {
    AttrInfo* info = find(existingID(name));
    if (info == nullptr) Message::fatal(origin, 0, notStoredText, name.c_str());
    return *info;
  }

  // A record-buffer attribute whose field still has the size and form it was
  // added with, so that its values can move between it and the records.
  static bool fieldMatches(AttrInfo const& info) {
    return hasByteForm(info.attribute) && info.attribute.getNBytes() == static_cast<int>(info.elementBytes);
  }

  // Copies a record-buffer attribute's values out of its records.
  void load(AttrInfo& info, char const* origin) {
    // Own-value attributes and fields already copied out are left alone, so a repeated read keeps
    // changes made through the returned attribute.
    if (!info.inRecordBuffer || info.loaded) return;
    // A field whose attribute now has another width or a non-numeric type would be misread, so it
    // is refused.
    if (!fieldMatches(info))
      Message::fatal(origin, 0, "Attribute '%s' no longer matches its field of %u bytes in the records.",
                     info.attribute.getName().c_str(), info.elementBytes);
    // Sized to the buffer's count, then filled straight from the records at the field's offset;
    // with no instances the attribute stays empty.
    info.attribute.resize(myNInstances, nullptr, nullptr, nullptr);
    if (myNInstances > 0)
      info.buffer->buffer->extractRange(info.attribute.getPointer(1), static_cast<int>(info.elementBytes),
                                        myNInstances, info.offset, 1);
    info.loaded = true;
  }

  // Empties a loaded record-buffer attribute: its records are about to change.
  static void unload(AttrInfo& info) {
    // Only a loaded record-buffer attribute is emptied, to reload from the changed records on next
    // access. The callers that change records refuse dirty record-buffer attributes first, so no
    // change is dropped here.
    if (!info.inRecordBuffer || !info.loaded) return;
    info.attribute.resize(0, nullptr, nullptr, nullptr);
    info.loaded = false;
  }

  // anyDirty counts own-value attributes too; anyDirtyInRecords only record-buffer ones, whose
  // changes their records do not yet hold.
  bool anyDirty() const {
    for (auto const& entry : myAttributes)
      if (entry.second.dirty) return true;
    return false;
  }

  bool anyDirtyInRecords() const {
    for (auto const& entry : myAttributes)
      if (entry.second.dirty && entry.second.inRecordBuffer) return true;
    return false;
  }

  // A copy of the layout: descriptions, flags dirty and loaded clear, new
  // empty record buffers of the same kinds, no instances.
  std::unique_ptr<AttributeSetBufferImp> cloneLayout() const {
    // Record buffers are made first so the counterpart map can redirect each copied entry from the
    // source's BufferInfo to the new one.
    std::unique_ptr<AttributeSetBufferImp> copy(new AttributeSetBufferImp);
    std::map<BufferInfo const*, BufferInfo*> counterpart;
    for (auto const& entry : myRecordBuffers) {
      std::unique_ptr<BufferInfo> info(new BufferInfo);
      info->buffer.reset(entry.second->buffer->createNew());
      counterpart[entry.second.get()] = info.get();
      copy->myRecordBuffers.emplace(entry.first, std::move(info));
    }
    for (auto const& entry : myAttributes) {
      AttrInfo& info = copy->myAttributes[entry.first];
      info = entry.second;  // the description only
      info.dirty = false;
      info.loaded = false;
      if (info.buffer != nullptr) {
        info.buffer = counterpart.at(entry.second.buffer);
        // Counts are rebuilt from the attributes linked now, so a source count raised by earlier
        // deletions is not carried over.
        ++info.buffer->count;
      }
    }
    // Deleted fields are copied too, so the copy's getNDeleted and multiplex answer as the
    // source's do.
    for (auto const& entry : myDeletedAttributes) copy->myDeletedAttributes[entry.first] = entry.second;
    return copy;
  }

  // The checks that the destination has this layout, by name.
  void checkSameLayout(AttributeSetBufferImp const& destination, char const* origin) const {
    // Reading into itself is refused, since the destination is resized or overwritten while it is
    // still being read.
    if (&destination == this)
      Message::fatal(origin, 0, "An AttributeSetBuffer cannot be read into itself.");
    // The refusal names the first attribute in the set's order that does not
    // match: the map's order is that of the names' interned identities,
    // which depends on what the process interned before.
    AttrMap::value_type const* first = nullptr;
    bool missing = false;
    // Keeps the mismatch with the lowest index seen; entries above that index are skipped since
    // they cannot replace it. A mismatch is a missing name, or an attribute kept in records on one
    // side and with its own values on the other.
    for (auto const& entry : myAttributes) {
      if (first != nullptr && entry.second.index > first->second.index) continue;
      AttrInfo const* other = destination.find(entry.first);
      if (other != nullptr && other->inRecordBuffer == entry.second.inRecordBuffer) continue;
      first = &entry;
      missing = other == nullptr;
    }
    if (first != nullptr && missing)
      Message::fatal(origin, 0, "Attribute '%s' is not stored in the destination AttributeSetBuffer.",
                     nameOf(first->first));
    if (first != nullptr)
      Message::fatal(origin, 0, "Attribute '%s' is not kept the same way in the destination AttributeSetBuffer.",
                     nameOf(first->first));
    // Each source record buffer must exist by name with the same record length, since records are
    // copied whole; extra attributes or buffers in the destination are not refused.
    for (auto const& entry : myRecordBuffers) {
      auto other = destination.myRecordBuffers.find(entry.first);
      if (other == destination.myRecordBuffers.end())
        Message::fatal(origin, 0, "RecordBuffer '%s' is not part of the destination AttributeSetBuffer.",
                       entry.first.c_str());
      int mine = entry.second->buffer->getRecordLength();
      int theirs = other->second->buffer->getRecordLength();
      if (mine != theirs)
        Message::fatal(origin, 0, "RecordBuffer '%s' has records of %d bytes, but %d in the destination.",
                       entry.first.c_str(), mine, theirs);
    }
  }

  // Copies n records of every record buffer from first into destination's from destinationFirst.
  void copyRecords(AttributeSetBufferImp& destination, std::uint32_t first, std::uint32_t n,
                   std::uint32_t destinationFirst) const {
    // Each buffer's n records go as one block of n times the record length, from record first into
    // record destinationFirst onward.
    if (n == 0) return;
    for (auto const& entry : myRecordBuffers) {
      RecordBuffer const& from = *entry.second->buffer;
      RecordBuffer& to = *destination.myRecordBuffers.at(entry.first)->buffer;
      std::size_t bytes = std::size_t(n) * std::size_t(from.getRecordLength());
      copyBytes(to.getBuffer(destinationFirst, 0), from.getBuffer(first, 0), bytes);
    }
  }

  // The parts of the stream in order, after the checks that every attribute
  // outside record buffers has a byte form and all its instances.
  std::vector<StreamPart> streamParts(char const* origin) {
    // Parts follow getAttributeLayout: own-value attributes in map order, then each record
    // buffer's whole record in name order; record-buffer attributes are skipped, their bytes
    // travelling inside the records.
    std::vector<StreamPart> parts;
    for (auto& entry : myAttributes) {
      AttrInfo& info = entry.second;
      if (info.inRecordBuffer) continue;
      Attribute& a = info.attribute;
      if (!hasByteForm(a))
        Message::fatal(origin, 0, "Attribute '%s' has no fixed byte form and cannot be part of a byte stream.",
                       a.getName().c_str());
      // An attribute of another length would make the stride walk past its values, so its count
      // must equal the buffer's.
      if (a.getNInstances() != myNInstances)
        Message::fatal(origin, 0, "Attribute '%s' has %u instances, but the buffer has %u.", a.getName().c_str(),
                       a.getNInstances(), myNInstances);
      std::size_t bytes = std::size_t(a.getNBytes());
      // The base is null with no instances or no bytes; moveInstances skips parts of no bytes and
      // moves nothing when there are no instances.
      unsigned char* base = (myNInstances > 0 && bytes > 0) ? static_cast<unsigned char*>(a.getPointer(1)) : nullptr;
      parts.push_back({base, bytes});
    }
    for (auto& entry : myRecordBuffers) {
      RecordBuffer& records = *entry.second->buffer;
      std::size_t bytes = std::size_t(records.getRecordLength());
      unsigned char* base = (myNInstances > 0 && bytes > 0) ? static_cast<unsigned char*>(records.getBuffer(0, 0))
                                                             : nullptr;
      parts.push_back({base, bytes});
    }
    return parts;
  }
};

// --- construction -----------------------------------------------------------------------------

AttributeSetBuffer::AttributeSetBuffer()
    : myImp(new AttributeSetBufferImp),
      myCRCValid(false),
      myCRC(0),
      myAttributeChanges(AttributeChangeCount::next()) {}

// A copy takes the source's layout only, with no instances, keeps the source's cached CRC and its
// validity, and gets a change stamp of its own.
AttributeSetBuffer::AttributeSetBuffer(AttributeSetBuffer const& other)
    : myImp(other.myImp->cloneLayout()),
      myCRCValid(other.myCRCValid),
      myCRC(other.myCRC),
      myAttributeChanges(AttributeChangeCount::next()) {}

AttributeSetBuffer& AttributeSetBuffer::operator=(AttributeSetBuffer const& other) {
  // Self-assignment keeps the buffer, its values and its stamp; otherwise the current instances
  // and values are dropped for an empty copy of other's layout.
  if (this == &other) return *this;
  myImp = other.myImp->cloneLayout();
  myCRCValid = other.myCRCValid;
  myCRC = other.myCRC;
  myAttributeChanges = AttributeChangeCount::next();
  return *this;
}

// Every layout change passes here: the CRC is recomputed on next request and a new stamp is taken
// from AttributeChangeCount::next().
void AttributeSetBuffer::myAttributesChanged() {
  myCRCValid = false;
  myAttributeChanges = AttributeChangeCount::next();
}

AttributeSetBuffer::~AttributeSetBuffer() {}

// --- queries --------------------------------------------------------------------------------------

unsigned int AttributeSetBuffer::getNInstances() const { return myImp->myNInstances; }

// Counts deleted record-buffer attributes only; deleting an own-value attribute adds nothing.
unsigned int AttributeSetBuffer::getNDeleted() const {
  return static_cast<unsigned int>(myImp->myDeletedAttributes.size());
}

bool AttributeSetBuffer::hasAttribute(hUCString const& name) const {
  // An unknown name has no identity and so cannot be stored; the lookup interns nothing.
  ID id = existingID(name);
  return id != nullptr && myImp->find(id) != nullptr;
}

// Looks the identity up as given; unlike the name form, no stripping applies.
bool AttributeSetBuffer::hasAttribute(hUCStringTableData const* const& id) const { return myImp->find(id) != nullptr; }

bool AttributeSetBuffer::isDirty(hUCString const& name) const {
  // An unknown name ends in a fatal message rather than false.
  return myImp->stored(name, "AttributeSetBuffer::isDirty").dirty;
}

std::list<Attribute>& AttributeSetBuffer::getAttributeList(std::list<Attribute>& list) const {
  // Slots by index: indices run 0 to size - 1 without gaps, since additions take the next one and
  // deletions shift higher ones down. Entries B at 0, C at 1, A at 2 give B, C, A.
  std::vector<Attribute const*> ordered(myImp->myAttributes.size(), nullptr);
  for (auto const& entry : myImp->myAttributes) {
    std::size_t at = static_cast<std::size_t>(entry.second.index);
    if (at < ordered.size()) ordered[at] = &entry.second.attribute;
  }
  // Unloaded record-buffer attributes appear as their description without values.
  list.clear();
  for (Attribute const* a : ordered)
    if (a != nullptr) list.push_back(*a);
  return list;
}

unsigned int AttributeSetBuffer::getAttributeIDCRC() const {
  // Each attribute contributes a CRC, started from 0, of its linked count, its index and its name
  // bytes; that value is folded into the running CRC as one word, in map order.
  if (!myCRCValid) {
    unsigned int crc = 0;
    for (auto const& entry : myImp->myAttributes) {
      auto const& info = entry.second;
      // Own-value attributes contribute a count of 0.
      std::uint32_t linked = info.buffer != nullptr ? static_cast<std::uint32_t>(info.buffer->count) : 0;
      unsigned int one = crcOfWord(linked, 0);
      one = crcOfWord(static_cast<std::uint32_t>(info.index), one);
      hUCString const& name = info.attribute.getName();
      one = hUtl::calculateCRC(reinterpret_cast<unsigned char const*>(name.c_str()),
                               static_cast<unsigned>(name.length()), one);
      crc = crcOfWord(one, crc);
    }
    myCRC = crc;
    myCRCValid = true;
  }
  return myCRC;
}

// Describes one stream row: each stored attribute with its byte offset in the row, appended after
// any entries layout already holds; returns layout's size after appending.
unsigned int AttributeSetBuffer::getAttributeLayout(std::list<std::pair<Attribute, unsigned int> >& layout) const {
  static char const* const origin = "AttributeSetBuffer::getAttributeLayout";
  typedef AttributeSetBufferImp::AttrInfo AttrInfo;
  std::list<std::pair<Attribute, unsigned int> > made;
  std::uint64_t offset = 0;
  for (auto const& entry : myImp->myAttributes) {
    AttrInfo const& info = entry.second;
    if (info.inRecordBuffer) {
      // A dirty field's current values are not in the records the stream carries, so no layout is
      // given.
      if (info.dirty)
        Message::fatal(origin, 0, "Building a layout containing dirty attribute set buffers is not supported yet!");
      continue;
    }
    if (!hasByteForm(info.attribute))
      Message::fatal(origin, 0, "Attribute '%s' has no fixed byte form and cannot be part of a byte stream.",
                     info.attribute.getName().c_str());
    // Own-value attributes come first, packed in map order: int32 then float64 sit at 0 and 4, and
    // the row goes on at 12.
    made.emplace_back(info.attribute, static_cast<unsigned int>(offset));
    offset += static_cast<std::uint64_t>(info.attribute.getNBytes());
  }
  // A record-buffer attribute sits at its field's place in the record, which
  // the stream carries whole (deleted fields and unused bytes included).
  for (auto const& buffer : myImp->myRecordBuffers) {
    std::vector<AttrInfo const*> fields;
    for (auto const& entry : myImp->myAttributes)
      if (entry.second.inRecordBuffer && entry.second.buffer == buffer.second.get()) fields.push_back(&entry.second);
    // stable_sort orders the fields by their place in the record; fields at the same offset keep
    // their map order.
    std::stable_sort(fields.begin(), fields.end(),
                     [](AttrInfo const* a, AttrInfo const* b) { return a->offset < b->offset; });
    for (AttrInfo const* info : fields)
      made.emplace_back(info->attribute, static_cast<unsigned int>(offset + std::uint64_t(info->offset)));
    // The whole record length is added, so the next buffer starts after its last byte even when
    // fields do not fill it.
    offset += static_cast<std::uint64_t>(buffer.second->buffer->getRecordLength());
  }
  // Offsets are reported as unsigned int, so a longer row is refused before layout is touched.
  if (offset > std::numeric_limits<unsigned int>::max())
    Message::fatal(origin, 0, "An instance takes %s bytes of the byte stream, more than it can describe.",
                   std::to_string(offset).c_str());
  // made is spliced in only after every check, so a refusal leaves layout as it was.
  layout.splice(layout.end(), made);
  return static_cast<unsigned int>(layout.size());
}

// --- attributes -------------------------------------------------------------------------------

void AttributeSetBuffer::addAttribute(Attribute const& description) {
  static char const* const origin = "AttributeSetBuffer::addAttribute";
  ID id = description.getNameID();
  if (myImp->find(id) != nullptr)
    Message::fatal(origin, 0, "Attribute '%s' is already stored in this AttributeSetBuffer.", nameOf(id));
  // Sized before it is entered, so that a refused size leaves the buffer as it was.
  Attribute sized(description);
  if (myImp->myNInstances > 0) sized.resize(myImp->myNInstances, nullptr, nullptr, nullptr);
  auto& info = myImp->myAttributes[id];
  info.stored = true;
  // Dirty only when there are instances whose values are new.
  info.dirty = myImp->myNInstances > 0;
  info.inRecordBuffer = false;
  // An own-value attribute counts as loaded, so hasOwnValues is true for it.
  info.loaded = true;
  info.offset = 0;
  // operator[] has already inserted the entry, so size - 1 is the next free index: with attributes
  // at 0 to 2 the new one gets 3.
  info.index = static_cast<int>(myImp->myAttributes.size()) - 1;
  info.elementBytes = static_cast<std::uint32_t>(description.getElementNBytes());
  info.attribute.transferData(sized);
  info.buffer = nullptr;
  myAttributesChanged();
}

void AttributeSetBuffer::addRecordBuffer(hString name, RecordBuffer const& prototype,
                                         std::list<Attribute> const& attributes) {
  static char const* const origin = "AttributeSetBuffer::addRecordBuffer";
  if (myImp->myRecordBuffers.count(name) != 0)
    Message::fatal(origin, 0, "RecordBuffer '%s' has already been added to this AttributeSetBuffer.", name.c_str());
  // Every name and field is checked before anything is added.
  std::uint64_t fieldBytes = 0;
  std::vector<ID> seen;
  for (Attribute const& a : attributes) {
    ID id = a.getNameID();
    // Names are refused if already stored or repeated within the list itself.
    if (myImp->find(id) != nullptr || std::find(seen.begin(), seen.end(), id) != seen.end())
      Message::fatal(origin, 0, "Attribute '%s' is already stored in this AttributeSetBuffer.", nameOf(id));
    seen.push_back(id);
    // A field holds one numeric value; its bytes are moved as they are.
    if (!hasByteForm(a) || a.getLength() != 1)
      Message::fatal(origin, 0, "Attribute '%s' cannot live in a RecordBuffer: it must hold one numeric value.",
                     a.getName().c_str());
    fieldBytes += static_cast<std::uint64_t>(a.getElementNBytes());
  }
  // Fields are packed from offset 0 in list order, so their widths together must fit one record:
  // int32, int64 and int16 need 14 bytes.
  if (fieldBytes > static_cast<std::uint64_t>(prototype.getRecordLength()))
    Message::fatal(origin, 0, "The attributes need %s bytes, more than the %d of a record of RecordBuffer '%s'.",
                   std::to_string(fieldBytes).c_str(), prototype.getRecordLength(), name.c_str());

  std::unique_ptr<AttributeSetBufferImp::BufferInfo> made(new AttributeSetBufferImp::BufferInfo);
  // A new empty buffer of the prototype's kind, allocated from instance 1 to the current count so
  // its records line up with the other parts.
  made->buffer.reset(prototype.createNew());
  if (myImp->myNInstances > 0) made->buffer->allocate(1, myImp->myNInstances);
  AttributeSetBufferImp::BufferInfo* buffer = made.get();
  myImp->myRecordBuffers.emplace(name, std::move(made));

  int offset = 0;
  for (Attribute const& a : attributes) {
    // Fields start unloaded and clean: the records are the only holder of their values.
    auto& info = myImp->myAttributes[a.getNameID()];
    info.stored = true;
    info.dirty = false;
    info.inRecordBuffer = true;
    info.loaded = false;
    // Offsets follow list order with no padding: int32 then float64 sit at 0 and 4.
    info.offset = offset;
    info.index = static_cast<int>(myImp->myAttributes.size()) - 1;
    info.elementBytes = static_cast<std::uint32_t>(a.getElementNBytes());
    info.attribute = a;  // the description only
    info.buffer = buffer;
    // Each linked field raises count, which enters the layout CRC.
    ++buffer->count;
    offset += a.getElementNBytes();
  }
  myAttributesChanged();
}

void AttributeSetBuffer::renameAttribute(hUCString const& oldName, hUCString const& newName) {
  static char const* const origin = "AttributeSetBuffer::renameAttribute";
  ID oldID = existingID(oldName);
  auto old = myImp->myAttributes.find(oldID);
  // A name with no identity and one with no entry are refused alike.
  if (oldID == nullptr || old == myImp->myAttributes.end())
    Message::fatal(origin, 0, "Attribute '%s' cannot be renamed to '%s', because it does not exist.",
                   oldName.c_str(), newName.c_str());
  if (hasAttribute(newName))
    Message::fatal(origin, 0, "Attribute '%s' cannot be renamed to '%s', because '%s' already exists.",
                   oldName.c_str(), newName.c_str(), newName.c_str());
  // The identity the attribute gets from its new name.
  Attribute probe;
  // Naming the probe gives the identity the new name will have, the key hasAttribute looked for.
  probe.setName(newName);
  ID newID = probe.getNameID();

  // std::map iterators stay valid across insertion, so old still refers to the old entry after
  // this insert.
  auto& info = myImp->myAttributes[newID];
  AttributeSetBufferImp::AttrInfo& from = old->second;
  info.stored = from.stored;
  info.inRecordBuffer = from.inRecordBuffer;
  info.offset = from.offset;
  // The index stays, so the attribute keeps its place in getAttributeList.
  info.index = from.index;
  info.elementBytes = from.elementBytes;
  info.buffer = from.buffer;
  // The values move with the attribute, so whether they are loaded and
  // changed stays as it was.
  info.dirty = from.dirty;
  info.loaded = from.loaded;
  info.attribute.transferData(from.attribute);
  info.attribute.setName(newName);
  // The old key is erased only after the values have moved to the new entry.
  myImp->myAttributes.erase(old);
  myAttributesChanged();
}

void AttributeSetBuffer::deleteAttribute(hUCString const& name) {
  // The stamp changes and the CRC is dropped even when no such attribute exists.
  myAttributesChanged();
  ID id = existingID(name);
  auto at = myImp->myAttributes.find(id);
  if (id == nullptr || at == myImp->myAttributes.end()) return;
  AttributeSetBufferImp::AttrInfo const& info = at->second;
  if (info.inRecordBuffer) {
    // Its field keeps its place in the records.
    auto& kept = myImp->myDeletedAttributes[id];
    kept.stored = info.stored;
    kept.inRecordBuffer = true;
    kept.offset = info.offset;
    kept.index = info.index;
    kept.elementBytes = info.elementBytes;
    kept.attribute = info.attribute;
    kept.dirty = false;
    kept.loaded = false;
    // The kept entry is linked to no BufferInfo, and the buffer's count is not lowered.
    kept.buffer = nullptr;
  }
  // The index is saved before erase destroys the entry that info refers to.
  int index = info.index;
  myImp->myAttributes.erase(at);
  // Higher indices shift down to close the gap: deleting index 1 of 0 to 3 turns 2 and 3 into 1
  // and 2.
  for (auto& entry : myImp->myAttributes)
    if (entry.second.index > index) --entry.second.index;
}

void AttributeSetBuffer::setAttributeAndData(Attribute& values) {
  static char const* const origin = "AttributeSetBuffer::setAttributeAndData";
  // Found by the values' own name identity, so values must be named as a stored attribute.
  auto& info = myImp->stored(values.getNameID(), origin);
  if (values.getNInstances() != myImp->myNInstances)
    Message::fatal(origin, 0, "New attribute '%s' has %lld instances, but the buffer has %lld. They must be the same.",
                   values.getName().c_str(), values.getNInstances(), myImp->myNInstances);
  // Values of another total width no longer fit the field, so the attribute leaves its record
  // buffer and keeps its own values; the field stays in the records and the buffer's count is not
  // lowered.
  if (info.inRecordBuffer && values.getNBytes() != info.attribute.getNBytes()) {
    info.inRecordBuffer = false;
    info.buffer = nullptr;
  }
  info.attribute.transferData(values);
  info.dirty = true;
  // The attribute now holds the current values of all instances; a later
  // read must not copy the records' older values over them.
  info.loaded = true;
  // The description may differ from the one replaced.
  myAttributesChanged();
}

namespace {
char const* const updateOrigin = "AttributeSetBuffer::updateAttributeAndData";
char const* const readOrigin = "AttributeSetBuffer::readAttributeAndData";
}  // namespace

Attribute& AttributeSetBuffer::updateAttributeAndData(hUCString const& name) {
  // Record-buffer values are copied out first, then the attribute is marked changed before the
  // caller edits it, so multiplex writes it back.
  auto& info = myImp->stored(name, updateOrigin);
  myImp->load(info, updateOrigin);
  info.dirty = true;
  return info.attribute;
}

Attribute& AttributeSetBuffer::updateAttributeAndData(hUCStringTableData const* id) {
  // Same as the name form, found by identity without stripping.
  auto& info = myImp->stored(id, updateOrigin);
  myImp->load(info, updateOrigin);
  info.dirty = true;
  return info.attribute;
}

Attribute& AttributeSetBuffer::readAttributeAndData(hUCString const& name) {
  // Copies record-buffer values out as needed but marks nothing changed, so edits made through the
  // reference are not written back by multiplex.
  auto& info = myImp->stored(name, readOrigin);
  myImp->load(info, readOrigin);
  return info.attribute;
}

Attribute& AttributeSetBuffer::readAttributeAndData(hUCStringTableData const* id) {
  auto& info = myImp->stored(id, readOrigin);
  myImp->load(info, readOrigin);
  return info.attribute;
}

Attribute& AttributeSetBuffer::loadAttributeData(hUCString const& name) {
  static char const* const origin = "AttributeSetBuffer::loadAttributeData";
  // Hands back an own-value attribute as it is, with no loading and no dirty mark; record-buffer
  // attributes are refused.
  auto* info = myImp->find(existingID(name));
  if (info == nullptr) Message::fatal(origin, 0, "Attribute '%s' does not exist in this AttributeSetBuffer.", name.c_str());
  if (info->inRecordBuffer)
    Message::fatal(origin, 0, "Attribute '%s' is not allowed to be accessed like this.", name.c_str());
  return info->attribute;
}

void* AttributeSetBuffer::getPointer(hString const& name) {
  static char const* const origin = "AttributeSetBuffer::getPointer";
  // A record-buffer name is tried first, ahead of any attribute of the same name; its records'
  // start is returned.
  auto records = myImp->myRecordBuffers.find(name);
  if (records != myImp->myRecordBuffers.end()) return records->second->buffer->getBuffer(0, 0);
  hUCString attributeName(name.c_str());
  auto& info = myImp->stored(attributeName, origin);
  if (info.inRecordBuffer)
    Message::fatal(origin, 0, "Attribute '%s' is part of a RecordBuffer. You cannot call getPointer for this Attribute",
                   attributeName.c_str());
  // The start of the values of instance 1; the attribute must own its values.
  return info.attribute.getPointer(1);
}

// --- instances --------------------------------------------------------------------------------------

void AttributeSetBuffer::setNInstances(unsigned int n) {
  // The records first: they are what can be refused as too large.
  for (auto& entry : myImp->myRecordBuffers) {
    // Record buffers are emptied for zero and allocated from instance 1 to n otherwise.
    if (n == 0)
      entry.second->buffer->empty();
    else
      entry.second->buffer->allocate(1, n);
  }
  for (auto& entry : myImp->myAttributes) {
    auto& info = entry.second;
    // Record-buffer attributes drop any copied values so they reload from the reallocated records.
    if (info.inRecordBuffer) {
      info.attribute.resize(0, nullptr, nullptr, nullptr);
      info.loaded = false;
    } else if (info.attribute.getNInstances() != n) {
      info.attribute.resize(n, nullptr, nullptr, nullptr);
    }
    // All dirty marks clear, including changes of record-buffer attributes never written back.
    info.dirty = false;
  }
  myImp->myNInstances = n;
}

void AttributeSetBuffer::addInstances(unsigned int n) {
  static char const* const origin = "AttributeSetBuffer::addInstances";
  if (n == 0) return;
  // The sum is taken in 64 bits, so 4294967290 existing plus 10 is refused instead of wrapping to
  // 4.
  std::uint64_t total = std::uint64_t(myImp->myNInstances) + n;
  if (total > std::numeric_limits<std::uint32_t>::max())
    Message::fatal(origin, 0, "Adding %u instances to %u passes the largest instance number.", n,
                   myImp->myNInstances);
  unsigned int count = static_cast<unsigned int>(total);
  for (auto& entry : myImp->myRecordBuffers) {
    RecordBuffer& records = *entry.second->buffer;
    // A record buffer with no records yet is allocated from instance 1 to the new count; otherwise
    // n records are added to it.
    if (records.isEmpty())
      records.allocate(1, count);
    else
      records.addInstances(n);
  }
  // Only entries holding their own values grow; unloaded record-buffer attributes stay empty and
  // read the larger records on next load.
  for (auto& entry : myImp->myAttributes)
    if (entry.second.hasOwnValues()) AttributeHelper::reallocate(entry.second.attribute, count);
  myImp->myNInstances = count;
}

void AttributeSetBuffer::deleteInstances(unsigned int n) {
  static char const* const origin = "AttributeSetBuffer::deleteInstances";
  if (n > myImp->myNInstances)
    Message::fatal(origin, 0, "Cannot delete %u instances, the AttributeSetBuffer has only %u.", n,
                   myImp->myNInstances);
  if (n == 0) return;
  // Deleting every instance goes through setNInstances(0), which empties the records and clears
  // all dirty marks.
  if (n == myImp->myNInstances) {
    setNInstances(0);
    return;
  }
  // 10 instances less 3 leaves 7, to which every record buffer and each attribute with its own
  // values is cut.
  unsigned int count = myImp->myNInstances - n;
  for (auto& entry : myImp->myRecordBuffers) entry.second->buffer->deleteInstances(n);
  for (auto& entry : myImp->myAttributes)
    if (entry.second.hasOwnValues()) AttributeHelper::reallocate(entry.second.attribute, count);
  myImp->myNInstances = count;
}

void AttributeSetBuffer::keepInstances(std::vector<unsigned int> const& instances) {
  static char const* const origin = "AttributeSetBuffer::keepInstances";
  std::uint32_t count = myImp->myNInstances;
  if (instances.size() > count)
    Message::fatal(origin, 0, "AttributeSetBuffer has %lld instances, but instance list has %lld values", count,
                   static_cast<unsigned int>(instances.size()));
  if (!instances.empty()) {
    auto range = std::minmax_element(instances.begin(), instances.end());
    // Each listed instance must lie in 1 to the count; the list's order becomes the new instance
    // order.
    if (*range.first == 0 || *range.second > count)
      Message::fatal(origin, 0, "AttributeSetBuffer has %lld instances,but values in list spans %lld to %lld.", count,
                     *range.first, *range.second);
  }
  // k is the new count: for a buffer of 6 and the list 5, 2, new instance 1 is old 5 and new
  // instance 2 is old 2.
  unsigned int k = static_cast<unsigned int>(instances.size());

  // Everything new is made before anything is replaced.
  std::list<Attribute> rebuilt;
  for (auto& entry : myImp->myAttributes) {
    if (!entry.second.hasOwnValues()) continue;
    Attribute const& old = entry.second.attribute;
    // A copy of each attribute holding its own values, in map order; loaded record-buffer
    // attributes are rebuilt too.
    rebuilt.emplace_back(old);
    Attribute& kept = rebuilt.back();
    if (k == 0) continue;
    if (!kept.isVariableLength()) kept.resize(k, nullptr, nullptr, nullptr);
    AttributeHelper::copy(old, instances, kept, 1);
  }
  // New record buffers are keyed by the BufferInfo they replace, so linked attributes can be
  // redirected below.
  std::map<AttributeSetBufferImp::BufferInfo const*, std::unique_ptr<AttributeSetBufferImp::BufferInfo> > replaced;
  for (auto& entry : myImp->myRecordBuffers) {
    RecordBuffer const& old = *entry.second->buffer;
    std::unique_ptr<AttributeSetBufferImp::BufferInfo> made(new AttributeSetBufferImp::BufferInfo);
    made->buffer.reset(old.createNew());
    if (k > 0) {
      made->buffer->allocate(1, k);
      std::size_t length = std::size_t(old.getRecordLength());
      // Record i + 1 of the new buffer takes the whole record of listed instance i, fields of
      // deleted attributes included.
      for (unsigned int i = 0; i < k; ++i)
        copyBytes(made->buffer->getBuffer(i + 1, 0), old.getBuffer(instances[i], 0), length);
    }
    replaced[entry.second.get()] = std::move(made);
  }

  // rebuilt was filled by the same walk with the same hasOwnValues filter, so next lines up with
  // each entry in turn.
  auto next = rebuilt.begin();
  for (auto& entry : myImp->myAttributes) {
    auto& info = entry.second;
    if (info.hasOwnValues()) info.attribute.transferData(*next++);
    if (info.buffer != nullptr) {
      info.buffer = replaced.at(info.buffer).get();
      // The new BufferInfo counts again from 0, one per attribute linked now.
      ++info.buffer->count;
    }
  }
  // Replacing the unique_ptrs frees the old record buffers; no entry points at them any more.
  for (auto& entry : myImp->myRecordBuffers) entry.second = std::move(replaced.at(entry.second.get()));
  myImp->myNInstances = k;
}

// --- moving instances ---------------------------------------------------------------------------

void AttributeSetBuffer::readBufferRange(AttributeSetBuffer& destination, unsigned int first,
                                         unsigned int last) const {
  static char const* const origin = "AttributeSetBuffer::readBufferRange";
  std::uint32_t count = myImp->myNInstances;
  // Instances are 1-based and first to last inclusive; first 0, a reversed range or one past the
  // count is refused.
  if (first == 0 || first > count || last > count || first > last)
    Message::fatal(origin, 0, rangeText, first, last, count);
  myImp->checkSameLayout(*destination.myImp, origin);
  unsigned int n = last - first + 1;
  // The destination is set to exactly n instances, which reallocates its records, unloads its
  // record-buffer attributes and clears its dirty marks.
  destination.setNInstances(n);
  for (auto const& entry : myImp->myAttributes) {
    auto const& info = entry.second;
    if (info.inRecordBuffer && !info.dirty) continue;  // its values travel with its records
    auto& to = *destination.myImp->find(entry.first);
    if (info.inRecordBuffer) {
      // The changed values of a record-buffer attribute are the current
      // ones; the copy holds them as changed values too.
      to.attribute.resize(n, nullptr, nullptr, nullptr);
      to.loaded = true;
      to.dirty = true;
    }
    // Source instances first to last land at 1 onward: 4 to 6 become 1 to 3.
    AttributeHelper::copyRange(info.attribute, first, last, to.attribute, 1);
  }
  // The records follow; the destination's dirty record-buffer attributes hold the current values
  // over them.
  myImp->copyRecords(*destination.myImp, first, n, 1);
}

void AttributeSetBuffer::readBufferRange(AttributeSetBuffer& destination, unsigned int first, unsigned int last,
                                         unsigned int destinationStart) const {
  static char const* const origin = "AttributeSetBuffer::readBufferRange";
  std::uint32_t count = myImp->myNInstances;
  if (first == 0 || first > count || last > count || first > last)
    Message::fatal(origin, 0, rangeText, first, last, count);
  // A start of 0 is refused before the capacity check.
  if (destinationStart == 0) Message::fatal(origin, 0, startText, 0);
  std::uint32_t capacity = destination.myImp->myNInstances;
  unsigned int n = last - first + 1;
  // The range must fit the destination's existing instances, summed in 64 bits: with 10 of them, 4
  // instances from start 7 end at 10 and pass, from start 8 they end at 11 and are refused.
  if (std::uint64_t(destinationStart) + n - 1 > capacity)
    Message::fatal(origin, 0,
                   "Reading the instance range %d-%d to instance %d exceeds the capacity of the buffer (%d instances)",
                   first, last, destinationStart, capacity);
  // Dirty attributes on either side are refused, own-value ones included.
  if (myImp->anyDirty() || destination.myImp->anyDirty()) Message::fatal(origin, 0, dirtyText);
  myImp->checkSameLayout(*destination.myImp, origin);

  // Destination record-buffer attributes are unloaded because their records are about to be
  // overwritten; with nothing dirty, no change is lost.
  for (auto& entry : destination.myImp->myAttributes) AttributeSetBufferImp::unload(entry.second);
  for (auto const& entry : myImp->myAttributes) {
    // Record-buffer attributes travel inside the copied records.
    if (entry.second.inRecordBuffer) continue;
    auto& to = *destination.myImp->find(entry.first);
    AttributeHelper::copyRange(entry.second.attribute, first, last, to.attribute, destinationStart);
  }
  myImp->copyRecords(*destination.myImp, first, n, destinationStart);
}

void AttributeSetBuffer::readBufferInstances(AttributeSetBuffer& destination, std::vector<unsigned int> const& instances,
                                             unsigned int destinationStart) const {
  static char const* const origin = "AttributeSetBuffer::readBufferInstances";
  if (destinationStart == 0) Message::fatal(origin, 0, startText, 0);
  std::uint32_t capacity = destination.myImp->myNInstances;
  // With a capacity of 8, three instances from start 6 end at 8 and pass; an empty list passes and
  // returns after the remaining checks with nothing copied.
  if (std::uint64_t(destinationStart) + instances.size() - 1 > capacity)
    Message::fatal(origin, 0, "Reading the instances supplied exceeds the capacity of the buffer (%d instances)",
                   capacity);
  if (myImp->anyDirty() || destination.myImp->anyDirty()) Message::fatal(origin, 0, dirtyText);
  myImp->checkSameLayout(*destination.myImp, origin);
  std::uint32_t count = myImp->myNInstances;
  // Every instance is checked before anything is copied.
  for (unsigned int instance : instances)
    if (instance == 0 || instance > count)
      Message::fatal(origin, 0, "Invalid instance %d, AttributeSetBuffer has %d instances.", instance, count);
  if (instances.empty()) return;

  for (auto& entry : destination.myImp->myAttributes) AttributeSetBufferImp::unload(entry.second);
  for (auto const& entry : myImp->myAttributes) {
    if (entry.second.inRecordBuffer) continue;
    Attribute const& from = entry.second.attribute;
    Attribute& to = destination.myImp->find(entry.first)->attribute;
    // Variable-length values go one instance at a time, fixed-length ones in one call with the
    // whole list; either way listed instance k goes to destinationStart + k, so the list 9, 3 from
    // start 5 fills 5 and 6.
    if (from.isVariableLength()) {
      for (std::size_t k = 0; k < instances.size(); ++k)
        AttributeHelper::copyRange(from, instances[k], instances[k], to,
                                   destinationStart + static_cast<unsigned int>(k));
    } else {
      AttributeHelper::copy(from, instances, to, destinationStart);
    }
  }
  for (auto const& entry : myImp->myRecordBuffers) {
    RecordBuffer const& from = *entry.second->buffer;
    RecordBuffer& to = *destination.myImp->myRecordBuffers.at(entry.first)->buffer;
    std::size_t length = std::size_t(from.getRecordLength());
    // Records go one by one, whole, to the same places as the attribute values.
    for (std::size_t k = 0; k < instances.size(); ++k)
      copyBytes(to.getBuffer(destinationStart + static_cast<unsigned int>(k), 0), from.getBuffer(instances[k], 0),
                length);
  }
}

unsigned int AttributeSetBuffer::exportRange(char* bytes, unsigned int first, unsigned int last) const {
  static char const* const origin = "AttributeSetBuffer::exportRange";
  std::uint32_t count = myImp->myNInstances;
  if (first == 0 || first > count || last > count || first > last)
    Message::fatal(origin, 0, rangeText, first, last, count);
  // Only dirty record-buffer attributes are refused: the stream carries their records, which lack
  // the changes, while own-value attributes carry their current values.
  if (myImp->anyDirtyInRecords()) Message::fatal(origin, 0, dirtyText);
  std::vector<StreamPart> parts = myImp->streamParts(origin);
  std::uint64_t perInstance = 0;
  // The row width: own-value int32 and float64 plus one record of 16 bytes give 28.
  for (auto const& part : parts) perInstance += part.bytes;
  std::uint64_t n = std::uint64_t(last) - first + 1;
  // With 28 bytes a row, instances 3 to 5 take 84 bytes, which bytes must have room for; that
  // count is returned.
  std::uint64_t total = perInstance * n;
  if (total > std::numeric_limits<unsigned int>::max())
    Message::fatal(origin, 0, "The instances %u-%u take %s bytes, more than one byte stream can hold.", first, last,
                   std::to_string(total).c_str());

  // first - 1 is the 0-based position the parts are addressed by.
  moveInstances(parts, first - 1, n, reinterpret_cast<unsigned char*>(bytes));
  return static_cast<unsigned int>(total);
}

void AttributeSetBuffer::importRange(char const* bytes, unsigned int first, unsigned int last,
                                     unsigned int destinationStart) {
  static char const* const origin = "AttributeSetBuffer::importRange";
  std::uint32_t count = myImp->myNInstances;
  // first and last only fix the number of rows, n = last - first + 1, and must lie within this
  // buffer's count; the rows are read from the start of bytes.
  if (first > count || last > count || first > last) Message::fatal(origin, 0, rangeText, first, last, count);
  if (destinationStart == 0) Message::fatal(origin, 0, startText, 0);
  std::uint64_t n = std::uint64_t(last) - first + 1;
  // The n rows must fit from destinationStart on: with 10 instances, 3 rows from start 8 end at
  // 10.
  if (std::uint64_t(destinationStart) + n - 1 > count)
    Message::fatal(origin, 0,
                   "Importing the instance range %d-%d to instance %d exceeds the capacity of the buffer (%d instances)",
                   first, last, destinationStart, count);
  // Dirty record-buffer attributes are refused because the imported records would overwrite their
  // fields.
  if (myImp->anyDirtyInRecords()) Message::fatal(origin, 0, dirtyText);
  std::vector<StreamPart> parts = myImp->streamParts(origin);

  // Loaded record-buffer attributes are emptied so they reload from the imported records.
  for (auto& entry : myImp->myAttributes) AttributeSetBufferImp::unload(entry.second);
  // The const stream selects the overloads that copy rows out into each attribute and record
  // buffer.
  moveInstances(parts, destinationStart - 1, n, reinterpret_cast<unsigned char const*>(bytes));
}

bool AttributeSetBuffer::multiplex() {
  // With no record buffers there is nothing to write back, and the result is true.
  if (myImp->myRecordBuffers.empty()) return true;
  // Any deleted field makes the result false, even when every write succeeds.
  bool matches = myImp->myDeletedAttributes.empty();
  for (auto& entry : myImp->myAttributes) {
    auto& info = entry.second;
    if (!info.dirty || !info.inRecordBuffer) continue;
    // A dirty attribute whose width or type no longer fits its field, or whose count differs from
    // the buffer's, is not written; it stays dirty and the result is false.
    if (!AttributeSetBufferImp::fieldMatches(info) || info.attribute.getNInstances() != myImp->myNInstances) {
      matches = false;
      continue;
    }
    // Values go into the field at offset in every record; the attribute stays loaded, so later
    // reads return the same values.
    if (myImp->myNInstances > 0)
      info.buffer->buffer->insertRange(info.attribute.getPointer(1), static_cast<int>(info.elementBytes),
                                       myImp->myNInstances, info.offset, 1);
    info.dirty = false;
  }
  return matches;
}

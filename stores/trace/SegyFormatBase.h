#ifndef STORES_TRACE_SEGYFORMATBASE_H
#define STORES_TRACE_SEGYFORMATBASE_H

#include <list>

#include "model/Attribute.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "utility/DataType.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

// The trace-header layout of a SEG-Y file: which attributes the file offers
// and where each lies in a trace record (a 240-byte trace header followed by
// the samples): the byte offset of its value and the type it is stored in
// there (hINT16, hINT32, or hFLOAT32 for the samples in the file's sample
// format). It also carries the store class, subclass and key names that a
// layout may name, and the file's binary header, which sizes the TRACE
// attribute.
//
// The base is itself a minimal layout (TRACE, CMP and SEGY.REEL.COUNT);
// SegyShotFormat is the fixed shot-gather layout and SegyFormatFile one read
// from a format file. A store makes one layout per open file:
//   SegyShotFormat layout;
//   layout.setBinaryHeader(header);
//   std::list<Attribute> attributes = layout.getAttributeList();
// and then asks getAttributeOffset and getSegyType for each attribute it
// extracts. Names are matched in any case.
class SegyFormatBase {
 public:
  typedef std::list<hUCString> KeyNames;

  SegyFormatBase();
  virtual ~SegyFormatBase();
  SegyFormatBase(SegyFormatBase const&) = delete;
  SegyFormatBase& operator=(SegyFormatBase const&) = delete;

  // The layout's attributes, in layout order; fatal ("A SegyBinaryHeader is
  // required.") before setBinaryHeader.
  std::list<Attribute> getAttributeList() const;
  // Byte offset of the attribute's value within a trace record; fatal for a
  // name outside the layout.
  int getAttributeOffset(hUCString const& name) const;
  // Stored type of the attribute's value; fatal for a name outside the layout.
  DataType getSegyType(hUCString const& name) const;

  // The key names in the order added (repeats kept).
  KeyNames& getKeyNames();
  void addKey(hUCString const& name);

  // Store class and subclass (lower case), blank unless set.
  void setStoreClass(hUCString const& storeClass);
  void setStoreSubClass(hUCString const& storeSubClass);
  hLCString const& getStoreClass() const;
  hLCString const& getStoreSubClass() const;

  // Shares header (releasing the header held before).
  void setBinaryHeader(hHandle<SegyBinaryHeader> header);
  // One more reference to the binary header (empty before setBinaryHeader).
  hHandle<SegyBinaryHeader> getHeader() const;
  // The binary header itself; fatal ("Trying to get a NULL pointer") when none is set.
  SegyBinaryHeader& getBinaryHeader() const;

 protected:
  virtual std::list<Attribute> doGetAttributeList() const;
  virtual int doGetAttributeOffset(hUCString const& name) const;
  virtual DataType doGetSegyType(hUCString const& name) const;

  // The TRACE attribute sized by the binary header: samples per trace, the
  // sample interval in milliseconds, first time 0.
  static Attribute makeTraceAttribute(SegyBinaryHeader const& header);
  // The attribute definition of name (its own length, sample rate and first time 0).
  static Attribute makeDefinition(char const* name);
  // An attribute of name without class, one value of type, sample rate and first time 0.
  static Attribute makePlain(hUCString const& name, DataType type);

 private:
  hLCString myStoreClass;
  hLCString myStoreSubClass;
  KeyNames myKeyNames;
  hHandle<SegyBinaryHeader> myBinaryHeader;
};

#endif

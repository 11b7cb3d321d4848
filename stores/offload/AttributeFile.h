#ifndef STORES_OFFLOAD_ATTRIBUTEFILE_H
#define STORES_OFFLOAD_ATTRIBUTEFILE_H

#include <vector>

#include "model/Attribute.h"
#include "utility/hFilename.h"
#include "utility/hUCString.h"

class AttributeSetBuffer;

// A file that keeps the attributes of numbered instances (traces) itself,
// outside the attribute-set framework. Instances are numbered from 1 and a
// range is first to last inclusive.
//
// Reads name the attribute by the Attribute passed in and resize it to the
// instances read (range order or list order); extractRange gives what
// readRange gives but may read only the attribute's bytes of each record.
// Writes store the k-th value into the k-th selected instance; they reach the
// disk on flush at the latest. An implementation opens its file lazily on the
// first operation that needs it.
//
// The order of the virtual operations is fixed: implementations keep it.
class AttributeFile {
 public:
  // How an object opens its file; implementations keep the value they were
  // made with and refuse any other.
  enum OpenOptions { CREATE = 1, READONLY = 2, UPDATE = 3 };

  // The restore-mute switch is false.
  AttributeFile();
  virtual ~AttributeFile();

  virtual hFilename getName() const = 0;
  // Byte position of the attribute inside one instance record: 0 for the
  // trace samples, -1 for an attribute presented but not stored in records.
  virtual int getOffset(Attribute const& attribute) const = 0;
  virtual void writeRange(Attribute const& values, unsigned int first, unsigned int last) = 0;
  virtual void readRange(Attribute& values, unsigned int first, unsigned int last) = 0;
  virtual void extractRange(Attribute& values, unsigned int first, unsigned int last) = 0;
  virtual void writeList(Attribute const& values, std::vector<unsigned int> const& instances) = 0;
  virtual void readList(Attribute& values, std::vector<unsigned int> const& instances) = 0;
  virtual unsigned int getNInstances() const = 0;
  // Writes everything kept in memory; a read-only file writes nothing.
  virtual void flush() = 0;
  // A new, unopened object of the implementation's own class for the name and
  // option, owned by the caller.
  virtual AttributeFile* makeNew(hFilename const& name, Attribute const& attribute, OpenOptions option) = 0;
  // Removes the named file; whether it did.
  virtual bool deleteFile(hFilename const& name) = 0;
  virtual bool hasAttribute(hUCString const& name) const = 0;
  // A copy of the attribute's description (no values); an attribute the file
  // does not present is refused.
  virtual Attribute getAttribute(hUCString const& name) const = 0;
  virtual unsigned int getNAttributes() const = 0;
  // Fills an attribute-set buffer directly; false when the kind cannot.
  virtual bool prepareBuffer(AttributeSetBuffer& buffer) const = 0;
  virtual void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) = 0;
  virtual long long getFileSize() = 0;
  // The file extension this kind answers to in the attribute-file registry.
  virtual char const* getRegistrationName() = 0;
  // When true, reads give every trace back with its muted top restored.
  virtual void setRestoreMute(bool restoreMute);
  virtual bool getRestoreMute() const;

 private:
  bool myRestoreMute;
};

#endif

#ifndef NAMING_ATTRIBUTESETDETAILS_H
#define NAMING_ATTRIBUTESETDETAILS_H

#include "model/Packable.h"
#include "utility/hLCString.h"

class Packer;

// The name (lower case) and number of instances of one attribute set of a
// store: the element of the lists that projects give for a store name and
// version. Serialised as a frame of its own (magic 8765, version 1).
class AttributeSetDetails : public Packable {
 public:
  static const short Magic;
  static const short Version;

  // Empty name, 0 instances.
  AttributeSetDetails();
  AttributeSetDetails(hLCString const& name, unsigned int nInstances);
  AttributeSetDetails(AttributeSetDetails const& other);
  AttributeSetDetails& operator=(AttributeSetDetails const& other);
  ~AttributeSetDetails() override;

  hLCString getName() const;
  unsigned int getNInstances() const;

  // Frame: the name as a string, the count as a UInt32.
  void pack(Packer& packer) const override;
  // Reads version 1 as written. Any other version carries the count as an
  // Int64 (its low 32 bits are kept); versions above 1 may add entries
  // after it, which are skipped. A wrong magic number is fatal.
  void unpack(Packer& packer) override;

 private:
  hLCString myName;
  unsigned int myNInstances;
};

#endif

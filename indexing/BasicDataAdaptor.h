#ifndef INDEXING_BASICDATAADAPTOR_H
#define INDEXING_BASICDATAADAPTOR_H

#include "model/Attribute.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class AttributeChangeCount;
class AttributeFile;
class AttributeSet;

// The few operations through which the indexing tables reach their source,
// either an attribute set or an attribute file. It holds the source without
// owning it: the source must outlive the adaptor. Exactly one of the two
// pointers is set; the set is used when it is.
class BasicDataAdaptor {
 public:
  explicit BasicDataAdaptor(AttributeSet* attributeSet);
  explicit BasicDataAdaptor(AttributeFile* attributeFile);
  ~BasicDataAdaptor();

  unsigned int getNInstances() const;
  // Fills values with instances first to last of the source's attribute of
  // that name: the set's range read, the file's extractRange.
  void read(Attribute& values, unsigned int first, unsigned int last) const;
  unsigned int getNAttributes() const;
  bool hasAttribute(hUCString const& name) const;
  // The set's name, or the full name of the file.
  hString getName() const;
  Attribute getAttribute(hUCString const& name) const;
  AttributeSet* getAttributeSet() const;
  AttributeFile* getAttributeFile() const;
  // The source's change number of its attributes (AttributeChangeCount): 0
  // for a source that keeps none, whose attributes must be asked by name.
  unsigned long long getAttributeChanges() const;

  // The checks the indexing tables make of what they read; each failure is
  // fatal with the caller's origin.
  // The source holds the attribute, and it has one value per instance (the
  // texts "Attribute %s is not in the AttributeSet '%s'.", "Attribute %s is
  // variable lenght: must be 1." and "Attribute %s has lenght %d: must be 1.").
  void mustHaveAttribute(char const* origin, hUCString const& name) const;
  // read, refused unless it left values holding exactly one value of their
  // described data type per instance of first to last: anything else would
  // misnumber the instances.
  void readExactly(char const* origin, Attribute& values, unsigned int first, unsigned int last) const;
  // The attribute describes one value per instance (the last two texts above).
  static void mustDescribeOneValue(char const* origin, Attribute const& attribute);

 private:
  AttributeSet* myAttributeSet;
  AttributeFile* myAttributeFile;
  // The set as a keeper of the count, null when it keeps none.
  AttributeChangeCount const* myChangeCount;
};

#endif

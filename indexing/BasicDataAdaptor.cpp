/*
 * Gives the indexing code one interface over either an AttributeSet or an AttributeFile: each
 * query uses myAttributeSet when it is set and otherwise forwards to myAttributeFile. The fatal
 * checks build on those forwards: mustHaveAttribute uses hasAttribute, getAttribute and
 * mustDescribeOneValue, and readExactly checks what read returned.
 */
#include "indexing/BasicDataAdaptor.h"

#include "model/AttributeChangeCount.h"
#include "model/AttributeSet.h"
#include "stores/offload/AttributeFile.h"
#include "utility/DataType.h"
#include "utility/Message.h"

// dynamic_cast yields null when the set is not an AttributeChangeCount, or is null itself, so
// getAttributeChanges then returns 0.
BasicDataAdaptor::BasicDataAdaptor(AttributeSet* attributeSet)
    : myAttributeSet(attributeSet),
      myAttributeFile(nullptr),
      myChangeCount(dynamic_cast<AttributeChangeCount const*>(attributeSet)) {}

// A file keeps no change count, so getAttributeChanges is always 0 for it.
BasicDataAdaptor::BasicDataAdaptor(AttributeFile* attributeFile)
    : myAttributeSet(nullptr), myAttributeFile(attributeFile), myChangeCount(nullptr) {}

BasicDataAdaptor::~BasicDataAdaptor() {}

unsigned int BasicDataAdaptor::getNInstances() const {
  if (myAttributeSet) return myAttributeSet->getNInstances();
  return myAttributeFile->getNInstances();
}

void BasicDataAdaptor::read(Attribute& values, unsigned int first, unsigned int last) const {
  if (myAttributeSet)
    myAttributeSet->read(values, first, last);
  else
    myAttributeFile->extractRange(values, first, last);
}

unsigned int BasicDataAdaptor::getNAttributes() const {
  if (myAttributeSet) return myAttributeSet->getNAttributes();
  return myAttributeFile->getNAttributes();
}

bool BasicDataAdaptor::hasAttribute(hUCString const& name) const {
  if (myAttributeSet) return myAttributeSet->hasAttribute(name);
  return myAttributeFile->hasAttribute(name);
}

hString BasicDataAdaptor::getName() const {
  if (myAttributeSet) return myAttributeSet->getName();
  // The file's name object is turned into a string by getFilename.
  return myAttributeFile->getName().getFilename();
}

Attribute BasicDataAdaptor::getAttribute(hUCString const& name) const {
  if (myAttributeSet) return myAttributeSet->getAttribute(name);
  return myAttributeFile->getAttribute(name);
}

AttributeSet* BasicDataAdaptor::getAttributeSet() const { return myAttributeSet; }

AttributeFile* BasicDataAdaptor::getAttributeFile() const { return myAttributeFile; }

unsigned long long BasicDataAdaptor::getAttributeChanges() const {
  return myChangeCount != nullptr ? myChangeCount->attributeChanges() : 0;
}

void BasicDataAdaptor::mustHaveAttribute(char const* origin, hUCString const& name) const {
  if (!hasAttribute(name))
    Message::fatal(origin, 0, "Attribute %s is not in the AttributeSet '%s'.", name.c_str(), getName().c_str());
  // The attribute is fetched only after the presence test, to check that it holds one value per
  // instance.
  mustDescribeOneValue(origin, getAttribute(name));
}

void BasicDataAdaptor::readExactly(char const* origin, Attribute& values, unsigned int first, unsigned int last) const {
  // The type is taken before the read so that a read that changed the data type of values is
  // caught.
  DataType const type = values.getDataType();
  read(values, first, last);
  // Computed in long long so the whole range fits: first 0 and last 4294967295 expect 4294967296
  // values, which unsigned int arithmetic would wrap to 0.
  long long const expected = static_cast<long long>(last) - first + 1;
  if (values.getDataType() != type || values.getTotalLength() != expected || values.getNInstances() != expected) {
    Message::fatal(origin, 0, "Reading %s over instances %d to %d gave %d values of type %s.", values.getName().c_str(),
                   static_cast<int>(first), static_cast<int>(last), static_cast<int>(values.getTotalLength()),
                   hUtl::dataTypeName(values.getDataType()).c_str());
  }
}

void BasicDataAdaptor::mustDescribeOneValue(char const* origin, Attribute const& attribute) {
  // Variable length is refused before the fixed length is looked at.
  if (attribute.isVariableLength())
    Message::fatal(origin, 0, "Attribute %s is variable lenght: must be 1.", attribute.getName().c_str());
  if (attribute.getLength() != 1)
    Message::fatal(origin, 0, "Attribute %s has lenght %d: must be 1.", attribute.getName().c_str(),
                   attribute.getLength());
}

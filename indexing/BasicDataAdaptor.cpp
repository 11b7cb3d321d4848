#include "indexing/BasicDataAdaptor.h"

#include "model/AttributeSet.h"
#include "stores/offload/AttributeFile.h"

BasicDataAdaptor::BasicDataAdaptor(AttributeSet* attributeSet)
    : myAttributeSet(attributeSet), myAttributeFile(nullptr) {}

BasicDataAdaptor::BasicDataAdaptor(AttributeFile* attributeFile)
    : myAttributeSet(nullptr), myAttributeFile(attributeFile) {}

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
  return myAttributeFile->getName().getFilename();
}

Attribute BasicDataAdaptor::getAttribute(hUCString const& name) const {
  if (myAttributeSet) return myAttributeSet->getAttribute(name);
  return myAttributeFile->getAttribute(name);
}

AttributeSet* BasicDataAdaptor::getAttributeSet() const { return myAttributeSet; }

AttributeFile* BasicDataAdaptor::getAttributeFile() const { return myAttributeFile; }

/*
 * Keeps the base class's restore-mute switch: false on construction, afterwards whatever the last
 * set stored.
 */
#include "stores/offload/AttributeFile.h"

AttributeFile::AttributeFile() : myRestoreMute(false) {}

AttributeFile::~AttributeFile() {}

void AttributeFile::setRestoreMute(bool restoreMute) { myRestoreMute = restoreMute; }

bool AttributeFile::getRestoreMute() const { return myRestoreMute; }

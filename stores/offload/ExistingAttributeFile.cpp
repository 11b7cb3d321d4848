/*
 * Implements the extension registry. getInstance builds it once and registers the offload kind,
 * and registerExample normalises the extension and stores an example the registry then owns. open
 * and deleteFile both go through myExample, which maps a file name's extension to its example or
 * stops with a fatal message under the caller's origin.
 */
#include "stores/offload/ExistingAttributeFile.h"

#include "stores/offload/OffloadAttributeFile.h"
#include "utility/Message.h"

ExistingAttributeFile& ExistingAttributeFile::getInstance() {
  // The pointer is never deleted, so the registry and every example it holds are never destroyed.
  static ExistingAttributeFile* instance = nullptr;
  if (instance == nullptr) {
    instance = new ExistingAttributeFile;
    OffloadAttributeFile::registerFile(*instance);
  }
  return *instance;
}

void ExistingAttributeFile::registerExample(hString const& extension, AttributeFile* example) {
  char const* const origin = "ExistingAttributeFile::registerExample";
  hString key = extension;
  // Drops one leading point, so ".dat" and "dat" become the same key.
  if (key.length() > 0 && key.c_str()[0] == '.') key = key.substr(1, -1);
  // Both checks run before emplace, so a refused example is never taken into the registry's
  // handles.
  if (myExamples.count(key) != 0) Message::fatal(origin, 0, "Extension %s is already registered.", key.c_str());
  if (example == nullptr) Message::fatal(origin, 0, "Example for extension %s was null.", key.c_str());
  myExamples.emplace(key, hHandle<AttributeFile>(example));
}

AttributeFile& ExistingAttributeFile::myExample(hFilename const& name, char const* origin) {
  // The look-up is byte-wise, so "OFFLOAD" does not find "offload"; a name without an extension
  // fails here too.
  auto found = myExamples.find(name.getExtension());
  if (found == myExamples.end())
    Message::fatal(origin, 0, "Unknown file extension for file '%s'.", name.getFilename().c_str());
  return *found->second;
}

hHandle<AttributeFile> ExistingAttributeFile::open(hFilename const& name, Attribute const& attribute,
                                                   AttributeFile::OpenOptions option) {
  AttributeFile& example = myExample(name, "ExistingAttributeFile::open");
  return hHandle<AttributeFile>(example.makeNew(name, attribute, option));
}

bool ExistingAttributeFile::deleteFile(hFilename const& name) {
  return myExample(name, "ExistingAttributeFile::deleteFile").deleteFile(name);
}

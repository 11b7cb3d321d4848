#ifndef STORES_OFFLOAD_EXISTINGATTRIBUTEFILE_H
#define STORES_OFFLOAD_EXISTINGATTRIBUTEFILE_H

#include <map>

#include "model/Attribute.h"
#include "stores/offload/AttributeFile.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

// The process-wide registry of attribute-file kinds: one example object per
// file extension, from which a file name alone gives a new attribute-file
// object of the right kind, or deletes the file through its kind. The
// offload kind stands under "offload" from the first getInstance on.
//
//   hHandle<AttributeFile> file =
//       ExistingAttributeFile::getInstance().open(name, attribute, AttributeFile::READONLY);
//
// The registry is made on first use and lives as long as the process: it is
// never destroyed, so it never deletes an example. Extensions compare
// byte-wise (case-sensitive) and are kept without a leading point.
class ExistingAttributeFile {
 public:
  // The registry, with the offload kind registered.
  static ExistingAttributeFile& getInstance();

  // Registers the example under the extension (a leading point dropped); an
  // extension already registered and a null example are fatal.
  void registerExample(hString const& extension, AttributeFile* example);
  // A new, unopened object of the kind of the name's extension, owned by the
  // returned handle; an unknown extension is fatal.
  hHandle<AttributeFile> open(hFilename const& name, Attribute const& attribute, AttributeFile::OpenOptions option);
  // The kind's deleteFile of the name; an unknown extension is fatal.
  bool deleteFile(hFilename const& name);

  ExistingAttributeFile(ExistingAttributeFile const&) = delete;
  ExistingAttributeFile& operator=(ExistingAttributeFile const&) = delete;

 private:
  ExistingAttributeFile() = default;
  ~ExistingAttributeFile() = default;
  // The example of the name's extension; fatal under the origin when none.
  AttributeFile& myExample(hFilename const& name, char const* origin);

  std::map<hString, hHandle<AttributeFile>> myExamples;
};

#endif

#ifndef UTILITY_HFILENAME_H
#define UTILITY_HFILENAME_H

#include "utility/hString.h"

// A file name split into host, drive, directory, base name (root) and
// extension. It reads the Unix form ("host:/dir/name.ext") and the NT form
// ("\\host\dir\name.ext", "C:\dir\name.ext") and always composes the Unix
// form: [host ":"] [directory "/"] root ["." extension]; the drive is kept but
// never written.
//
// The directory is kept with '/' separators and without a trailing '/',
// except for the root directory "/" itself.
class hFilename {
 public:
  static const char fileSeparator;
  static const char fileSeperator;  // the older spelling, same value
  static const char defaultDrive;   // 'C'
  static const char noDrive;        // NUL

  // All parts empty, drive 'C'.
  hFilename();
  hFilename(hString const& name);
  hFilename(hFilename const& other);

  hFilename& operator=(hFilename const& other);
  hFilename& operator=(hString const& name);
  // A null text changes nothing.
  hFilename& operator=(char const* name);

  void setHost(hString const& host);
  // Sets the drive when the text starts with "X:", turns '\' into '/' and
  // drops a trailing '/' (but keeps "/").
  void setDirectory(hString const& directory);
  void setRoot(hString const& root);
  // A leading '.' is dropped.
  void setExtension(hString const& extension);
  // Root and extension, split at the last '.'.
  void setName(hString const& name);
  // A letter or NUL; anything else is fatal.
  void setDrive(char drive);

  void clearHost();
  void clearDirectory();
  void clearRoot();
  void clearExtension();
  void clearName();
  void clearDrive();

  hString getHost() const;
  hString getDirectory() const;
  hString getRoot() const;
  hString getExtension() const;
  // The root, then "." and the extension when there is one.
  hString getName() const;
  // The drive; without one, 'C' for a name on a host, else NUL.
  char getDrive() const;

  // The full name in the Unix form.
  hString getFilename() const;
  char const* c_str() const;
  int length() const;

  // Equal parts, where a blank host matches this machine's name and drives
  // compare ignoring case.
  bool operator==(hFilename const& other) const;
  bool operator!=(hFilename const& other) const;

 private:
  void myParse(hString const& text);
  void myDecodeUnix(hString const& text);
  void myDecodeNT(hString const& text);
  void myDecodeRest(hString const& rest, char separator);
  hString const& myComposed() const;

  hString myHost;
  hString myDirectory;
  hString myRoot;
  hString myExtension;
  char myDrive;
  mutable hString myFullName;  // composed on demand, emptied by every change
};

#endif

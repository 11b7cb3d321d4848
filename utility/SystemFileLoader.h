#ifndef UTILITY_SYSTEMFILELOADER_H
#define UTILITY_SYSTEMFILELOADER_H

#include <fstream>
#include <istream>

#include "utility/hString.h"

// The reader of a system file (the system-property tables and the other
// tables of the release): opens the file, hands the stream to doLoad and
// closes it again.
//
// A file is looked for under its name as given (relative names against the
// current directory), then in the release's system-files directory; when it
// is in neither place the load is the fatal report
// "File %s was not found in ./ or %s.".
class SystemFileLoader : public std::ifstream {
 public:
  SystemFileLoader();
  virtual ~SystemFileLoader();

  void load(hString const& fileName, hString const& argument);

 protected:
  // Reads the open file; argument is load's second argument.
  virtual void doLoad(std::istream& in, hString const& argument) = 0;

 private:
  void myOpen(hString const& fileName);
};

#endif

#ifndef STORES_TEXT_TESTING_ASCIIFORMATPROBE_H
#define STORES_TEXT_TESTING_ASCIIFORMATPROBE_H

// Test support (included by tests only): forgets the specification
// directory and list that the ASCII formats keep for the whole process, so
// that a case meets those of its own release.

#include "stores/text/AsciiFormat.h"

class AsciiFormatProbe {
 public:
  // The directory and the list are built again on their next use.
  static void resetProcessLists() {
    AsciiFormat::ProcessLists& lists = AsciiFormat::myProcessLists();
    lists.directoryBuilt = false;
    lists.directory = hString();
    lists.specificationsListed = false;
    lists.specifications.clear();
  }
};

#endif

/*
 * Opens a named file for binary reading, first as given and then under the system-files directory,
 * hands the loader's own stream to doLoad and closes it afterwards, on an exception too.
 */
#include "utility/SystemFileLoader.h"

#include "utility/Message.h"
#include "utility/hUtl.h"

SystemFileLoader::SystemFileLoader() = default;

SystemFileLoader::~SystemFileLoader() = default;

void SystemFileLoader::myOpen(hString const& fileName) {
  if (is_open()) close();
  // Clears error flags left by an earlier load or failed open, so the result of this open is
  // judged fresh.
  clear();
  open(fileName.c_str(), std::ios::in | std::ios::binary);
  if (is_open()) return;
  clear();
  hString directory = hUtl::systemFilesDirectory();
  open((directory + fileName).c_str(), std::ios::in | std::ios::binary);
  if (is_open()) return;
  clear();
  Message::fatal("SystemFileLoader::myOpen()", 0, "File %s was not found in ./ or %s.", fileName.c_str(),
                 directory.c_str());
}

void SystemFileLoader::load(hString const& fileName, hString const& argument) {
  myOpen(fileName);
  try {
    doLoad(*this, argument);
  } catch (...) {
    // Closing before rethrowing leaves the loader closed and ready for another load after a
    // failure.
    close();
    throw;
  }
  close();
}

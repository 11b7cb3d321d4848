#ifndef STORES_TEXT_TESTING_FDMSTOREFIXTURE_H
#define STORES_TEXT_TESTING_FDMSTOREFIXTURE_H

// Test support (included by tests only): a release whose attribute
// definitions know INLINE and CROSSLINE, a working directory for FDM files,
// and stores opened on them; errors and notices are kept in log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "stores/text/FdmDiskStore.h"
#include "stores/text/testing/FdmTestFiles.h"
#include "utility/testing/TestSupport.h"

class FdmStoreFixture : public ::testing::Test {
 protected:
  FdmStoreFixture() : handling(MessageHandling::optionException, new MessageRecorder(log)) {
    release.releaseDefinitions("INLINE HINT32 1\nCROSSLINE HINT32 1\n");
    NamingTables::resetNaming();
  }
  // The next case reads the definitions of its own release.
  ~FdmStoreFixture() override { NamingTables::resetNaming(); }

  // Writes the grid into the working directory; returns its full name.
  std::string write(std::string const& name, fdmtest::Grid const& g) const {
    std::string const path = release.localPath(name);
    fdmtest::write(path, g);
    return path;
  }
  static StoreDescription describe(std::string const& path, char const* format = "fdm", char const* spec = "") {
    StoreDescription d(hFilename(path.c_str()));
    d.setFileFormat(format);
    d.setFormatSpec(spec);
    return d;
  }
  // A store opened on the grid written under name with the specification.
  std::unique_ptr<FdmDiskStore> open(fdmtest::Grid const& g, char const* spec = "", char const* name = "velo.fdm") {
    std::unique_ptr<FdmDiskStore> store(new FdmDiskStore(hHandle<Project>()));
    store->open(describe(write(name, g), "fdm", spec));
    return store;
  }

  // The values of a key for the instances.
  static std::vector<int> keys(FdmDiskStore const& store, char const* name, std::vector<unsigned int> const& list) {
    Attribute a = store.getAttribute(name);
    store.read(a, list);
    return std::vector<int>(a.getInt32Pointer(1), a.getInt32Pointer(1) + list.size());
  }
  // The traces of the instances, one after another.
  static std::vector<float> traces(FdmDiskStore const& store, std::vector<unsigned int> const& list) {
    Attribute a = store.getAttributeList().back();
    store.read(a, list);
    return std::vector<float>(a.getFloat32Pointer(1), a.getFloat32Pointer(1) + list.size() * a.getLength());
  }
  static std::vector<float> rangeTraces(FdmDiskStore const& store, unsigned int first, unsigned int last) {
    Attribute a = store.getAttributeList().back();
    store.read(a, first, last);
    return std::vector<float>(a.getFloat32Pointer(1), a.getFloat32Pointer(1) + a.getNInstances() * a.getLength());
  }

  TestSystemFiles release;
  std::vector<std::string> log;
  MessageHandling handling;
};

#endif

/*
 * Tests the registry with paths from the offload file-system fixture. The singleton is unique and
 * already holds the offload kind. open hands back an unopened offload object that keeps the name
 * and option given. deleteFile goes through the kind, whose answer is false and which leaves the
 * file. Extensions are stored without a leading point and matched case-sensitively.
 */
#include "stores/offload/ExistingAttributeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "stores/offload/OffloadAttributeFile.h"
#include "stores/offload/testing/OffloadFileTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

class ExistingAttributeFileTest : public QuietTest {
 protected:
  OffloadFileSystemFiles files;
};

}  // namespace

TEST_F(ExistingAttributeFileTest, TheOffloadKindIsRegisteredOnce) {
  ExistingAttributeFile& registry = ExistingAttributeFile::getInstance();
  EXPECT_EQ(&ExistingAttributeFile::getInstance(), &registry);
  // A stack object is offered so that the refused registration never hands the registry something
  // it would own.
  OffloadAttributeFile other;
  EXPECT_EQ(failure([&] { registry.registerExample(hString("offload"), &other); }),
            "ExistingAttributeFile::registerExample: Extension offload is already registered.");

  hFilename const name = OffloadFileSystemFiles::at("set00100.offload");
  hHandle<AttributeFile> file = registry.open(name, Attribute(), AttributeFile::UPDATE);
  auto* offload = dynamic_cast<OffloadAttributeFile*>(file.get());
  ASSERT_NE(offload, nullptr);
  EXPECT_EQ(testText(offload->getName().getFilename()), testText(name.getFilename()));
  EXPECT_FALSE(offload->getRestoreMute());
  // Size 0 shows that open only makes the object; the file itself is opened lazily.
  EXPECT_EQ(offload->getFileSize(), 0);  // not opened
  // The option is the one given: an update object refuses creation.
  EXPECT_EQ(failure([&] { offload->create(); }),
            "OffloadAttributeFile::create: This file " + testText(name.getFilename()) +
                " was not opened with the CREATE option.");

  // A real file is written first, so the check after deleteFile shows the offload kind left it in
  // place.
  std::filesystem::path const path(name.c_str());
  { std::ofstream(path) << "kept"; }
  EXPECT_FALSE(registry.deleteFile(name));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ExistingAttributeFileTest, ExtensionsAreKeptWithoutThePointAndCompareExactly) {
  ExistingAttributeFile& registry = ExistingAttributeFile::getInstance();
  // Registered for the rest of the process: the registry is never reset, so "dat" stays taken in
  // any later test.
  OffloadAttributeFile* dat = new OffloadAttributeFile;  // the registry holds it from here on
  registry.registerExample(hString(".dat"), dat);
  for (char const* again : {"dat", ".dat"}) {
    OffloadAttributeFile other;
    EXPECT_EQ(failure([&] { registry.registerExample(hString(again), &other); }),
              "ExistingAttributeFile::registerExample: Extension dat is already registered.");
  }
  EXPECT_EQ(failure([&] { registry.registerExample(hString("nothing"), nullptr); }),
            "ExistingAttributeFile::registerExample: Example for extension nothing was null.");
  // A registered extension gives a non-null object although x.dat does not exist, because open
  // does not touch the file.
  EXPECT_NE(registry.open(OffloadFileSystemFiles::at("x.dat"), Attribute(), AttributeFile::READONLY).get(), nullptr);

  // The upper-case extension finds nothing, since extensions compare exactly.
  hFilename const upper = OffloadFileSystemFiles::at("set.OFFLOAD");
  std::string const text = "Unknown file extension for file '" + testText(upper.getFilename()) + "'.";
  EXPECT_EQ(failure([&] { registry.open(upper, Attribute(), AttributeFile::READONLY); }),
            "ExistingAttributeFile::open: " + text);
  EXPECT_EQ(failure([&] { registry.deleteFile(upper); }), "ExistingAttributeFile::deleteFile: " + text);
  // A path with no extension fails with the same unknown-extension message.
  EXPECT_EQ(failure([&] { registry.open(hFilename(hString("/tmp/none")), Attribute(), AttributeFile::READONLY); }),
            "ExistingAttributeFile::open: Unknown file extension for file '/tmp/none'.");
}

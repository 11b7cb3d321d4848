/*
 * Checks the base class through an implementation whose pure operations do nothing. The open
 * options keep their numeric values, and the restore-mute switch, reached through a base pointer,
 * starts false and follows each set, a repeated one included.
 */
#include "stores/offload/AttributeFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The least implementation: every pure operation answers trivially, and it
// counts how often setRestoreMute is called through the base.
class MinimalAttributeFile : public AttributeFile {
 public:
  hFilename getName() const override { return hFilename(hString("/tmp/a.offload")); }
  int getOffset(Attribute const&) const override { return 0; }
  void writeRange(Attribute const&, unsigned int, unsigned int) override {}
  void readRange(Attribute&, unsigned int, unsigned int) override {}
  void extractRange(Attribute&, unsigned int, unsigned int) override {}
  void writeList(Attribute const&, std::vector<unsigned int> const&) override {}
  void readList(Attribute&, std::vector<unsigned int> const&) override {}
  unsigned int getNInstances() const override { return 0; }
  void flush() override {}
  // The name, attribute and option are ignored here; the fresh object belongs to the caller, who
  // must delete it.
  AttributeFile* makeNew(hFilename const&, Attribute const&, OpenOptions) override { return new MinimalAttributeFile; }
  bool deleteFile(hFilename const&) override { return false; }
  bool hasAttribute(hUCString const&) const override { return false; }
  Attribute getAttribute(hUCString const&) const override { return Attribute(); }
  unsigned int getNAttributes() const override { return 0; }
  bool prepareBuffer(AttributeSetBuffer&) const override { return false; }
  void readBufferRange(AttributeSetBuffer&, unsigned int, unsigned int) override {}
  long long getFileSize() override { return 0; }
  char const* getRegistrationName() override { return "minimal"; }
};

// The enumerators are pinned to 1, 2 and 3, so renumbering them fails here.
TEST(AttributeFileTest, OpenOptionValues) {
  EXPECT_EQ(AttributeFile::CREATE, 1);
  EXPECT_EQ(AttributeFile::READONLY, 2);
  EXPECT_EQ(AttributeFile::UPDATE, 3);
}

TEST(AttributeFileTest, RestoreMuteSwitch) {
  std::unique_ptr<AttributeFile> file(new MinimalAttributeFile);
  EXPECT_FALSE(file->getRestoreMute());
  file->setRestoreMute(true);
  EXPECT_TRUE(file->getRestoreMute());
  // Setting the value it already has leaves it unchanged: the base setter only stores, it does not
  // toggle.
  file->setRestoreMute(true);
  EXPECT_TRUE(file->getRestoreMute());
  file->setRestoreMute(false);
  EXPECT_FALSE(file->getRestoreMute());
}

}  // namespace

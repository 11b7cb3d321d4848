/*
 * Tests SystemFileLoader's search order and its fatal report for a missing file, using
 * RecordingLoader, which keeps the whole content read, the argument, and whether the stream was
 * open inside doLoad.
 */
#include "utility/SystemFileLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <istream>
#include <iterator>
#include <string>

#include "utility/testing/TestDirectory.h"
#include "utility/testing/UtilityTables.h"

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Keeps the whole content of the file it loads and the argument.
class RecordingLoader : public SystemFileLoader {
 public:
  std::string content;
  std::string argument;
  bool openWhileLoading = false;

 protected:
  void doLoad(std::istream& in, hString const& arg) override {
    // The stream passed as in is the loader itself, so is_open() here reports the state of the
    // file being read.
    openWhileLoading = is_open();
    // Reading with istreambuf_iterator keeps every byte, white space included, so the content
    // compares exactly with what was written.
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    argument = str(arg);
  }
};

class SystemFileLoaderTest : public UtilityTablesTest {};

TEST_F(SystemFileLoaderTest, LooksInTheCurrentDirectoryThenInTheSystemFiles) {
  TestDirectory dir;
  // The fatal message checked below shows that, with HREL set like this, the system-files
  // directory is rel/SystemFiles/ under the test directory.
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  dir.write("rel/SystemFiles/table.txt", "release copy");
  dir.write("rel/SystemFiles/only.txt", "only in the release");
  dir.write("work/table.txt", "local copy");
  dir.enter("work");

  RecordingLoader loader;
  loader.load("table.txt", "arg");
  // The file in the current directory wins over the release copy of the same name.
  EXPECT_EQ(loader.content, "local copy");
  EXPECT_EQ(loader.argument, "arg");
  EXPECT_TRUE(loader.openWhileLoading);
  // The file is closed again once load returns.
  EXPECT_FALSE(loader.is_open());

  loader.load("only.txt", "");
  EXPECT_EQ(loader.content, "only in the release");

  // A full path is opened directly on the first try.
  loader.load(dir.file("rel/SystemFiles/table.txt").c_str(), "");
  EXPECT_EQ(loader.content, "release copy");
}

TEST_F(SystemFileLoaderTest, MissingFileIsFatal) {
  TestDirectory dir;
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  dir.enter("work");
  RecordingLoader loader;
  UtlExcept e = catchUtlExcept([&] { loader.load("absent.txt", ""); });
  EXPECT_EQ(str(e.getMethod()), "SystemFileLoader::myOpen()");
  // The reason names the file as given and the system-files directory exactly as searched, ending
  // in "/SystemFiles/".
  EXPECT_EQ(str(e.getReason()), "File absent.txt was not found in ./ or " + dir.file("rel") + "/SystemFiles/.");
  // A failed open leaves the loader closed.
  EXPECT_FALSE(loader.is_open());

  // The loader is usable again afterwards.
  dir.write("work/absent.txt", "now here");
  // After the fatal report the same loader opens a newly written file, so no failed stream state
  // carries over.
  loader.load("absent.txt", "");
  EXPECT_EQ(loader.content, "now here");
}

}  // namespace

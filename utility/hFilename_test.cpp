/*
 * Checks hFilename through tables of inputs. Each text is parsed into host, drive, directory, root
 * and extension, composed back into the Unix form and parsed again. Bad drives and a bare NT host
 * are fatal with fixed messages. Setters and clears change one part and the cached composed name,
 * and equality treats a blank host as this machine. The tests share only the str helper, which
 * turns an hString into a std::string so gtest can compare and print it.
 */
#include "utility/hFilename.h"

#include <gtest/gtest.h>

#include <string>

#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// Copies exactly length() characters, so the comparison does not stop at an embedded NUL, and an
// empty hString gives an empty std::string.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

TEST(hFilename, ParsesUnixAndNtFormsAndComposesTheUnixForm) {
  struct Case {
    char const* text;
    char const* host;
    char drive;  // as stored (getDrive() adds 'C' for a host)
    char const* directory;
    char const* root;
    char const* extension;
    char const* composed;
  };
  // Each row traces one parse rule. "name.tar.gz" splits at the last '.', so the root keeps
  // "name.tar", and ".profile" has an empty root. "dir/" keeps "dir" as the directory and composes
  // back to "dir/" because the directory is written with its '/' even when the root is empty. The
  // NT forms lose the drive when composed, so "C:\data\x.txt" reads back as "/data/x.txt", and
  // "\\srv\share\x" gives host srv with the relative directory "share".
  Case const cases[] = {
      {"host:/dir/sub/name.ext", "host", '\0', "/dir/sub", "name", "ext", "host:/dir/sub/name.ext"},
      {"/name", "", '\0', "/", "name", "", "/name"},
      {"name.tar.gz", "", '\0', "", "name.tar", "gz", "name.tar.gz"},
      {".profile", "", '\0', "", "", "profile", ".profile"},
      {"dir/", "", '\0', "dir", "", "", "dir/"},
      {"a/b/c", "", '\0', "a/b", "c", "", "a/b/c"},
      {"host:name", "host", '\0', "", "name", "", "host:name"},
      {"", "", '\0', "", "", "", ""},
      {"C:\\data\\x.txt", "", 'C', "/data", "x", "txt", "/data/x.txt"},
      {"d:\\x.txt", "", 'd', "/", "x", "txt", "/x.txt"},
      {"E:x", "", 'E', "", "x", "", "x"},
      {"\\\\srv\\share\\x", "srv", '\0', "share", "x", "", "srv:share/x"},
      {"\\\\srv\\D:\\a\\b.c", "srv", 'D', "/a", "b", "c", "srv:/a/b.c"},
      {"dir\\name", "", '\0', "dir", "name", "", "dir/name"},
      {"\\top.c", "", '\0', "/", "top", "c", "/top.c"},
  };
  for (Case const& c : cases) {
    hFilename name{hString(c.text)};
    EXPECT_EQ(str(name.getHost()), c.host) << c.text;
    // The drive is compared as getDrive() reports it. A row without a stored drive expects 'C'
    // when it has a host, as "host:name" does, and NUL otherwise.
    EXPECT_EQ(name.getDrive(), c.drive != '\0' ? c.drive : (*c.host != '\0' ? 'C' : '\0')) << c.text;
    EXPECT_EQ(str(name.getDirectory()), c.directory) << c.text;
    EXPECT_EQ(str(name.getRoot()), c.root) << c.text;
    EXPECT_EQ(str(name.getExtension()), c.extension) << c.text;
    EXPECT_EQ(str(name.getFilename()), c.composed) << c.text;
    EXPECT_STREQ(name.c_str(), c.composed) << c.text;
    // length() counts the composed form: 22 for "host:/dir/sub/name.ext", made of 4 + 1 + 4 + 4 +
    // 9 characters.
    EXPECT_EQ(name.length(), static_cast<int>(std::string(c.composed).size())) << c.text;

    // The composed form reads back to the same parts (the drive aside).
    hFilename again{name.getFilename()};
    EXPECT_EQ(str(again.getFilename()), c.composed) << c.text;
    EXPECT_EQ(str(again.getDirectory()), c.directory) << c.text;
  }
}

TEST(hFilename, BadNamesAreFatal) {
  struct Case {
    char const* text;
    char const* method;
    char const* reason;
  };
  // A bare NT host with nothing after it is rejected by the NT decoder. "1:\x" and "::" look like
  // drive prefixes, so their first character reaches setDrive, which accepts only letters and NUL.
  Case const cases[] = {
      {"\\\\srv", "hFilename::myDecodeNT", "invalid filename '\\\\srv'"},
      {"1:\\x", "hFilename::setDrive", "Invalid drive letter '1'."},
      {"::", "hFilename::setDrive", "Invalid drive letter ':'."},
  };
  for (Case const& c : cases) {
    // The name is built inside the lambda so that the constructor's fatal report is caught as a
    // UtlExcept, whose method and reason are then checked.
    UtlExcept e = catchQuietUtlExcept([&] { hFilename name{hString(c.text)}; });
    EXPECT_EQ(str(e.getMethod()), c.method) << c.text;
    EXPECT_EQ(str(e.getReason()), c.reason) << c.text;
  }
  // setDrive is fatal when called directly too, not only through parsing.
  UtlExcept e = catchQuietUtlExcept([] { hFilename().setDrive('#'); });
  EXPECT_EQ(str(e.getReason()), "Invalid drive letter '#'.");
}

TEST(hFilename, DefaultAndAssignment) {
  // A default name reports drive 'C' although it has no host, because the default constructor
  // stores the default drive.
  hFilename name;
  EXPECT_EQ(name.getDrive(), 'C');
  EXPECT_EQ(str(name.getFilename()), "");

  name = "srv:/d/old.c";
  EXPECT_EQ(str(name.getFilename()), "srv:/d/old.c");
  // Assigning a new text replaces every part, so the host and directory of the previous name do
  // not survive.
  name = hString("file.txt");
  EXPECT_EQ(str(name.getHost()), "");
  EXPECT_EQ(str(name.getDirectory()), "");
  EXPECT_EQ(str(name.getFilename()), "file.txt");

  name = static_cast<char const*>(nullptr);
  EXPECT_EQ(str(name.getFilename()), "file.txt");

  hFilename other("C:\\x\\y.z");
  hFilename copy(other);
  EXPECT_EQ(str(copy.getFilename()), "/x/y.z");
  EXPECT_EQ(copy.getDrive(), 'C');
  name = other;
  EXPECT_EQ(str(name.getFilename()), "/x/y.z");
  EXPECT_EQ(name.getDrive(), 'C');
  // Self-assignment through a reference must leave the parts intact.
  hFilename& self = name;
  name = self;
  EXPECT_EQ(str(name.getFilename()), "/x/y.z");
}

TEST(hFilename, SettersChangeOnePartAndTheComposedName) {
  hFilename name("host:/dir/name.ext");
  EXPECT_STREQ(name.c_str(), "host:/dir/name.ext");  // cached now

  // The leading '.' of ".txt" is dropped. The change also empties the cached full name, so c_str()
  // composes again instead of returning the old text.
  name.setExtension(".txt");
  EXPECT_STREQ(name.c_str(), "host:/dir/name.txt");
  name.setExtension("dat");
  EXPECT_STREQ(name.c_str(), "host:/dir/name.dat");
  name.setRoot("r");
  EXPECT_STREQ(name.c_str(), "host:/dir/r.dat");
  // The split is at the last '.', so "a.b.c" keeps "a.b" as the root.
  name.setName("a.b.c");
  EXPECT_EQ(str(name.getRoot()), "a.b");
  EXPECT_EQ(str(name.getExtension()), "c");
  name.setName("plain");
  EXPECT_EQ(str(name.getExtension()), "");
  EXPECT_STREQ(name.c_str(), "host:/dir/plain");
  name.setHost("other");
  EXPECT_STREQ(name.c_str(), "other:/dir/plain");

  // Backslashes become '/' and the trailing separator is dropped. A lone "/" is kept whole, so the
  // name composes as "other:/plain" with no doubled '/'.
  name.setDirectory("a\\b\\");
  EXPECT_EQ(str(name.getDirectory()), "a/b");
  name.setDirectory("/");
  EXPECT_EQ(str(name.getDirectory()), "/");
  EXPECT_STREQ(name.c_str(), "other:/plain");
  // A leading "D:" goes to the drive, which leaves "/x" as the directory.
  name.setDirectory("D:/x");
  EXPECT_EQ(name.getDrive(), 'D');
  EXPECT_EQ(str(name.getDirectory()), "/x");
  EXPECT_STREQ(name.c_str(), "other:/x/plain");

  name.setDrive('e');
  EXPECT_EQ(name.getDrive(), 'e');
  // After clearDrive the stored drive is NUL, so getDrive() reports 'C' only while there is a
  // host. Clearing the host then gives NUL.
  name.clearDrive();
  EXPECT_EQ(name.getDrive(), 'C') << "a name on a host";
  name.clearHost();
  EXPECT_EQ(name.getDrive(), '\0');
  EXPECT_STREQ(name.c_str(), "/x/plain");
  name.setExtension("e");
  name.clearExtension();
  EXPECT_STREQ(name.c_str(), "/x/plain");
  name.clearDirectory();
  EXPECT_STREQ(name.c_str(), "plain");
  name.setName("n.e");
  // Clearing the root keeps the extension, which composes as ".e", the same form the ".profile"
  // row parses.
  name.clearRoot();
  EXPECT_STREQ(name.c_str(), ".e");
  name.setName("n.e");
  name.clearName();
  EXPECT_STREQ(name.c_str(), "");
  EXPECT_EQ(name.length(), 0);

  // Both spellings of the separator constant are checked so that they keep the same value.
  EXPECT_EQ(hFilename::fileSeparator, '/');
  EXPECT_EQ(hFilename::fileSeperator, '/');
  EXPECT_EQ(hFilename::defaultDrive, 'C');
  EXPECT_EQ(hFilename::noDrive, '\0');
}

TEST(hFilename, EqualityTreatsABlankHostAsThisMachine) {
  // A real host name is needed, since a blank host matches only this machine's name.
  hString here = hUtl::gethostname();
  ASSERT_FALSE(here.isBlank());
  hString elsewhere = here + hString("-not");

  struct Case {
    hString a;
    hString b;
    bool equal;
  };
  // The rows cover a blank host against this machine's name in both orders, and a different host.
  // Case differences in root and extension make names unequal. Drive letters that differ only by
  // case compare equal.
  Case const cases[] = {
      {"/d/a.txt", "/d/a.txt", true},
      {"/d/a.txt", here + hString(":/d/a.txt"), true},
      {here + hString(":/d/a.txt"), "/d/a.txt", true},
      {"/d/a.txt", elsewhere + hString(":/d/a.txt"), false},
      {here + hString(":/d/a.txt"), elsewhere + hString(":/d/a.txt"), false},
      {"/d/a.txt", "/d/a.TXT", false},
      {"/d/a.txt", "/d/A.txt", false},
      {"/d/a.txt", "/e/a.txt", false},
      {"c:\\d\\a.txt", "C:\\d\\a.txt", true},
      {"c:\\d\\a.txt", "D:\\d\\a.txt", false},
      {"C:\\d\\a.txt", "/d/a.txt", false},  // drive C against none
  };
  for (Case const& c : cases) {
    hFilename a(c.a);
    hFilename b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(a != b, !c.equal) << c.a << " vs " << c.b;
  }
}

}  // namespace

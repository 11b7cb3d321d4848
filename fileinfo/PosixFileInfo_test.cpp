/*
 * Tests the C side of libfsutils directly, without a JVM: the fixed error texts chosen by errno,
 * user and group name look-ups and who owns their results, decimal formatting, file type names
 * from a mode's type bits, the UTF-16 to standard UTF-8 conversion of paths, and the shared
 * library's dependencies and exported symbols as readelf and nm report them. Tests that need an id
 * with no user or group entry first check that with the test's own look-ups, so a machine that has
 * such an entry is reported rather than silently giving a wrong expectation.
 */
#include "fileinfo/PosixFileInfo.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// --- error texts ----------------------------------------------------------------------------

TEST(FsutilsErrorText, NineTextsByErrorNumber) {
  struct Row {
    int errnum;
    char const* text;
  } const rows[] = {
      {ENOENT, "Error: a component of path does not name an existing file or path is an empty string."},
      {EIO, "Error: an error occurred while reading from the file system."},
      {EACCES, "Error: a component of the path prefix denies search permission."},
      {ENOTDIR, "Error: a component of the path prefix is not a directory."},
      {EINVAL, "Error: the path argument names a file that is not a symbolic link."},
      {ENAMETOOLONG, "Error: the length of a pathname or a pathname component exceeds system limits."},
      {ELOOP, "Error: a loop exists in symbolic links encountered during resolution of the path argument."},
      {EOVERFLOW,
       "Error: the file size in bytes or the number of blocks allocated to the file or the file serial number cannot "
       "be represented correctly."},
      {0, "Error: an unknown error occurred."},
      {EPERM, "Error: an unknown error occurred."},
      {-1, "Error: an unknown error occurred."},
      {INT_MAX, "Error: an unknown error occurred."},
  };
  // Every errno outside the eight listed, whether 0, negative, INT_MAX or a real number such as
  // EPERM that has no text of its own, must give the same unknown-error text.
  for (Row const& row : rows) EXPECT_STREQ(get_error_msg(row.errnum), row.text) << "errno " << row.errnum;
  // The Linux numbers the texts stand for.
  EXPECT_EQ(std::vector<int>({ENOENT, EIO, EACCES, ENOTDIR, EINVAL, ENAMETOOLONG, ELOOP, EOVERFLOW}),
            std::vector<int>({2, 5, 13, 20, 22, 36, 40, 75}));
}

// --- user and group names -------------------------------------------------------------------

// Whether the user database has an entry for the id (the test's own look-up).
bool hasUser(int uid) { return getpwuid(static_cast<uid_t>(uid)) != nullptr; }
bool hasGroup(int gid) { return getgrgid(static_cast<gid_t>(gid)) != nullptr; }

// For an existing user the text from getUserName is left alone, while the text from
// fsutils_copy_user_name is freed by the test, so only the copy is the caller's to release.
TEST(FsutilsNames, UserNameFromTheDatabase) {
  EXPECT_STREQ(getUserName(0), "root");
  char* copy = fsutils_copy_user_name(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "root");
  std::free(copy);
}

TEST(FsutilsNames, UserWithoutEntryGivesTheIdInANewText) {
  // The decimal text belongs to the caller: freeing it is what the sanitizers check.
  for (int uid : {4242, 1234567890, -5, INT_MIN, INT_MAX}) {
    // With an entry the name would be the user's own rather than the decimal, so such an id is
    // reported and skipped instead of tested.
    if (hasUser(uid)) {
      ADD_FAILURE() << "this machine has a user " << uid;
      continue;
    }
    char const* name = getUserName(uid);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), std::to_string(uid));
    std::free(const_cast<char*>(name));
    // Unlike getUserName, the copying function gives null rather than a decimal for an id with no
    // entry.
    EXPECT_EQ(fsutils_copy_user_name(uid), nullptr) << uid;
  }
}

// Groups have no decimal fallback: for an id with no entry, both look-ups give null.
TEST(FsutilsNames, GroupNameOrNull) {
  EXPECT_STREQ(getGroupName(0), "root");
  char* copy = fsutils_copy_group_name(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "root");
  std::free(copy);
  for (int gid : {4242, 1234567890, -5}) {
    ASSERT_FALSE(hasGroup(gid)) << "this machine has a group " << gid;
    EXPECT_EQ(getGroupName(gid), nullptr) << gid;
    EXPECT_EQ(fsutils_copy_group_name(gid), nullptr) << gid;
  }
}

// The buffer must hold the longest int, INT_MIN at 11 characters, plus the terminating NUL that
// EXPECT_STREQ reads up to, so it needs at least 12 bytes.
TEST(FsutilsNames, DecimalOfEveryWidth) {
  char out[FSUTILS_DECIMAL_SIZE];
  EXPECT_STREQ(fsutils_decimal(0, out), "0");
  EXPECT_STREQ(fsutils_decimal(-2147483647 - 1, out), "-2147483648");  // the longest: 11 characters
  EXPECT_STREQ(fsutils_decimal(2147483647, out), "2147483647");
}

// --- file types -----------------------------------------------------------------------------

TEST(FsutilsFileType, NamesFromTheTypeBits) {
  struct Row {
    mode_t mode;
    char const* name;
  } const rows[] = {
      {S_IFREG | 0644, "RegularFile"},      {S_IFDIR | 0755, "Directory"},   {S_IFLNK | 0777, "SymbolicLink"},
      {S_IFBLK | 0660, "SpecialBlock"},     {S_IFCHR | 0666, "SpecialCharacter"},
      {S_IFIFO | 0600, "SpecialFIFO"},      {S_IFSOCK | 0755, "Socket"},     {0644, "Unknown"},
      {S_IFMT, "Unknown"},
  };
  // Only the S_IFMT bits choose the name and permission bits are ignored; plain 0644 (no type
  // bits) and S_IFMT itself (all of them) match no type and give "Unknown"; a failing mode is
  // printed in octal.
  for (Row const& row : rows) EXPECT_STREQ(fsutils_file_type_name(row.mode), row.name) << std::oct << row.mode;
}

// --- the shared library ---------------------------------------------------------------------

std::string commandOutput(std::string const& command) {
  // Runs the command through the shell and collects all of its standard output; a popen failure
  // gives an empty text, and a non-zero exit status fails the test while the output read so far is
  // still returned.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

TEST(FsutilsLibrary, NeedsTheCLibraryAlone) {
  // Each (NEEDED) line of the dynamic section is reduced to its bracketed library name, so linking
  // any library besides libc.so.6 makes the list differ.
  std::istringstream dynamic(commandOutput(std::string("readelf -dW ") + KELVO_FSUTILS_LIBRARY));
  std::vector<std::string> needed;
  for (std::string line; std::getline(dynamic, line);)
    if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line.substr(line.find('[')));
  EXPECT_EQ(needed, std::vector<std::string>({"[libc.so.6]"}));
}

TEST(FsutilsLibrary, ExportsTheNativeMethodsAndTheThreeFunctions) {
  // Each line of nm reads as address, kind and name; the set must equal exactly these seven names,
  // so an extra exported symbol fails the test just as a missing one does.
  std::istringstream symbols(commandOutput(std::string("nm -D --defined-only ") + KELVO_FSUTILS_LIBRARY));
  std::set<std::string> exported;
  for (std::string line; std::getline(symbols, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    exported.insert(name);
  }
  // The JNI entry point names are the Java class's full name with its slashes turned into
  // underscores.
  std::string const prefix = "Java_com_zov_pylo_business_io_protocols_file_attr_PosixFileInfoProvider_";
  EXPECT_EQ(exported, std::set<std::string>({prefix + "initIDs", prefix + "fillFileInfo", prefix + "resolveUser",
                                             prefix + "resolveGroup", "getUserName", "getGroupName",
                                             "get_error_msg"}));
}

}  // namespace

// --- paths for the system ---------------------------------------------------------------------

namespace {

// The standard UTF-8 of a UTF-16 text; "<EILSEQ>" when it has none.
std::string utf8Of(std::u16string const& text) {
  // errno is cleared first so that a null result can be told apart: EILSEQ marks a text with no
  // standard UTF-8 form, and any other value is shown by its number.
  errno = 0;
  // The length is given in UTF-16 code units, so an embedded NUL is seen and rejected instead of
  // ending the text.
  char* out = fsutils_utf8_of_utf16(reinterpret_cast<unsigned short const*>(text.data()), text.size());
  if (out == nullptr) return errno == EILSEQ ? "<EILSEQ>" : "<errno " + std::to_string(errno) + ">";
  // The result is copied into a std::string before free releases the buffer the function returned.
  std::string result(out);
  free(out);
  return result;
}

}  // namespace

// The cases sit on each UTF-8 width boundary: U+007F is one byte, U+0080 and U+07FF two, U+0800
// and U+FFFF three; a surrogate pair becomes one four-byte sequence, for example U+1F600 gives F0,
// then 0x80|0x1F = 9F, 0x80|0x18 = 98 and 0x80, while U+10000 and U+10FFFF are the ends of that
// range.
TEST(FsutilsPaths, Utf16BecomesStandardUtf8) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } const cases[] = {
      {u"", ""},
      {u"/tmp/plain.dat", "/tmp/plain.dat"},
      {u"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
      // Outside the basic plane: one four-byte sequence, not two three-byte halves.
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\U0001D11Eb", "a\xF0\x9D\x84\x9E" "b"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      // No form: lone or reversed surrogates, a NUL.
      {u"x\xD83D", "<EILSEQ>"},
      {u"\xD83Dx", "<EILSEQ>"},
      {u"\xDE00\xD83D", "<EILSEQ>"},
      {u"\xDE00", "<EILSEQ>"},
      {std::u16string(u"a\0b", 3), "<EILSEQ>"},
  };
  for (Case const& c : cases) EXPECT_EQ(utf8Of(c.text), c.utf8) << c.utf8;
}

// libfsutils through a real JVM with -Xcheck:jni: the Java classes call the
// native methods, the test reads the Java objects back.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fileinfo/PosixFileInfo.h"
#include "java/testing/JniTestSupport.h"
#include "utility/testing/TestDirectory.h"

namespace {

#define ATTR "com/zov/pylo/business/io/protocols/file/attr/"
#define ATTR_DOTS "com.zov.pylo.business.io.protocols.file.attr."

// What the test reads back from a file-information object.
struct Info {
  long long length = 0;
  long long lastModified = 0;
  int ownerUid = 0;
  int ownerGid = 0;
  int accessModeBits = 0;
  std::string fileType;
};

// The value that every field holds before a call, to show which ones it set.
constexpr int kUnset = -7;

class FileInfoJniTest : public JvmTest {
 protected:
  // The JVM with these jars as its class path (a variant goes before the
  // application's classes, whose classes it replaces).
  void start(std::vector<std::string> const& jars = {"kelvo_java_classes", "kelvo_java_testing"}) {
    std::vector<std::string> path;
    for (std::string const& jar : jars) path.push_back(EmbeddedJvm::jar(jar.c_str()));
    startJvm(path);
    if (env == nullptr) return;
    provider = javaClass(env, ATTR "PosixFileInfoProvider");
    ASSERT_NE(provider, nullptr);
    initIDsMethod = staticMethod("initIDs", "(Ljava/lang/Class;)V");
    fillMethod = staticMethod("fillFileInfo", "(L" ATTR "PosixFileInfo;Ljava/lang/String;)V");
    userMethod = staticMethod("resolveUser", "(I)Ljava/lang/String;");
    groupMethod = staticMethod("resolveGroup", "(I)Ljava/lang/String;");
  }

  jmethodID staticMethod(char const* name, char const* signature) {
    jmethodID id = env->GetStaticMethodID(provider, name, signature);
    if (id == nullptr) ADD_FAILURE() << name << ": " << takeException(env);
    return id;
  }

  // initIDs with the class (null for a null argument); the exception it left, "" for none.
  std::string initIDs(char const* infoClass = ATTR "PosixFileInfo") {
    jclass c = infoClass != nullptr ? javaClass(env, infoClass) : nullptr;
    env->CallStaticVoidMethod(provider, initIDsMethod, c);
    return takeException(env);
  }

  // A new object of the class with every field at kUnset (fileType null).
  jobject newInfo(char const* className = ATTR "PosixFileInfo") {
    jclass c = javaClass(env, className);
    jobject info = env->AllocObject(c);
    for (char const* name : {"length", "lastModified", "ownerUid", "ownerGid", "accessModeBits"}) {
      bool isLong = name[0] == 'l';
      jfieldID id = env->GetFieldID(c, name, isLong ? "J" : "I");
      if (id == nullptr) {
        takeException(env);  // a variant without the field
      } else if (isLong) {
        env->SetLongField(info, id, kUnset);
      } else {
        env->SetIntField(info, id, kUnset);
      }
    }
    return info;
  }

  // fillFileInfo; the exception it left, "" for none.
  std::string fill(jobject info, char const* path) {
    jstring javaPath = path != nullptr ? javaString(env, path) : nullptr;
    env->CallStaticVoidMethod(provider, fillMethod, info, javaPath);
    std::string thrown = takeException(env);
    env->DeleteLocalRef(javaPath);
    return thrown;
  }
  std::string fill(jobject info, std::string const& path) { return fill(info, path.c_str()); }
  // fillFileInfo with a path of UTF-16 code units, as a Java string holds it.
  std::string fill(jobject info, std::u16string const& path) {
    jstring javaPath = javaString16(path);
    env->CallStaticVoidMethod(provider, fillMethod, info, javaPath);
    std::string thrown = takeException(env);
    env->DeleteLocalRef(javaPath);
    return thrown;
  }
  jstring javaString16(std::u16string const& text) {
    jstring s = env->NewString(reinterpret_cast<jchar const*>(text.data()), static_cast<jsize>(text.size()));
    if (s == nullptr) ADD_FAILURE() << "NewString: " << takeException(env);
    return s;
  }
  // The JVM's (modified UTF-8) form of a UTF-16 text, as exception messages show it.
  std::string modifiedUtf8(std::u16string const& text) {
    jstring s = javaString16(text);
    std::string out = javaText(env, s);
    env->DeleteLocalRef(s);
    return out;
  }
  // The directory's path (ASCII) as UTF-16.
  std::u16string dir16() const { return std::u16string(dir.path().begin(), dir.path().end()); }

  Info read(jobject info) {
    Info out;
    jclass c = env->GetObjectClass(info);
    out.length = env->GetLongField(info, env->GetFieldID(c, "length", "J"));
    out.lastModified = env->GetLongField(info, env->GetFieldID(c, "lastModified", "J"));
    out.ownerUid = env->GetIntField(info, env->GetFieldID(c, "ownerUid", "I"));
    out.ownerGid = env->GetIntField(info, env->GetFieldID(c, "ownerGid", "I"));
    out.accessModeBits = env->GetIntField(info, env->GetFieldID(c, "accessModeBits", "I"));
    jobject type = env->GetObjectField(info, env->GetFieldID(c, "fileType", "L" ATTR "FileType;"));
    if (type == nullptr) {
      out.fileType = "<null>";
    } else {
      jmethodID name = env->GetMethodID(env->GetObjectClass(type), "name", "()Ljava/lang/String;");
      auto text = static_cast<jstring>(env->CallObjectMethod(type, name));
      std::string thrown = takeException(env);
      out.fileType = thrown.empty() ? javaText(env, text) : thrown;
    }
    EXPECT_EQ(takeException(env), "");
    return out;
  }

  // Fills a new object from the path and reads it back; the test fails on an exception.
  Info describe(std::string const& path) {
    jobject info = newInfo();
    EXPECT_EQ(fill(info, path), "") << path;
    Info out = read(info);
    env->DeleteLocalRef(info);
    return out;
  }

  std::string resolveUser(int uid) {
    auto name = static_cast<jstring>(env->CallStaticObjectMethod(provider, userMethod, uid));
    EXPECT_EQ(takeException(env), "");
    return javaText(env, name);
  }
  std::string resolveGroup(int gid) {
    auto name = static_cast<jstring>(env->CallStaticObjectMethod(provider, groupMethod, gid));
    EXPECT_EQ(takeException(env), "");
    return javaText(env, name);
  }

  // The fields still at kUnset: the call wrote none of them.
  void expectUnset(Info const& info) {
    EXPECT_EQ(info.length, kUnset);
    EXPECT_EQ(info.lastModified, kUnset);
    EXPECT_EQ(info.ownerUid, kUnset);
    EXPECT_EQ(info.ownerGid, kUnset);
    EXPECT_EQ(info.accessModeBits, kUnset);
    EXPECT_EQ(info.fileType, "<null>");
  }

  // A regular file of mode 0644 holding the text, last changed at the time.
  std::string regularFile(char const* name, std::string const& content, time_t mtime) {
    std::string path = dir.write(name, content);
    EXPECT_EQ(chmod(path.c_str(), 0644), 0);
    setTime(path, mtime);
    return path;
  }

  // Sets the modification time of the path itself (a link, not its target).
  static void setTime(std::string const& path, time_t mtime) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }

  // The fields that lstat gives for the path, as the Java object must show them.
  static Info expectedFromStatus(std::string const& path, char const* type) {
    struct stat status;
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    Info out;
    out.length = status.st_size;
    out.lastModified = status.st_mtime;
    out.ownerUid = static_cast<int>(status.st_uid);
    out.ownerGid = static_cast<int>(status.st_gid);
    out.accessModeBits = static_cast<int>(status.st_mode);
    out.fileType = type;
    return out;
  }

  static void expectInfo(Info const& got, Info const& expected, std::string const& what) {
    EXPECT_EQ(got.fileType, expected.fileType) << what;
    EXPECT_EQ(got.length, expected.length) << what;
    EXPECT_EQ(got.lastModified, expected.lastModified) << what;
    EXPECT_EQ(got.ownerUid, expected.ownerUid) << what;
    EXPECT_EQ(got.ownerGid, expected.ownerGid) << what;
    EXPECT_EQ(got.accessModeBits, expected.accessModeBits) << what;
  }

  TestDirectory dir;
  jclass provider = nullptr;
  jmethodID initIDsMethod = nullptr;
  jmethodID fillMethod = nullptr;
  jmethodID userMethod = nullptr;
  jmethodID groupMethod = nullptr;
};

// --- the file table -------------------------------------------------------------------------

TEST_F(FileInfoJniTest, DescribesEveryKindOfFile) {
  start();
  ASSERT_EQ(initIDs(), "");

  std::string const file = regularFile("file.txt", "twelve bytes", 1000000000);
  std::string const link = dir.file("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  setTime(link, 1100000000);
  std::string const directory = dir.file("directory");
  ASSERT_EQ(mkdir(directory.c_str(), 0750), 0);
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string const socketPath = dir.file("socket");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string const unicode = regularFile("fichier-\xc3\xa9t\xc3\xa9.txt", "", 1234567890);

  struct Row {
    std::string path;
    char const* type;
  } const rows[] = {
      {file, "RegularFile"},     {link, "SymbolicLink"}, {directory, "Directory"}, {fifo, "SpecialFIFO"},
      {socketPath, "Socket"},    {"/dev/null", "SpecialCharacter"},                 {unicode, "RegularFile"},
  };
  for (Row const& row : rows) expectInfo(describe(row.path), expectedFromStatus(row.path, row.type), row.path);

  // The values themselves, not only what lstat says.
  Info const f = describe(file);
  EXPECT_EQ(f.accessModeBits, 33188);  // 0100644: type bits and permission bits
  EXPECT_EQ(f.length, 12);
  EXPECT_EQ(f.lastModified, 1000000000);  // seconds, not milliseconds
  Info const l = describe(link);
  EXPECT_EQ(l.length, static_cast<long long>(file.size()));  // the link's own size: its target's name
  EXPECT_EQ(l.lastModified, 1100000000);
  EXPECT_EQ(l.accessModeBits & S_IFMT, S_IFLNK);
  EXPECT_EQ(describe(directory).accessModeBits, static_cast<int>(S_IFDIR | 0750));
  EXPECT_EQ(describe(unicode).lastModified, 1234567890);
  close(fd);
}

// A block device made here (as root) or found in /dev; "" when there is none.
std::string blockDevice(TestDirectory const& dir) {
  std::string const made = dir.file("block");
  if (mknod(made.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) return made;
  DIR* dev = opendir("/dev");
  if (dev == nullptr) return "";
  std::string found;
  while (dirent* entry = readdir(dev)) {
    std::string path = std::string("/dev/") + entry->d_name;
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
      found = path;
      break;
    }
  }
  closedir(dev);
  return found;
}

TEST_F(FileInfoJniTest, DescribesABlockDevice) {
  std::string const device = blockDevice(dir);
  if (device.empty()) GTEST_SKIP() << "no block device can be made or found here";
  start();
  ASSERT_EQ(initIDs(), "");
  expectInfo(describe(device), expectedFromStatus(device, "SpecialBlock"), device);
}

TEST_F(FileInfoJniTest, OwnerIdsAboveTheJavaIntRangeKeepTheirBits) {
  std::string const file = regularFile("owned", "x", 1000000000);
  if (geteuid() != 0 || chown(file.c_str(), 3000000000u, 3000000001u) != 0)
    GTEST_SKIP() << "giving a file the owner 3000000000 needs root";
  start();
  ASSERT_EQ(initIDs(), "");
  Info const info = describe(file);
  EXPECT_EQ(info.ownerUid, -1294967296);  // 3000000000 - 2^32
  EXPECT_EQ(info.ownerGid, -1294967295);
  EXPECT_EQ(info.fileType, "RegularFile");
}

// --- names ----------------------------------------------------------------------------------

TEST_F(FileInfoJniTest, ResolvesUsers) {
  start();
  struct Row {
    int uid;
    std::string name;
  };
  std::vector<Row> rows = {{0, "root"}, {4242, "4242"}, {1234567890, "1234567890"}, {-5, "-5"},
                           {-2147483647 - 1, "-2147483648"}};
  if (passwd const* nobody = getpwnam("nobody")) rows.push_back({static_cast<int>(nobody->pw_uid), "nobody"});
  for (Row const& row : rows) {
    if (row.name == std::to_string(row.uid)) {
      ASSERT_EQ(getpwuid(static_cast<uid_t>(row.uid)), nullptr) << "this machine has a user " << row.uid;
    }
    EXPECT_EQ(resolveUser(row.uid), row.name) << row.uid;
  }
}

TEST_F(FileInfoJniTest, ResolvesGroupsOrNull) {
  start();
  for (int gid : {4242, 1234567890, -5}) ASSERT_EQ(getgrgid(static_cast<gid_t>(gid)), nullptr) << gid;
  EXPECT_EQ(resolveGroup(0), "root");
  EXPECT_EQ(resolveGroup(4242), "<null>");
  EXPECT_EQ(resolveGroup(1234567890), "<null>");
  EXPECT_EQ(resolveGroup(-5), "<null>");
}

TEST_F(FileInfoJniTest, ThreadsResolvingAtOnceGetTheSameAnswers) {
  start();
  jclass threads = javaClass(env, "com/zov/pylo/testing/NameResolutionThreads");
  ASSERT_NE(threads, nullptr);
  jmethodID resolve = env->GetStaticMethodID(threads, "resolve", "([I[III)[Ljava/lang/String;");
  ASSERT_NE(resolve, nullptr) << takeException(env);
  std::vector<jint> const uids = {0, 4242, 1234567890, -5};
  std::vector<jint> const gids = {0, 4242};
  jintArray javaUids = env->NewIntArray(static_cast<jsize>(uids.size()));
  env->SetIntArrayRegion(javaUids, 0, static_cast<jsize>(uids.size()), uids.data());
  jintArray javaGids = env->NewIntArray(static_cast<jsize>(gids.size()));
  env->SetIntArrayRegion(javaGids, 0, static_cast<jsize>(gids.size()), gids.data());
  int const nThreads = 8;
  auto lines = static_cast<jobjectArray>(env->CallStaticObjectMethod(threads, resolve, javaUids, javaGids, nThreads, 300));
  ASSERT_EQ(takeException(env), "");
  ASSERT_EQ(env->GetArrayLength(lines), nThreads);
  for (int t = 0; t < nThreads; ++t) {
    auto line = static_cast<jstring>(env->GetObjectArrayElement(lines, t));
    EXPECT_EQ(javaText(env, line), "root|4242|1234567890|-5|root|<null>") << "thread " << t;
    env->DeleteLocalRef(line);
  }
}

// --- failures -------------------------------------------------------------------------------

TEST_F(FileInfoJniTest, UnreadableStatusThrowsIOExceptionAndFillsNothing) {
  start();
  ASSERT_EQ(initIDs(), "");
  std::string const file = regularFile("file", "x", 1000000000);
  ASSERT_EQ(symlink("loop2", dir.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", dir.file("loop2").c_str()), 0);
  struct Row {
    std::string path;
    int errnum;
  };
  std::vector<Row> rows = {
      {dir.file("missing"), ENOENT},
      {"", ENOENT},
      {file + "/below", ENOTDIR},
      {dir.file(std::string(300, 'n')), ENAMETOOLONG},
      {dir.file("loop1/below"), ELOOP},
  };
  if (geteuid() != 0) {  // root passes every permission check
    std::string const locked = dir.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
    rows.push_back({locked + "/below", EACCES});
  }
  for (Row const& row : rows) {
    jobject info = newInfo();
    EXPECT_EQ(fill(info, row.path), "java.io.IOException: " + row.path + ": " + get_error_msg(row.errnum))
        << strerror(row.errnum);
    expectUnset(read(info));
    env->DeleteLocalRef(info);
  }
}

// A name with characters outside the basic plane reaches the system in
// standard UTF-8, as Java's own file classes give it, not in the JVM's
// modified UTF-8 (two three-byte halves per character).
TEST_F(FileInfoJniTest, NamesOutsideTheBasicPlaneReachTheSystemInStandardUtf8) {
  start();
  ASSERT_EQ(initIDs(), "");
  struct Row {
    std::u16string name;
    std::string bytes;  // the name on disk
  } const rows[] = {
      {u"smile-\U0001F600", "smile-\xF0\x9F\x98\x80"},
      {u"\U0001D11E-clef.dat", "\xF0\x9D\x84\x9E-clef.dat"},
      {u"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (Row const& row : rows) {
    std::string const path = regularFile(row.bytes.c_str(), "abc", 1000000000);
    jobject info = newInfo();
    EXPECT_EQ(fill(info, dir16() + u"/" + row.name), "") << row.bytes;
    expectInfo(read(info), expectedFromStatus(path, "RegularFile"), row.bytes);
    env->DeleteLocalRef(info);
  }
  // A missing one: the message names the path as the Java string holds it.
  std::u16string const missing = dir16() + u"/gone-\U0001F600";
  jobject info = newInfo();
  EXPECT_EQ(fill(info, missing), "java.io.IOException: " + modifiedUtf8(missing) + ": " + get_error_msg(ENOENT));
  expectUnset(read(info));
  env->DeleteLocalRef(info);
}

// A surrogate without its partner, or a NUL character, has no standard
// UTF-8 form and no file can be named by it: the IOException of a path that
// cannot be read, with its own text, and nothing filled.
TEST_F(FileInfoJniTest, PathsWithoutAUtf8FormThrowIOException) {
  start();
  ASSERT_EQ(initIDs(), "");
  std::u16string const paths[] = {
      dir16() + u"/half-\xD83D",
      dir16() + u"/\xDE00-low",
      dir16() + u"/\xD83D\xD83D-two-highs",
      dir16() + std::u16string(u"/nul\0-inside", 13),
  };
  for (std::u16string const& path : paths) {
    jobject info = newInfo();
    EXPECT_EQ(fill(info, path), "java.io.IOException: " + modifiedUtf8(path) +
                                    ": Error: the path holds an unpaired surrogate or a null character, which no "
                                    "file name can hold.");
    expectUnset(read(info));
    env->DeleteLocalRef(info);
  }
}

TEST_F(FileInfoJniTest, FillBeforeInitIDsThrowsIllegalState) {
  start();
  jobject info = newInfo();
  EXPECT_EQ(fill(info, "/dev/null"), "java.lang.IllegalStateException: fillFileInfo: initIDs has not completed");
  expectUnset(read(info));
}

// initIDs over a defective class path leaves the JVM's error pending and
// fillFileInfo refuses afterwards.
class DefectiveClassesJniTest : public FileInfoJniTest {
 protected:
  void expectInitIDsFails(std::string const& error) {
    EXPECT_EQ(initIDs(), error);
    jobject info = env->AllocObject(javaClass(env, ATTR "PosixFileInfo"));
    EXPECT_EQ(fill(info, "/dev/null"), "java.lang.IllegalStateException: fillFileInfo: initIDs has not completed");
    EXPECT_EQ(env->GetLongField(info, env->GetFieldID(env->GetObjectClass(info), "length", "J")), 0);
  }
};

TEST_F(DefectiveClassesJniTest, NoFileTypeClass) {
  start({"variant_no_file_type"});
  expectInitIDsFails("java.lang.NoClassDefFoundError: " ATTR "FileType");
}

TEST_F(DefectiveClassesJniTest, FileTypeWithoutValueOf) {
  start({"variant_no_value_of", "kelvo_java_classes"});
  expectInitIDsFails("java.lang.NoSuchMethodError: valueOf");
}

TEST_F(DefectiveClassesJniTest, InfoClassWithoutAField) {
  start({"variant_missing_field", "kelvo_java_classes"});
  expectInitIDsFails("java.lang.NoSuchFieldError: " ATTR_DOTS "PosixFileInfo.accessModeBits I");
}

TEST_F(DefectiveClassesJniTest, ValueOfThatThrowsLeavesTheFieldsUnset) {
  start({"variant_missing_constant", "kelvo_java_classes"});
  ASSERT_EQ(initIDs(), "");
  std::string const socketPath = dir.file("socket");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  jobject info = newInfo();
  EXPECT_EQ(fill(info, socketPath),
            "java.lang.IllegalArgumentException: No enum constant " ATTR_DOTS "FileType.Socket");
  expectUnset(read(info));
  EXPECT_EQ(describe("/dev/null").fileType, "SpecialCharacter");  // the constants that exist still serve
  close(fd);
}

TEST_F(FileInfoJniTest, NullAndForeignArgumentsThrow) {
  start();
  EXPECT_EQ(initIDs(nullptr), "java.lang.NullPointerException: initIDs: the file-information class is null");
  ASSERT_EQ(initIDs("com/zov/pylo/testing/DerivedFileInfo"), "");
  jobject info = newInfo();
  EXPECT_EQ(fill(nullptr, "/dev/null"), "java.lang.NullPointerException: fillFileInfo: the file information is null");
  EXPECT_EQ(fill(info, nullptr), "java.lang.NullPointerException: fillFileInfo: the path is null");
  // The identifiers belong to the class given to initIDs, not to every file information.
  EXPECT_EQ(fill(info, "/dev/null"),
            "java.lang.IllegalArgumentException: fillFileInfo: the file information is not of the class given to "
            "initIDs");
  expectUnset(read(info));
  jobject derived = newInfo("com/zov/pylo/testing/DerivedFileInfo");
  EXPECT_EQ(fill(derived, "/dev/null"), "");
  EXPECT_EQ(read(derived).fileType, "SpecialCharacter");
}

}  // namespace

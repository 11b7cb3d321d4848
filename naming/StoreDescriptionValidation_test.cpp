// The store-name check: one table of names with the exact message each
// gives (every message of the check among them), and the flat-file length
// limit of isValid.
#include <gtest/gtest.h>

#include <string>

#include "naming/StoreDescription.h"
#include "utility/testing/TestSupport.h"

namespace {

struct Case {
  std::string name;
  std::string message;  // empty: the name passes
};

TEST(StoreNameValidation, EveryMessageVerbatim) {
  std::string const k41(41, 'a');
  Case const cases[] = {
      // 1: empty; a name of blanks is not empty.
      {"", " <- ERROR empty name"},
      {" ", " <- ERROR store contains invalid character ... "},
      // Bare names are Hesk store names; 2 before the Hesk rules, 14 and 20 after.
      {"mystore", ""},
      {"_store", " <- ERROR store contains invalid character ..._store"},
      {"a.b.c", "a.b <- ERROR store contains invalid character ...c"},
      {"a b", "a <- ERROR store contains invalid character ...b"},
      {"a#b", "hesk::::a#b <- ERROR store class should terminate with #"},
      {k41, "hesk::::" + k41 + " <- ERROR a Hesk store name can't be longer than 40 characters ..."},
      {std::string(40, 'a') + ".7", ""},
      // 5, 21, 22: the parts of the full form.
      {"kelvo:", "kelvo: <- ERROR no store name or server"},
      {"kelvo:a:b", "kelvo:a: <- ERROR expected host  ..."},
      {"kelvo:a:b:c", "kelvo:a:b: <- ERROR expected project:store  ..."},
      // The short forms of Kelvo and Rulm: no length limit, no class rule.
      {"kelvo:abcdefghijklmnopqrstuvwxyz", ""},
      {"k:st#x", ""},
      {"rulm:bad name", "rulm:bad <- ERROR store contains invalid character ...name"},
      // 13: the Kelvo length before the first point.
      {"kelvo:srv:host:proj:abcdefghijklmnopqr",
       "kelvo:srv:host:proj:abcdefghijklmnopqr <- ERROR a Kelvo store name can't be longer than 17 characters ..."},
      {"kelvo:srv:host:proj:abcdefghijklmnopq", ""},
      {"kelvo:srv:host:proj:abcdefghijklmnopq.3", ""},
      {"kelvo:srv:host:proj:abcdefghij/attributes",
       "kelvo:srv:host:proj:abcdefghij/attributes <- ERROR a Kelvo store name can't be longer than 17 characters ..."},
      // 15, 16, 17: server (not for Kelvo), host, project.
      {"kelvo:a b!:host:proj:store", ""},
      {"rulm:bad!:host:proj:store", "rulm:bad! <- ERROR server contains invalid characters ...:host:proj:store"},
      {"hesk:srv:h!st:proj:store", "hesk:srv:h!st <- ERROR host contains invalid character ...:proj:store"},
      {"kelvo:srv:host: :store", "kelvo:srv:host:  <- ERROR project contains invalid character ...:store"},
      // 23: the project rule of the type (Rulm allows two '#').
      {"rulm::host:pr#o#j:store", ""},
      {"rulm::host:p#r#o#j:store", "rulm::host:p#r#o#j <- ERROR invalid project name  ...store"},
      {"kelvo::host:p.j:store", "kelvo::host:p.j <- ERROR invalid project name  ...store"},
      // 18, 19, 2, 20 on the store of the full form.
      {"hesk:srv:host:proj: ", "hesk:srv:host:proj: <- ERROR expected store ... "},
      {"kelvo::host:proj::x", "kelvo::host:proj:: <- ERROR too many : ... x"},
      {"hesk:srv:host:proj:store:x", "hesk:srv:host:proj:store <- ERROR store contains invalid character ...x"},
      {"hesk:srv:host:proj:st#cls", "hesk:srv:host:proj:st#cls <- ERROR store class should terminate with #"},
      {"hesk:srv:host:proj:st#cls#", ""},
      {"hesk:a b", "hesk::::a <- ERROR store contains invalid character ...b"},
      // Tamsu: 4, 24, 25, 26; characters are not looked at.
      {"tamsu:xyz", "tamsu:xyzTamsu has no server so \"xyz\" is invalid"},
      {"t:", "t:: <- ERROR expected host (which may be null) ..."},
      {"tam:srv:host", "tam:srv: <- ERROR expected host (which may be null) ..."},
      {"tam:srv:host:proj", "tam:srvhost: <- ERROR expected project  ..."},
      {"tamsu::host:proj:", "tamsu:host:proj: <- ERROR expected store name  ..."},
      {"tamsu::host:proj:a:b:c", ""},
      {"tamsu:s!:h!:p!:st re", ""},
      // In-memory: 11, 12.
      {"inmemory:store.12345", ""},
      {"inmemory:store", ""},
      {"InMemory:store.12a", "inmemory:store.12a <- ERROR invalid address ...12a"},
      {"i:store.-5", "i:store.-5 <- ERROR invalid address ...-5"},
      {"i:.123", "i: <- ERROR invalid store name ...123"},
      {"i:_s.1", "i:_s <- ERROR invalid store name ...1"},
      // Flat files: 3, 10, 6, 7, 8, 9.
      {"file:", "file: <- ERROR no file name"},
      {"file:#segy#", "file: <- ERROR no filename before format ...#segy#"},
      {"FlatFile:/d/a.sgy:#segy:spec#", ""},
      {"f:/d/a.sgy", ""},
      {"file:host:/d/a.sgy:last", ""},
      {"file:x=a b", "a b <- ERROR filename contains illegal characters ...x=a b"},
      {"file:x=a,b", ""},
      {"file:my host:/d/a.sgy", "file:my host <- ERROR unrecognised hostname ..."},
      {"file:h:/d/a b:rest", "file:h:/d/a b <- ERROR filename contains illegal characters ...rest"},
      {"file:h::rest", "file:h: <- ERROR no filename found ...rest"},
      {"file:my host:/d/a b",
       "file:my host <- ERROR unrecognised hostname ...file:my host:/d/a b <- ERROR filename contains illegal "
       "characters ..."},
      // Words that pass at once.
      {"notype:anything at all!", ""},
      {"UnitTest:x", ""},
      {"sharedmemory:", ""},
      // Project and store: 28, 29, 2.
      {"project:store", ""},
      {"Proj!:store", "proj! <- ERROR project contains invalid character ...:store"},
      {"proj:", "proj: <- ERROR expected project:store"},
      {"proj:_st", "proj: <- ERROR store contains invalid character ..._st"},
      {":store", ""},
      // 27, and a blank type word with two or more colons read as Hesk.
      {"memory:a:b", "memory: <- ERROR unrecognised type  ...a:b"},
      {":srv:host:proj:store", ""},
      {" :srv:h!:proj:store", " :srv:h! <- ERROR host contains invalid character ...:proj:store"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    hString message("left over");
    bool const ok = StoreDescription::validateStoreName(hString(c.name.c_str()), message);
    EXPECT_EQ(ok, c.message.empty());
    EXPECT_EQ(testText(message), c.message);
  }
}

TEST(StoreNameValidation, FlatFileNamesUpTo128Characters) {
  std::string const dir = "/" + std::string(122, 'd') + "/";  // 124 characters
  StoreDescription fits{hFilename(hString((dir + "a.sg").c_str()))};
  ASSERT_EQ(fits.getFlatFileName().length(), 128);
  hString message("kept");
  EXPECT_TRUE(fits.isValid(message));
  EXPECT_EQ(testText(message), "kept");

  StoreDescription tooLong{hFilename(hString((dir + "ab.sg").c_str()))};
  EXPECT_FALSE(tooLong.isValid(message));
  EXPECT_EQ(testText(message), "keptThe full file name is too long: " + dir + "ab.sg");

  MessageHandling quiet(MessageHandling::optionException, nullptr);
  StoreDescription other;
  other.setStoreName(std::string(300, 'x').c_str());
  EXPECT_TRUE(other.isValid(message));
}

}  // namespace

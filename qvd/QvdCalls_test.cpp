// The object calls of Qvd.h: creation and find rules, resources through the
// variable arguments, get and set, the walk over children, QvdDup.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "qvd/testing/QvdTestFixture.h"

namespace {

// Each case starts with a built client, so qvdSession exists before the first call.
class QvdCallsTest : public QvdTest {
 protected:
  void SetUp() override { start(); }
  // The type name goes through QvdDtTyp, which returns 0 for names the dictionary lacks (see
  // DictionaryCodes). A bad name therefore reaches QvdCreate as type 0.
  QvdObject dataset(char const* type = "VI", char const* version = "v1", char const* ident = "alice") {
    return QvdCreate(qvdSession, QvdNtype, QvdDtTyp(type), QvdNversion, version, QvdNident, ident, 0);
  }
};

// A dataset's name is its type code, version and ident joined by single spaces. Resources given at
// creation come back unchanged through QvdGet.
TEST_F(QvdCallsTest, CreatingADatasetNeedsTypeVersionAndIdent) {
  QvdObject d = QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNdomain, code("3D"), QvdNversion, "rev2",
                          QvdNident, "line12", 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(QvdName(d), "VI rev2 line12");
  EXPECT_EQ(QvdType(d), code("VI"));
  int domain = 0;
  char const* version = nullptr;
  ASSERT_EQ(QvdGet(d, QvdNdomain, &domain, QvdNversion, &version, 0), 0);
  EXPECT_EQ(domain, code("3D"));
  EXPECT_STREQ(version, "rev2");
  EXPECT_EQ(QvdFirst(d), nullptr);   // nothing is read from the server
  // Creating a dataset sends no request; the server is asked nothing until a read or write.
  EXPECT_TRUE(requests().empty());

  struct Case {
    QvdObject made;
    char const* line;
  };
  // Each refused creation writes exactly one log line, in order, so the i-th line belongs to the
  // i-th case. Version and ident are capped at 15 characters, which is why the 16-character
  // strings fail here and the 15-character pair below passes.
  Case const cases[] = {
      {QvdCreate(qvdSession, QvdNversion, "v", QvdNident, "i", 0),
       "%E resource QvdNtype is mandatory at creation of Dataset object"},
      {QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNident, "i", 0),
       "%E resource QvdNversion is mandatory at creation of Dataset object"},
      {QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", 0),
       "%E resource QvdNident is mandatory at creation of Dataset object"},
      {QvdCreate(qvdSession, QvdNtype, code("XYZ"), QvdNversion, "v", QvdNident, "i", 0),
       "%E The type XYZ is unknown in the dictionnary"},
      {QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "0123456789abcdef", QvdNident, "i", 0),
       "ERROR : Version - Ident are limited to 15 characters"},
      {QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "0123456789abcdef", 0),
       "ERROR : Version - Ident are limited to 15 characters"},
      {QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "i", QvdNlength, 3, 0),
       "%E resource QvdNlength is not valid at creation of a child of the Session object"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.made, nullptr) << c.line;
  }
  std::vector<std::string> const lines = log.logLines();
  // Seven cases must give seven lines; any other count means a case logged twice or not at all.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
  EXPECT_NE(QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "0123456789abcde", QvdNident,
                      "0123456789abcde", 0),
            nullptr);  // 15 characters pass
}

// A table under a dataset inherits the dataset's ident. A child of the table given the table's own
// type becomes a parameter set (class 'P', stored as PAR). A child given an attribute type becomes
// an array (class 'A').
TEST_F(QvdCallsTest, TablesArraysAndParameterSets) {
  QvdObject d = dataset("SGD");
  QvdObject t = QvdCreate(d, QvdNtype, code("SGD"), QvdNlength, 2, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(QvdName(t), "SGD");
  char const* ident = nullptr;
  ASSERT_EQ(QvdGet(t, QvdNident, &ident, 0), 0);
  EXPECT_STREQ(ident, "alice");
  QvdObject set = QvdCreate(t, QvdNtype, code("SGD"), 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->objectClass->id, 'P');
  EXPECT_EQ(set->storedFormat, qvd::formatPAR);
  float buffer[2] = {0, 0};
  // The caller asks for DBL but the dictionary stores DX as FLT. QvdGet reports the caller's
  // format and buffer, while data holds the stored records.
  QvdObject a = QvdCreate(t, QvdNtype, code("DX"), QvdNname, "Dx", QvdNfmt, code("DBL"), QvdNvalues, buffer, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->objectClass->id, 'A');
  EXPECT_STREQ(QvdName(a), "Dx");
  EXPECT_EQ(a->storedFormat, code("FLT"));
  // The table's length of 2 gives 8 bytes, that is 4 bytes for each stored record.
  EXPECT_EQ(a->data.size(), 8u);  // two zero records
  int format = 0;
  void* values = nullptr;
  ASSERT_EQ(QvdGet(a, QvdNfmt, &format, QvdNvalues, &values, 0), 0);
  EXPECT_EQ(format, code("DBL"));
  EXPECT_EQ(values, buffer);
  // Arrays are leaves: any creation under one is refused and logged with the array's name.
  EXPECT_EQ(QvdCreate(a, QvdNtype, code("DX"), 0), nullptr);
  EXPECT_EQ(lastLine(), "%E QvdCreate : no object can be made under the Array object Dx");
  // Unknown attribute and format codes are refused with the dictionary's message, and a table made
  // without a type is refused as well.
  EXPECT_EQ(QvdCreate(t, QvdNtype, code("ZZZ"), 0), nullptr);
  EXPECT_EQ(lastLine(), "%E The attribute ZZZ is unknown in the dictionnary");
  EXPECT_EQ(QvdCreate(t, QvdNtype, code("DX"), QvdNfmt, code("QQQ"), 0), nullptr);
  EXPECT_EQ(lastLine(), "%E The format QQQ is unknown in the dictionnary");
  EXPECT_EQ(QvdCreate(d, QvdNdomain, code("2D"), 0), nullptr);
  EXPECT_EQ(lastLine(), "%E resource QvdNtype is mandatory at creation of Table object");
}

// Pointers and ints differ in size: each value is read as its identifier says.
TEST_F(QvdCallsTest, ValuesAreReadWithTheirOwnTypes) {
  QvdObject d = dataset("VI");
  // Resources may come in any order. The array below takes the table's length of 5, which matches
  // the five doubles in the caller's buffer.
  QvdObject t = QvdCreate(d, QvdNname, "Tv", QvdNtype, code("TV"), QvdNdomain, code("3D"), QvdNlength, 5, 0);
  ASSERT_NE(t, nullptr);
  double values[5];
  QvdObject a = QvdCreate(t, QvdNvalues, values, QvdNtype, code("VEL"), QvdNfmt, code("DBL"), QvdNname, "V", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->values, static_cast<void*>(values));
  EXPECT_EQ(a->format, code("DBL"));
  EXPECT_STREQ(QvdName(a), "V");
  int length = 0;
  int type = 0;
  char const* name = nullptr;
  void* buffer = nullptr;
  int domain = 0;
  ASSERT_EQ(QvdGet(t, QvdNlength, &length, QvdNname, &name, QvdNtype, &type, QvdNdomain, &domain, 0), 0);
  EXPECT_EQ(length, 5);
  EXPECT_STREQ(name, "Tv");
  EXPECT_EQ(name, QvdName(t));  // the object's own text
  EXPECT_EQ(type, code("TV"));
  EXPECT_EQ(domain, code("3D"));
  ASSERT_EQ(QvdGet(a, QvdNvalues, &buffer, QvdNtype, &type, 0), 0);
  EXPECT_EQ(buffer, values);
  EXPECT_EQ(type, code("VEL"));
  // QvdFind compares the values pointer itself: the same buffer matches, while another address
  // with the same type finds nothing.
  EXPECT_EQ(QvdFind(t, QvdNvalues, values, QvdNtype, code("VEL"), 0), a);
  EXPECT_EQ(QvdFind(t, QvdNvalues, &length, QvdNtype, code("VEL"), 0), nullptr);
}

// QvdGet accepts at most 30 identifier-value pairs. Thirty pairs succeed, while a 31st makes the
// call return 8 and log the limit.
TEST_F(QvdCallsTest, AtMostThirtyPairs) {
  QvdObject d = dataset();
  QvdObject t = QvdCreate(d, QvdNtype, code("TV"), 0);
  int n = 0;
// Each PAIR expands to one identifier and one destination pointer, so each copy adds exactly one
// resource.
#define PAIR QvdNlength, &n
  EXPECT_EQ(QvdGet(t, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR,
                   PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, 0),
            0);
  EXPECT_EQ(QvdGet(t, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR,
                   PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, PAIR, 0),
            8);
#undef PAIR
  EXPECT_EQ(lastLine(), "%E QvdGet : more than 30 resources given");
}

// Texts match only when equal in full and in case, so "rev" is not a prefix match. Several
// resources must all match, and the first matching child in creation order is returned.
TEST_F(QvdCallsTest, FindComparesTextsExactlyAndNumbersByValue) {
  QvdObject a = dataset("VI", "rev2", "alice");
  QvdObject b = dataset("VI", "REV2", "alice");
  QvdObject c = dataset("HZ", "rev2", "alice");
  EXPECT_EQ(QvdFind(qvdSession, QvdNversion, "rev2", 0), a);
  EXPECT_EQ(QvdFind(qvdSession, QvdNversion, "REV2", 0), b);
  EXPECT_EQ(QvdFind(qvdSession, QvdNversion, "rev", 0), nullptr);
  EXPECT_EQ(QvdFind(qvdSession, QvdNversion, "rev2", QvdNtype, code("HZ"), 0), c);
  EXPECT_EQ(QvdFind(qvdSession, 0), a);  // no resource: the first child
  // A resource the class does not have never matches, even when the value asked for is 0.
  EXPECT_EQ(QvdFind(qvdSession, QvdNlength, 0, 0), nullptr);  // datasets have no length
  // The name compared is the built "type version ident" text.
  EXPECT_EQ(QvdFind(qvdSession, QvdNname, "HZ rev2 alice", 0), c);
  QvdObject t = QvdCreate(a, QvdNtype, code("TV"), 0);
  QvdObject array = QvdCreate(t, QvdNtype, code("VEL"), 0);
  // Searching under an array fails and logs that arrays have no children.
  EXPECT_EQ(QvdFind(array, QvdNtype, code("VEL"), 0), nullptr);
  EXPECT_EQ(lastLine(), "%E QvdFind : the Array object Velocity has no children");
}

// Setting a table's length resizes its arrays' data: length 3 gives TIME 12 bytes, that is 4 bytes
// a record.
TEST_F(QvdCallsTest, SetChangesWhatMayChange) {
  QvdObject d = dataset();
  QvdObject t = QvdCreate(d, QvdNtype, code("TV"), QvdNdomain, code("2D"), 0);
  QvdObject a = QvdCreate(t, QvdNtype, code("TIME"), 0);
  EXPECT_EQ(QvdSet(t, QvdNname, "renamed", QvdNlength, 3, 0), 0);
  EXPECT_STREQ(QvdName(t), "renamed");
  EXPECT_EQ(a->data.size(), 12u);
  // An array's format may change to CH16 but not to PAR or an unknown code; both refusals return
  // 8.
  EXPECT_EQ(QvdSet(a, QvdNfmt, code("CH16"), 0), 0);
  EXPECT_EQ(QvdSet(a, QvdNfmt, code("PAR"), 0), 8);
  EXPECT_EQ(QvdSet(a, QvdNfmt, code("NOPE"), 0), 8);
  EXPECT_EQ(lastLine(), "%E The format NOPE is unknown in the dictionnary");
  // The type is fixed once the table exists, and a dataset's version cannot be set either.
  EXPECT_EQ(QvdSet(t, QvdNtype, code("MU"), 0), 8);
  EXPECT_EQ(lastLine(), "%E resource QvdNtype cannot be set on the Table object");
  EXPECT_EQ(QvdSet(d, QvdNversion, "x", 0), 8);
  // The session's ident can be set. A 16-character ident is refused with 1 rather than 8.
  EXPECT_EQ(QvdSet(qvdSession, QvdNident, "bob", 0), 0);
  EXPECT_STREQ(qvdSession->ident.c_str(), "bob");
  EXPECT_EQ(QvdSet(qvdSession, QvdNident, "0123456789abcdef", 0), 1);
  int mode = -1;
  // A dataset made by QvdCreate reports mode 0.
  EXPECT_EQ(QvdGet(d, QvdNmode, &mode, 0), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(QvdGet(d, QvdNlength, &mode, 0), 8);
  EXPECT_EQ(lastLine(), "%E resource QvdNlength is not available on the Dataset object");
  // A null destination pointer is refused with 8.
  EXPECT_EQ(QvdGet(d, QvdNmode, nullptr, 0), 8);
}

// Children come back in creation order: QvdFirst gives the first child, QvdNext the following
// sibling, and nullptr marks the end.
TEST_F(QvdCallsTest, WalkNameTypeAndKeys) {
  QvdObject d = dataset("VI");
  QvdObject t1 = QvdCreate(d, QvdNtype, code("TV"), QvdNdomain, code("3D"), 0);
  QvdObject t2 = QvdCreate(d, QvdNtype, code("TV"), QvdNdomain, code("2D"), 0);
  QvdObject inl = QvdCreate(t1, QvdNtype, code("INL"), 0);
  QvdObject vel = QvdCreate(t1, QvdNtype, code("VEL"), 0);
  EXPECT_EQ(QvdFirst(qvdRoot), qvdSession);
  EXPECT_EQ(QvdFirst(d), t1);
  EXPECT_EQ(QvdNext(t1), t2);
  EXPECT_EQ(QvdNext(t2), nullptr);
  EXPECT_EQ(QvdFirst(t1), inl);
  EXPECT_EQ(QvdNext(inl), vel);
  EXPECT_EQ(QvdFirst(inl), nullptr);
  // An array made without QvdNname takes its name from the dictionary.
  EXPECT_STREQ(QvdName(inl), "Inline");
  EXPECT_EQ(QvdType(t1), code("TV"));
  EXPECT_EQ(QvdType(inl), code("INL"));
  // The session has no type, so QvdType returns 8 and logs the object's name.
  EXPECT_EQ(QvdType(qvdSession), 8);
  EXPECT_EQ(lastLine(), "%E QvdType : the Session object line12 has no type");
  EXPECT_NE(QvdIsKey(inl), 0);  // the dictionary's layout of TV in 3D
  EXPECT_EQ(QvdIsKey(vel), 0);
  // QvdIsKey on a table rather than an array returns 8.
  EXPECT_EQ(QvdIsKey(t1), 8);
  // Removing the first child unlinks it, so the next sibling becomes the first.
  EXPECT_EQ(QvdRemove(inl), 0);
  EXPECT_EQ(QvdFirst(t1), vel);
}

// QvdDup places the copy right after the original with the given ident and name, the same type and
// domain, and length 0. It copies each array's type, format, values pointer and key, in order.
TEST_F(QvdCallsTest, DupCopiesTheArraysWithoutValues) {
  QvdObject d = dataset("HZ");
  QvdObject t = QvdCreate(d, QvdNtype, code("HZ"), QvdNdomain, code("3D"), QvdNname, "Top", QvdNlength, 2, 0);
  int inlines[2];
  QvdObject inl = QvdCreate(t, QvdNtype, code("INL"), QvdNvalues, inlines, QvdNfmt, code("DBL"), 0);
  QvdCreate(t, QvdNtype, code("TIME"), 0);
  QvdObject copy = QvdDup(t, "bob", "Base");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(QvdNext(t), copy);
  EXPECT_STREQ(QvdName(copy), "Base");
  EXPECT_EQ(copy->ident, "bob");
  EXPECT_EQ(QvdType(copy), code("HZ"));
  EXPECT_EQ(copy->domain, code("3D"));
  int length = -1;
  QvdGet(copy, QvdNlength, &length, 0);
  EXPECT_EQ(length, 0);
  QvdObject first = QvdFirst(copy);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QvdType(first), code("INL"));
  EXPECT_EQ(first->values, static_cast<void*>(inlines));
  EXPECT_EQ(first->format, code("DBL"));
  EXPECT_EQ(first->key, inl->key);
  EXPECT_EQ(QvdType(QvdNext(first)), code("TIME"));
  EXPECT_EQ(QvdNext(QvdNext(first)), nullptr);
  // A null ident is accepted when the new name makes the copy distinct.
  EXPECT_STREQ(QvdName(QvdDup(t, nullptr, "Other")), "Other");
  // The original's own ident and name would give a duplicate, so the copy is refused.
  EXPECT_EQ(QvdDup(t, "alice", "Top"), nullptr);
  EXPECT_EQ(lastLine(), "%E QvdDup : the copy of table Top would not be unique");
  EXPECT_EQ(QvdDup(t, nullptr, nullptr), nullptr);
  // Only tables can be copied; a dataset is refused and named in the log.
  EXPECT_EQ(QvdDup(d, "x", "y"), nullptr);
  EXPECT_EQ(lastLine(), "%E QvdDup : HZ v1 alice is not a table");
}

// QvdDtTyp matches case-sensitively and ignores text after a comma. QvdDtDom returns 0 for the
// empty string and "*", and "TIMEX" gives the code of "TIME".
TEST_F(QvdCallsTest, DictionaryCodes) {
  EXPECT_EQ(QvdDtTyp("SGD"), code("SGD"));
  EXPECT_EQ(QvdDtTyp("SGD,rev2"), code("SGD"));
  EXPECT_EQ(QvdDtTyp("sgd"), 0);
  EXPECT_EQ(QvdDtTyp("XYZ"), 0);
  EXPECT_EQ(QvdDtDom("3D"), code("3D"));
  EXPECT_EQ(QvdDtDom(""), 0);
  EXPECT_EQ(QvdDtDom("*"), 0);
  EXPECT_EQ(QvdDtDom("TIMEX"), code("TIME"));
  EXPECT_EQ(QvdDtAtt("TIME"), 0x54494D45);
  // A trailing dot is dropped from an attribute code, while a dot inside one gives 0.
  EXPECT_EQ(QvdDtAtt("CDP."), code("CDP"));
  EXPECT_EQ(QvdDtAtt("C.DP"), 0);
  // The full attribute name maps to its short code, "Shot Point" giving "SP". The match is exact,
  // so a change of case or an empty name gives nullptr.
  char* entry = QvdDtAttName2Code("Shot Point");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry, "SP");
  EXPECT_EQ(QvdDtAtt(entry), code("SP"));
  EXPECT_EQ(QvdDtAttName2Code("Shot point"), nullptr);
  EXPECT_EQ(QvdDtAttName2Code(""), nullptr);
}

}  // namespace

/*
 * Tests the translator against translation tables written by the system-files fixture. getFileName
 * loads nothing, the table is read once and kept for the process, and a failed load is tried
 * again. The four questions are checked per attribute, and conversions to the Hesk and Kelvo forms
 * rename, retype and either take over or copy the values.
 */
#include "stores/offload/KelvoAttributeTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/testing/AttributeTestSupport.h"
#include "stores/offload/testing/OffloadSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

using T = KelvoAttributeTranslator;

// A one-value description with no sample rate or first time, enough for the name and type
// questions.
Attribute one(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

class KelvoAttributeTranslatorTest : public QuietTest {
 protected:
  OffloadSystemFiles files;
};

}  // namespace

TEST_F(KelvoAttributeTranslatorTest, FileNameWithoutLoadingTheTable) {
  // With the file removed, only getFileName can run here without raising.
  files.removeSystem("KelvoAttributeTranslations3.txt");
  EXPECT_EQ(testText(T::getFileName()), "KelvoAttributeTranslations3.txt");
  // Nothing was loaded: the table written now is the one the first question reads.
  files.writeKelvoTranslations("SHOT Hesk(int32()) Local(int32()) SHOT_NO HINT32 1\n");
  // SHOT is renamed by the table just written, so a true answer shows that the file written after
  // getFileName is the one loaded.
  EXPECT_TRUE(T::isKelvoNameDifferent(one("SHOT", hINT32)));
}

TEST_F(KelvoAttributeTranslatorTest, TheTableIsLoadedOnceOverTwoCalls) {
  EXPECT_TRUE(T::isHeskNameDifferent(one("CDP_NUMBER", hINT32)));
  // Emptying the file after the first question changes nothing, because the table already read is
  // kept.
  files.writeKelvoTranslations("");
  EXPECT_TRUE(T::isHeskNameDifferent(one("CDP_NUMBER", hINT32)));
  EXPECT_EQ(testText(T::convertToKelvo(one("CDP", hINT32))->getName()), "CDP_NUMBER");
}

TEST_F(KelvoAttributeTranslatorTest, AFailedLoadIsTriedAgain) {
  files.removeSystem("KelvoAttributeTranslations3.txt");
  // The missing file makes the first look-up raise and leaves the static unset, so the next
  // question reads the table written afterwards.
  EXPECT_TRUE(quietlyRaisedBy([] { T::isHeskDataChanged(one("OFFSET", hINT32)); }).raised);
  files.writeKelvoTranslations();
  EXPECT_TRUE(T::isHeskDataChanged(one("OFFSET", hINT32)));
}

TEST_F(KelvoAttributeTranslatorTest, Questions) {
  // Each case gives the four expected answers in the order isHeskDataChanged, isKelvoDataChanged,
  // isHeskNameDifferent, isKelvoNameDifferent, for the table the fixture provides.
  struct Case {
    char const* what;
    Attribute attribute;
    bool heskData, kelvoData, heskName, kelvoName;
  } const cases[] = {
      {"renamed, Kelvo side", one("CDP_NUMBER", hINT32), false, false, true, false},
      // A Hesk name read as a stored one is untranslated there: KELVO.CDP.
      {"renamed, Hesk side", one("CDP", hINT32), false, false, true, true},
      {"type change, Kelvo side", one("OFFSET", hINT32), true, false, false, false},
      {"type change, Hesk side", one("OFFSET", hFLOAT32), false, true, false, false},
      {"SUBLINE", one("SUBLINE", hINT32), false, false, true, false},
      {"its Hesk name", one("ILINE", hINT32), false, false, true, true},
      {"untranslated with a definition", one("SHOT", hINT32), false, false, true, false},
      {"untranslated without one", one("FOLD", hINT32), false, false, false, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(T::isHeskDataChanged(c.attribute), c.heskData) << c.what;
    EXPECT_EQ(T::isKelvoDataChanged(c.attribute), c.kelvoData) << c.what;
    EXPECT_EQ(T::isHeskNameDifferent(c.attribute), c.heskName) << c.what;
    EXPECT_EQ(T::isKelvoNameDifferent(c.attribute), c.kelvoName) << c.what;
  }
}

TEST_F(KelvoAttributeTranslatorTest, ToTheHeskForm) {
  struct Case {
    char const* what;
    char const* stored;
    char const* name;
    DataType type;
    std::vector<double> values;
  } const cases[] = {
      {"renamed", "CDP_NUMBER", "CDP", hINT32, {7, 8}},
      {"type change", "OFFSET", "OFFSET", hFLOAT32, {-250, 1000}},
      {"SUBLINE", "SUBLINE", "ILINE", hINT32, {3}},
      {"untranslated with a definition", "SHOT", "KELVO.SHOT", hINT32, {11}},
      {"untranslated without one", "FOLD", "FOLD", hINT32, {2}},
  };
  for (Case const& c : cases) {
    // Every stored value is given as int32; the table decides the Hesk name and type, e.g. OFFSET
    // comes out as hFLOAT32 with the same values -250 and 1000.
    Attribute given = scalars(c.stored, "", hINT32, c.values);
    hHandle<Attribute> hesk;
    T::convertToHesk(given, hesk);
    EXPECT_EQ(testText(hesk->getName()), c.name) << c.what;
    EXPECT_EQ(hesk->getDataType(), c.type) << c.what;
    EXPECT_EQ(attributeValues(*hesk), c.values) << c.what;

    // A fresh attribute is built because convertToHesk took the values of the one given above.
    Attribute again = scalars(c.stored, "", hINT32, c.values);
    hHandle<Attribute> returned = T::convertToHesk(again);
    EXPECT_EQ(testText(returned->getName()), c.name) << c.what;
    EXPECT_EQ(attributeValues(*returned), c.values) << c.what;
  }
}

TEST_F(KelvoAttributeTranslatorTest, ToTheKelvoForm) {
  Attribute const offsets = scalars("OFFSET", "", hFLOAT32, {-250.75, 1000.25});
  hHandle<Attribute> copied;
  T::convertToKelvo(offsets, copied);
  EXPECT_EQ(testText(copied->getName()), "OFFSET");
  EXPECT_EQ(copied->getDataType(), hINT32);
  EXPECT_EQ(attributeValues(*copied), (std::vector<double>{-251, 1000}));  // the converter rounds
  EXPECT_EQ(attributeValues(offsets), (std::vector<double>{-250.75, 1000.25}));  // copied, not taken
  // ILINE goes back to SUBLINE and KELVO.SHOT back to SHOT: the reverse of the Hesk-side renames
  // above.
  EXPECT_EQ(testText(T::convertToKelvo(scalars("ILINE", "", hINT32, {4}))->getName()), "SUBLINE");
  EXPECT_EQ(testText(T::convertToKelvo(scalars("KELVO.SHOT", "", hINT32, {4}))->getName()), "SHOT");

  // An untranslated 16-bit attribute: 32-bit when its values are taken over, kept by a copy.
  Attribute shorts = scalars("AMPLITUDE", "", hINT16, {-3, 300});
  // The const copy converts by copying and keeps hINT16; the non-const original is widened to
  // hINT32 with -3 and 300 intact.
  Attribute const constShorts(shorts);
  EXPECT_EQ(T::convertToKelvo(constShorts)->getDataType(), hINT16);
  hHandle<Attribute> widened = T::convertToKelvo(shorts);
  EXPECT_EQ(widened->getDataType(), hINT32);
  EXPECT_EQ(attributeValues(*widened), (std::vector<double>{-3, 300}));
  // The handle-filling overload widens just as the returning one does.
  Attribute again = scalars("AMPLITUDE", "", hINT16, {5});
  hHandle<Attribute> handle;
  EXPECT_EQ(T::convertToKelvo(again, handle)->getDataType(), hINT32);
}

/*
 * Checks the code table both ways, including hCHAR8, which writes code 4 and reads back as
 * hSTRING. Unknown codes and types without a code must stop with the converter's exact fatal text
 * and origin.
 */
#include "stores/offload/KelvoConversion.h"

#include <gtest/gtest.h>

#include "utility/testing/TestSupport.h"

TEST(KelvoConversion, CodesAndTypesBothWays) {
  struct Case {
    int code;
    DataType read;     // what the code reads as
    DataType written;  // a type written as the code
  } const cases[] = {
      {1, hINT32, hINT32}, {2, hFLOAT32, hFLOAT32}, {3, hFLOAT64, hFLOAT64},
      {4, hSTRING, hSTRING}, {4, hSTRING, hCHAR8}, {69, hINT64, hINT64},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(KelvoConversion::FTToHesk(c.code), c.read) << c.code;
    EXPECT_EQ(KelvoConversion::heskToFT(c.written), c.code) << hUtl::dataTypeName(c.written);
  }
}

TEST(KelvoConversion, UnknownCodesAreRefused) {
  // Codes beside real ones (5, 68, 70), and 0 and -1, all lie outside the table.
  for (int code : {0, 5, -1, 68, 70}) {
    std::string expected = "Unexpected FT format:" + std::to_string(code);
    Raised r = quietlyRaisedBy([&] { KelvoConversion::FTToHesk(code); });
    EXPECT_EQ(r.reason, expected);
    EXPECT_EQ(r.method, "KelvoConversion:FTToHesk()");
  }
}

TEST(KelvoConversion, TypesWithoutACodeAreRefused) {
  for (DataType type : {hINT16, hUINT32, hFLOAT16, hNOTYPE}) {
    std::string expected = "Unexpected DataType :" + testText(hUtl::dataTypeName(type));
    Raised r = quietlyRaisedBy([&] { KelvoConversion::heskToFT(type); });
    EXPECT_EQ(r.reason, expected);
    EXPECT_EQ(r.method, "KelvoConversion:heskToFT()");
  }
  // Pins the full message text for hINT16 without relying on dataTypeName.
  EXPECT_EQ(quietlyRaisedBy([] { KelvoConversion::heskToFT(hINT16); }).reason, "Unexpected DataType :hINT16");
}

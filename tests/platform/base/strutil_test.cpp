/*
 * Checks string formatting, caseless comparison and GUID text conversion, including that a
 * rejected GUID leaves the output alone.
 */
#include "platform/base/strutil.h"

#include <gtest/gtest.h>

namespace wc {
namespace {

TEST(StrUtil, FormatGrowsPastAnyFixedBuffer) {
  std::string big(5000, 'x');
  EXPECT_EQ(Format("%s-%d", big.c_str(), 7), big + "-7");
  EXPECT_EQ(Format("%02X-%02x", 0xAB, 0xCD), "AB-cd");
}

TEST(StrUtil, CaseInsensitiveCompareOrdersLikeTheRegistry) {
  EXPECT_TRUE(EqualsNoCase("Software\\Velmor", "SOFTWARE\\velmor"));
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  // A string that is a prefix of the other sorts first.
  EXPECT_LT(CompareNoCase("ab", "AB_"), 0);
  EXPECT_FALSE(EqualsNoCase("ab", "abc"));
}

TEST(StrUtil, UuidRoundTripAndRejects) {
  GUID g;
  ASSERT_TRUE(UuidFromString("6b29fc40-ca47-1067-b31d-00dd010662da", &g));
  EXPECT_EQ(g.Data1, 0x6b29fc40u);
  EXPECT_EQ(g.Data2, 0xca47);
  EXPECT_EQ(g.Data4[0], 0xb3);
  EXPECT_EQ(g.Data4[7], 0xda);
  EXPECT_EQ(UuidToString(g), "6B29FC40-CA47-1067-B31D-00DD010662DA");
  GUID untouched = g;
  // The last two are still 36 characters long, so a length check alone would not reject them.
  for (const char* bad : {"", "{6b29fc40-ca47-1067-b31d-00dd010662da}", "6b29fc40-ca47-1067-b31d-00dd010662dz",
                          "6b29fc40ca47-1067-b31d-00dd010662da0"}) {
    EXPECT_FALSE(UuidFromString(bad, &g)) << bad;
    EXPECT_EQ(g, untouched);
  }
}

}  // namespace
}  // namespace wc

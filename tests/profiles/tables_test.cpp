// The profile code's value tables and small rules, as tables of named cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/ProfileTables.h"

namespace {

using namespace wc::profiles;

// The two functions treat bad input differently. An index outside the table moves to the nearer
// end: -3 gives entry 0, 1 mW, and 9 gives entry 4, -1. A power that is not in the table returns
// the second argument instead, so 7 with 2 gives 2.
TEST(ProfileTables, PowerLimitBothWays) {
  const int mw[] = {1, 5, 10, 20, -1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(PowerLimitMilliwatts(i), mw[i]) << i;
    EXPECT_EQ(PowerLimitIndex(mw[i], 99), i) << i;
  }
  EXPECT_EQ(PowerLimitMilliwatts(-3), 1);
  EXPECT_EQ(PowerLimitMilliwatts(9), -1);
  EXPECT_EQ(PowerLimitIndex(7, 2), 2) << "another value keeps the index";
  EXPECT_EQ(PowerLimitIndex(0, 3), 3);
}

// Length codes 0, 1 and 2 mean 5, 13 and 16 bytes and encryption codes 1, 5 and 6. Any other code
// tested acts like 0, and with encryption off the result is 0 whatever the length.
TEST(ProfileTables, KeySizesAndEncryptionCodes) {
  struct Case {
    int code;
    int bytes;
    const char* text;
    int encryption;
  } cases[] = {{0, 5, "5", 1}, {1, 13, "13", 5}, {2, 16, "16", 6}, {3, 5, "5", 1}, {-1, 5, "5", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeyBytes(c.code), c.bytes);
    EXPECT_EQ(KeyLengthText(c.code), c.text);
    EXPECT_EQ(EncryptionCode(TRUE, c.code), c.encryption);
    EXPECT_EQ(EncryptionCode(FALSE, c.code), 0);
  }
  struct Back {
    int encryption;
    BOOL known;
    int code;
  } back[] = {{1, TRUE, 0}, {5, TRUE, 1}, {6, TRUE, 2}, {0, FALSE, -1}, {3, FALSE, -1}, {2, FALSE, -1}};
  for (const Back& b : back) {
    // Preset to -1 to show that an unknown encryption code returns FALSE and leaves the output
    // untouched.
    int code = -1;
    EXPECT_EQ(KeyLengthForEncryption(b.encryption, &code), b.known) << b.encryption;
    EXPECT_EQ(code, b.code) << b.encryption;
  }
  // The text must match exactly. Anything else gives code 2, the longest key, unlike an unknown
  // code above, which falls back to the shortest.
  EXPECT_EQ(KeyLengthForLengthText("5"), 0);
  EXPECT_EQ(KeyLengthForLengthText("13"), 1);
  EXPECT_EQ(KeyLengthForLengthText("16"), 2);
  EXPECT_EQ(KeyLengthForLengthText(""), 2);
  EXPECT_EQ(KeyLengthForLengthText("05"), 2);
}

// The length decides how the text is read. 5, 13 or 16 characters are ASCII and become two hex
// digits each, so "abcde" turns into 6162636465; 10, 26 or 32 must be hex digits and keep their
// case. Ten or 26 zeros are refused, but five ASCII zeros are not, as they convert to 3030303030.
// Empty text is valid.
TEST(ProfileTables, CheckAndConvertKey) {
  struct Case {
    const char* name;
    std::string in;
    bool valid;
    std::string out;
  } cases[] = {
      {"empty", "", true, ""},
      {"five ASCII", "abcde", true, "6162636465"},
      {"thirteen ASCII", "0123456789abc", true, "30313233343536373839616263"},
      {"sixteen ASCII with blanks", "pass phrase 1234", true, "70617373207068726173652031323334"},
      {"ten hex", "0A1B2C3D4E", true, "0A1B2C3D4E"},
      {"26 hex", "1F2E3D4C5B6A79880A1B2C3D4E", true, "1F2E3D4C5B6A79880A1B2C3D4E"},
      {"32 hex mixed case", "00112233445566778899aAbBcCdDeEfF", true, "00112233445566778899aAbBcCdDeEfF"},
      {"ten with a g", "0A1B2C3D4g", false, "0A1B2C3D4g"},
      {"ten zeros", "0000000000", false, "0000000000"},
      {"26 zeros", std::string(26, '0'), false, std::string(26, '0')},
      {"seven", "abcdefg", false, "abcdefg"},
      {"eleven", "0A1B2C3D4E5", false, "0A1B2C3D4E5"},
      {"ASCII zeros are a key", "00000", true, "3030303030"},
  };
  for (const Case& c : cases) {
    // Converted in place, so the case works on a copy; a refused text must come back unchanged.
    std::string text = c.in;
    EXPECT_EQ(CheckAndConvertKey(&text), c.valid) << c.name;
    EXPECT_EQ(text, c.out) << c.name;
  }
}

// A key fits if it is empty, has as many characters as the size in bytes, or twice as many hex
// digits: 5 or 10 for size 5, 16 or 32 for size 16.
TEST(ProfileTables, KeyEntryRuleBySize) {
  EXPECT_TRUE(KeyTextFitsSize("", 5));
  EXPECT_TRUE(KeyTextFitsSize("abcde", 5));
  EXPECT_TRUE(KeyTextFitsSize("0A1B2C3D4E", 5));
  EXPECT_FALSE(KeyTextFitsSize("0A1B2C3D4E", 13));
  EXPECT_FALSE(KeyTextFitsSize("abcdefg", 5));
  EXPECT_TRUE(KeyTextFitsSize(std::string(32, 'a'), 16));
  EXPECT_FALSE(KeyTextFitsSize(std::string(26, 'a'), 16));
}

// The driver counts in the full list, where 24 Mbps is 9. The 5 GHz list lacks the first four
// rates, so its entries move up by 4: 5 becomes 9 and 8 becomes 12. Index 0, automatic, is not
// moved, and an index past the list in use also becomes 0.
TEST(ProfileTables, RateIndexSentByChannelFamilyAndType) {
  struct Case {
    const char* name;
    int rate, channel, family, type;
    int sent;
  } cases[] = {
      {"automatic stays automatic on 5 GHz", 0, 36, 7, 0, 0},
      {"24 Mbps of the 5 GHz list", 5, 36, 7, 0, 9},
      {"54 Mbps of the 5 GHz list", 8, 149, 7, 0, 12},
      {"past the 5 GHz list", 9, 36, 7, 0, 0},
      {"24 Mbps of the full list", 9, 6, 2, 0, 9},
      {"11 Mbps on an 802.11b card", 4, 6, 1, 0, 4},
      {"past the 802.11b list", 5, 6, 1, 0, 0},
      {"past the 11b-mode access point's list", 7, 6, 2, 4, 0},
      {"past every list", 13, 6, 2, 0, 0},
      {"negative", -1, 6, 2, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverRateIndex(c.rate, c.channel, static_cast<ChipFamily>(c.family), c.type), c.sent) << c.name;
}

// Bits 0 to 3 give indexes 1 to 4 and bits 8 to 15 give 5 to 12; the highest one set wins, so
// 0x4100 (bits 14 and 8) gives 11. A mask with all rates of the family means automatic, 0: 0x000F
// does so for family 1 but gives 4 for family 2.
TEST(ProfileTables, RateIndexFromTheStoredMask) {
  struct Case {
    DWORD mask;
    int family;
    int index;
  } cases[] = {
      {0xFF0F, 2, 0},  {0x000F, 1, 0}, {0xFF0F, 1, 0}, {0x000F, 2, 4},  {0x8000, 2, 12}, {0x4100, 2, 11},
      {0x1000, 7, 9},  {0x0100, 2, 5}, {0x0008, 2, 4}, {0x0004, 1, 3},  {0x0002, 1, 2},  {0x0001, 1, 1},
      {0x0000, 2, 0},  {0x00F0, 2, 0}, {0xFFFF, 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RateIndexFromMask(c.mask, static_cast<ChipFamily>(c.family)), c.index) << std::hex << c.mask;
}

// The first argument adds 0x100 and the second 0x10000. The third works the other way round:
// 0x20000 is set when it is 0.
TEST(ProfileTables, CiscoFlags) {
  EXPECT_EQ(CcxFlags(0, 0, 0), 0x20000u);
  EXPECT_EQ(CcxFlags(1, 1, 0), 0x30100u);
  EXPECT_EQ(CcxFlags(1, 0, 1), 0x100u);
  EXPECT_EQ(CcxFlags(0, 1, 1), 0x10000u);
}

// Only the all-upper and all-lower spellings of "any" become an empty SSID; mixed case is kept as
// a real network name. The mode changes between channels 14 and 15.
TEST(ProfileTables, AssociationSsidAndBssidMode) {
  EXPECT_EQ(AssociationSsid("ANY"), "");
  EXPECT_EQ(AssociationSsid("any"), "");
  EXPECT_EQ(AssociationSsid("Any"), "Any");
  EXPECT_EQ(AssociationSsid("aNY"), "aNY");
  EXPECT_EQ(AssociationSsid("office"), "office");
  EXPECT_EQ(BssidModeForChannel(36), 2);
  EXPECT_EQ(BssidModeForChannel(11), 3);
  EXPECT_EQ(BssidModeForChannel(14), 3);
  EXPECT_EQ(BssidModeForChannel(15), 2);
}

// Types 2, 3 and 4 map to modes 1, 2 and 0 and back; an unknown mode such as 7 reads as type 4.
TEST(ProfileTables, AccessPointModes) {
  EXPECT_EQ(ApModeForNetworkType(2), 1u);
  EXPECT_EQ(ApModeForNetworkType(3), 2u);
  EXPECT_EQ(ApModeForNetworkType(4), 0u);
  EXPECT_EQ(NetworkTypeForApMode(1), 2);
  EXPECT_EQ(NetworkTypeForApMode(2), 3);
  EXPECT_EQ(NetworkTypeForApMode(0), 4);
  EXPECT_EQ(NetworkTypeForApMode(7), 4);
}

// The frequency is passed in kHz and shown in MHz: 2437000 becomes 2437. Going back, the channel
// is the number at the start of the text, and empty text gives 0.
TEST(ProfileTables, ChannelItems) {
  EXPECT_EQ(ChannelItemText(6, 2437000), "6 ( 2437 MHz )");
  EXPECT_EQ(ChannelItemText(36, 5180000), "36 ( 5180 MHz )");
  EXPECT_EQ(ChannelItemText(149, 5745000), "149 ( 5745 MHz )");
  for (const char* t : {"6 ( 2437 MHz )", "36 ( 5180 MHz )", "149 ( 5745 MHz )"})
    EXPECT_EQ(ChannelItemText(ChannelOfItemText(t), 0).substr(0, 3), std::string(t).substr(0, 3));
  EXPECT_EQ(ChannelOfItemText("6 ( 2437 MHz )"), 6);
  EXPECT_EQ(ChannelOfItemText("149 ( 5745 MHz )"), 149);
  EXPECT_EQ(ChannelOfItemText(""), 0);
}

// Each list entry ends with a line break, so an unterminated "tail" is dropped while an empty line
// stays as an empty entry. A parameter that is no number gives 0, and one too large for an int
// stops at 2147483647.
TEST(ProfileTables, ListResourcesAndParameterNumbers) {
  EXPECT_EQ(SplitListResource("None\nWEP\n"), (std::vector<std::string>{"None", "WEP"}));
  EXPECT_EQ(SplitListResource("a\n\nb\ntail"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitListResource("").empty());
  EXPECT_EQ(ParamNumber("13"), 13);
  EXPECT_EQ(ParamNumber("-1"), -1);
  EXPECT_EQ(ParamNumber(""), 0);
  EXPECT_EQ(ParamNumber("x7"), 0);
  EXPECT_EQ(ParamNumber("99999999999"), 2147483647);
  EXPECT_EQ(AsciiToHex("abc"), "616263");
}

}  // namespace

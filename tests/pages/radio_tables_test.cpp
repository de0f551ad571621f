// The pure parts of the Radio and About pages: the country table and its
// look-ups, the channel texts by family and sub-band, the driver version text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pages/About.h"
#include "pages/ChannelTexts.h"
#include "pages/CountryTable.h"

namespace {

using wc::pages::CountryTable;
using wc::pages::FindCountryByCode;
using wc::pages::FindCountryByName;
using wc::pages::FormatChannelTexts;

// The set sizes at the end carry the uniqueness check: a repeated code or name collapses in its
// set, so 240 entries with one duplicate would leave 239.
TEST(CountryTable, HoldsTheListedPairsInOrder) {
  const auto& t = CountryTable();
  // This must stop the test on a mismatch, since the checks below index the table up to 238.
  ASSERT_EQ(t.size(), 240u);
  EXPECT_STREQ(t.front().code, "AF");
  EXPECT_STREQ(t.front().name, "Afghanistan");
  EXPECT_STREQ(t[1].code, "AL");
  EXPECT_STREQ(t[37].code, "CA");
  EXPECT_STREQ(t[37].name, "Canada");
  // The last pair is the European domain, after Zimbabwe.
  EXPECT_STREQ(t[238].code, "ZW");
  EXPECT_STREQ(t.back().code, "EU");
  EXPECT_STREQ(t.back().name, "ETSI (Europe)");
  std::set<std::string> codes, names;
  for (const auto& e : t) {
    EXPECT_EQ(std::string(e.code).size(), 2u) << e.code;
    codes.insert(e.code);
    names.insert(e.name);
  }
  EXPECT_EQ(codes.size(), 240u);
  EXPECT_EQ(names.size(), 240u);
}

TEST(CountryTable, LooksUpBothWaysCaseSensitively) {
  struct Case {
    const char* code;
    const char* name;  // nullptr: not in the table
  } byCode[] = {
      {"US", "United States"},
      {"JP", "Japan"},
      {"EU", "ETSI (Europe)"},
      {"CI", "Cote d'Ivoire"},
      {"KP", "Korea, Democratic People's Republic of"},
      {"VI", "Virgin Islands, U.S."},
      {"us", nullptr},   // codes compare case-sensitively
      {"XX", nullptr},
      {"", nullptr},
      {"U", nullptr},
      {"USA", nullptr},
  };
  for (const Case& c : byCode) {
    SCOPED_TRACE(c.code);
    // The result is a pointer into the table, with nullptr for a miss, so a miss must be handled
    // before e->name is read.
    const auto* e = FindCountryByCode(c.code);
    if (!c.name) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, c.name);
    // And back from the name to the same entry.
    EXPECT_EQ(FindCountryByName(c.name), e);
  }
  // Names match exactly: a different case, a trailing space or an empty text finds nothing.
  EXPECT_EQ(FindCountryByName("japan"), nullptr);
  EXPECT_EQ(FindCountryByName("Japan "), nullptr);
  EXPECT_EQ(FindCountryByName(""), nullptr);
  // Comparing addresses asks more than equal texts: each look-up must return this very entry. That
  // works because CountryTable() hands out the same table on each call. It also fails if two
  // entries share a code or a name, as one look-up can return only one of them.
  for (const auto& e : CountryTable()) {
    EXPECT_EQ(FindCountryByCode(e.code), &e);
    EXPECT_EQ(FindCountryByName(e.name), &e);
  }
}

TEST(ChannelTexts, SubBands) {
  struct Case {
    int channel;
    int band;
  } cases[] = {{16, 0}, {34, 1}, {48, 1}, {52, 2}, {64, 2}, {100, 3}, {116, 3}, {120, 4}, {140, 4},
               {149, 5}, {161, 5}, {240, 6}, {252, 6}, {14, -1}, {15, -1}, {50, -1}, {165, -1}, {255, -1}};
  // The cases sit at the edges of the bands: 48 is still 1 and 52 is already 2, while 50 between
  // them belongs to neither and gives -1.
  for (const Case& c : cases) EXPECT_EQ(wc::pages::SubBandOf(c.channel), c.band) << c.channel;
}

// Both ends are included, so Range(10, 13) gives 10, 11, 12, 13. The counter is an int because a
// BYTE counter could never pass an end of 255.
std::vector<BYTE> Range(int a, int b) {
  std::vector<BYTE> v;
  for (int c = a; c <= b; ++c) v.push_back(static_cast<BYTE>(c));
  return v;
}
// The first list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<BYTE> Join(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In these lists a line breaks where the sub-band rises by exactly one. From 48 to 52 it goes from
// 1 to 2 and breaks; from 64 to 149 it goes from 2 to 5 and stays on the line.
TEST(ChannelTexts, ByFamilyAndSubBand) {
  const std::vector<BYTE> us5 = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
  struct Case {
    const char* name;
    int family;
    std::vector<BYTE> channels;
    const char* band24;
    const char* band5;
  } cases[] = {
      {"802.11b, 1-11", 1, Range(1, 11), "1 - 11", ""},
      {"802.11g, 1-13", 2, Range(1, 13), "1 - 13", ""},
      {"802.11g, 10-13", 2, Range(10, 13), "10 - 13", ""},
      {"dual band, 2.4 GHz only", 7, Range(1, 11), "1 - 11", ""},
      {"dual band, the worked example", 7, Join(Range(1, 11), us5), "1 - 11",
       "36, 40, 44, 48, \r\n52, 56, 60, 64, 149, 153, 157, 161"},
      {"one sub-band on one line", 7, {34, 38, 42, 46}, "", "34, 38, 42, 46"},
      {"no break without the sub-band before", 7, {36, 149}, "", "36, 149"},
      {"channel 16 never starts a line", 7, {36, 16}, "", "36, 16"},
      {"channel 16 marks the sub-band before 36's", 7, {16, 36}, "", "16, \r\n36"},
      {"a line per run of neighbouring sub-bands", 7,
       {36, 40, 52, 56, 100, 104, 120, 124, 149, 153, 240},
       "", "36, 40, \r\n52, 56, \r\n100, 104, \r\n120, 124, \r\n149, 153, \r\n240"},
      {"Japan on a dual-band card", 7, Join(Range(1, 14), {34, 38, 42, 46, 52, 56, 60, 64, 240, 244, 248, 252}),
       "1 - 14", "34, 38, 42, 46, \r\n52, 56, 60, 64, 240, 244, 248, 252"},
      {"channels outside every sub-band are left out", 7, {1, 2, 3, 36, 50, 40, 165, 200}, "1 - 3", "36, 40"},
      {"only channels outside every sub-band", 7, {15, 17, 200}, "", ""},
      // For the single-band families the range runs to the list's last channel.
      {"802.11g with a stray 5 GHz channel", 2, {1, 2, 3, 36}, "1 - 36", "36"},
      {"empty list", 7, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list goes in as pointer and length. For the empty list data() may be null, so the length
    // of 0 has to be enough.
    const auto t = FormatChannelTexts(static_cast<ChipFamily>(c.family), c.channels.data(), c.channels.size());
    EXPECT_EQ(t.band24, c.band24);
    EXPECT_EQ(t.band5, c.band5);
  }
}

// The four numbers are padded to 1, 2, 2 and 4 digits. Padding is a minimum and cuts nothing, so
// 345 and 78901 stay whole. Reading ends at the first part that is no number: "2.x.3.4" keeps the
// 2 and loses the 3 and 4.
TEST(DriverVersionText, FourNumbersPaddedMissingOnesZero) {
  struct Case {
    const char* parameter;
    const char* shown;
  } cases[] = {
      {"5.1.2.3", "5.01.02.0003"}, {"1.2.3.45", "1.02.03.0045"}, {"5.16", "5.16.00.0000"},
      {"3.09.08.2004", "3.09.08.2004"}, {"7", "7.00.00.0000"}, {"", "0.00.00.0000"},
      {"abc", "0.00.00.0000"}, {"2.x.3.4", "2.00.00.0000"}, {"12.345.6.78901", "12.345.06.78901"},
  };
  for (const Case& c : cases) EXPECT_EQ(CAbout::FormatDriverVersion(c.parameter), c.shown) << c.parameter;
}

}  // namespace

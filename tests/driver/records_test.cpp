// The payload codecs on their own: exact offsets, little-endian fields, and the
// bounds of every walk and count.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/WlanRecords.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes a little-endian value at a byte offset and first grows the buffer with zeros if it ends
// too early. Put32 on an empty buffer at offset 0 leaves four bytes. It never shrinks the buffer.
void Put32(Bytes& b, std::size_t off, DWORD v) {
  if (b.size() < off + 4) b.resize(off + 4);
  wc::drv::StoreLe32(b.data() + off, v);
}

// One scan entry of `len` bytes (at least 108) with the fields the program reads.
Bytes ScanEntry(DWORD len, const BYTE (&mac)[6], const char* ssid, DWORD privacy, LONG rssi, DWORD khz, DWORD mode,
                Bytes rates = {0x82, 0x84, 0x0B, 0x16}) {
  Bytes e(len, 0);
  // The entry starts with its own length, which the walk uses to find the next entry. Tests
  // overwrite this field to build broken lists.
  Put32(e, 0, len);
  std::memcpy(e.data() + 4, mac, 6);
  // The SSID length is at 12 and its text at 16, with room for 32 octets up to the privacy field
  // at 48. A longer name would run into the fields behind it.
  Put32(e, 12, DWORD(std::strlen(ssid)));
  std::memcpy(e.data() + 16, ssid, std::strlen(ssid));
  Put32(e, 48, privacy);
  Put32(e, 52, DWORD(rssi));
  // A configuration record begins here: length 32 at 60, beacon period at 64 and frequency at 60 +
  // 12 = 72. It ends at 92, where the mode follows.
  Put32(e, 60, 32);
  Put32(e, 64, 100);
  Put32(e, 72, khz);
  Put32(e, 92, mode);
  // The 12 rate bytes end at 96 + 12 = 108, which is where the minimum entry length comes from. A
  // shorter list leaves the rest zero.
  std::memcpy(e.data() + 96, rates.data(), std::min<std::size_t>(rates.size(), 12));
  e.resize(len);
  return e;
}

// The count is written as given and not taken from the entries, so a test can claim more or fewer
// than are present.
Bytes ScanList(DWORD count, const std::vector<Bytes>& entries) {
  Bytes b;
  Put32(b, 0, count);
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

const BYTE kMacA[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const BYTE kMacB[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Channels without a frequency and numbers outside the table both give 0. Most channels lie 5000
// kHz apart, such as 36 at 5000000 + 36 * 5000 = 5180000. Channels 240 and 252 lie below 5 GHz:
// 252 is 5000000 - 4 * 5000 = 4980000.
TEST(Records, FrequencyTableAndLookups) {
  struct Case {
    int channel;
    DWORD khz;
  } cases[] = {{1, 2412000},   {6, 2437000},   {13, 2472000},  {14, 2484000},  {15, 0},       {16, 5080000},
               {34, 5170000},  {36, 5180000},  {38, 5190000},  {40, 5200000},  {46, 5230000}, {64, 5320000},
               {65, 0},        {100, 5500000}, {140, 5700000}, {144, 0},       {149, 5745000}, {161, 5805000},
               {165, 0},       {240, 4920000}, {252, 4980000}, {256, 0},       {0, 0},         {257, 0},
               {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(wc::drv::ChannelFrequency(c.channel), c.khz) << "channel " << c.channel;
  EXPECT_EQ(wc::drv::ChannelFromFrequency(2437000), 6);
  EXPECT_EQ(wc::drv::ChannelFromFrequency(5180000), 36);
  // The last two arguments limit the channels searched. Channel 36 lies outside 1 to 14, so its
  // frequency is not found.
  EXPECT_EQ(wc::drv::ChannelFromFrequency(5180000, 1, 14), 0);
  // The match is exact: 500 kHz away from channel 6 is no channel.
  EXPECT_EQ(wc::drv::ChannelFromFrequency(2437500), 0);
  // Channels without a frequency hold 0; 0 kHz must not find one of them.
  EXPECT_EQ(wc::drv::ChannelFromFrequency(0), 0);
}

// Two percent for each dBm above -90, kept between 1 and 100: -65 gives 25 * 2 = 50, and -90 gives
// 1 instead of 0. For the last case, doubling before limiting would overflow a 32-bit int.
TEST(Records, SignalPercent) {
  struct Case {
    int dbm, percent;
  } cases[] = {{-40, 100}, {-30, 100}, {-65, 50}, {-89, 2}, {-90, 1}, {-95, 1}, {0, 100}, {-2000000000, 1}};
  for (const auto& c : cases) EXPECT_EQ(wc::drv::SignalPercent(c.dbm), c.percent) << c.dbm;
}

TEST(Records, MacText) {
  EXPECT_EQ(wc::drv::MacToText(kMacB, true), "AA-BB-CC-DD-EE-FF");
  EXPECT_EQ(wc::drv::MacToText(kMacB, false), "aa-bb-cc-dd-ee-ff");
}

// The record is a 4-byte length followed by 32 octets of text. The encoder limits the length it
// writes, and the decoder limits the length it reads both to 32 and to the size of the answer.
TEST(Records, SsidEncodeAndDecode) {
  BYTE b[WLAN_SSID::kSize];
  // The fill pattern proves that the encoder clears the unused octets instead of leaving old bytes
  // there.
  std::memset(b, 0xEE, sizeof b);
  EncodeSsid("home", b);
  EXPECT_EQ(wc::drv::LoadLe32(b), 4u);
  EXPECT_EQ(std::memcmp(b + 4, "home", 4), 0);
  for (std::size_t i = 8; i < sizeof b; ++i) EXPECT_EQ(b[i], 0) << i;

  std::string longName(40, 'x');
  EncodeSsid(longName, b);
  EXPECT_EQ(wc::drv::LoadLe32(b), 32u);
  EXPECT_EQ(DecodeSsidText(b, sizeof b), std::string(32, 'x'));

  // A length above 32 reads the first 32 octets.
  wc::drv::StoreLe32(b, 200);
  EXPECT_EQ(DecodeSsidText(b, sizeof b), std::string(32, 'x'));
  // The length ends the text, and so does a zero octet inside it.
  EncodeSsid("abcdef", b);
  wc::drv::StoreLe32(b, 3);
  EXPECT_EQ(DecodeSsidText(b, sizeof b), "abc");
  // Offset 5 is the second text octet, so the text ends after "a" although the length still says
  // 3.
  b[5] = 0;
  EXPECT_EQ(DecodeSsidText(b, sizeof b), "a");
  // A short answer is read only as far as it goes.
  EncodeSsid("abcdef", b);
  // Seven bytes hold the length and three octets, hence "abc" from a record that claims six. Three
  // bytes do not even hold the length, and the text is empty.
  EXPECT_EQ(DecodeSsidText(b, 7), "abc");
  EXPECT_EQ(DecodeSsidText(b, 3), "");
}

// Checks the two steps from a rate list to an index: RateBitsFromList sets one bit for each known
// rate, and HighestRateIndex numbers the highest of them.
TEST(Records, RateBitsAndHighestIndex) {
  const BYTE full[16] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108, 0};
  EXPECT_EQ(wc::drv::RateBitsFromList(full, 16), 0xFF0Fu);
  const BYTE b11[8] = {2, 4, 11, 22};
  EXPECT_EQ(wc::drv::RateBitsFromList(b11, 8), 0x000Fu);
  // The walk ends at the first zero; unknown bytes (basic-rate bit, 0x55) count for nothing.
  const BYTE stop[8] = {2, 0, 108};
  EXPECT_EQ(wc::drv::RateBitsFromList(stop, 8), 0x0001u);
  const BYTE odd[4] = {0x82, 0x55, 22, 4};
  // 0x82 is 2 with its top bit set and is not taken for 2. That leaves 22 (bit 3) and 4 (bit 1),
  // so the result is 8 + 2 = 0x0A; the order in the list does not matter.
  EXPECT_EQ(wc::drv::RateBitsFromList(odd, 4), 0x000Au);
  // A list without its terminating zero is walked no further than its bytes.
  const BYTE noZero[2] = {12, 18};
  EXPECT_EQ(wc::drv::RateBitsFromList(noZero, 2), 0x0300u);

  // Bits 0 to 3 are indexes 1 to 4 and bits 8 to 15 are indexes 5 to 12. Bits 4 to 7 belong to no
  // rate, so 0x0030 gives 0, the same as no bits at all. With several bits set the highest wins:
  // 0x0108 gives 5.
  struct Case {
    DWORD bits;
    int index;
  } cases[] = {{0, 0},       {0x0001, 1}, {0x0002, 2}, {0x0004, 3}, {0x0008, 4},  {0x000F, 4},
               {0x0100, 5},  {0x0200, 6}, {0x0400, 7}, {0x0800, 8}, {0x1000, 9},  {0x2000, 10},
               {0x4000, 11}, {0x8000, 12}, {0x8001, 12}, {0x0108, 5}, {0x0030, 0}};
  for (const auto& c : cases) EXPECT_EQ(wc::drv::HighestRateIndex(c.bits), c.index) << std::hex << c.bits;
}

// Compares whole byte images, so a field at a wrong offset, a wrong width or a wrong byte order
// shows up at once.
TEST(Records, FixedRecordsEncodeAtTheirOffsets) {
  WLAN_CONFIGURATION c;
  c.BeaconPeriod = 100;
  c.ATIMWindow = 3;
  c.DSConfig = 2437000;
  BYTE cb[32];
  EncodeConfiguration(c, cb);
  // 2437000 is 0x00252F88, stored at offset 12 as 88 2F 25 00. The leading 32 is the record's own
  // size.
  EXPECT_EQ(Bytes(cb, cb + 32), (Bytes{32, 0, 0, 0, 100, 0, 0, 0, 3, 0, 0, 0, 0x88, 0x2F, 0x25, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  WLAN_CONFIGURATION d = DecodeConfiguration(cb, 32);
  EXPECT_EQ(d.DSConfig, 2437000u);
  // Twelve bytes end just before the frequency at offset 12, so it is read as 0 and not from
  // beyond the answer.
  EXPECT_EQ(DecodeConfiguration(cb, 12).DSConfig, 0u);  // a short answer has no frequency

  WLAN_AP_PARAMS ap{7, 1, 3, 2, 1};
  BYTE ab[20];
  EncodeApParams(ap, ab);
  EXPECT_EQ(Bytes(ab, ab + 20), (Bytes{7, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
  WLAN_AP_PARAMS back = DecodeApParams(ab, 20);
  EXPECT_EQ(back.ApMode, 1u);
  EXPECT_EQ(back.SsidHidden, 1u);

  WLAN_EEPROM_READ e;
  e.WordOffset = 19;
  BYTE eb[6];
  EncodeEepromRead(e, eb);
  // The test sets just the word offset, which lands at byte 2; the two ones before it come with
  // the record.
  EXPECT_EQ(Bytes(eb, eb + 6), (Bytes{1, 1, 19, 0, 0, 0}));

  WLAN_REGISTER_READ r;
  r.Address = 0x2F4;
  BYTE rb[12];
  EncodeRegisterRead(r, rb);
  // The address 0x2F4 is at offset 4, low byte first. The last four bytes are the place where the
  // value is returned.
  EXPECT_EQ(Bytes(rb, rb + 12), (Bytes{1, 0, 0, 0, 0xF4, 2, 0, 0, 0, 0, 0, 0}));

  WLAN_KEY_TRANSFORM t;
  t.Data[0] = 0xAB;
  t.Direction = 1;
  BYTE tb[17];
  EncodeKeyTransform(t, tb);
  EXPECT_EQ(tb[0], 0xAB);
  EXPECT_EQ(tb[16], 1);  // the direction is the 17th byte
}

TEST(Records, KeyTransformAnswer) {
  BYTE b[17];
  // Gives the bytes 0x00, 0x11, 0x22 and so on up to 0xFF at index 15, so each one appears in the
  // text as a doubled digit.
  for (int i = 0; i < 17; ++i) b[i] = BYTE(i * 17);
  std::string hex = "unchanged";
  EXPECT_TRUE(DecodeKeyTransformAnswer(b, 17, 16, &hex));
  EXPECT_EQ(hex, "00112233445566778899aabbccddeeff");
  EXPECT_TRUE(DecodeKeyTransformAnswer(b, 16, 5, &hex));
  EXPECT_EQ(hex, "0011223344");
  // A count above 16 is cut to the 16 data octets, which make 32 hex digits. The 17th byte never
  // becomes part of the text.
  EXPECT_TRUE(DecodeKeyTransformAnswer(b, 17, 99, &hex));
  EXPECT_EQ(hex.size(), 32u);
  hex = "unchanged";
  // Fewer than 16 bytes are refused even though just five octets are wanted, and the output keeps
  // its old text.
  EXPECT_FALSE(DecodeKeyTransformAnswer(b, 15, 5, &hex));
  EXPECT_EQ(hex, "unchanged");
}

TEST(Records, StatisticsAndErrorCounters) {
  Bytes s(176, 0);
  Put32(s, 72, 1000);
  Put32(s, 76, 0xFFFFFFFF);  // high half of the counter at 72: not read
  Put32(s, 80, 234);
  WLAN_STATISTICS st = DecodeStatistics(s.data(), s.size());
  EXPECT_EQ(st.Counter72, 1000u);
  EXPECT_EQ(st.Counter80, 234u);
  // An 80-byte answer ends exactly where this counter begins, so it reads as 0.
  EXPECT_EQ(DecodeStatistics(s.data(), 80).Counter80, 0u);

  // The three counters start at offset 4; the nines in front show that the first four bytes are
  // not taken for one of them.
  Bytes e = {9, 9, 9, 9};
  Put32(e, 4, 1);
  Put32(e, 8, 2);
  Put32(e, 12, 3);
  WLAN_ERROR_COUNTERS ec = DecodeErrorCounters(e.data(), e.size());
  EXPECT_EQ(ec.Counter[0], 1u);
  EXPECT_EQ(ec.Counter[1], 2u);
  EXPECT_EQ(ec.Counter[2], 3u);
}

// For each list the number of entries is the smallest of three: the count claimed, the room in the
// record and the whole entries the answer holds.
TEST(Records, CountedListsAreCutToTheirRoom) {
  // Station list: MAC at entry offset 4 of 24-byte entries; 31 claimed, 30 room.
  Bytes sl(WLAN_STATION_LIST::kSize, 0);
  Put32(sl, 0, 31);
  for (int n = 0; n < 30; ++n) sl[4 + 24 * n + 4] = BYTE(n + 1);
  WLAN_STATION_LIST l = DecodeStationList(sl.data(), sl.size());
  EXPECT_EQ(l.Count, 30u);
  EXPECT_EQ(l.Station[0][0], 1);
  EXPECT_EQ(l.Station[29][0], 30);
  // An answer holding only two whole entries yields two, whatever the count says.
  EXPECT_EQ(DecodeStationList(sl.data(), 4 + 24 * 2 + 23).Count, 2u);
  EXPECT_EQ(DecodeStationList(sl.data(), 3).Count, 0u);

  // Station details: 28-byte entries, type at 12, time at 16, signal at 24.
  Bytes sd(WLAN_STATION_DETAILS::kSize, 0);
  Put32(sd, 0, 1000);
  std::memcpy(sd.data() + 4 + 4, kMacB, 6);
  Put32(sd, 4 + 12, 1);
  // The association time is one 64-bit value in two halves, low half at 16 and high half at 20.
  Put32(sd, 4 + 16, 0x11223344);
  Put32(sd, 4 + 20, 0x01D00000);
  Put32(sd, 4 + 24, DWORD(-70));
  // The second entry starts 28 bytes after the first; its type 7 must read as "A", beside "B" for
  // 0 and "G" for 1.
  Put32(sd, 4 + 28 + 12, 7);
  WLAN_STATION_DETAILS d = DecodeStationDetails(sd.data(), sd.size());
  EXPECT_EQ(d.Count, 128u);
  EXPECT_EQ(wc::drv::MacToText(d.Station[0].Mac, false), "aa-bb-cc-dd-ee-ff");
  EXPECT_STREQ(StationTypeText(d.Station[0].Type), "G");
  EXPECT_STREQ(StationTypeText(0), "B");
  EXPECT_STREQ(StationTypeText(d.Station[1].Type), "A");
  EXPECT_EQ(d.Station[0].AssociationTime.dwLowDateTime, 0x11223344u);
  EXPECT_EQ(d.Station[0].AssociationTime.dwHighDateTime, 0x01D00000u);
  EXPECT_EQ(d.Station[0].Rssi, -70);

  // Channel list: 65 claimed, 64 room; a short answer holds fewer.
  Bytes cl(WLAN_CHANNEL_LIST::kSize, 0);
  Put32(cl, 0, 65);
  for (int i = 0; i < 64; ++i) cl[4 + i] = BYTE(i + 1);
  EXPECT_EQ(DecodeChannelList(cl.data(), cl.size()).Count, 64u);
  Put32(cl, 0, 14);
  WLAN_CHANNEL_LIST c = DecodeChannelList(cl.data(), cl.size());
  EXPECT_EQ(c.Count, 14u);
  EXPECT_EQ(c.Channel[13], 14);
  // Ten bytes are the count and six channels, so six are reported although 14 are claimed.
  EXPECT_EQ(DecodeChannelList(cl.data(), 10).Count, 6u);
}

TEST(Records, AccessListEncoding) {
  WLAN_ACCESS_LIST l;
  l.Count = 2;
  std::memcpy(l.Entry[0].data(), kMacA, 6);
  std::memcpy(l.Entry[1].data(), kMacB, 6);
  Bytes b(WLAN_ACCESS_LIST::kSize, 0xEE);
  EncodeAccessList(l, b.data());
  // Each entry takes 12 bytes: its own length, the six MAC octets and two zeros. Two entries end
  // at 4 + 2 * 12 = 28, and the rest of the buffer has to be cleared.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 28), (Bytes{2,    0,    0,    0,    12,   0,    0,    0,    0x00, 0x11,
                                                     0x22, 0x33, 0x44, 0x55, 0,    0,    12,   0,    0,    0,
                                                     0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0,    0}));
  for (std::size_t i = 28; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;

  l.Count = 500;  // cut to the 128 entries of room
  EncodeAccessList(l, b.data());
  EXPECT_EQ(wc::drv::LoadLe32(b.data()), 128u);
  // The last entry, number 127, still carries its length of 12 although its MAC was never set.
  EXPECT_EQ(wc::drv::LoadLe32(b.data() + 4 + 12 * 127), 12u);
  WLAN_ACCESS_LIST back = DecodeAccessList(b.data(), b.size());
  EXPECT_EQ(back.Count, 128u);
  EXPECT_EQ(back.Entry[1], l.Entry[1]);
}

TEST(Records, ScanListWalk) {
  // This entry is 120 bytes long, 12 more than its fields need. The second one is found only if
  // the walk moves on by the length field and not by a fixed size.
  Bytes a = ScanEntry(120, kMacA, "cafe", 1, -65, 2437000, 1);
  Bytes b = ScanEntry(108, kMacB, "lab", 0, -90, 5180000, 0, {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C});
  Bytes list = ScanList(2, {a, b});
  auto v = DecodeBssidList(list.data(), list.size());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Length, 120u);
  EXPECT_EQ(wc::drv::MacToText(v[0].Bssid, false), "00-11-22-33-44-55");
  EXPECT_EQ(v[0].Ssid, "cafe");
  EXPECT_EQ(v[0].Privacy, 1u);
  EXPECT_EQ(v[0].Rssi, -65);
  EXPECT_EQ(v[0].Channel(), 6);
  EXPECT_EQ(v[0].InfrastructureMode, 1u);
  EXPECT_EQ(v[0].SupportedRates[0], 0x82);
  EXPECT_EQ(v[1].Ssid, "lab");
  EXPECT_EQ(v[1].Channel(), 36);
  EXPECT_EQ(v[1].SupportedRates[7], 0x6C);
  EXPECT_EQ(v[1].SupportedRates[8], 0);

  // A 32-octet SSID without a terminating zero stays within its 32 octets.
  Bytes full = ScanEntry(108, kMacA, "0123456789abcdef0123456789abcdef", 0, -50, 2412000, 1);
  Bytes one = ScanList(1, {full});
  EXPECT_EQ(DecodeBssidList(one.data(), one.size())[0].Ssid, "0123456789abcdef0123456789abcdef");
}

// Each broken list must end the walk at the last complete entry and keep the entries before it,
// instead of failing as a whole.
TEST(Records, ScanListWalkStopsSafely) {
  Bytes a = ScanEntry(108, kMacA, "one", 0, -50, 2412000, 1);
  Bytes b = ScanEntry(108, kMacB, "two", 0, -50, 2417000, 1);
  struct Case {
    const char* what;
    Bytes list;
    std::size_t n;  // bytes handed to the decoder (0 = all)
    std::size_t entries;
  };
  Bytes zeroLen = b;
  Put32(zeroLen, 0, 0);
  Bytes overlong = b;
  // One more than the 108 bytes that are left, the smallest length that reaches past the end.
  Put32(overlong, 0, 109);
  Bytes huge = b;
  // The second entry starts at 4 + 108 = 112. In 32 bits, 112 + 0xFFFFFFF0 wraps to 96, which
  // would look like a position inside the list.
  Put32(huge, 0, 0xFFFFFFF0u);
  std::vector<Case> cases = {
      {"both entries", ScanList(2, {a, b}), 0, 2},
      {"count smaller than the entries", ScanList(1, {a, b}), 0, 1},
      {"count larger than the entries", ScanList(5, {a, b}), 0, 2},
      {"zero length ends the walk", ScanList(2, {a, zeroLen}), 0, 1},
      {"length past the end ends the walk", ScanList(2, {a, overlong}), 0, 1},
      {"length that would wrap ends the walk", ScanList(2, {a, huge}), 0, 1},
      {"answer cut inside the second entry", ScanList(2, {a, b}), 4 + 108 + 50, 1},
      {"answer cut inside a length field", ScanList(2, {a, b}), 4 + 108 + 2, 1},
      {"count only", ScanList(3, {}), 0, 0},
      {"shorter than the count", Bytes{1, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    std::size_t n = c.n ? c.n : c.list.size();
    EXPECT_EQ(DecodeBssidList(c.list.data(), n).size(), c.entries) << c.what;
  }

  // A short entry (but inside the answer) reads its missing fields as zero.
  Bytes tiny(16, 0);
  Put32(tiny, 0, 16);
  std::memcpy(tiny.data() + 4, kMacB, 6);
  Bytes withTiny = ScanList(2, {tiny, a});
  auto v = DecodeBssidList(withTiny.data(), withTiny.size());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Bssid[0], 0xAA);
  EXPECT_EQ(v[0].Ssid, "");
  EXPECT_EQ(v[0].Rssi, 0);
  EXPECT_EQ(v[1].Ssid, "one");

  // At most 64 entries are shown.
  std::vector<Bytes> many(70, a);
  Bytes big = ScanList(70, many);
  EXPECT_EQ(DecodeBssidList(big.data(), big.size()).size(), 64u);
  // The limit of 64 is only the default; the third argument raises it.
  EXPECT_EQ(DecodeBssidList(big.data(), big.size(), 70).size(), 70u);
}

// The codes are walked like the scan list: each entry gives its own length, and a zero or overlong
// length ends the walk.
TEST(Records, CountryListWalk) {
  auto entry = [](const char* code, DWORD len) {
    Bytes e(len, 0);
    Put32(e, 0, len);
    // The length counts its own four bytes, so a code has len - 4 bytes of room. The subtraction
    // is unsigned, so len must be at least 4.
    std::memcpy(e.data() + 4, code, std::min<std::size_t>(std::strlen(code), len - 4));
    return e;
  };
  auto list = [](DWORD count, std::vector<Bytes> es) {
    Bytes b;
    Put32(b, 0, count);
    for (auto& e : es) b.insert(b.end(), e.begin(), e.end());
    return b;
  };
  using V = std::vector<std::string>;
  Bytes zero = entry("FR", 8);
  Put32(zero, 0, 0);
  Bytes over = entry("FR", 8);
  Put32(over, 0, 9);
  struct Case {
    const char* what;
    Bytes data;
    // In the case "USA" with length 7 the code fills its three bytes and leaves no zero, so the
    // entry's length has to end the text. An entry of length 4 has no room for a code but still
    // counts, as an empty text.
    V codes;
  } cases[] = {
      {"three entries", list(3, {entry("US", 8), entry("DE", 12), entry("JP", 7)}), V{"US", "DE", "JP"}},
      {"count cuts", list(1, {entry("US", 8), entry("DE", 8)}), V{"US"}},
      {"zero length ends", list(3, {entry("US", 8), zero, entry("JP", 8)}), V{"US"}},
      {"overlong length ends", list(2, {entry("US", 8), over}), V{"US"}},
      {"code without its zero stays in its entry", list(1, {entry("USA", 7)}), V{"USA"}},
      {"entry too short for a code", list(1, {entry("", 4)}), V{""}},
      {"empty", list(0, {}), V{}},
      {"no count", Bytes{3}, V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCountryList(c.data.data(), c.data.size()), c.codes) << c.what;
}

}  // namespace

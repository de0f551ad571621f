/*
 * Computes the simulated cards' channel plan from fixed formulas and tables. ChannelFrequency
 * holds the mapping from channel to frequency, and FrequencyChannel inverts it by searching, so
 * the two cannot disagree. CountryChannels and DomainChannels build a fresh list, which FilterBand
 * can narrow to the wanted band. The list code relies on one convention: a channel number up to 14
 * means 2.4 GHz, and a higher one means 5 GHz.
 */
#include "sim/Regulatory.h"

#include <algorithm>

namespace wc::sim {

std::uint32_t ChannelFrequency(int ch) {
  // These channels are 5 MHz apart: channel 6 gives 2412000 + 5000 * 5 = 2437000.
  if (ch >= 1 && ch <= 13) return 2412000u + 5000u * static_cast<std::uint32_t>(ch - 1);
  if (ch == 14) return 2484000u;
  if (ch == 16) return 5080000u;
  if (ch == 34 || ch == 38 || ch == 42 || ch == 46) return 5170000u + 20000u * static_cast<std::uint32_t>((ch - 34) / 4);
  if (ch >= 36 && ch <= 64 && ch % 4 == 0) return 5180000u + 20000u * static_cast<std::uint32_t>((ch - 36) / 4);
  if (ch >= 100 && ch <= 140 && ch % 4 == 0) return 5500000u + 20000u * static_cast<std::uint32_t>((ch - 100) / 4);
  if (ch == 149 || ch == 153 || ch == 157 || ch == 161) return 5745000u + 20000u * static_cast<std::uint32_t>((ch - 149) / 4);
  if (ch == 240 || ch == 244 || ch == 248 || ch == 252) return 4920000u + 20000u * static_cast<std::uint32_t>((ch - 240) / 4);
  return 0;
}

int FrequencyChannel(std::uint32_t kHz) {
  // Channels without a frequency also yield 0, so without this test 0 kHz would match channel 15.
  if (kHz == 0) return 0;
  for (int ch = 1; ch <= 256; ++ch)
    if (ChannelFrequency(ch) == kHz) return ch;
  return 0;
}

const std::vector<std::string>& DefaultCountries() {
  static const std::vector<std::string> list = {"US", "CA", "MX", "TW", "JP", "DE", "FR", "GB", "ES",
                                                "IT", "NL", "AT", "CH", "SE", "AU", "CN", "KR", "EU"};
  return list;
}

namespace {
std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int c = a; c <= b; ++c) v.push_back(c);
  return v;
}
void Append(std::vector<int>& v, std::initializer_list<int> more) { v.insert(v.end(), more); }
void AppendStep(std::vector<int>& v, int a, int b) {
  for (int c = a; c <= b; c += 4) v.push_back(c);
}
bool In(const std::string& c, std::initializer_list<const char*> set) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return c == s; });
}
}  // namespace

std::vector<int> CountryChannels(const std::string& c) {
  std::vector<int> v;
  if (In(c, {"US", "CA", "MX", "TW"})) {
    v = Range(1, 11);
    AppendStep(v, 36, 64);
    AppendStep(v, 100, 140);
    AppendStep(v, 149, 161);
  } else if (c == "JP") {
    v = Range(1, 14);
    Append(v, {34, 38, 42, 46});
    AppendStep(v, 52, 64);
    Append(v, {240, 244, 248, 252});
  } else if (c == "ES") {
    v = Range(10, 11);
    AppendStep(v, 36, 64);
  } else if (c == "FR") {
    v = Range(10, 13);
    AppendStep(v, 36, 64);
  } else if (In(c, {"CN", "KR"})) {
    v = Range(1, 13);
    AppendStep(v, 149, 161);
  } else {
    // ETSI-style plan of most other countries.
    v = Range(1, 13);
    AppendStep(v, 36, 64);
    AppendStep(v, 100, 140);
  }
  // The comparison only tells the two bands apart, so the sort's stability is what keeps each band
  // in the order it was appended.
  std::stable_sort(v.begin(), v.end(), [](int a, int b) { return (a <= 14) && !(b <= 14); });
  return v;
}

std::vector<int> DomainChannels(std::uint16_t code) {
  switch (code) {
    case 0x10:
    case 0x20:
      return Range(1, 11);
    case 0x30:
      return Range(1, 13);
    case 0x31:
      return Range(10, 11);
    case 0x32:
      return Range(10, 13);
    // A code not listed above gets the widest 2.4 GHz plan rather than an empty one.
    default:
      return Range(1, 14);
  }
}

std::vector<int> FilterBand(const std::vector<int>& channels, bool dualBand, int band) {
  std::vector<int> out;
  for (int c : channels) {
    bool low = c <= 14;
    // A card without the 5 GHz radio ignores band: it gets the 2.4 GHz channels even when band is
    // 2.
    if (!dualBand && !low) continue;
    if (dualBand && band == 1 && !low) continue;
    if (dualBand && band == 2 && low) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace wc::sim

#include "profiles/ProfileTables.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/base/strutil.h"

namespace wc::profiles {

namespace {
// The final -1 is matched like the other values, so PowerLimitIndex(-1, current) gives 4.
constexpr int kPowerLimits[] = {1, 5, 10, 20, -1};
constexpr int kKeyBytes[] = {5, 13, 16};
constexpr int kEncryptionCodes[] = {1, 5, 6};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

int PowerLimitMilliwatts(int index) { return kPowerLimits[std::clamp(index, 0, 4)]; }

int PowerLimitIndex(int milliwatts, int current) {
  for (int i = 0; i < 5; ++i)
    if (kPowerLimits[i] == milliwatts) return i;
  return current;
}

int NormalKeyLengthCode(int code) { return code >= 0 && code <= 2 ? code : 0; }
int KeyBytes(int keyLengthCode) { return kKeyBytes[NormalKeyLengthCode(keyLengthCode)]; }
std::string KeyLengthText(int keyLengthCode) { return std::to_string(KeyBytes(keyLengthCode)); }

int EncryptionCode(BOOL wepOn, int keyLengthCode) {
  return wepOn ? kEncryptionCodes[NormalKeyLengthCode(keyLengthCode)] : 0;
}

// *keyLengthCode is written only on success; after FALSE it still holds what the caller put there.
BOOL KeyLengthForEncryption(int code, int* keyLengthCode) {
  for (int i = 0; i < 3; ++i) {
    if (kEncryptionCodes[i] == code) {
      *keyLengthCode = i;
      return TRUE;
    }
  }
  return FALSE;
}

int KeyLengthForLengthText(const std::string& text) {
  if (text == "5") return 0;
  if (text == "13") return 1;
  return 2;
}

std::string AsciiToHex(const std::string& text) {
  std::string hex;
  hex.reserve(text.size() * 2);
  // The unsigned type stops a byte above 0x7F from being sign-extended: 0xE9 gives "e9", not
  // "ffffffe9".
  for (unsigned char c : text) hex += wc::Format("%02x", c);
  return hex;
}

bool IsAsciiKeyLength(std::size_t n) { return n == 5 || n == 13 || n == 16; }
bool IsHexKeyLength(std::size_t n) { return n == 10 || n == 26 || n == 32; }

// The two sets of lengths do not overlap, so the length alone tells ASCII from hexadecimal.
// "00000" is ASCII and becomes "3030303030", while "0000000000" is hexadecimal and fails as all
// zero. A refused text is left unchanged.
bool CheckAndConvertKey(std::string* text) {
  const std::size_t n = text->size();
  if (n == 0) return true;
  if (IsAsciiKeyLength(n)) {
    *text = AsciiToHex(*text);
    return true;
  }
  if (!IsHexKeyLength(n)) return false;
  bool nonZero = false;
  for (char c : *text) {
    if (!IsHexDigit(c)) return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

bool KeyTextFitsSize(const std::string& text, int keyBytes) {
  const std::size_t n = text.size();
  return n == 0 || n == static_cast<std::size_t>(keyBytes) || n == static_cast<std::size_t>(2 * keyBytes);
}

RateList RateListFor(int bandChoice, int channel, int networkType, ChipFamily chipFamily) {
  if (bandChoice == 1 || channel > 14) return RateList::FiveGHz;
  if (networkType == 4 || ChipTraitsOf(chipFamily).rates11bOnly) return RateList::Only11b;
  return RateList::Full;
}

int RateListSize(RateList list) {
  switch (list) {
    case RateList::Only11b: return 5;
    case RateList::FiveGHz: return 9;
    default: return 13;
  }
}

int FullRateIndex(RateList list, int shownIndex) {
  if (shownIndex <= 0 || shownIndex >= RateListSize(list)) return 0;
  return list == RateList::FiveGHz ? shownIndex + 4 : shownIndex;
}

int ShownRateIndex(RateList list, int fullIndex) {
  if (fullIndex <= 0 || fullIndex > 12) return 0;
  const int shown = list == RateList::FiveGHz ? fullIndex - 4 : fullIndex;
  return shown > 0 && shown < RateListSize(list) ? shown : 0;
}

int DriverRateIndex(int rateIndex, int channel, ChipFamily chipFamily, int networkType) {
  return FullRateIndex(RateListFor(2, channel, networkType, chipFamily), rateIndex);
}

int RateIndexFromMask(DWORD mask, ChipFamily chipFamily) {
  const DWORD all = ChipTraitsOf(chipFamily).rates11bOnly ? 0x000F : 0xFF0F;
  if ((mask & all) == all) return 0;
  static const struct {
    DWORD bit;
    int index;
  } order[] = {{0x8000, 12}, {0x4000, 11}, {0x2000, 10}, {0x1000, 9}, {0x0800, 8}, {0x0400, 7},
               {0x0200, 6},  {0x0100, 5},  {0x0008, 4},  {0x0004, 3}, {0x0002, 2}, {0x0001, 1}};
  for (const auto& o : order)
    if (mask & o.bit) return o.index;
  return 0;
}

DWORD CcxFlags(int fastRoaming, int radioMeasurement, int nonServingDisabled) {
  DWORD flags = 0;
  if (fastRoaming) flags += CCX_FAST_ROAMING;
  if (radioMeasurement) flags += CCX_RADIO_MEASUREMENT;
  // This setting is a "disabled" switch, so zero is what adds the flag.
  if (!nonServingDisabled) flags += CCX_NON_SERVING_MEASUREMENT;
  return flags;
}

std::string AssociationSsid(const std::string& ssid) { return ssid == "ANY" || ssid == "any" ? std::string() : ssid; }

int BssidModeForChannel(int channel) { return channel > 14 ? 2 : 3; }

DWORD ApModeForNetworkType(int networkType) {
  switch (networkType) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

// Reverses ApModeForNetworkType for types 2, 3 and 4. Types 0 and 1 also map to mode 0 there and
// cannot be recovered here.
int NetworkTypeForApMode(DWORD apMode) {
  switch (apMode) {
    case 1: return 2;
    case 2: return 3;
    default: return 4;
  }
}

std::string ChannelItemText(int channel, DWORD kHz) {
  return wc::Format("%d ( %u MHz )", channel, static_cast<unsigned>(kHz / 1000));
}

// "6 ( 2437 MHz )" is cut to "6 (", and atoi stops at the blank and gives 6. An empty text gives
// 0.
int ChannelOfItemText(const std::string& text) { return std::atoi(text.substr(0, 3).c_str()); }

std::vector<std::string> SplitListResource(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // Two line breaks in a row yield an empty item, so later items keep their positions.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    items.push_back(text.substr(start, nl - start));
  return items;
}

int ParamNumber(const std::string& text) {
  // The wider type lets the clamp see values beyond int: "3000000000" becomes 2147483647.
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

bool IsParamNumber(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

}  // namespace wc::profiles

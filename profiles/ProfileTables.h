// The value tables and small rules of the profile code, as pure functions: what
// a page's choice becomes in a driver request or parameter and back, WEP key
// texts, list resources and list item texts.
#pragma once

#include <string>
#include <vector>

#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "platform/base/wintypes.h"

namespace wc::profiles {

// ---- transmit power limit ----
// Index 0-4 to the milliwatts sent (1, 5, 10, 20, -1 maximum); an index below 0
// counts as 0, above 4 as 4.
int PowerLimitMilliwatts(int index);
// Milliwatts to the index; any other value gives `current`.
int PowerLimitIndex(int milliwatts, int current);

// ---- WEP key sizes ----
// Key-length code 0, 1, 2 (64, 128, 152 bits); any other code counts as 0.
int NormalKeyLengthCode(int code);
int KeyBytes(int keyLengthCode);                 // 5, 13, 16
std::string KeyLengthText(int keyLengthCode);    // "5", "13", "16"
// The "EncryptionMode" code / profile m_iEncryption: 0 when WEP is off, else 1, 5, 6.
int EncryptionCode(BOOL wepOn, int keyLengthCode);
// 1, 5, 6 give the key-length code 0, 1, 2 and TRUE; other codes FALSE.
BOOL KeyLengthForEncryption(int code, int* keyLengthCode);
// "WepKeyLength" text to the key-length code: "5" 0, "13" 1, anything else 2.
int KeyLengthForLengthText(const std::string& text);

// ---- WEP key texts ----
// "abc" -> "616263": two lower-case hexadecimal digits per character.
std::string AsciiToHex(const std::string& text);
bool IsAsciiKeyLength(std::size_t length);  // 5, 13 or 16
bool IsHexKeyLength(std::size_t length);    // 10, 26 or 32
// One key of the check-and-convert step: an empty text is valid (no key); an
// ASCII-length text becomes its hexadecimal form and is valid; a hex-length text
// is valid when it is all hexadecimal digits and not all zero; any other length
// is invalid. The key size chosen is not part of this check.
bool CheckAndConvertKey(std::string* text);
// The entry rule for one key of a size: empty, n characters or 2n hex-length characters.
bool KeyTextFitsSize(const std::string& text, int keyBytes);

// ---- rates ----
// The three rate lists of the General page: the full list (resource 108:
// Automatic, 1 ... 54 Mbps, the index is SetTxRate's), the 802.11b list (128:
// Automatic, 1 ... 11 Mbps) and the 5 GHz list (132: Automatic, 6 ... 54 Mbps).
enum class RateList { Full, Only11b, FiveGHz };
// The list shown for a band choice (0 2.4 GHz, 1 5 GHz, 2 both), channel, network
// type and family: 5 GHz for the 5 GHz band or a channel above 14, else the
// 802.11b list for an 11b-mode access point or a card of 802.11b rates, else the
// full list.
RateList RateListFor(int bandChoice, int channel, int networkType, ChipFamily chipFamily);
int RateListSize(RateList list);
// An index of a list to the index SetTxRate takes (0 beyond the list), and back
// (0, automatic, for a rate the list does not hold).
int FullRateIndex(RateList list, int shownIndex);
int ShownRateIndex(RateList list, int fullIndex);
// The rate index sent for a rate index of the list shown for the channel, family
// and type with both bands offered. An index beyond that list gives 0 (automatic).
int DriverRateIndex(int rateIndex, int channel, ChipFamily chipFamily, int networkType);
// The "Rate" mask of the driver parameters to a rate index: 0 when every rate of
// the family is allowed (and for a mask without any of the rate bits), else the
// highest set rate.
int RateIndexFromMask(DWORD mask, ChipFamily chipFamily);

// ---- the rest ----
// Cisco-compatible flags sent with SetCcxSettings.
DWORD CcxFlags(int fastRoaming, int radioMeasurement, int nonServingDisabled);
// The SSID sent when connecting by SSID: "ANY" and "any" (only these two) become "".
std::string AssociationSsid(const std::string& ssid);
// SetBssidMode's argument for the profile's channel: 2 above 14 (5 GHz), else 3.
int BssidModeForChannel(int channel);
// WLAN_AP_PARAMS access-point mode for a network type 2, 3, 4: 1 mixed, 2 11g only, 0 11b only.
DWORD ApModeForNetworkType(int networkType);
// A network type 0-4 for a driver network type 0-2 and, for an access point of
// the 802.11g family, its access-point mode.
int NetworkTypeForApMode(DWORD apMode);
// "6 ( 2437 MHz )": the channel, " ( ", the frequency in MHz, " MHz )".
std::string ChannelItemText(int channel, DWORD kHz);
// The channel number an item text starts with (its first three characters).
int ChannelOfItemText(const std::string& text);
// A list resource cut at its line breaks (text after the last one is ignored).
std::vector<std::string> SplitListResource(const std::string& text);
// A driver parameter's text as a number: decimal as strtol reads it, 0 when it
// holds none, saturated at the ends of int.
int ParamNumber(const std::string& text);
// The text is a decimal number: optional blanks, an optional sign, digits,
// optional blanks, and nothing else.
bool IsParamNumber(const std::string& text);

}  // namespace wc::profiles

// Applying a profile (CConfigurationDlg::ApplyToAdapter) and the stored driver
// parameters (ReapplyDriverParameters) against the recording driver: for each
// family, network type, mode and encryption, the exact requests in their order
// and the driver parameters written.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/strutil.h"
#include "platform/ui/toolkit.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileApply.h"
#include "tests/driver/DriverFixture.h"

namespace wc::test {
namespace {

using B = std::vector<std::uint8_t>;
using V = std::vector<RegValue>;
using R = std::vector<Recorded>;
using wc::ndis::RequestType;
using wc::ndis::Status;

// Rates are picked by position: index 1 is the first entry and index 0 elsewhere means all of
// them. Family 1 takes just the first four, so the order must stay. Index 9 gives 48, which the 24
// Mbps case expects.
constexpr BYTE kRates[12] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
constexpr BYTE kTransform = 0x5A;  // the recording driver's stand-in key transform: XOR

// Channel number to centre frequency in kHz: 6 gives 2437000 and 36 gives 5180000. Channel 14 lies
// off the 5 MHz spacing of channels 1 to 13; without its own line it would fall into the 5 GHz
// formula and give 5070000.
DWORD Frequency(int ch) {
  if (ch == 14) return 2484000;
  if (ch <= 13) return 2407000 + 5000 * DWORD(ch);
  return 5000000 + 5000 * DWORD(ch);
}

// Hex text of 16 bytes after the stand-in transform of the key bytes (zero-padded).
std::string StoredForm(const std::string& keyHex) {
  // The zero padding goes through the XOR as well, so the result has 32 digits whatever the key
  // size. The five bytes 0a1b2c3d4e become 5041766714 followed by eleven times 5a.
  BYTE b[16] = {};
  CWlanAdapter::HexToBytes(keyHex, b, int(keyHex.size() / 2));
  std::string out;
  for (BYTE x : b) out += wc::Format("%02x", BYTE(x ^ kTransform));
  return out;
}

// The requests and parameter values one apply should produce, built step by step.
struct Expected {
  // Compared as a whole with driver_->requests(), so a step method must be called in the order in
  // which the code under test sends its requests.
  R req;
  // Compared as a whole with Values(), so the order counts here too, and a value written without
  // being expected fails the test.
  V params;

  void Set(DWORD oid, B payload) { req.push_back(S(oid, std::move(payload))); }
  void SetDw(DWORD oid, DWORD v) { Set(oid, Le32(v)); }
  void Query(DWORD oid, B payload) {
    // The size is taken before the payload is moved into the record.
    auto n = std::uint32_t(payload.size());
    req.push_back({RequestType::Query, oid, n, std::move(payload)});
  }
  // A value keeps the place of its first write and ends with its last.
  void Param(const std::string& name, const std::string& value) {
    for (RegValue& v : params)
      if (v.name == name) {
        v.data = value;
        return;
      }
    params.push_back({name, value});
  }

  // Here type is 0 for infrastructure, 1 for ad hoc and 2 for access point; the stored BssType is
  // one higher, so that 0 can mean no network type. Family 1 turns its access point mode on or off
  // and sends the infrastructure mode only when it is off. The other families send the device type
  // and then the infrastructure mode, which is 1 for an access point too.
  void BssType(int family, int type) {
    if (family == 1) {
      if (type == 2) {
        SetDw(OID_WLAN_AP_MODE_11B, 1);
      } else {
        SetDw(OID_WLAN_AP_MODE_11B, 0);
        SetDw(OID_WLAN_INFRASTRUCTURE_MODE, type == 0 ? 1 : 0);
      }
      Param("BssType", std::to_string(type + 1));
    } else {
      SetDw(OID_WLAN_DEVICE_TYPE, type == 2 ? 2 : 1);
      SetDw(OID_WLAN_INFRASTRUCTURE_MODE, type == 1 ? 0 : 1);
      Param("BssType", std::to_string(type + 1));
      Param("DeviceType", type == 2 ? "2" : "1");
    }
  }
  // A negative setting goes out as its unsigned 32-bit pattern but is stored as signed text: -1 is
  // sent as 0xFFFFFFFF and stored as "-1".
  void Dword(DWORD oid, int v, const char* param) {
    SetDw(oid, DWORD(v));
    if (param) Param(param, std::to_string(v));
  }
  // The block is eight little-endian DWORDs, and its first one, 32, is its own size in bytes.
  // Family 1 stores the channel under another name and does not store the beacon period, although
  // the request carries it.
  void Configuration(int family, int channel, int beacon) {
    Set(OID_WLAN_CONFIGURATION, Le32s({32, DWORD(beacon), 0, Frequency(channel), 0, 0, 0, 0}));
    if (family == 1) {
      Param("IbssChannel", std::to_string(channel));
    } else {
      Param("Channel", std::to_string(channel));
      Param("BeaconPeriod", std::to_string(beacon));
    }
  }
  // The request starts with a zero DWORD that has no stored counterpart; the four values after it
  // are stored in the order in which they are sent.
  void ApParams(DWORD mode, DWORD basic, DWORD dtim, DWORD hidden) {
    Set(OID_WLAN_AP_PARAMS, Le32s({0, mode, basic, dtim, hidden}));
    Param("ApMode", std::to_string(mode));
    Param("BasicRate", std::to_string(basic));
    Param("DtimPeriod", std::to_string(dtim));
    Param("SsidHidden", std::to_string(hidden));
  }
  // The request lists rates as bytes in a zero-filled buffer, 8 long for family 1 and 16 for the
  // others, while the registry gets a bit mask. Index 0 stands for all rates of the family.
  void Rate(int family, int index) {
    B b(family == 1 ? 8 : 16, 0);
    DWORD mask;
    if (index == 0) {
      const std::size_t n = family == 1 ? 4 : 12;
      std::copy(kRates, kRates + n, b.begin());
      // 15 sets bits 0 to 3, one for each of the four rates of family 1. 65295 is 0xFF0F: the same
      // four bits and bits 8 to 15 for the other eight rates.
      mask = family == 1 ? 15 : 65295;
    } else {
      b[0] = kRates[index - 1];
      // The mask leaves bits 4 to 7 free, so indexes from 5 up are shifted by four more places:
      // index 4 gives 8, index 5 gives 256 and index 9 gives 4096.
      mask = index <= 4 ? DWORD(1) << (index - 1) : DWORD(1) << (index + 3);
    }
    Set(OID_WLAN_DESIRED_RATES, b);
    Param("Rate", std::to_string(mask));
  }
  // One transform is a set followed by a query with the same 17-byte block: 16 bytes of key,
  // zero-padded, then the direction, 1 to decode and 0 to encode. Only the first count bytes come
  // from the hex text.
  void Transform(const std::string& hex, int count, BYTE direction) {
    B block(17, 0);
    CWlanAdapter::HexToBytes(hex, block.data(), count);
    block[16] = direction;
    Set(OID_WLAN_KEY_TRANSFORM, block);
    Query(OID_WLAN_KEY_TRANSFORM, block);
  }
  // A stored key is 16 bytes whatever the size of the key inside it, so decoding sends all 16,
  // where encoding sends 5, 13 or 16 and leaves the rest zero.
  void Decode(const std::string& stored) { Transform(stored, 16, 1); }
  void Encode(const std::string& keyHex, int bytes) { Transform(keyHex, bytes, 0); }
  // ApplyEncryption for the key texts (already hexadecimal) and the stored keys
  // that the encoding gives them.
  void Encryption(bool on, int code, int defaultKey, const std::vector<std::string>& keyHex) {
    // The code selects the key size in bytes: 0 is 5 (64-bit WEP), 1 is 13 (128-bit) and 2 is 16
    // (152-bit). In hex text a key therefore has 10, 26 or 32 digits.
    const int n = code == 1 ? 13 : code == 2 ? 16 : 5;
    // All keys are encoded before the first WEP parameter or request. A text of another length is
    // no key for this size and causes no transform.
    for (const std::string& k : keyHex)
      if (int(k.size()) == 2 * n) Encode(k, n);
    Param("WepKeyLength", std::to_string(n));
    // The stored mode is not the code: codes 0, 1 and 2 are stored as 1, 5 and 6. With WEP off it
    // is "0", while the key length and the default key are still stored.
    Param("EncryptionMode", on ? std::to_string(code == 1 ? 5 : code == 2 ? 6 : 1) : "0");
    Param("WepDefaultKeyId", std::to_string(defaultKey));
    // The place of the status request depends on its value: 1 (off) goes out before the keys
    // change, and 0 (on) only after all four slots are set, so WEP is not switched on with old
    // keys in place.
    if (!on) SetDw(OID_WLAN_WEP_STATUS, 1);
    // All four slots are written even when fewer texts are given; a slot beyond the end of keyHex
    // counts as empty. An empty slot stores an empty string and is removed from the driver.
    for (int k = 0; k < 4; ++k) {
      const std::string text = k < int(keyHex.size()) ? keyHex[k] : "";
      const bool isKey = int(text.size()) == 2 * n;
      Param(wc::Format("WepDefaultKey%d", k), isKey ? StoredForm(text) : "");
      if (isKey) {
        B w(28, 0);
        // The header is the total size 28, the slot number and the key length. The top bit marks
        // the default key, so slot 1 as default is sent as 0x80000001.
        B head = Le32s({28, DWORD(k) | (k == defaultKey ? 0x80000000u : 0u), DWORD(n)});
        std::copy(head.begin(), head.end(), w.begin());
        // The key follows the 12 header bytes. The longest key, 16 bytes, just fills the 28-byte
        // block; shorter ones leave zeros behind them.
        CWlanAdapter::HexToBytes(text, w.data() + 12, n);
        Set(OID_WLAN_ADD_WEP, w);
      } else {
        SetDw(OID_WLAN_REMOVE_WEP, DWORD(k));
      }
    }
    if (on) SetDw(OID_WLAN_WEP_STATUS, 0);
  }
  // Both values are registry DWORDs, not strings; the "dword:" prefix marks that in the compared
  // text, so a change of the stored type fails the test.
  void Ccx(DWORD flags, DWORD limit) {
    Set(OID_WLAN_CCX_SETTINGS, Le32s({flags, limit}));
    Param("CCXFlags", "dword:" + std::to_string(flags));
    Param("CCXMeaLimit", "dword:" + std::to_string(limit));
  }
  // The request has a fixed 36 bytes: the length as a DWORD, then room for 32 characters. A longer
  // ssid would run past the buffer. An empty one is sent as length 0 with all bytes zero.
  void Ssid(const std::string& ssid, bool store) {
    B b(36, 0);
    B len = Le32(DWORD(ssid.size()));
    std::copy(len.begin(), len.end(), b.begin());
    std::copy(ssid.begin(), ssid.end(), b.begin() + 4);
    Set(OID_WLAN_SSID, b);
    if (store) Param("Ssid", ssid);
  }
  // A chosen access point is addressed by its mode and MAC address, in that order, in place of the
  // SSID request. The name is still stored.
  void Bssid(int mode, const BYTE mac[6], const std::string& ssid) {
    SetDw(OID_WLAN_BSSID_MODE, DWORD(mode));
    Set(OID_WLAN_BSSID, B(mac, mac + 6));
    Param("Ssid", ssid);
  }
};

// Drives the dialog and ReapplyDriverParameters against the recording driver, with a key transform
// that can be worked out by hand. XOR undoes itself, so one handler serves both directions and can
// ignore the direction byte: 0a becomes 50, and 50 becomes 0a again.
class ApplyProfile : public DriverTest {
 protected:
  void SetUp() override {
    // The base class comes first, because the handler below is registered on its driver_.
    DriverTest::SetUp();
    EnsureQtApplication();
    // The stand-in key transform: the set block's 16 bytes XOR 0x5A, answered by the query.
    driver_->Handle(OID_WLAN_KEY_TRANSFORM, [this](wc::ndis::Request& r) {
      if (r.length < 17) return Status::InvalidLength;
      if (r.type == RequestType::Set) {
        for (int i = 0; i < 16; ++i) transformed_[i] = BYTE(r.buffer[i] ^ kTransform);
      } else {
        // The answer overwrites the 16 key bytes and leaves the direction byte as it came, though
        // 17 bytes are reported.
        std::copy(transformed_, transformed_ + 16, r.buffer);
      }
      r.bytesTransferred = 17;
      return Status::Success;
    });
  }

  // A profile of typical values: infrastructure "office" on channel 6.
  static CWlanProfile Profile() {
    // The expectations depend on these numbers. Some pass through unchanged, such as the
    // thresholds and the 500 of the CCX limit; others are translated, as receive antenna 2 and
    // power limit 4, which are both expected as -1 in Tail.
    CWlanProfile p("Office");
    p.m_strSsid = "office";
    p.m_iChannel = 6;
    p.m_iPsMode = 1;
    p.m_iPreamble = 2;
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iRcvAnt = 2;
    p.m_iPowerLimit = 4;
    p.m_iDurationLimit = 500;
    return p;
  }

  // Carries the result from a set to the query after it. There is one slot, so a second set before
  // the query would replace the first result.
  BYTE transformed_[16] = {};
};

// The steps every apply shares after the network-specific ones: preamble 2,
// thresholds 2346/2347, diversity, maximum power.
void Middle(Expected& e) {
  // Kept apart from Tail because the environment condition, where it applies, is sent between the
  // two.
  e.Dword(OID_WLAN_PREAMBLE_TYPE, 2, "PreambleType");
  e.Dword(OID_WLAN_FRAGMENTATION_THRESHOLD, 2346, "FragThreshold");
  e.Dword(OID_WLAN_RTS_THRESHOLD, 2347, "RtsThreshold");
}
void Tail(Expected& e) {
  e.Dword(OID_WLAN_RX_ANTENNA, -1, "RxAntennaNumber");
  e.Dword(OID_WLAN_TX_POWER_LIMIT, -1, "TxPwrLimit");
}
// An infrastructure apply with WEP off and the other settings at their defaults:
// every step before the network choice (the band only where `band` >= 0).
void OpenInfrastructure(Expected& e, int family, int rate = 0, int band = -1) {
  // There is no Configuration step: in infrastructure mode the channel is neither sent nor stored,
  // although the profile has one.
  e.BssType(family, 0);
  e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
  if (band >= 0) e.Dword(OID_WLAN_BAND, band, "Band");
  e.Rate(family, rate);
  e.Dword(OID_WLAN_POWER_MODE, 1, "PowerMode");
  Middle(e);
  Tail(e);
  e.Encryption(false, 0, 0, {});
  e.Ccx(0x20000, 500);
}

TEST_F(ApplyProfile, ByFamilyNetworkTypeModeAndEncryption) {
  const std::string key64 = "0a1b2c3d4e";
  const std::string key128 = "1f2e3d4c5b6a79880a1b2c3d4e";
  const std::string key152 = "00112233445566778899aabbccddeeff";
  // One row of the table. profile changes the typical profile before the dialog takes it over,
  // dialog then changes what the pages hold, as typed input would, and expected builds the
  // requests and values in order.
  struct Case {
    std::string name;
    int family;
    int mode;
    std::function<void(CWlanProfile&)> profile;
    std::function<void(CConfigurationDlg&)> dialog;  // after SetProfile
    std::function<void(Expected&)> expected;
  };
  std::vector<Case> cases = {
      {"11g, infrastructure, WEP off, tray", 2, CFG_MODE_APPLY, [](CWlanProfile&) {}, nullptr,
       [&](Expected& e) {
         OpenInfrastructure(e, 2);
         e.Ssid("office", true);
       }},
      {"11g, infrastructure, WEP 64 shared key, tray", 2, CFG_MODE_APPLY,
       [&](CWlanProfile& p) {
         p.m_iEncryption = 1;
         p.m_iAuthenMode = 1;
         p.m_iKeyIndex = 1;
         p.m_strKey[1] = StoredForm(key64);
         p.m_iTxRate = 9;
       },
       nullptr,
       [&](Expected& e) {
         e.BssType(2, 0);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 1, "AuthMode");
         e.Rate(2, 9);
         e.Dword(OID_WLAN_POWER_MODE, 1, "PowerMode");
         Middle(e);
         Tail(e);
         // Only slot 1 holds a stored key, so there is one decode. The decoded key is then encoded
         // again for storing, as part of Encryption.
         e.Decode(StoredForm(key64));
         e.Encryption(true, 0, 1, {"", key64});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"11g, ad hoc, WEP 128 typed, current settings", 2, CFG_MODE_CURRENT,
       [](CWlanProfile& p) {
         p.m_iNetworkType = 1;
         p.m_iEncryption = 5;
       },
       [&](CConfigurationDlg& d) { d.m_pPageWep->m_strKeyText[0] = key128; },
       [&](Expected& e) {
         // No channel list query comes first here, unlike in the tray cases with an ad hoc or
         // access point network. The key was typed as 26 hex digits, so there is no decode either.
         e.BssType(2, 1);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Configuration(2, 6, 100);
         e.Rate(2, 0);
         e.SetDw(OID_WLAN_POWER_MODE, 0);  // ad hoc: continuously awake, not stored
         Middle(e);
         Tail(e);
         e.Encryption(true, 1, 0, {key128});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"11g, access point mixed, WEP 64, tray", 2, CFG_MODE_APPLY,
       [&](CWlanProfile& p) {
         p.m_iNetworkType = 2;
         p.m_iEncryption = 1;
         p.m_strKey[0] = StoredForm(key64);
       },
       nullptr,
       [&](Expected& e) {
         e.Query(OID_WLAN_CHANNEL_LIST, B(68, 0));  // the card's channels: the driver has none to tell
         e.BssType(2, 2);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Configuration(2, 6, 100);
         // Profile network types 2 and 4 are both access points with the same BssType. They differ
         // in the first value here: 1 for mixed and 0 for 11b mode.
         e.ApParams(1, 1, 2, 0);
         e.Rate(2, 0);
         // An access point also gets power mode 0 in spite of the profile's 1, but here the value
         // is stored, unlike in ad hoc mode.
         e.Dword(OID_WLAN_POWER_MODE, 0, "PowerMode");
         Middle(e);
         Tail(e);
         e.Decode(StoredForm(key64));
         e.Encryption(true, 0, 0, {key64});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"11g, access point 11b mode, tray", 2, CFG_MODE_APPLY, [](CWlanProfile& p) { p.m_iNetworkType = 4; }, nullptr,
       [&](Expected& e) {
         e.Query(OID_WLAN_CHANNEL_LIST, B(68, 0));
         e.BssType(2, 2);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Configuration(2, 6, 100);
         e.ApParams(0, 1, 2, 0);
         e.Rate(2, 0);
         e.Dword(OID_WLAN_POWER_MODE, 0, "PowerMode");
         Middle(e);
         Tail(e);
         e.Encryption(false, 0, 0, {});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"11b, infrastructure, WEP 152 typed as ASCII, connect", 1, CFG_MODE_CONNECT,
       [](CWlanProfile& p) {
         p.m_iEncryption = 6;
         p.m_iKeyIndex = 3;
         p.m_iTxRate = 4;
         p.m_iFastRoaming = 1;
         p.m_iRadioMeasurement = 1;
         p.m_iNonServingChannel = 1;
       },
       [](CConfigurationDlg& d) { d.m_pPageWep->m_strKeyText[3] = "pass phrase 1234"; },
       [&](Expected& e) {
         e.BssType(1, 0);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Rate(1, 4);
         e.Dword(OID_WLAN_POWER_MODE, 1, "PowerMode");
         Middle(e);
         Tail(e);
         // The 16 typed characters are the key bytes themselves: "pass" becomes 70617373 and the
         // space 20, which makes 32 hex digits, the size of a 152-bit key.
         e.Encryption(true, 2, 3, {"", "", "", "70617373207068726173652031323334"});
         // The flags follow from the profile: with radio measurement and the non-serving channel
         // both set they are 0x10100, where the other cases have 0x20000.
         e.Ccx(0x10100, 500);
         e.Ssid("office", true);
       }},
      {"11b, ad hoc, tray", 1, CFG_MODE_APPLY, [](CWlanProfile& p) { p.m_iNetworkType = 1; }, nullptr,
       [&](Expected& e) {
         e.Query(OID_WLAN_CHANNEL_LIST, B(68, 0));
         e.BssType(1, 1);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Configuration(1, 6, 100);
         e.Rate(1, 0);
         e.SetDw(OID_WLAN_POWER_MODE, 0);
         Middle(e);
         Tail(e);
         e.Encryption(false, 0, 0, {});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"11b, access point, environment condition applied", 1, CFG_MODE_APPLY,
       [](CWlanProfile& p) {
         p.m_iNetworkType = 2;
         p.m_iFreqDrift = 1;
       },
       [](CConfigurationDlg& d) { d.m_pPageAdvanced->m_bEnvironmentFixed = FALSE; },
       [&](Expected& e) {
         e.Query(OID_WLAN_CHANNEL_LIST, B(68, 0));
         e.BssType(1, 2);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         // Family 1 sends no access point parameters after this, even as an access point, so
         // ApParams is missing on purpose.
         e.Configuration(1, 6, 100);
         e.Rate(1, 0);
         e.Dword(OID_WLAN_POWER_MODE, 0, "PowerMode");
         Middle(e);
         e.Dword(OID_WLAN_ENVIRONMENT_CONDITION, 1, "EnvironmentCondition");
         Tail(e);
         e.Encryption(false, 0, 0, {});
         e.Ccx(0x20000, 500);
         e.Ssid("office", true);
       }},
      {"dual band, 5 GHz infrastructure, 24 Mbps, tray", 7, CFG_MODE_APPLY,
       [](CWlanProfile& p) {
         p.m_iChannel = 36;
         p.m_iBand = 2;
         p.m_iTxRate = 5;
       },
       nullptr,
       [&](Expected& e) {
         // In the 5 GHz band the profile's rate index skips the first four rates: 5 in the profile
         // is index 9 here, byte 48 and mask 4096.
         OpenInfrastructure(e, 7, 9, 2);
         e.Ssid("office", true);
       }},
      {"dual band, band of an unknown value becomes both", 7, CFG_MODE_APPLY, [](CWlanProfile& p) { p.m_iBand = 0; },
       nullptr,
       [&](Expected& e) {
         OpenInfrastructure(e, 7, 0, 3);
         e.Ssid("office", true);
       }},
      {"dual band, current settings take the band buttons", 7, CFG_MODE_CURRENT, [](CWlanProfile& p) { p.m_iBand = 3; },
       [](CConfigurationDlg& d) { d.m_pPageGeneral->m_iBandChoice = 0; },
       [&](Expected& e) {
         // In this mode the page wins over the profile: button 0 gives band 1, although the
         // profile says 3.
         OpenInfrastructure(e, 7, 0, 1);
         e.Ssid("office", true);
       }},
      {"SSID ANY connects to any network", 2, CFG_MODE_APPLY, [](CWlanProfile& p) { p.m_strSsid = "ANY"; }, nullptr,
       [&](Expected& e) {
         OpenInfrastructure(e, 2);
         // Only the exact spelling ANY turns into the empty SSID, and the empty text is also what
         // gets stored. The next case shows that the comparison respects case.
         e.Ssid("", true);
       }},
      {"SSID Any is a name", 2, CFG_MODE_APPLY, [](CWlanProfile& p) { p.m_strSsid = "Any"; }, nullptr,
       [&](Expected& e) {
         OpenInfrastructure(e, 2);
         e.Ssid("Any", true);
       }},
  };
  const BYTE bssid[6] = {0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31};
  // 14 is the last channel that gets BSSID mode 3 and 36 gets mode 2. Channel 36 needs the dual
  // band family, which also adds the band request.
  for (int ch : {36, 11, 14}) {
    cases.push_back({"chosen access point on channel " + std::to_string(ch), ch == 36 ? 7 : 2, CFG_MODE_APPLY,
                     [ch, bssid](CWlanProfile& p) {
                       p.m_iChannel = ch;
                       p.m_iBand = 3;
                       std::copy(bssid, bssid + 6, p.m_abBssid);
                     },
                     nullptr, [ch, bssid](Expected& e) {
                       const int f = ch == 36 ? 7 : 2;
                       OpenInfrastructure(e, f, 0, f == 7 ? 3 : -1);
                       e.Bssid(ch > 14 ? 2 : 3, bssid, "office");
                     }});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers all values of the driver key, so nothing written by the previous case
    // may remain.
    ResetDriverKey();
    auto adapter = Make(c.family);
    CWlanProfile p = Profile();
    c.profile(p);
    CConfigurationDlg dlg(adapter.get(), 1, 14);
    dlg.SetProfile(p);
    dlg.m_iMode = c.mode;
    if (c.dialog) c.dialog(dlg);
    // Drops what creating the adapter and filling the dialog may have sent, so that only the
    // requests of ApplyToAdapter are compared.
    driver_->clear();
    dlg.ApplyToAdapter();
    Expected e;
    c.expected(e);
    EXPECT_EQ(driver_->requests(), e.req) << Describe(driver_->requests());
    EXPECT_EQ(Values(), e.params);
    EXPECT_EQ(dlg.m_strAppliedName, "Office");
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
  }
}

TEST_F(ApplyProfile, ProfileEditingAndNoAdapterSendNothing) {
  auto adapter = Make(2);
  CWlanProfile p = Profile();
  CConfigurationDlg editing(adapter.get(), 1, 14);
  editing.SetProfile(p);
  editing.m_iMode = CFG_MODE_EDIT_PROFILE;
  editing.ApplyToAdapter();
  EXPECT_TRUE(driver_->requests().empty());
  EXPECT_TRUE(Values().empty());
  // The profile still counts as applied by name, though nothing was sent or stored.
  EXPECT_EQ(editing.m_strAppliedName, "Office");

  CConfigurationDlg none(nullptr, 1, 14);
  none.SetProfile(p);
  none.ApplyToAdapter();
  EXPECT_EQ(none.m_strAppliedName, "Office");
  // The record is not cleared after the first part, so this covers both dialogs.
  EXPECT_TRUE(driver_->requests().empty());
}

TEST_F(ApplyProfile, AStoredChannelTheCardDoesNotOfferBecomesItsFirst) {
  // The card offers 1-11; the stored ad hoc channel 13 is not among them.
  B list(68, 0);
  // The list starts with the count as a DWORD, of which 11 fills only the low byte; the channels
  // follow from offset 4, one byte each.
  list[0] = 11;
  for (int i = 0; i < 11; ++i) list[4 + i] = BYTE(i + 1);
  driver_->Answer(OID_WLAN_CHANNEL_LIST, list);
  auto adapter = Make(2);
  CWlanProfile p = Profile();
  p.m_iNetworkType = 1;
  p.m_iChannel = 13;
  CConfigurationDlg dlg(adapter.get(), 1, 14);
  dlg.SetProfile(p);
  dlg.ApplyToAdapter();
  bool seen = false;
  for (const Recorded& r : driver_->sets()) {
    if (r.oid != OID_WLAN_CONFIGURATION) continue;
    seen = true;
    // Channel 13 is replaced by channel 1, so the frequency is 2412000.
    EXPECT_EQ(r.payload, Le32s({32, 100, 0, Frequency(1), 0, 0, 0, 0}));
  }
  // Without this the loop would also pass if no configuration had been sent at all.
  EXPECT_TRUE(seen);
  EXPECT_EQ(Value("Channel"), "1");
}

TEST_F(ApplyProfile, AnUnknownEncryptionCodeIsReportedOnceAndLeavesWepAsItWas) {
  auto adapter = Make(2);
  CWlanProfile p = Profile();
  p.m_iEncryption = 3;
  CConfigurationDlg dlg(adapter.get(), 1, 14);
  // Set before SetProfile, so that the check below shows the value was left alone by the unknown
  // code 3.
  dlg.m_pPageWep->m_iEncryptMode = 0;
  dlg.SetProfile(p);
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{"Reg Encryption Mode Value Error"});
  EXPECT_EQ(dlg.m_pPageWep->m_iEncryptMode, 0);
  dlg.ApplyToAdapter();
  EXPECT_EQ(Value("EncryptionMode"), "0");
  // Still the one message from SetProfile; applying adds no second one.
  EXPECT_EQ(boxes_->texts().size(), 1u);
}

TEST_F(ApplyProfile, AKeyOfTheWrongSizeIsRemovedNotSentAsBytes) {
  auto adapter = Make(2);
  CWlanProfile p = Profile();
  CConfigurationDlg dlg(adapter.get(), 1, 14);
  dlg.SetProfile(p);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_pPageWep->m_iEncryptMode = 0;
  dlg.m_pPageWep->m_strKeyText[0] = "abcdefg";  // fits no key size; WEP off accepts it
  dlg.ApplyToAdapter();
  for (const Recorded& r : driver_->sets()) EXPECT_NE(r.oid, DWORD(OID_WLAN_ADD_WEP)) << Describe(r);
  // Value gives "<missing>" for an absent value, so the empty text proves that the slot was
  // written as empty.
  EXPECT_EQ(Value("WepDefaultKey0"), "");
}

TEST_F(ApplyProfile, FailingParameterWritesAreReportedEachAfterTheRequests) {
  auto adapter = Make(2);
  adapter->SetDriverKey(std::string(kDriverKey) + "\\Missing");  // a key that does not exist: every write fails
  CWlanProfile p = Profile();
  CConfigurationDlg dlg(adapter.get(), 1, 14);
  dlg.SetProfile(p);
  std::vector<std::size_t> boxesAtRequest;
  // Notes how many messages are up at each request. Zero throughout means that failures are
  // gathered during the apply and shown after the last request, so no modal box interrupts the
  // sequence.
  driver_->onRequest = [&](const Recorded&) { boxesAtRequest.push_back(boxes_->texts().size()); };
  dlg.ApplyToAdapter();
  // The handler refers to a vector local to this test, while driver_ belongs to the fixture and
  // outlives it.
  driver_->onRequest = nullptr;
  ASSERT_FALSE(boxesAtRequest.empty());
  for (std::size_t n : boxesAtRequest) EXPECT_EQ(n, 0u) << "no message while the apply runs";
  const std::vector<std::string> texts = boxes_->texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "registry BssType can't be set, code:2");
  EXPECT_EQ(texts.back(), "registry Ssid can't be set, code:2");
  // BssType, DeviceType, AuthMode, Rate, PowerMode, PreambleType, FragThreshold,
  // RtsThreshold, RxAntennaNumber, TxPwrLimit, three WEP values, four keys, two
  // Cisco values and Ssid: one message each, in the order written.
  EXPECT_EQ(texts.size(), 20u);
  // Ten plain settings come before the WEP values, so index 10 is the first of those.
  EXPECT_EQ(texts[10], "registry WepKeyLength can't be set, code:2");
  boxes_->clear();
}

// A driver whose key transform fails: a stored key cannot be read. The apply
// sends neither the WEP state nor the association, writes none of the WEP
// parameters (the stored keys stay) and says so in its result.
TEST_F(ApplyProfile, KeysSurviveWhenTheDriverCannotReadThem) {
  const std::string key64 = "0a1b2c3d4e";
  struct Case {
    const char* name;
    int mode;
    bool wepOn;
    bool refused;  // the WEP step cannot be sent
  } cases[] = {
      {"tray, WEP on", CFG_MODE_APPLY, true, true},
      {"Site Survey connect, WEP on", CFG_MODE_CONNECT, true, true},
      {"tray, WEP off: the stored key is written as it was", CFG_MODE_APPLY, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDriverKey();
    driver_->clear();
    driver_->Handle(OID_WLAN_KEY_TRANSFORM, [](wc::ndis::Request&) { return Status::NotSupported; });
    SetSz(kDriverKey, "WepDefaultKey0", "keep");
    auto adapter = Make(2);
    CWlanProfile p = Profile();
    p.m_iEncryption = c.wepOn ? 1 : 0;
    p.m_strKey[0] = StoredForm(key64);
    CConfigurationDlg dlg(adapter.get(), 1, 14);
    dlg.SetProfile(p);
    dlg.m_iMode = c.mode;
    const wc::profiles::ApplyResult result = dlg.ApplyToAdapter();
    EXPECT_EQ(result.keysUnreadable, c.refused);
    EXPECT_EQ(result.failedSets, 0u);
    EXPECT_EQ(dlg.m_pPageWep->m_strStoredKey[0], StoredForm(key64)) << "the editor keeps the stored form";
    for (const Recorded& r : driver_->sets()) {
      // Keys 2-4 are empty and removed as always; key 1 is not touched.
      if (r.oid == OID_WLAN_REMOVE_WEP) {
        EXPECT_NE(r.payload, Le32(0)) << "the stored key 1 is not removed";
      }
      EXPECT_NE(r.oid, DWORD(OID_WLAN_ADD_WEP));
      if (c.refused) {
        EXPECT_NE(r.oid, DWORD(OID_WLAN_WEP_STATUS));
        EXPECT_NE(r.oid, DWORD(OID_WLAN_SSID)) << "no association without the keys";
      }
    }
    EXPECT_EQ(Value("WepDefaultKey0"), c.refused ? "keep" : StoredForm(key64));
    EXPECT_NE(Value("WepDefaultKey0"), "");
  }
}

// One set the driver does not answer, at each position of an apply: the result
// counts it, and every other setter is still called.
TEST_F(ApplyProfile, OneUnansweredSetAtEachPositionIsCounted) {
  auto adapter = Make(2);
  CWlanProfile p = Profile();
  p.m_iNetworkType = 1;  // ad hoc: the configuration too
  std::vector<DWORD> order;
  {
    CConfigurationDlg dlg(adapter.get(), 1, 14);
    dlg.SetProfile(p);
    ASSERT_TRUE(dlg.ApplyToAdapter().Succeeded());
    for (const Recorded& r : driver_->sets()) order.push_back(r.oid);
  }
  ASSERT_GE(order.size(), 12u);
  for (std::size_t at = 0; at < order.size(); ++at) {
    SCOPED_TRACE("set " + std::to_string(at) + ", OID " + wc::Format("%08X", order[at]));
    driver_->clear();
    std::size_t sets = 0;
    std::optional<DWORD> refused;
    driver_->setOnRequest([&](const wc::ndis::Request& r) {
      if (refused) {
        driver_->clearRefusal(*refused);
        refused.reset();
      }
      if (r.type != RequestType::Set) return;
      if (sets++ == at) {
        refused = r.oid;
        driver_->refuse(r.oid, {Status::TransportError, 0});
      }
    });
    CConfigurationDlg dlg(adapter.get(), 1, 14);
    dlg.SetProfile(p);
    const wc::profiles::ApplyResult result = dlg.ApplyToAdapter();
    driver_->setOnRequest(nullptr);
    if (refused) driver_->clearRefusal(*refused);
    if (order[at] == OID_WLAN_KEY_TRANSFORM) continue;  // answered by its own handler
    EXPECT_EQ(result.failedSets, 1u);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(driver_->sets().size(), order.size()) << "every setter is still called";
  }
}

// ---------------------------------------------------------------------------

class Reapply : public ApplyProfile {};

TEST_F(Reapply, SendsTheStoredParametersInOrder) {
  const std::string key128 = "1f2e3d4c5b6a79880a1b2c3d4e";
  struct Case {
    const char* name;
    int family;
    V stored;
    std::function<void(Expected&)> expected;
  } cases[] = {
      {"11g infrastructure, 128-bit WEP", 2,
       {{"BssType", "1"}, {"AuthMode", "1"}, {"Channel", "6"}, {"BeaconPeriod", "100"}, {"Rate", "4096"},
        {"PowerMode", "2"}, {"PreambleType", "1"}, {"FragThreshold", "2000"}, {"RtsThreshold", "500"},
        {"RxAntennaNumber", "-1"}, {"TxPwrLimit", "20"}, {"WepDefaultKey0", StoredForm(key128)},
        {"WepKeyLength", "13"}, {"EncryptionMode", "5"}, {"WepDefaultKeyId", "0"}, {"CCXFlags", "dword:65792"},
        {"CCXMeaLimit", "dword:300"}},
       [&](Expected& e) {
         e.BssType(2, 0);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 1, "AuthMode");
         // The stored mask is turned back into a rate: 4096 is bit 12, which is index 9.
         e.Rate(2, 9);
         e.Dword(OID_WLAN_POWER_MODE, 2, "PowerMode");
         e.Dword(OID_WLAN_PREAMBLE_TYPE, 1, "PreambleType");
         e.Dword(OID_WLAN_FRAGMENTATION_THRESHOLD, 2000, "FragThreshold");
         e.Dword(OID_WLAN_RTS_THRESHOLD, 500, "RtsThreshold");
         e.Dword(OID_WLAN_RX_ANTENNA, -1, "RxAntennaNumber");
         e.Dword(OID_WLAN_TX_POWER_LIMIT, 20, "TxPwrLimit");
         e.Decode(StoredForm(key128));
         e.Encryption(true, 1, 0, {key128});
         // 0x10100 is the stored 65792.
         e.Ccx(0x10100, 300);
       }},
      {"11g access point, WEP off", 2,
       {{"BssType", "3"}, {"AuthMode", "0"}, {"Channel", "11"}, {"BeaconPeriod", "200"}, {"ApMode", "2"},
        {"BasicRate", "2"}, {"DtimPeriod", "3"}, {"SsidHidden", "1"}, {"Rate", "65295"}, {"PreambleType", "2"},
        {"FragThreshold", "2346"}, {"RtsThreshold", "2347"}, {"RxAntennaNumber", "0"}, {"TxPwrLimit", "-1"},
        {"WepKeyLength", "5"}, {"EncryptionMode", "0"}, {"WepDefaultKeyId", "2"}},
       [&](Expected& e) {
         e.BssType(2, 2);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Configuration(2, 11, 200);
         e.ApParams(2, 2, 3, 1);
         e.Rate(2, 0);
         // No PowerMode is stored in this case, so this value is new and comes after the stored
         // ones. The CCX values are missing too, and no CCX request is expected for them.
         e.Dword(OID_WLAN_POWER_MODE, 0, "PowerMode");
         e.Dword(OID_WLAN_PREAMBLE_TYPE, 2, "PreambleType");
         e.Dword(OID_WLAN_FRAGMENTATION_THRESHOLD, 2346, "FragThreshold");
         e.Dword(OID_WLAN_RTS_THRESHOLD, 2347, "RtsThreshold");
         e.Dword(OID_WLAN_RX_ANTENNA, 0, "RxAntennaNumber");
         e.Dword(OID_WLAN_TX_POWER_LIMIT, -1, "TxPwrLimit");
         e.Encryption(false, 0, 2, {});
       }},
      {"dual band ad hoc, 64-bit key stored with WEP off", 7,
       {{"BssType", "2"}, {"AuthMode", "0"}, {"Band", "2"}, {"Channel", "36"}, {"BeaconPeriod", "100"},
        {"Rate", "256"}, {"PreambleType", "0"}, {"FragThreshold", "256"}, {"RtsThreshold", "0"},
        {"RxAntennaNumber", "1"}, {"TxPwrLimit", "5"}, {"WepDefaultKey1", StoredForm("0a1b2c3d4e")},
        {"WepKeyLength", "5"}, {"EncryptionMode", "0"}, {"WepDefaultKeyId", "1"}},
       [&](Expected& e) {
         e.BssType(7, 1);
         e.Dword(OID_WLAN_AUTHENTICATION_MODE, 0, "AuthMode");
         e.Dword(OID_WLAN_BAND, 2, "Band");
         e.Configuration(7, 36, 100);
         e.Rate(7, 5);
         e.SetDw(OID_WLAN_POWER_MODE, 0);
         e.Dword(OID_WLAN_PREAMBLE_TYPE, 0, "PreambleType");
         e.Dword(OID_WLAN_FRAGMENTATION_THRESHOLD, 256, "FragThreshold");
         e.Dword(OID_WLAN_RTS_THRESHOLD, 0, "RtsThreshold");
         e.Dword(OID_WLAN_RX_ANTENNA, 1, "RxAntennaNumber");
         e.Dword(OID_WLAN_TX_POWER_LIMIT, 5, "TxPwrLimit");
         e.Decode(StoredForm("0a1b2c3d4e"));
         // WEP being off does not drop the key: slot 1 is decoded, stored again and added to the
         // driver, and only the other three slots are removed.
         e.Encryption(false, 0, 1, {"", "0a1b2c3d4e"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDriverKey();
    Expected e;
    // The stored values come first in the key, so their places are known.
    for (const RegValue& v : c.stored) {
      // The prefix selects the registry type: the digits after its six characters are written as a
      // DWORD, and everything else as a string.
      if (v.data.rfind("dword:", 0) == 0)
        ASSERT_EQ(wc::reg::WriteDword(wc::reg::HKEY_LOCAL_MACHINE, kDriverKey, v.name, DWORD(std::stoul(v.data.substr(6)))),
                  ERROR_SUCCESS);
      else
        SetSz(kDriverKey, v.name, v.data);
      // The expectation starts from the same values in the same order. When the expected steps
      // write one of them again it keeps its place, and new ones such as DeviceType are appended,
      // so this must run before c.expected.
      e.Param(v.name, v.data);
    }
    auto adapter = Make(c.family);
    wc::profiles::ReapplyDriverParameters(*adapter);
    c.expected(e);
    EXPECT_EQ(driver_->requests(), e.req) << Describe(driver_->requests());
    EXPECT_EQ(Values(), e.params);
    EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
  }
}

TEST_F(Reapply, ADriverThatCannotDecodeItsKeysKeepsThemStored) {
  const std::string stored = StoredForm("0a1b2c3d4e");
  SetSz(kDriverKey, "BssType", "1");
  SetSz(kDriverKey, "EncryptionMode", "1");
  SetSz(kDriverKey, "WepKeyLength", "5");
  SetSz(kDriverKey, "WepDefaultKey0", stored);
  // Takes the place of the XOR handler from SetUp, so the set that starts a decode already fails.
  driver_->Handle(OID_WLAN_KEY_TRANSFORM, [](wc::ndis::Request&) { return Status::Failure; });
  auto adapter = Make(2);
  wc::profiles::ReapplyDriverParameters(*adapter);
  // Taking the undecodable key for an empty one would write an empty string over it and lose it
  // for good. For the same reason no slot may be removed and the WEP status may not be touched.
  EXPECT_EQ(Value("WepDefaultKey0"), stored);
  EXPECT_EQ(Value("EncryptionMode"), "1");
  for (const Recorded& r : driver_->sets()) {
    EXPECT_NE(r.oid, DWORD(OID_WLAN_REMOVE_WEP));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_WEP_STATUS));
  }
}

// A stored value that holds no number ("max") is not sent as 0 and not written back.
TEST_F(Reapply, AParameterThatHoldsNoNumberIsNotSent) {
  SetSz(kDriverKey, "BssType", "1");
  SetSz(kDriverKey, "TxPwrLimit", "max");
  SetSz(kDriverKey, "RtsThreshold", "abc");
  SetSz(kDriverKey, "FragThreshold", " 1500 ");
  auto adapter = Make(2);
  wc::profiles::ReapplyDriverParameters(*adapter);
  bool fragSent = false;
  for (const Recorded& r : driver_->sets()) {
    EXPECT_NE(r.oid, DWORD(OID_WLAN_TX_POWER_LIMIT)) << Describe(r);
    EXPECT_NE(r.oid, DWORD(OID_WLAN_RTS_THRESHOLD)) << Describe(r);
    if (r.oid == OID_WLAN_FRAGMENTATION_THRESHOLD) {
      fragSent = true;
      EXPECT_EQ(r.payload, Le32(1500));
    }
  }
  EXPECT_TRUE(fragSent) << "a number with blanks around it is one";
  EXPECT_EQ(Value("TxPwrLimit"), "max");
  EXPECT_EQ(Value("RtsThreshold"), "abc");
}

TEST_F(Reapply, MissingParametersAreNotSentAsZero) {
  auto adapter = Make(2);
  wc::profiles::ReapplyDriverParameters(*adapter);
  // "BssType" missing reads 0, no network type: nothing that depends on one is sent.
  for (const Recorded& r : driver_->sets()) {
    EXPECT_NE(r.oid, DWORD(OID_WLAN_DEVICE_TYPE));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_INFRASTRUCTURE_MODE));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_CONFIGURATION));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_POWER_MODE));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_TX_POWER_LIMIT)) << "no power limit is stored";
    EXPECT_NE(r.oid, DWORD(OID_WLAN_DESIRED_RATES));
    EXPECT_NE(r.oid, DWORD(OID_WLAN_CCX_SETTINGS));
  }
  // Not sending is not enough: a default must not be written to the registry either, or the next
  // run would take it for a stored setting.
  EXPECT_EQ(Value("PowerMode"), "<missing>");
  EXPECT_EQ(Value("TxPwrLimit"), "<missing>");
  EXPECT_EQ(Value("EncryptionMode"), "0") << "the WEP state is always sent";
  EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
}

}  // namespace
}  // namespace wc::test

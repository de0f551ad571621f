// Configuration setters and getters of the adapter object, the WEP key helpers,
// and the two primitives that keep the driver's registry parameters: every
// setting sent to the running driver is also written to its key so that the
// driver starts with it next time.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/Notifier.h"
#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"

using wc::drv::LoadLe32;
using wc::drv::StoreLe32;
namespace reg = wc::reg;

namespace {

// These parameters are numbers in the registry; every other one is text.
bool IsDwordParam(const std::string& name) {
  // The names match without regard to case. Only writing goes by this list; ReadDriverParam goes
  // by the type it finds stored.
  return wc::EqualsNoCase(name, "DebugModule") || wc::EqualsNoCase(name, "CCXFlags") ||
         wc::EqualsNoCase(name, "CCXMeaLimit");
}

// The decimal number at the start of the text, as strtoul reads it, cut to 32 bits
// (so "-1" round-trips through "%d" as -1).
DWORD DecimalToDword(const std::string& text) { return DWORD(std::strtoul(text.c_str(), nullptr, 10)); }

constexpr DWORD kValueBuffer = 260;

}  // namespace

// Writes one parameter under the driver key and, on older systems, a second time below Ndi\params.
// Nothing is returned: a failed write is shown through Notify when showErrors is set, and the
// setters carry on either way.
void CWlanAdapter::WriteDriverParam(const std::string& name, const std::string& value, BOOL showErrors) {
  BYTE number[4];
  const BYTE* data;
  DWORD size;
  DWORD type;
  if (IsDwordParam(name)) {
    // The number is stored low byte first, so "300" becomes 2C 01 00 00.
    StoreLe32(number, DecimalToDword(value));
    data = number;
    size = 4;
    type = reg::REG_DWORD;
  } else {
    data = reinterpret_cast<const BYTE*>(value.c_str());
    size = DWORD(value.size() + 1);
    type = reg::REG_SZ;
  }

  // An empty driver key would name HKLM itself; it is refused like a missing key.
  reg::HKEY key = nullptr;
  LONG rc = m_strDriverKey.empty() ? LONG(ERROR_BADKEY)
                                   : reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, m_strDriverKey.c_str(), 0,
                                                       reg::KEY_WRITE, &key);
  if (rc == ERROR_SUCCESS) {
    rc = reg::RegSetValueEx(key, name.c_str(), type, data, size);
    reg::RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS && showErrors)
    wc::drv::Notify(wc::Format("registry %s can't be set, code:%d", name.c_str(), int(rc)));

  // Windows 95/98/ME drivers take their defaults from Ndi\params\<name>.
  if (unsigned(m_iOsKind) < 2000u && !m_strDriverKey.empty()) {
    std::string path = m_strDriverKey + "\\Ndi\\params\\" + name;
    reg::HKEY params = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, path.c_str(), 0, reg::KEY_WRITE, &params) == ERROR_SUCCESS) {
      LONG prc = reg::RegSetValueEx(params, "", reg::REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD(value.size() + 1));
      if (prc != ERROR_SUCCESS && showErrors)
        wc::drv::Notify(wc::Format(":registry %s can't be set, code:%d", name.c_str(), int(prc)));
      reg::RegCloseKey(params);
    }
  }
}

// *value is assigned only on success, so a default that the caller put there survives a failed
// read.
BOOL CWlanAdapter::ReadDriverParam(const std::string& name, std::string* value, BOOL showErrors) {
  bool ok = false;
  std::string text;
  reg::HKEY key = nullptr;
  if (!m_strDriverKey.empty() &&
      reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, m_strDriverKey.c_str(), 0, reg::KEY_ALL_ACCESS, &key) ==
          ERROR_SUCCESS) {
    BYTE buf[kValueBuffer] = {};
    DWORD size = sizeof buf;
    DWORD type = reg::REG_NONE;
    if (reg::RegQueryValueEx(key, name.c_str(), &type, buf, &size) == ERROR_SUCCESS) {
      size = std::min(size, kValueBuffer);
      // The number is read as signed: FF FF FF FF comes back as "-1", which DecimalToDword turns
      // into the same four bytes again. A REG_DWORD of another size is treated as unreadable.
      if (type == reg::REG_DWORD && size == 4) {
        // Numbers (DebugModule, CCXFlags, CCXMeaLimit, or a driver that stores others as
        // numbers) come back as decimal text.
        text = wc::Format("%d", int(LoadLe32(buf)));
        ok = true;
      } else if (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ || type == reg::REG_MULTI_SZ) {
        // Text up to its terminating zero (the first string of a multi-string).
        const char* s = reinterpret_cast<const char*>(buf);
        // Stored text need not end with a zero, so the search for one is bounded by the size read
        // and cannot run past buf.
        text.assign(s, strnlen(s, size));
        ok = true;
      }
      // Binary and other types are no parameter text: treated as unreadable.
    }
    reg::RegCloseKey(key);
  }
  if (!ok) {
    if (showErrors) wc::drv::Notify(wc::Format("registry of the item named '%s' can't be read", name.c_str()));
    return FALSE;
  }
  *value = std::move(text);
  return TRUE;
}

// ---- setters ----

BOOL CWlanAdapter::SetSsid(const std::string& ssid, BOOL writeRegistry) {
  BYTE b[WLAN_SSID::kSize];
  EncodeSsid(ssid, b);
  // The result of Set is not passed on: TRUE is returned in any case, and the registry write does
  // not depend on it.
  Set(OID_WLAN_SSID, b, sizeof b);
  // The stored SSID is the one sent: at most 32 characters.
  if (writeRegistry) WriteDriverParam("Ssid", ssid.substr(0, 32), TRUE);
  return TRUE;
}

BOOL CWlanAdapter::SetBssid(const BYTE bssid[6]) {
  BYTE b[6];
  std::memcpy(b, bssid, 6);
  return Set(OID_WLAN_BSSID, b, 6);
}

BOOL CWlanAdapter::SetBssidMode(int mode) { return SetDword(OID_WLAN_BSSID_MODE, DWORD(mode)); }

// The flag has the opposite sense to SetSsid's writeRegistry: TRUE here leaves the registry alone.
BOOL CWlanAdapter::SetPowerMode(int mode, BOOL skipRegistry) {
  SetDword(OID_WLAN_POWER_MODE, DWORD(mode));
  if (!skipRegistry) WriteDriverParam("PowerMode", wc::Format("%d", mode), TRUE);
  return TRUE;
}

BOOL CWlanAdapter::SetPreambleType(int type) { return SetDwordParam(OID_WLAN_PREAMBLE_TYPE, type, "PreambleType"); }

BOOL CWlanAdapter::SetRtsThreshold(int bytes) { return SetDwordParam(OID_WLAN_RTS_THRESHOLD, bytes, "RtsThreshold"); }

BOOL CWlanAdapter::SetFragThreshold(int bytes) {
  return SetDwordParam(OID_WLAN_FRAGMENTATION_THRESHOLD, bytes, "FragThreshold");
}

BOOL CWlanAdapter::SetRxAntenna(int index) {
  // Index 2 and index -1 are both sent as -1; GetRxAntenna sees that value as 0xFFFFFFFF and
  // reports index 2. Other indexes are refused before anything is sent or stored.
  int sent;
  if (index == 0) sent = 0;
  else if (index == 1) sent = 1;
  else if (index == 2 || index == -1) sent = -1;
  else {
    wc::drv::Notify("Wrong input at SetRxAntenna()");
    return FALSE;
  }
  return SetDwordParam(OID_WLAN_RX_ANTENNA, sent, "RxAntennaNumber");
}

BOOL CWlanAdapter::SetBand(int band) { return SetDwordParam(OID_WLAN_BAND, band, "Band"); }

BOOL CWlanAdapter::SetTxPowerLimit(int milliwatts) {
  return SetDwordParam(OID_WLAN_TX_POWER_LIMIT, milliwatts, "TxPwrLimit");
}

BOOL CWlanAdapter::SetApParameters(const WLAN_AP_PARAMS& params) {
  BYTE b[WLAN_AP_PARAMS::kSize];
  EncodeApParams(params, b);
  Set(OID_WLAN_AP_PARAMS, b, sizeof b);
  WriteDriverParam("ApMode", wc::Format("%d", int(params.ApMode)), TRUE);
  WriteDriverParam("BasicRate", wc::Format("%d", int(params.BasicRate)), TRUE);
  WriteDriverParam("DtimPeriod", wc::Format("%d", int(params.DtimPeriod)), TRUE);
  WriteDriverParam("SsidHidden", wc::Format("%d", int(params.SsidHidden)), TRUE);
  return TRUE;
}

BOOL CWlanAdapter::SetApAcMode(int mode) { return SetDwordParam(OID_WLAN_AP_AC_MODE, mode, "ApAcMode"); }

BOOL CWlanAdapter::SetAcceptList(const WLAN_ACCESS_LIST& list) {
  std::unique_ptr<BYTE[]> b(new BYTE[WLAN_ACCESS_LIST::kSize]);
  EncodeAccessList(list, b.get());
  return Set(OID_WLAN_ACCEPT_LIST, b.get(), WLAN_ACCESS_LIST::kSize);
}

BOOL CWlanAdapter::SetDenyList(const WLAN_ACCESS_LIST& list) {
  std::unique_ptr<BYTE[]> b(new BYTE[WLAN_ACCESS_LIST::kSize]);
  EncodeAccessList(list, b.get());
  return Set(OID_WLAN_DENY_LIST, b.get(), WLAN_ACCESS_LIST::kSize);
}

// The stored block is re-encoded, so a count beyond its room is cut to 128.
BOOL CWlanAdapter::SetAcceptList(const BYTE* block) {
  // The decoder is told the block is kSize bytes long, so the caller has to supply that many,
  // however few entries are in use.
  return SetAcceptList(DecodeAccessList(block, WLAN_ACCESS_LIST::kSize));
}

BOOL CWlanAdapter::SetDenyList(const BYTE* block) { return SetDenyList(DecodeAccessList(block, WLAN_ACCESS_LIST::kSize)); }

BOOL CWlanAdapter::SetCountry(const std::string& code) {
  if (code.size() < 2) return FALSE;
  // Two letters are used and the rest ignored: "USA" goes to the driver as "US" plus one blank and
  // to the registry as "US" plus two. A failed registry write is not reported.
  BYTE b[3] = {BYTE(code[0]), BYTE(code[1]), ' '};
  Set(OID_WLAN_COUNTRY, b, 3);
  WriteDriverParam("COUNTRY", code.substr(0, 2) + "  ", FALSE);
  return TRUE;
}

BOOL CWlanAdapter::SetCcxSettings(DWORD flags, DWORD durationLimit) {
  WLAN_CCX_SETTINGS c;
  c.Flags = flags;
  c.MeasurementLimit = durationLimit;
  BYTE b[WLAN_CCX_SETTINGS::kSize];
  EncodeCcxSettings(c, b);
  Set(OID_WLAN_CCX_SETTINGS, b, sizeof b);
  // Both names are in IsDwordParam, so the unsigned text is turned back into a number: 0xFFFFFFFF
  // travels as "4294967295" and is stored as FF FF FF FF.
  WriteDriverParam("CCXFlags", wc::Format("%u", unsigned(flags)), TRUE);
  WriteDriverParam("CCXMeaLimit", wc::Format("%u", unsigned(durationLimit)), TRUE);
  return TRUE;
}

BOOL CWlanAdapter::SetCfbMode(int mode) { return SetDword(OID_WLAN_CFB_MODE, DWORD(mode)); }

BOOL CWlanAdapter::SetRadio(BOOL on) { return SetDword(OID_WLAN_SW_RADIO, on ? 1 : 0); }

// The driver's value for on is 0, so the flag is inverted here; GetWepStatus turns it back.
BOOL CWlanAdapter::SetWepStatus(BOOL on) { return SetDword(OID_WLAN_WEP_STATUS, on ? 0 : 1); }

BOOL CWlanAdapter::SetWepKey(BOOL add, DWORD keyIndex, int keyLengthCode, const std::string& keyText,
                             BOOL textIsCharacters) {
  // Removal needs only the index, with its top bit cleared: 0x80000001 is sent as 1. The length
  // code and text are ignored.
  if (!add) return SetDword(OID_WLAN_REMOVE_WEP, keyIndex & 0x7FFFFFFFu);
  WLAN_WEP_KEY k;
  k.KeyIndex = keyIndex;
  // Code 1 gives 13 bytes, 2 gives 16, and other codes give 5. Hex text needs two digits for each
  // byte, so 5 bytes take five characters or ten hex digits; longer text is cut.
  k.KeyLength = keyLengthCode == 1 ? 13 : keyLengthCode == 2 ? 16 : 5;
  if (textIsCharacters)
    std::memcpy(k.KeyMaterial.data(), keyText.data(), std::min<std::size_t>(keyText.size(), k.KeyLength));
  else
    HexToBytes(keyText, k.KeyMaterial.data(), int(k.KeyLength));
  BYTE b[WLAN_WEP_KEY::kSize];
  EncodeWepKey(k, b);
  return Set(OID_WLAN_ADD_WEP, b, sizeof b);
}

BOOL CWlanAdapter::SendCommand806() { return Set(OID_WLAN_COMMAND_806, nullptr, 0); }

// ---- getters ----

BOOL CWlanAdapter::GetRtsThreshold(int* bytes) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_RTS_THRESHOLD, &v)) return FALSE;
  *bytes = int(v);
  return TRUE;
}

BOOL CWlanAdapter::GetFragThreshold(int* bytes) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_FRAGMENTATION_THRESHOLD, &v)) return FALSE;
  *bytes = int(v);
  return TRUE;
}

BOOL CWlanAdapter::GetPreambleType(int* type) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_PREAMBLE_TYPE, &v, true)) return FALSE;
  *type = int(v);
  return TRUE;
}

BOOL CWlanAdapter::GetPowerMode(int* mode) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_POWER_MODE, &v, true)) return FALSE;
  // Only the low byte counts, so 0x0102 reads as 2. When it is above 2, *mode keeps the caller's
  // value and the result is still TRUE.
  BYTE low = BYTE(v);
  if (low <= 2) *mode = low;
  return TRUE;
}

BOOL CWlanAdapter::GetAuthMode(int* mode) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_AUTHENTICATION_MODE, &v, true)) return FALSE;
  *mode = v <= 2 ? int(v) : -1;
  return TRUE;
}

BOOL CWlanAdapter::GetRxAntenna(int* index) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_RX_ANTENNA, &v)) return FALSE;
  if (v == 0) *index = 0;
  else if (v == 1) *index = 1;
  else if (v == 0xFFFFFFFFu) *index = 2;
  return TRUE;
}

BOOL CWlanAdapter::GetWepStatus(int* on) {
  DWORD v = 0;
  if (!QueryDword(OID_WLAN_WEP_STATUS, &v, true)) return FALSE;
  *on = v == 0 ? 1 : (v == 1 || v == 2) ? 0 : -1;
  return TRUE;
}

BOOL CWlanAdapter::GetCountry(WORD* code) {
  // The letters are joined low byte first: "US" (55 53) gives 0x5355, which the string overload
  // splits back into 'U' and 'S'.
  BYTE b[3] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_COUNTRY, b, 3, &n)) return FALSE;
  *code = wc::drv::LoadLe16(b);
  return TRUE;
}

BOOL CWlanAdapter::GetCountry(std::string* code) {
  WORD w = 0;
  if (!GetCountry(&w)) return FALSE;
  char c[3] = {char(w & 0xFF), char(w >> 8), 0};
  *code = c;  // stops at a zero letter
  return TRUE;
}

BOOL CWlanAdapter::GetApParameters(WLAN_AP_PARAMS* params) {
  // The buffer starts zeroed and n is not checked, so bytes that a short answer does not fill are
  // decoded as zeros.
  BYTE b[WLAN_AP_PARAMS::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_AP_PARAMS, b, sizeof b, &n)) return FALSE;
  *params = DecodeApParams(b, sizeof b);
  return TRUE;
}

BOOL CWlanAdapter::GetCcxSettings(WLAN_CCX_SETTINGS* settings) {
  BYTE b[WLAN_CCX_SETTINGS::kSize] = {};
  DWORD n = 0;
  if (!Query(OID_WLAN_CCX_SETTINGS, b, sizeof b, &n)) return FALSE;
  *settings = DecodeCcxSettings(b, sizeof b);
  return TRUE;
}

// ---- keys ----

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Writes exactly count bytes whatever the length of the text: "0A1B" with count 3 gives 0A 1B 00.
// Text beyond 2 x count characters is ignored, and a count of 0 or less writes nothing. The caller
// provides room for count bytes.
void CWlanAdapter::HexToBytes(const std::string& text, BYTE* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    // Each pair reads as far as it is hex digits: "1G" is 1, "G1" and a missing pair are 0.
    std::size_t at = 2 * std::size_t(i);
    int value = 0;
    for (std::size_t j = at; j < at + 2 && j < text.size(); ++j) {
      int d = HexDigit(text[j]);
      if (d < 0) break;
      value = value * 16 + d;
    }
    bytes[i] = BYTE(value);
  }
}

// The driver does the transform: the key goes out through a Set with direction 0 and the result
// comes back from a Query on the same OID, so the two calls must stay together and in this order.
BOOL CWlanAdapter::EncodeKey(const std::string& keyHex, int count, std::string* stored) {
  WLAN_KEY_TRANSFORM t;
  HexToBytes(keyHex, t.Data.data(), std::clamp(count, 0, 16));
  t.Direction = 0;
  BYTE b[WLAN_KEY_TRANSFORM::kSize];
  EncodeKeyTransform(t, b);
  Set(OID_WLAN_KEY_TRANSFORM, b, sizeof b);
  DWORD n = 0;
  // The result of Set is not looked at; success is judged by the answer alone. On failure the
  // output is cleared, so no earlier key text stays in it.
  if (!Query(OID_WLAN_KEY_TRANSFORM, b, sizeof b, &n) || !DecodeKeyTransformAnswer(b, n, 16, stored)) {
    stored->clear();
    return FALSE;
  }
  return TRUE;
}

BOOL CWlanAdapter::DecodeKey(const std::string& storedText, int count, std::string* keyHex) {
  WLAN_KEY_TRANSFORM t;
  // All 16 stored bytes are sent whatever the key length; count, limited to 0..16, is applied only
  // to the answer. Direction 1 asks for the reverse of EncodeKey.
  HexToBytes(storedText, t.Data.data(), 16);
  t.Direction = 1;
  BYTE b[WLAN_KEY_TRANSFORM::kSize];
  EncodeKeyTransform(t, b);
  Set(OID_WLAN_KEY_TRANSFORM, b, sizeof b);
  DWORD n = 0;
  if (!Query(OID_WLAN_KEY_TRANSFORM, b, sizeof b, &n) ||
      !DecodeKeyTransformAnswer(b, n, std::size_t(std::clamp(count, 0, 16)), keyHex)) {
    keyHex->clear();
    return FALSE;
  }
  return TRUE;
}

#include "profiles/ProfileApply.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ParameterBatch.h"
#include "profiles/ProfileTables.h"

namespace wc::profiles {

namespace {

constexpr DWORD kTransmitKey = 0x80000000u;

// A stored parameter as text, empty when it is missing.
std::string Text(CWlanAdapter& a, const std::string& name) {
  std::string v;
  a.ReadDriverParam(name, &v, FALSE);
  return v;
}

// A stored parameter as a number; absent when it is missing or holds no decimal
// number ("max" is no power limit of 0 mW).
std::optional<int> Number(CWlanAdapter& a, const std::string& name) {
  std::string v;
  if (!a.ReadDriverParam(name, &v, FALSE) || !IsParamNumber(v)) return std::nullopt;
  return ParamNumber(v);
}

}  // namespace

bool Association::ByBssid() const {
  return std::any_of(bssid.begin(), bssid.end(), [](BYTE b) { return b != 0; });
}

// ---------------------------------------------------------------------------
// WEP

BOOL ApplyEncryption(CWlanAdapter& a, WepKeySettings& w) {
  const int code = NormalKeyLengthCode(w.keyLengthCode);
  const int n = KeyBytes(code);
  if (w.decodeStored) {
    for (int k = 0; k < 4; ++k) {
      if (w.storedKey[k].empty()) continue;
      std::string text;
      if (a.DecodeKey(w.storedKey[k], n, &text)) {
        w.keyText[k] = text;
        w.keyUnread[k] = false;
      } else if (w.keyText[k].empty()) {
        w.keyUnread[k] = true;
      }
    }
    w.decodeStored = false;
  }
  // A key the driver could not turn back has no text: with WEP on, the step would
  // send the card a WEP without it and write it as removed, so nothing of the WEP
  // state is sent. With WEP off its stored form is kept as it is.
  auto unread = [&w](int k) { return w.keyUnread[k] && !w.storedKey[k].empty() && w.keyText[k].empty(); };
  for (int k = 0; k < 4; ++k)
    if (w.on && unread(k)) return FALSE;

  for (std::string& text : w.keyText) CheckAndConvertKey(&text);
  std::string stored[4];
  for (int k = 0; k < 4; ++k) {
    std::string& text = w.keyText[k];
    if (unread(k)) {
      stored[k] = w.storedKey[k];
      continue;
    }
    if (text.size() == static_cast<std::size_t>(n)) text = AsciiToHex(text);
    // A key the driver cannot turn into its stored form would be written as
    // removed: nothing is sent or written.
    if (text.size() == static_cast<std::size_t>(2 * n) && !a.EncodeKey(text, n, &stored[k])) return FALSE;
  }
  for (int k = 0; k < 4; ++k) w.storedKey[k] = stored[k];
  const BOOL wepOn = w.on ? TRUE : FALSE;
  a.WriteDriverParam("WepKeyLength", KeyLengthText(code), TRUE);
  a.WriteDriverParam("EncryptionMode", wc::Format("%d", EncryptionCode(wepOn, code)), TRUE);
  a.WriteDriverParam("WepDefaultKeyId", wc::Format("%d", w.defaultKey), TRUE);
  if (!wepOn) a.SetWepStatus(FALSE);
  for (int k = 0; k < 4; ++k) {
    if (unread(k)) {
      a.WriteDriverParam(wc::Format("WepDefaultKey%d", k), w.storedKey[k], TRUE);
      continue;
    }
    // A text that is no key of this size (the entry rule was not met) is not sent
    // as one: it would reach the driver as bytes the user never typed.
    const bool isKey = w.keyText[k].size() == static_cast<std::size_t>(2 * n);
    if (!isKey) w.storedKey[k].clear();
    a.WriteDriverParam(wc::Format("WepDefaultKey%d", k), w.storedKey[k], TRUE);
    DWORD index = static_cast<DWORD>(k);
    if (k == w.defaultKey) index |= kTransmitKey;
    a.SetWepKey(isKey ? TRUE : FALSE, index, code, w.keyText[k], FALSE);
  }
  if (wepOn) a.SetWepStatus(TRUE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// One apply

ApplyResult ApplySettings(CWlanAdapter& a, AdapterSettings& s) {
  ApplyResult result;
  const DWORD failedBefore = a.FailedSets();
  {
    // Every parameter write of this apply in one durable commit; the messages of
    // failing writes are shown after it.
    ParameterBatch batch;
    if (s.bssType) a.SetBssType(*s.bssType);
    if (s.authMode) a.SetAuthMode(*s.authMode);
    if (s.band) a.SetBand(*s.band);
    if (s.configuration) a.SetConfiguration(*s.configuration);
    if (s.apParams) a.SetApParameters(*s.apParams);
    if (s.rateIndex) a.SetTxRate(*s.rateIndex);
    if (s.powerMode) a.SetPowerMode(*s.powerMode, s.powerModeSkipRegistry);
    if (s.preamble) a.SetPreambleType(*s.preamble);
    if (s.fragThreshold) a.SetFragThreshold(*s.fragThreshold);
    if (s.rtsThreshold) a.SetRtsThreshold(*s.rtsThreshold);
    if (s.environment) a.SetEnvironmentCondition(*s.environment);
    if (s.rxAntenna) a.SetRxAntenna(*s.rxAntenna);
    if (s.txPowerLimit) a.SetTxPowerLimit(*s.txPowerLimit);
    if (s.wep && !ApplyEncryption(a, *s.wep)) result.keysUnreadable = true;
    if (s.ccxFlags || s.ccxLimit) a.SetCcxSettings(s.ccxFlags.value_or(0), s.ccxLimit.value_or(0));
    // Joining without the keys the network needs would only fail.
    if (s.association && !result.keysUnreadable) {
      const Association& j = *s.association;
      if (j.ByBssid()) {
        a.SetBssidMode(j.bssidMode);
        a.SetBssid(j.bssid.data());
        a.WriteDriverParam("Ssid", j.ssid, TRUE);
      } else {
        a.SetSsid(AssociationSsid(j.ssid), TRUE);
      }
    }
    // Counted before the batch shows its messages: a box runs the loop, and the
    // card (and a with it) may be gone after it.
    result.failedSets = a.FailedSets() - failedBefore;
  }
  return result;
}

void SetPowerSavingFor(AdapterSettings& s, int type, std::optional<int> psMode) {
  s.powerMode.reset();
  s.powerModeSkipRegistry = FALSE;
  if (type == 0) {
    s.powerMode = psMode;
  } else if (type == 1) {
    s.powerMode = 0;
    s.powerModeSkipRegistry = TRUE;
  } else if (type >= 2 && type <= 4) {
    s.powerMode = 0;
  }
}

// ---------------------------------------------------------------------------
// The stored driver parameters

AdapterSettings SettingsFromDriverParameters(CWlanAdapter& a) {
  AdapterSettings s;
  const std::optional<int> stored = Number(a, "BssType");
  // A stored network type outside 0-2 (missing, or not one of ours) leaves the
  // settings that depend on it out.
  const int type = stored ? *stored - 1 : -1;
  const bool knownType = type >= 0 && type <= 2;
  if (knownType) s.bssType = type;
  s.authMode = Number(a, "AuthMode");
  const ChipFamily family = a.Family();
  const ChipTraits traits = ChipTraitsOf(family);
  if (traits.band5GHz) s.band = Number(a, "Band");
  if (knownType && type != 0) {
    if (const std::optional<int> channel = Number(a, "Channel")) {
      WLAN_CONFIG_REQUEST request;
      request.Channel = *channel;
      request.BeaconPeriod = Number(a, "BeaconPeriod").value_or(0);
      s.configuration = request;
    }
  }
  if (traits.apParameters && type >= 2) {
    if (const std::optional<int> mode = Number(a, "ApMode")) {
      // The stored access-point settings complete the record the mode starts.
      WLAN_AP_PARAMS ap;
      ap.ApMode = static_cast<DWORD>(*mode);
      ap.BasicRate = static_cast<DWORD>(Number(a, "BasicRate").value_or(0));
      ap.DtimPeriod = static_cast<DWORD>(Number(a, "DtimPeriod").value_or(0));
      ap.SsidHidden = static_cast<DWORD>(Number(a, "SsidHidden").value_or(0));
      s.apParams = ap;
    }
  }
  if (const std::optional<int> mask = Number(a, "Rate")) s.rateIndex = RateIndexFromMask(static_cast<DWORD>(*mask), family);
  SetPowerSavingFor(s, type, type == 0 ? Number(a, "PowerMode") : std::nullopt);
  s.preamble = Number(a, "PreambleType");
  s.fragThreshold = Number(a, "FragThreshold");
  s.rtsThreshold = Number(a, "RtsThreshold");
  s.rxAntenna = Number(a, "RxAntennaNumber");
  s.txPowerLimit = Number(a, "TxPwrLimit");

  WepKeySettings w;
  int lengthCode = 0;
  if (KeyLengthForEncryption(Number(a, "EncryptionMode").value_or(0), &lengthCode)) {
    w.on = true;
    w.keyLengthCode = lengthCode;
  } else {
    w.on = false;
    w.keyLengthCode = KeyLengthForLengthText(Text(a, "WepKeyLength"));
  }
  // Keys decode with the size they are applied with, so that none is lost when
  // the stored length and mode disagree.
  for (int k = 0; k < 4; ++k) w.storedKey[k] = Text(a, Format("WepDefaultKey%d", k));
  w.decodeStored = true;
  const int keyId = Number(a, "WepDefaultKeyId").value_or(0);
  w.defaultKey = keyId >= 0 && keyId <= 3 ? keyId : 0;
  s.wep = w;

  const std::string flags = Text(a, "CCXFlags");
  const std::string limit = Text(a, "CCXMeaLimit");
  if (!flags.empty() || !limit.empty()) {
    s.ccxFlags = static_cast<DWORD>(std::strtoul(flags.c_str(), nullptr, 10));
    s.ccxLimit = static_cast<DWORD>(std::strtoul(limit.c_str(), nullptr, 10));
  }
  return s;
}

void ReapplyDriverParameters(CWlanAdapter& a) {
  // Only what is stored is sent again: a parameter that is missing would go out
  // as 0, which for most of them is no value the driver takes (a power limit of
  // 0 mW, a configuration without a channel) and would then be stored as such.
  // A key the driver cannot turn back leaves the WEP state as the card has it.
  AdapterSettings s = SettingsFromDriverParameters(a);
  ApplySettings(a, s);
}

}  // namespace wc::profiles

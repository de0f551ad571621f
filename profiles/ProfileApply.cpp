#include "profiles/ProfileApply.h"

#include <cstdlib>
#include <string>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ProfileTables.h"
#include "profiles/Wep.h"

namespace wc::profiles {

namespace {

// A stored parameter as text, empty when it is missing.
std::string Text(CWlanAdapter& a, const std::string& name) {
  std::string v;
  a.ReadDriverParam(name, &v, FALSE);
  return v;
}

int Number(CWlanAdapter& a, const std::string& name) { return ParamNumber(Text(a, name)); }

}  // namespace

void ReapplyDriverParameters(CWlanAdapter& a) {
  const int type = Number(a, "BssType") - 1;
  // A stored network type outside 0-2 (missing, or not one of ours) leaves the
  // steps that depend on it out rather than sending a configuration for no
  // network or storing a power mode for none.
  const bool knownType = type >= 0 && type <= 2;
  if (knownType) a.SetBssType(type);
  a.SetAuthMode(Number(a, "AuthMode"));
  int family = 0;
  a.GetChipFamily(&family);
  if (family == 7) a.SetBand(Number(a, "Band"));
  const int channel = Number(a, "Channel");
  const int beacon = Number(a, "BeaconPeriod");
  if (knownType && type != 0) {
    WLAN_CONFIG_REQUEST request;
    request.Channel = channel;
    request.BeaconPeriod = beacon;
    a.SetConfiguration(request);
  }
  if (family == 2 && type >= 2) {
    // The stored access-point settings complete the record the mode starts.
    WLAN_AP_PARAMS ap;
    ap.ApMode = static_cast<DWORD>(Number(a, "ApMode"));
    ap.BasicRate = static_cast<DWORD>(Number(a, "BasicRate"));
    ap.DtimPeriod = static_cast<DWORD>(Number(a, "DtimPeriod"));
    ap.SsidHidden = static_cast<DWORD>(Number(a, "SsidHidden"));
    a.SetApParameters(ap);
  }
  a.SetTxRate(RateIndexFromMask(static_cast<DWORD>(Number(a, "Rate")), family));
  if (type == 0) a.SetPowerMode(Number(a, "PowerMode"), FALSE);
  else if (type == 1) a.SetPowerMode(0, TRUE);
  else if (type == 2) a.SetPowerMode(0, FALSE);
  a.SetPreambleType(Number(a, "PreambleType"));
  a.SetFragThreshold(Number(a, "FragThreshold"));
  a.SetRtsThreshold(Number(a, "RtsThreshold"));
  a.SetRxAntenna(Number(a, "RxAntennaNumber"));
  a.SetTxPowerLimit(Number(a, "TxPwrLimit"));

  CWep wep(nullptr, &a);
  const int code = Number(a, "EncryptionMode");
  int lengthCode = 0;
  if (KeyLengthForEncryption(code, &lengthCode)) {
    wep.m_iEncryptMode = 1;
    wep.m_iKeyLength = lengthCode;
  } else {
    wep.m_iEncryptMode = 0;
    wep.m_iKeyLength = KeyLengthForLengthText(Text(a, "WepKeyLength"));
  }
  // Keys decode with the size they are applied with, so that none is lost when
  // the stored length and mode disagree.
  const int n = KeyBytes(wep.m_iKeyLength);
  bool decoded = true;
  for (int k = 0; k < 4; ++k) {
    wep.m_strStoredKey[k] = Text(a, Format("WepDefaultKey%d", k));
    if (!wep.m_strStoredKey[k].empty() && !a.DecodeKey(wep.m_strStoredKey[k], n, &wep.m_strKeyText[k]))
      decoded = false;
  }
  // A driver that cannot turn a stored key back is not sent the WEP state: the
  // step would write every key it could not read as removed.
  if (decoded) {
    const int keyId = Number(a, "WepDefaultKeyId");
    wep.m_iKeyIndex = keyId >= 0 && keyId <= 3 ? keyId : 0;
    wep.CheckAndConvertKeys();
    wep.ApplyEncryption();
  }

  a.SetCcxSettings(static_cast<DWORD>(std::strtoul(Text(a, "CCXFlags").c_str(), nullptr, 10)),
                   static_cast<DWORD>(std::strtoul(Text(a, "CCXMeaLimit").c_str(), nullptr, 10)));
}

}  // namespace wc::profiles

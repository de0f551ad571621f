#include "profiles/ProfileApply.h"

#include <cstdlib>
#include <string>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ParameterBatch.h"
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

// A stored parameter as a number; FALSE (and 0) when it is missing.
BOOL Read(CWlanAdapter& a, const std::string& name, int* value) {
  std::string v;
  const BOOL stored = a.ReadDriverParam(name, &v, FALSE);
  *value = stored ? ParamNumber(v) : 0;
  return stored;
}

int Number(CWlanAdapter& a, const std::string& name) {
  int v = 0;
  Read(a, name, &v);
  return v;
}

}  // namespace

void ReapplyDriverParameters(CWlanAdapter& a) {
  // Only what is stored is sent again: a parameter that is missing would go out
  // as 0, which for most of them is no value the driver takes (a power limit of
  // 0 mW, a configuration without a channel) and would then be stored as such.
  ParameterBatch batch;  // one durable commit for every write back
  int v = 0;
  const int type = Number(a, "BssType") - 1;
  // A stored network type outside 0-2 (missing, or not one of ours) leaves the
  // steps that depend on it out.
  const bool knownType = type >= 0 && type <= 2;
  if (knownType) a.SetBssType(type);
  if (Read(a, "AuthMode", &v)) a.SetAuthMode(v);
  int family = 0;
  a.GetChipFamily(&family);
  if (family == 7 && Read(a, "Band", &v)) a.SetBand(v);
  int channel = 0;
  if (knownType && type != 0 && Read(a, "Channel", &channel)) {
    WLAN_CONFIG_REQUEST request;
    request.Channel = channel;
    request.BeaconPeriod = Number(a, "BeaconPeriod");
    a.SetConfiguration(request);
  }
  if (family == 2 && type >= 2 && Read(a, "ApMode", &v)) {
    // The stored access-point settings complete the record the mode starts.
    WLAN_AP_PARAMS ap;
    ap.ApMode = static_cast<DWORD>(v);
    ap.BasicRate = static_cast<DWORD>(Number(a, "BasicRate"));
    ap.DtimPeriod = static_cast<DWORD>(Number(a, "DtimPeriod"));
    ap.SsidHidden = static_cast<DWORD>(Number(a, "SsidHidden"));
    a.SetApParameters(ap);
  }
  if (Read(a, "Rate", &v)) a.SetTxRate(RateIndexFromMask(static_cast<DWORD>(v), family));
  if (type == 0 && Read(a, "PowerMode", &v)) a.SetPowerMode(v, FALSE);
  else if (type == 1) a.SetPowerMode(0, TRUE);
  else if (type == 2) a.SetPowerMode(0, FALSE);
  if (Read(a, "PreambleType", &v)) a.SetPreambleType(v);
  if (Read(a, "FragThreshold", &v)) a.SetFragThreshold(v);
  if (Read(a, "RtsThreshold", &v)) a.SetRtsThreshold(v);
  if (Read(a, "RxAntennaNumber", &v)) a.SetRxAntenna(v);
  if (Read(a, "TxPwrLimit", &v)) a.SetTxPowerLimit(v);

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

  const std::string flags = Text(a, "CCXFlags");
  const std::string limit = Text(a, "CCXMeaLimit");
  if (!flags.empty() || !limit.empty())
    a.SetCcxSettings(static_cast<DWORD>(std::strtoul(flags.c_str(), nullptr, 10)),
                     static_cast<DWORD>(std::strtoul(limit.c_str(), nullptr, 10)));
}

}  // namespace wc::profiles

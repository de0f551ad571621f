#include "driver/Adapter11b.h"

#include "platform/base/strutil.h"

CAdapter11b::CAdapter11b(const std::string& deviceName) : CWlanAdapter(deviceName) {
  m_strDescription1 = "Driver for KALDARION RW1100B Wireless LAN Cards";
  m_strDescription2 = "Driver for KALDARION RE1100B-based Wireless LAN Adapters";
}

BOOL CAdapter11b::GetChipFamily(int* family) {
  *family = static_cast<int>(ChipFamily::Wlan11b);
  return TRUE;
}

BOOL CAdapter11b::IsEnvironmentFixed(int* fixed) {
  // Bit 30 of the register is the result, and a failed read counts as 0.
  DWORD reg = 0;
  *fixed = ReadMacRegister(0x2F4, &reg) ? int((reg >> 30) & 1) : 0;
  return TRUE;
}

int CAdapter11b::GetBssType(int* type) { return GetBssTypeVia(OID_WLAN_AP_MODE_11B, 1, type); }

BOOL CAdapter11b::SetBssType(int type) {
  if (type < 0 || type > 2) return FALSE;
  if (type == 2) {
    SetDword(OID_WLAN_AP_MODE_11B, 1);
  } else {
    // Type 0 is sent as infrastructure mode 1 and type 1 as 0. The registry holds type + 1, so
    // type 0 is stored as 1.
    SetDword(OID_WLAN_AP_MODE_11B, 0);
    SetDword(OID_WLAN_INFRASTRUCTURE_MODE, type == 0 ? 1 : 0);
  }
  WriteDriverParam("BssType", wc::Format("%d", type + 1), TRUE);
  return TRUE;
}

BOOL CAdapter11b::SetConfiguration(WLAN_CONFIG_REQUEST request) {
  if (request.Channel < 0 || request.Channel > 256) return FALSE;
  int channel = SendConfiguration(request, request.Configuration.BeaconPeriod, 14);
  WriteDriverParam("IbssChannel", wc::Format("%d", channel), TRUE);
  return TRUE;
}

BOOL CAdapter11b::SetBeaconPeriod(int) { return TRUE; }

BOOL CAdapter11b::SetEnvironmentCondition(int condition) {
  return SetDwordParam(OID_WLAN_ENVIRONMENT_CONDITION, condition, "EnvironmentCondition");
}

BOOL CAdapter11b::GetEnvironmentCondition(int* condition) { return GetEnvironmentOid(condition); }

BOOL CAdapter11b::SetTxRate(int rateIndex) {
  if (rateIndex < 0 || rateIndex > 4) return FALSE;
  // Index 0 sends four rate bytes with mask 15. Index 3 sends the single byte kRateBytes[2] with
  // mask 1 << 2 = 4.
  if (rateIndex == 0) return SetRateList(wc::drv::kRateBytes, 4, kRatesSize11b, 15);
  return SetRateList(&wc::drv::kRateBytes[rateIndex - 1], 1, kRatesSize11b, DWORD(1) << (rateIndex - 1));
}

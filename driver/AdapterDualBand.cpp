#include "driver/AdapterDualBand.h"

CAdapterDualBand::CAdapterDualBand(const std::string& deviceName) : CWlanAdapter(deviceName) {
  m_strDescription1 = "KALDARION RW1300D Dual-Band Wireless LAN Adapter";
  m_strDescription2 = "";
}

BOOL CAdapterDualBand::GetChipFamily(int* family) {
  *family = static_cast<int>(ChipFamily::DualBand);
  return TRUE;
}

BOOL CAdapterDualBand::IsEnvironmentFixed(int* fixed) {
  *fixed = 1;
  return TRUE;
}

// A setting that has to differ from CAdapter11g needs its own code here, since the GFamily helpers
// are shared with it.
int CAdapterDualBand::GetBssType(int* type) { return GFamilyGetBssType(type); }
BOOL CAdapterDualBand::SetBssType(int type) { return GFamilySetBssType(type); }
BOOL CAdapterDualBand::SetConfiguration(WLAN_CONFIG_REQUEST request) { return GFamilySetConfiguration(request); }
BOOL CAdapterDualBand::SetBeaconPeriod(int beaconPeriod) { return GFamilySetBeaconPeriod(beaconPeriod); }
BOOL CAdapterDualBand::SetEnvironmentCondition(int condition) { return SetEnvironmentOid(condition); }
BOOL CAdapterDualBand::GetEnvironmentCondition(int* condition) { return GetEnvironmentOid(condition); }
BOOL CAdapterDualBand::SetTxRate(int rateIndex) { return GFamilySetTxRate(rateIndex); }

#include "driver/Adapter11g.h"

CAdapter11g::CAdapter11g(const std::string& deviceName) : CWlanAdapter(deviceName) {
  m_strDescription1 = "velmor RW1200G Wireless LAN Adapter";
  m_strDescription2 = "velmor RW1200G Wireless LAN Card";
}

BOOL CAdapter11g::GetChipFamily(int* family) {
  *family = static_cast<int>(ChipFamily::Wlan11g);
  return TRUE;
}

BOOL CAdapter11g::IsEnvironmentFixed(int* fixed) {
  *fixed = 1;
  return TRUE;
}

// CAdapterDualBand forwards to the same GFamily helpers, so changing one of them changes both
// families.
int CAdapter11g::GetBssType(int* type) { return GFamilyGetBssType(type); }
BOOL CAdapter11g::SetBssType(int type) { return GFamilySetBssType(type); }
BOOL CAdapter11g::SetConfiguration(WLAN_CONFIG_REQUEST request) { return GFamilySetConfiguration(request); }
BOOL CAdapter11g::SetBeaconPeriod(int beaconPeriod) { return GFamilySetBeaconPeriod(beaconPeriod); }
BOOL CAdapter11g::SetEnvironmentCondition(int condition) { return SetEnvironmentOid(condition); }
BOOL CAdapter11g::GetEnvironmentCondition(int* condition) { return GetEnvironmentOid(condition); }
BOOL CAdapter11g::SetTxRate(int rateIndex) { return GFamilySetTxRate(rateIndex); }

// The 802.11b family (chip family 1): access-point mode on its own OID, 8-byte
// rate lists, the environment condition read from a MAC register.
#pragma once

#include "driver/WlanAdapter.h"

class CAdapter11b : public CWlanAdapter {
 public:
  explicit CAdapter11b(const std::string& deviceName);

  BOOL GetChipFamily(int* family) override;
  BOOL IsEnvironmentFixed(int* fixed) override;
  int GetBssType(int* type) override;
  BOOL SetBssType(int type) override;
  BOOL SetConfiguration(WLAN_CONFIG_REQUEST request) override;
  BOOL SetBeaconPeriod(int beaconPeriod) override;
  BOOL SetEnvironmentCondition(int condition) override;
  BOOL GetEnvironmentCondition(int* condition) override;
  BOOL SetTxRate(int rateIndex) override;
};

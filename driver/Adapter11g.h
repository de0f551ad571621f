// The 802.11g family (chip family 2): device type station / access point,
// 16-byte rate lists, channels over the whole frequency table.
#pragma once

#include "driver/WlanAdapter.h"

class CAdapter11g : public CWlanAdapter {
 public:
  explicit CAdapter11g(const std::string& deviceName);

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

// The dual-band family (chip family 7): behaves as the 802.11g family in every
// operation; only its family code and adapter descriptions differ.
#pragma once

#include "driver/WlanAdapter.h"

class CAdapterDualBand : public CWlanAdapter {
 public:
  explicit CAdapterDualBand(const std::string& deviceName);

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

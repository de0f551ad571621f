// One installed adapter of the supported family, as the card discovery found it.
// The card manager owns these records; the adapter object keeps a non-owning
// pointer to the record of its card.
#pragma once

#include <string>

#include "driver/ChipFamily.h"

struct CCardInfo {
  // Name to open the adapter with: "\Device\{GUID}" on 2000 and later, the
  // four-digit instance number on older systems.
  std::string m_strDeviceName;
  // Device friendly name; the device description when the device has none.
  std::string m_strFriendlyName;
  std::string m_strDescription;
  // Driver key below HKLM: the network-adapter class key plus "\0001" etc.
  std::string m_strDriverKey;
  // The family of the hardware id.
  ChipFamily m_iChipFamily = ChipFamily::None;
};

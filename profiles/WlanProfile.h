// One connection profile: a named, complete set of adapter settings that a user
// keeps and applies to the adapter later. The profile store (ProfileStore.h)
// keeps it below HKCU Software\velmor\wcpanel\Profile\<name>, in the four groups
// General, Advanced, Encryption and Misc.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

class CWlanProfile {
 public:
  CWlanProfile() = default;
  explicit CWlanProfile(std::string name) : m_strName(std::move(name)) {}
  CWlanProfile(const CWlanProfile&) = default;
  CWlanProfile& operator=(const CWlanProfile&) = default;
  virtual ~CWlanProfile() = default;

  // True when the six bytes are zero: the adapter connects by SSID.
  bool BssidIsZero() const;

  // Members in their documented order. The integers start at the values a load
  // of a missing profile gives.
  std::string m_strName;          // the registry key name
  BYTE m_abBssid[6] = {};         // one chosen access point; not stored
  std::string m_strSsid;
  int m_iNetworkType = 0;         // 0 infrastructure, 1 ad hoc, 2-4 access point
  int m_iChannel = 1;
  int m_iTxRate = 0;              // index of the rate list the General page shows
  int m_iBand = 0;                // dual-band only: 1 2.4 GHz, 2 5 GHz, 3 both
  int m_iPsMode = 0;
  int m_iPreamble = 0;
  int m_iFragThreshold = 256;
  int m_iRtsThreshold = 0;
  int m_iRcvAnt = 0;
  int m_iFreqDrift = 0;           // environment condition
  int m_iPowerLimit = 0;          // index: 1, 5, 10, 20 mW, maximum
  int m_iEncryption = 0;          // 0 none, 1 WEP 64, 5 WEP 128, 6 WEP 152
  int m_iAuthenMode = 0;
  int m_iKeyIndex = 0;
  int m_iFastRoaming = 0;
  int m_iRadioMeasurement = 0;
  int m_iNonServingChannel = 0;   // 1: non-serving-channel measurements disabled
  int m_iDurationLimit = 0;       // TUs
  std::string m_strKey[4];        // stored form: empty or 32 hex digits from the driver
};

namespace wc::profiles {

// One stored value of a profile: its group, its value name, the member it holds
// and what a load gives when the value is missing or out of its range.
struct ProfileValue {
  const char* group;
  const char* name;
  int CWlanProfile::*intMember = nullptr;        // an integer (REG_DWORD) ...
  std::string CWlanProfile::*textMember = nullptr;  // ... or a text (REG_SZ)
  int keyIndex = -1;                             // ... or one of the four stored keys
  int defaultValue = 0;
  int minValue = 0;
  int maxValue = 0;
  bool dualBandOnly = false;                     // "Band": only with the 5 GHz band
  // A stored number outside the range loads as the nearer end (the editor's own
  // rule for it) rather than as the default: a power limit above the range is the
  // maximum, not 1 mW.
  bool clampOutOfRange = false;
};

// Every stored value, in the order they are written and read.
const std::vector<ProfileValue>& ProfileValues();

// The group names, in order.
inline constexpr const char* kProfileGroups[] = {"General", "Advanced", "Encryption", "Misc"};

// A stored WEP key is empty or 32 hexadecimal digits; anything else is no key.
bool IsStoredKeyForm(const std::string& key);

// Whether a name can be the key of one profile: not empty, no backslash (it would
// make a nested key the profile could never be loaded from again), at most 260
// characters (a registry key name).
bool IsProfileKeyName(const std::string& name);

// The editor's rule for a profile name it saves: the key-name rule, at most 32
// characters and no control characters. Empty when the name is fine, else the
// message that tells the user why it is refused.
std::string ProfileNameProblem(const std::string& name);

inline constexpr int kProfileNameMax = 32;

}  // namespace wc::profiles

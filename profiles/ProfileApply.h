// Applying settings to the running adapter. One value, AdapterSettings, holds
// what one apply sends; it is filled either from the Configuration dialog's pages
// (CConfigurationDlg::ApplyToAdapter) or from the driver's stored registry
// parameters (ReapplyDriverParameters, while the link is down), and one ordered
// procedure, ApplySettings, sends it. A setting that is absent is not sent.
//
// The order of the requests:
//   network type, authentication, band, configuration, access-point parameters,
//   rate, power saving, preamble, fragmentation threshold, RTS threshold,
//   environment condition, receive antenna, power limit, WEP (keys decoded,
//   checked, encoded, written, sent), Cisco-compatible settings, association.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "driver/WlanRecords.h"
#include "platform/base/wintypes.h"

class CWlanAdapter;

namespace wc::profiles {

// The WEP part of an apply: a function of these key settings alone.
struct WepKeySettings {
  bool on = false;
  int keyLengthCode = 0;  // 0 64-bit, 1 128-bit, 2 152-bit (another code counts as 0)
  int defaultKey = 0;     // 0-3
  // Key texts: hexadecimal (or ASCII of the key size, converted before sending).
  std::string keyText[4];
  // Stored forms (the driver's key transform); the apply writes the ones it made.
  std::string storedKey[4];
  // Turn each non-empty stored key into its key text first (a stored profile).
  bool decodeStored = false;
  // A key that is stored but whose text is not known (the driver could not turn
  // it back): the WEP step cannot be sent without losing it.
  bool keyUnread[4] = {};
};

// How the adapter is joined at the end of an apply.
struct Association {
  // All zero: by SSID.
  std::array<BYTE, 6> bssid{};
  int bssidMode = 3;  // SetBssidMode's argument when joining a chosen access point
  std::string ssid;   // as the profile holds it ("ANY"/"any" join any network)
  bool ByBssid() const;
};

struct AdapterSettings {
  std::optional<int> bssType;  // driver network type 0 infrastructure, 1 ad hoc, 2 access point
  std::optional<int> authMode;
  std::optional<int> band;
  std::optional<WLAN_CONFIG_REQUEST> configuration;
  std::optional<WLAN_AP_PARAMS> apParams;
  std::optional<int> rateIndex;  // of the full list: 0 automatic, 1-12
  // Power saving: the mode and whether the driver parameter is left alone.
  std::optional<int> powerMode;
  BOOL powerModeSkipRegistry = FALSE;
  std::optional<int> preamble;
  std::optional<int> fragThreshold;
  std::optional<int> rtsThreshold;
  std::optional<int> environment;
  std::optional<int> rxAntenna;
  std::optional<int> txPowerLimit;  // mW, -1 maximum
  std::optional<WepKeySettings> wep;
  std::optional<DWORD> ccxFlags;
  std::optional<DWORD> ccxLimit;
  std::optional<Association> association;
};

// The power saving of a network type: infrastructure uses psMode (absent: not
// sent) and stores it; ad hoc is continuously awake, not stored; an access point
// is continuously awake, stored. Another type sends none.
void SetPowerSavingFor(AdapterSettings& settings, int networkType, std::optional<int> psMode);

// What an apply achieved.
struct ApplyResult {
  // Sets the driver did not answer (a key transform among them makes its key
  // unreadable too: sending again may then go through).
  DWORD failedSets = 0;
  // A stored key could not be turned back into its text (or a key into its
  // stored form): neither the WEP step nor the association was sent.
  bool keysUnreadable = false;
  bool Succeeded() const { return failedSets == 0 && !keysUnreadable; }
};

// The driver's stored parameters as settings: a parameter that is missing, or
// holds no decimal number, stays absent. The WEP state is always present (off
// when nothing is stored); the association is absent.
AdapterSettings SettingsFromDriverParameters(CWlanAdapter& adapter);

// Sends the settings in the order above. Every setter is called whether or not
// the one before went through. The WEP settings come back with their key texts
// decoded and converted and the stored forms the apply wrote. The messages of
// failed parameter writes are shown at the end, and a box runs the loop: the
// caller must not take the adapter to be there when this returns.
ApplyResult ApplySettings(CWlanAdapter& adapter, AdapterSettings& settings);

// The WEP step alone: decodes (when asked), checks and converts the key texts,
// encodes them into stored keys, writes the WEP driver parameters and sends the
// WEP state and the four keys. Returns FALSE, sending and writing nothing, when a
// key is stored but cannot be read.
BOOL ApplyEncryption(CWlanAdapter& adapter, WepKeySettings& keys);

// Reads the driver parameters (silently) and sends the stored ones again.
void ReapplyDriverParameters(CWlanAdapter& adapter);

}  // namespace wc::profiles

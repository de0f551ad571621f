// The kinds of desktop notification the program sends and the user's switch for
// each, kept per user in the settings store: the key Notifications below HKCU
// Software\velmor\wcpanel holds one REG_DWORD per kind, named as below, 0 for off; a kind
// without a value is on. The program reads the switch at each notification, so a
// change (wcctl notifications KIND off, wcreg) counts from the next one.
#pragma once

#include <string>
#include <vector>

namespace wc::notify {

inline constexpr const char* kSettingsPath = "Software\\velmor\\wcpanel\\Notifications";

struct KindInfo {
  const char* name;  // value name and the name wcctl takes
  const char* what;  // one line for listings
};

// Every kind, in the order listings show them.
const std::vector<KindInfo>& Kinds();
bool IsKind(const std::string& name);
// The user's switch (true when the kind has no value yet).
bool Enabled(const std::string& kind);
// Stores the switch; false when the kind is unknown or the store refused the write.
bool SetEnabled(const std::string& kind, bool on);

}  // namespace wc::notify

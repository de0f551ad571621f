/*
 * Holds the table of notification kinds and reads or writes each kind's switch directly in the
 * registry store, with no cached copy in between.
 */
#include "shell/NotificationKinds.h"

#include "platform/registry/registry.h"

namespace wc::notify {

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {"connected", "the link came up (also an applied profile that connected)"},
      {"lost", "the link went down"},
      {"wep-key", "the network does not accept the card's WEP key"},
      {"radio-off", "the radio was switched off by the card's hardware switch"},
      {"card-inserted", "a card was inserted"},
      {"card-removed", "the card was removed"},
      {"apply-failed", "a profile you applied did not connect, with the reason"},
  };
  return kinds;
}

bool IsKind(const std::string& name) {
  for (const KindInfo& k : Kinds())
    if (name == k.name) return true;
  return false;
}

bool Enabled(const std::string& kind) {
  DWORD value = 1;
  // Any failed read counts as on, not just a missing value, so an unreadable store does not
  // silence notifications.
  if (wc::reg::ReadDword(wc::reg::HKEY_CURRENT_USER, kSettingsPath, kind, &value) != ERROR_SUCCESS) return true;
  return value != 0;
}

bool SetEnabled(const std::string& kind, bool on) {
  // Checked before the write, so a mistyped name leaves no stray value under the key.
  if (!IsKind(kind)) return false;
  return wc::reg::WriteDword(wc::reg::HKEY_CURRENT_USER, kSettingsPath, kind, on ? 1 : 0) == ERROR_SUCCESS;
}

}  // namespace wc::notify

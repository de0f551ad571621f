// The profile store: profiles kept per user below the key
// HKCU Software\velmor\wcpanel\Profile, one key per profile with the groups General, Advanced, Encryption and
// Misc, written and read through the application's profile functions. The main
// window runs these for WM_PROFILE_STORE and WM_RELOAD_PROFILES; they keep no
// state of their own and report no registry failure (a value that could not be
// written is missing later and loads as its default).
#pragma once

#include <string>
#include <vector>

#include "driver/ChipFamily.h"
#include "platform/base/wintypes.h"
#include "profiles/WlanProfile.h"

namespace wc::profiles {

inline constexpr const char* kProfileRoot = "Software\\velmor\\wcpanel\\Profile";
inline constexpr const char* kAccessControlRoot = "Software\\velmor\\wcpanel\\AccessControl";

// Writes every value of the record in one transaction ("Band" only for a family
// with the 5 GHz band). Saving never deletes anything. FALSE, with nothing written,
// for a name that cannot be one profile's key or holds control characters, and
// when the store refused the save (*error, when given, is the store's code; the
// transaction leaves nothing half-written).
BOOL SaveProfile(const CWlanProfile& profile, ChipFamily chipFamily, LONG* error = nullptr);

// Reads every value into the record ("Band" only for a family with the 5 GHz band;
// otherwise m_iBand stays). A value that is missing, of a type that holds no number, or
// outside its range gives the default; a stored key that is not in the stored
// form gives no key. The name and the BSSID are not touched. A profile that does
// not exist, or a name that cannot be one key, loads as all defaults.
void LoadProfile(CWlanProfile* profile, ChipFamily chipFamily);

// Removes one profile key (accessControl FALSE; group ignored) or one entry of
// the access-control list group ("Accept" or "Deny"), with everything below it.
// A name that cannot be one key, another group or a missing key does nothing.
// Returns the store's error when it would not take the deletion, else ERROR_SUCCESS.
LONG DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl);

// Appends the names of the stored profiles in the registry's enumeration order.
void EnumerateProfileNames(std::vector<std::string>* names);

}  // namespace wc::profiles

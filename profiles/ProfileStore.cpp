#include "profiles/ProfileStore.h"

#include <algorithm>

#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"
#include "platform/ui/app.h"

namespace wc::profiles {

namespace {

namespace reg = wc::reg;

// The application's profile functions; without an application object (tools,
// tests) the same root through a profile object of our own.
class ProfileFunctions {
 public:
  ProfileFunctions() : app_(wc::ui::AfxGetApp()) {
    if (!app_) own_.SetRegistryKey("velmor");
  }
  int GetInt(const std::string& section, const std::string& entry, int def) {
    return static_cast<int>(app_ ? app_->GetProfileInt(section, entry, def) : own_.GetProfileInt(section, entry, def));
  }
  std::string GetString(const std::string& section, const std::string& entry) {
    return app_ ? app_->GetProfileString(section, entry, "") : own_.GetProfileString(section, entry, "");
  }
  BOOL WriteInt(const std::string& section, const std::string& entry, int v) {
    return app_ ? app_->WriteProfileInt(section, entry, v) : own_.WriteProfileInt(section, entry, v);
  }
  BOOL WriteString(const std::string& section, const std::string& entry, const std::string& v) {
    return app_ ? app_->WriteProfileString(section, entry, v) : own_.WriteProfileString(section, entry, v);
  }

 private:
  wc::ui::CWinApp* app_;
  reg::AppProfile own_{"wcpanel"};
};

// The section of one group: "Profile\<name>\<group>".
std::string Section(const std::string& name, const char* group) { return "Profile\\" + name + "\\" + group; }

bool HasControlCharacter(const std::string& name) {
  // Unsigned matters: as a signed char, byte 0xE9 would be -23, fall below 0x20 and get an
  // accented name refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

BOOL SaveProfile(const CWlanProfile& p, ChipFamily chipFamily, LONG* error) {
  if (error) *error = ERROR_SUCCESS;
  if (!IsProfileKeyName(p.m_strName) || HasControlCharacter(p.m_strName)) return FALSE;
  ProfileFunctions profile;
  // One transaction: the profile is on disk whole or not at all, and one commit
  // costs far less than one per value.
  reg::Transaction tx(reg::HKEY_CURRENT_USER);
  BOOL written = TRUE;
  for (const ProfileValue& v : ProfileValues()) {
    if (v.dualBandOnly && !ChipTraitsOf(chipFamily).band5GHz) continue;
    const std::string section = Section(p.m_strName, v.group);
    if (v.intMember) {
      written = profile.WriteInt(section, v.name, p.*v.intMember);
    } else if (v.textMember) {
      written = profile.WriteString(section, v.name, p.*v.textMember);
    } else {
      written = profile.WriteString(section, v.name, p.m_strKey[v.keyIndex]);
    }
    if (!written) break;
  }
  // One refused write and the batch goes: the profile is stored whole or not at all.
  LONG rc = tx.status();
  if (rc == ERROR_SUCCESS && !written) {
    tx.Rollback();
    rc = ERROR_CANTWRITE;
  }
  if (rc == ERROR_SUCCESS) rc = tx.Commit();
  if (error) *error = rc;
  return rc == ERROR_SUCCESS;
}

void LoadProfile(CWlanProfile* p, ChipFamily chipFamily) {
  if (!p) return;
  const bool known = IsProfileKeyName(p->m_strName);
  ProfileFunctions profile;
  // A consistent view: a save by another instance lands before or after, never between.
  reg::Transaction snapshot(reg::HKEY_CURRENT_USER, true);
  for (const ProfileValue& v : ProfileValues()) {
    if (v.dualBandOnly && !ChipTraitsOf(chipFamily).band5GHz) continue;
    const std::string section = known ? Section(p->m_strName, v.group) : std::string();
    if (v.intMember) {
      int value = known ? profile.GetInt(section, v.name, v.defaultValue) : v.defaultValue;
      if (value < v.minValue || value > v.maxValue)
        value = v.clampOutOfRange ? std::clamp(value, v.minValue, v.maxValue) : v.defaultValue;
      p->*v.intMember = value;
    } else if (v.textMember) {
      p->*v.textMember = known ? profile.GetString(section, v.name) : std::string();
    } else {
      std::string key = known ? profile.GetString(section, v.name) : std::string();
      p->m_strKey[v.keyIndex] = IsStoredKeyForm(key) ? key : std::string();
    }
  }
}

LONG DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl) {
  if (!IsProfileKeyName(name)) return ERROR_SUCCESS;
  std::string path;
  if (accessControl) {
    if (group != "Accept" && group != "Deny") return ERROR_SUCCESS;
    path = std::string(kAccessControlRoot) + "\\" + group + "\\" + name;
  } else {
    path = std::string(kProfileRoot) + "\\" + name;
  }
  const LONG rc = reg::DeleteKeyTree(reg::HKEY_CURRENT_USER, path.c_str());
  // A key that is not there is as deleted as it gets.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

void EnumerateProfileNames(std::vector<std::string>* names) {
  if (!names) return;
  reg::HKEY key = nullptr;
  if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, kProfileRoot, 0, reg::KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    // The call overwrites len with the length of the name found, so it must be set to the buffer
    // size again on each pass. Registry key names have at most 255 characters, which fit with
    // their terminator.
    DWORD len = sizeof name;
    // Running out of subkeys ends the loop here, and so does any other error; names found so far
    // stay in the list.
    if (reg::RegEnumKeyEx(key, i, name, &len) != ERROR_SUCCESS) break;
    if (len > 0) names->emplace_back(name, len);
  }
  reg::RegCloseKey(key);
}

}  // namespace wc::profiles

// The application's profile functions: settings below
// HKEY_CURRENT_USER\Software\<company>\<application>, sections as subkeys,
// created on write.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace wc::reg {

class AppProfile {
 public:
  explicit AppProfile(std::string appName = "wcpanel");
  // Sets the company part of the root: Software\<company>\<appName>.
  void SetRegistryKey(const std::string& company);
  std::string RootPath() const;  // "Software\\velmor\\wcpanel"

  UINT GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const;
  std::string GetProfileString(const std::string& section, const std::string& entry,
                               const std::string& defaultValue = "") const;
  BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
  BOOL WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);

 private:
  std::string app_;
  std::string company_;
};

}  // namespace wc::reg

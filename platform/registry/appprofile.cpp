/*
 * Reads and writes an application's settings as registry values under the current user's hive.
 * Each call builds its key path afresh from the company, application and section, so
 * SetRegistryKey has to come before the first read or write that should use it. Reads fall back to
 * the caller's default, and writes report success as TRUE or FALSE.
 */
#include "platform/registry/appprofile.h"

#include <cstdlib>
#include <cstring>

#include "platform/registry/registry.h"

namespace wc::reg {

namespace {

// An empty section addresses the application's root key itself, without a trailing backslash.
std::string SectionPath(const std::string& root, const std::string& section) {
  return section.empty() ? root : root + "\\" + section;
}

// A number as the profile functions read one from text: optional blanks, an
// optional sign, decimal digits (as far as they go). False when there are none.
bool ParseLeadingInt(const std::string& text, long long* out) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // strtoll gives 0 for text without digits, which would look like a real zero, so a digit is
  // required first. " -12ab" reads as -12, "abc" is refused.
  const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
  if (*digits < '0' || *digits > '9') return false;
  *out = std::strtoll(p, nullptr, 10);
  return true;
}

}  // namespace

AppProfile::AppProfile(std::string appName) : app_(std::move(appName)) {}

void AppProfile::SetRegistryKey(const std::string& company) { company_ = company; }

std::string AppProfile::RootPath() const {
  return company_.empty() ? "Software\\" + app_ : "Software\\" + company_ + "\\" + app_;
}

UINT AppProfile::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const {
  const std::string path = SectionPath(RootPath(), section);
  DWORD v = 0;
  LONG rc = ReadDword(HKEY_CURRENT_USER, path, entry, &v);
  if (rc == ERROR_SUCCESS) return v;
  // Only this error leads to a second read as text; a missing value goes straight to the default.
  if (rc == ERROR_INVALID_DATA) {
    // A number kept as text reads as that number.
    std::string text;
    long long n = 0;
    if (ReadString(HKEY_CURRENT_USER, path, entry, &text) == ERROR_SUCCESS && ParseLeadingInt(text, &n)) {
      // Keeps the low 32 bits, so the text "-1" comes back as 4294967295, just as a stored -1
      // would.
      return static_cast<UINT>(n);
    }
  }
  return static_cast<UINT>(defaultValue);
}

std::string AppProfile::GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue) const {
  std::string text;
  // A value that exists but is empty is returned as it is; the default covers failed reads only.
  if (ReadString(HKEY_CURRENT_USER, SectionPath(RootPath(), section), entry, &text) == ERROR_SUCCESS) {
    return text;
  }
  return defaultValue;
}

BOOL AppProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
  // A negative number is stored by its bit pattern, and casting GetProfileInt's result to int
  // restores it.
  return WriteDword(HKEY_CURRENT_USER, SectionPath(RootPath(), section), entry, static_cast<DWORD>(value)) ==
                 ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL AppProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) {
  return WriteString(HKEY_CURRENT_USER, SectionPath(RootPath(), section), entry, value) == ERROR_SUCCESS ? TRUE
                                                                                                        : FALSE;
}

}  // namespace wc::reg

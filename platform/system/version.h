// The system version in the classic packed form the program's OS checks decode:
// low byte major version, next byte minor version, high word build number, and
// the high bit set for the 9x family.
//
// This system is reported as Windows XP (5.1, build 2600) unless the environment
// variable WCPANEL_OS names another one, so that every OS-dependent branch of the
// program can be run: "95", "98", "ME", "NT4", "2000", "XP" (any letter case), or
// a raw value "0x..." (up to eight hex digits). An invalid value is reported once
// on stderr and the default is used.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/wintypes.h"

namespace wc::sys {

constexpr DWORD MakeVersion(unsigned major, unsigned minor, unsigned build, bool family9x = false) {
  return (major & 0xFFu) | ((minor & 0xFFu) << 8) | ((build & 0x7FFFu) << 16) | (family9x ? 0x80000000u : 0u);
}

constexpr DWORD kVersion95 = 0xC0000004;    // 4.0, 9x family
constexpr DWORD kVersion98 = 0xC0000A04;    // 4.10, 9x family
constexpr DWORD kVersionME = 0xC0005A04;    // 4.90, 9x family
constexpr DWORD kVersionNT4 = MakeVersion(4, 0, 1381);
constexpr DWORD kVersion2000 = MakeVersion(5, 0, 2195);
constexpr DWORD kVersionXP = MakeVersion(5, 1, 2600);
constexpr DWORD kDefaultVersion = kVersionXP;

DWORD GetVersion();

// Decodes a WCPANEL_OS text; false when it is none of the accepted forms.
bool ParseVersionSpec(std::string_view text, DWORD* out);

// Tests pin the version with this; std::nullopt returns to the environment rule.
void OverrideVersion(std::optional<DWORD> version);

}  // namespace wc::sys

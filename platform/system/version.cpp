/*
 * Answers a version query from the pinned override, then the environment text, then the default.
 * The mutex guards the override and the set of reported texts. Without a pin the environment is
 * read again at each query, so a changed variable takes effect at the next one.
 */
#include "platform/system/version.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/strutil.h"

namespace wc::sys {
namespace {

std::mutex g_mutex;
std::optional<DWORD> g_override;
std::set<std::string> g_reported;  // invalid values already reported

}  // namespace

bool ParseVersionSpec(std::string_view text, DWORD* out) {
  struct Named {
    const char* name;
    DWORD value;
  };
  static const Named kNamed[] = {{"95", kVersion95},   {"98", kVersion98},     {"ME", kVersionME},
                                 {"NT4", kVersionNT4}, {"2000", kVersion2000}, {"XP", kVersionXP}};
  for (const auto& n : kNamed) {
    if (EqualsNoCase(text, n.name)) {
      *out = n.value;
      return true;
    }
  }
  // Ten characters are "0x" and eight digits, so the shifts below cannot push a digit out of 32
  // bits; "0x" alone is refused.
  if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    DWORD v = 0;
    for (char c : text.substr(2)) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = (v << 4) | static_cast<DWORD>(d);
    }
    *out = v;
    return true;
  }
  return false;
}

void OverrideVersion(std::optional<DWORD> version) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = version;
}

DWORD GetVersion() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_override) return *g_override;
  const char* text = std::getenv("WCPANEL_OS");
  if (!text || !*text) return kDefaultVersion;
  DWORD v = 0;
  if (ParseVersionSpec(text, &v)) return v;
  // Insertion succeeds just once per text, so a different invalid text gets its own report.
  if (g_reported.insert(text).second)
    std::fprintf(stderr,
                 "wcpanel: WCPANEL_OS=\"%s\" is not one of 95, 98, ME, NT4, 2000, XP or 0x<hex>; "
                 "using XP\n",
                 text);
  return kDefaultVersion;
}

}  // namespace wc::sys

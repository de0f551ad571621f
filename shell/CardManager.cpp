#include "shell/CardManager.h"

#include "platform/system/version.h"

unsigned OsKindFromVersion(DWORD version) {
  unsigned major = version & 0xFF;
  unsigned minor = (version >> 8) & 0xFF;
  if (version & 0x80000000u) {
    if (major < 4) return OS_KIND_WIN32S;
    if (minor == 90) return OS_KIND_ME;
    return OS_KIND_98;
  }
  if (major == 5 && minor == 1) return OS_KIND_XP;
  if (major == 5 && minor == 0) return OS_KIND_2000;
  return version;
}

CCardManager::CCardManager() : OsKind(OsKindFromVersion(wc::sys::GetVersion())) {}

CCardManager::~CCardManager() = default;

// The card manager: the operating-system code computed once from the system
// version, and (with card discovery) the installed matching adapters.
#pragma once

#include "platform/base/wintypes.h"

// OsKind values: 10000 Windows XP, 2000 Windows 2000, 100 Windows ME,
// 98 Windows 95/98, 32 Win32s, otherwise the raw version value.
enum : unsigned { OS_KIND_XP = 10000, OS_KIND_2000 = 2000, OS_KIND_ME = 100, OS_KIND_98 = 98, OS_KIND_WIN32S = 32 };

// The OsKind of a GetVersion() value.
unsigned OsKindFromVersion(DWORD version);

class CCardManager {
 public:
  CCardManager();
  virtual ~CCardManager();

  unsigned OsKind;
};

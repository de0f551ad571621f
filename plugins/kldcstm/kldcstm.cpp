// The zero-configuration customisation library: the two exports the utility
// calls, answering from the zero-configuration state in the registry store.

#include "platform/system/zeroconf.h"

#define WC_EXPORT extern "C" __attribute__((visibility("default")))

// 2: 1 when the service is active; 1 / 0: switch it on / off, 1 on success.
WC_EXPORT int ActiveWzcsvc(int request) {
  try {
    switch (request) {
      case 2:
        return wc::sys::ZeroConfigActive() ? 1 : 0;
      case 1:
      case 0:
        return wc::sys::SetZeroConfigActive(request == 1) ? 1 : 0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;  // nothing may escape into the caller
  }
}

// 1 when the service is active and manages the interface (GUID without braces).
WC_EXPORT int CheckZeroConfig(const char* guidWithoutBraces) {
  if (!guidWithoutBraces || !*guidWithoutBraces) return 0;
  try {
    return wc::sys::ZeroConfigActive() && wc::sys::ZeroConfigManages(guidWithoutBraces) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The two version numbers the program shows. kPackageVersion is this program's
// own (the project version in CMakeLists.txt, also the Debian package's and the
// manual pages'); every program and tool prints it for --version.
// kUtilityVersion is the version of the adapter utility whose behaviour the program
// keeps: the About page shows it as "Utility Version".
#pragma once

#include <cstdio>

#ifndef WC_PACKAGE_VERSION
#error "WC_PACKAGE_VERSION comes from platform/base/CMakeLists.txt"
#endif

namespace wc {

inline constexpr const char* kPackageVersion = WC_PACKAGE_VERSION;
inline constexpr const char* kUtilityVersion = "3.09.08.2004";

// The one line a tool prints for --version: "NAME VERSION (wcpanel)".
inline void PrintToolVersion(const char* tool) { std::printf("%s %s (wcpanel)\n", tool, kPackageVersion); }

}  // namespace wc

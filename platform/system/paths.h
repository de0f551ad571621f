// Windows file paths the program names (such as an installer's flag file) mapped
// below one directory of our own, so "C:\Program Files\x\y.bin" becomes
// "<root>/c/Program Files/x/y.bin". The root is $WCPANEL_ROOT, else
// $XDG_DATA_HOME/wcpanel/root, else ~/.local/share/wcpanel/root.
#pragma once

#include <string>
#include <string_view>

namespace wc::sys {

std::string WindowsRoot();

// An absolute drive path ("X:\..." or "X:/...") mapped below WindowsRoot(): the
// drive letter lower-cased, separators turned into '/', repeated separators
// collapsed. Refused with an empty result: relative, drive-relative ("C:x") and
// UNC paths, "." and ".." components, NUL characters, an unknown root.
std::string MapWindowsPath(std::string_view windowsPath);

}  // namespace wc::sys

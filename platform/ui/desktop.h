// The desktop's services for a program: opening a web address or a new mail
// message with the user's default handler, and the warning sound.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/winuser.h"

namespace wc::ui {

// Error codes of ShellExecute (results of 32 and below).
inline constexpr INT_PTR SE_ERR_OOM = 0;
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;
// Success is any value above this.
inline constexpr INT_PTR SE_ERR_LAST = 32;

// Opens target (a URL such as "https://..." or a "mailto:" address) with the
// desktop's default handler for its scheme (QDesktopServices: a handler the
// program registered for the scheme, else the desktop's own launcher, which
// receives the address as one argument; no command line is ever built), or with
// the launcher set by SetUrlLauncher. Only the verb "open" is known. Returns 33 when the handler took the address,
// SE_ERR_FNF for a target that is no address (empty, malformed, no scheme), and
// SE_ERR_NOASSOC when nothing on the desktop opens that kind of address.
INT_PTR ShellExecute(HWND hwnd, const std::string& verb, const std::string& target, const std::string& parameters,
                     const std::string& directory, int showCommand);

// Replaces the desktop's default handling of addresses (a stand-in a test
// registers; it answers whether it took the address). Empty: the desktop's again.
using UrlLauncher = std::function<bool(const std::string& url)>;
void SetUrlLauncher(UrlLauncher launcher);

// The desktop's alert sound for a message-box type (MB_ICONEXCLAMATION ...).
BOOL MessageBeep(UINT type);

}  // namespace wc::ui

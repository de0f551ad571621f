/*
 * Vets an address, hands it to the replaceable launcher or else to QDesktopServices, and turns the
 * yes-or-no answer into classic result codes.
 */
#include "platform/ui/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/ui/detail.h"

namespace wc::ui {

namespace {
UrlLauncher& launcher() {
  static UrlLauncher l;
  return l;
}
}  // namespace

void SetUrlLauncher(UrlLauncher l) { launcher() = std::move(l); }

INT_PTR ShellExecute(HWND, const std::string& verb, const std::string& target, const std::string&, const std::string&,
                     int) {
  if (!verb.empty() && verb != "open") return SE_ERR_NOASSOC;
  const QUrl url(ToQ(target), QUrl::StrictMode);
  // A bare "readme.txt" parses as a relative URL without a scheme, so it ends here.
  if (target.empty() || !url.isValid() || url.scheme().isEmpty()) return SE_ERR_FNF;
  const bool opened = launcher() ? launcher()(FromQ(url.toString())) : QDesktopServices::openUrl(url);
  if (!opened) return SE_ERR_NOASSOC;
  return SE_ERR_LAST + 1;
}

BOOL MessageBeep(UINT) {
  // Without an application object the beep is skipped, yet the result stays TRUE.
  if (QApplication::instance()) QApplication::beep();
  return TRUE;
}

}  // namespace wc::ui

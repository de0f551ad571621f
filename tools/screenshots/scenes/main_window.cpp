/*
 * Registers one scene that creates the main window without setting up a simulated card, stops its
 * hide timer and then shows it.
 */
#include "tools/screenshots/scenes/main_window.h"

#include <memory>

#include "platform/ui/screenshots.h"
#include "shell/WcPanelDlg.h"

namespace wc::shell {

void RegisterMainWindowScreenshots() {
  wc::ui::RegisterScreenshot({"dialog_102_main", [] {
                                auto dlg = std::make_unique<CWcPanelDlg>();
                                if (!dlg->Create(CWcPanelDlg::IDD)) return std::unique_ptr<CWnd>();
                                // Killed before ShowWindow, so a pending tick cannot alter the
                                // window ahead of the picture.
                                dlg->KillTimer(CWcPanelDlg::TIMER_HIDE);
                                dlg->ShowWindow(SW_SHOWNORMAL);
                                return std::unique_ptr<CWnd>(std::move(dlg));
                              }});
}

}  // namespace wc::shell

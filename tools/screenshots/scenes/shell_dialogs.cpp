/*
 * Registers the About box and the progress dialog, each created on its own when its picture is
 * wanted, with no card or driver set up. A failed Create gives an empty pointer.
 */
#include "tools/screenshots/scenes/shell_dialogs.h"

#include <memory>

#include "platform/ui/screenshots.h"
#include "shell/AboutDlg.h"
#include "shell/ProgressDlg.h"

namespace wc::shell {

void RegisterDialogScreenshots() {
  wc::ui::RegisterScreenshot({"dialog_100_about", [] {
                                auto dlg = std::make_unique<CAboutDlg>();
                                if (!dlg->Create(CAboutDlg::IDD)) return std::unique_ptr<CWnd>();
                                return std::unique_ptr<CWnd>(std::move(dlg));
                              }});
  wc::ui::RegisterScreenshot({"dialog_147_progress", [] {
                                auto dlg = std::make_unique<CProgressDlg>();
                                if (!dlg->Create(CProgressDlg::IDD)) return std::unique_ptr<CWnd>();
                                // The timer is stopped before the position is set, so no tick can
                                // move the bar away from 40.
                                dlg->KillTimer(CProgressDlg::kTimerId);
                                dlg->m_progress.SetPos(40);
                                return std::unique_ptr<CWnd>(std::move(dlg));
                              }});
}

}  // namespace wc::shell

#include "tools/screenshots/scenes/main_window.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ndis/driver.h"
#include "platform/ui/screenshots.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"
#include "tools/screenshots/scenes/scratch_hives.h"

namespace wc::shell {

namespace {

// The simulated driver of the default scenario on a private pair of stores, for as
// long as the window lives: built before the window, taken down after it.
struct LiveCard {
  LiveCard() : hives("wcpanel-main-shot") {
    driver = std::make_shared<wc::sim::SimDriver>(
        wc::sim::ParseScenario(wc::sim::DefaultScenarioText(), "default.json"));
    wc::ndis::installDriver(driver);
  }
  ~LiveCard() { wc::ndis::installDriver(nullptr); }
  wc::screenshots::ScratchHives hives;
  std::shared_ptr<wc::sim::SimDriver> driver;
};

// The main window on the default scenario's card, associated, on its Status page.
class LiveMainWindow : private LiveCard, public CWcPanelDlg {};

std::unique_ptr<CWnd> BuildMainWindow() {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  // As on Windows 2000 (the window looks the same): on XP the card selection loads
  // the optional Zero Configuration library, whose own copy of the store code would
  // keep a connection to this scene's stores after they are gone.
  const char* os = std::getenv("WCPANEL_OS");
  const std::string savedOs = os ? os : "";
  setenv("WCPANEL_OS", "2000", 1);
  auto dlg = std::make_unique<LiveMainWindow>();
  const BOOL created = dlg->Create(CWcPanelDlg::IDD);
  if (os) setenv("WCPANEL_OS", savedOs.c_str(), 1); else unsetenv("WCPANEL_OS");
  if (!created) return nullptr;
  dlg->KillTimer(CWcPanelDlg::TIMER_HIDE);
  // Association takes a scan of about 2 s; the address block refreshes every 8 s.
  loop->advance(9000);
  dlg->ShowWindow(SW_SHOWNORMAL);
  return dlg;
}

}  // namespace

void RegisterMainWindowScreenshots() { wc::ui::RegisterScreenshot({"dialog_102_main", BuildMainWindow}); }

}  // namespace wc::shell

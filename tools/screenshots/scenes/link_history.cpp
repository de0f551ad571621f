#include "tools/screenshots/scenes/link_history.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "driver/WlanAdapter.h"
#include "pages/LinkHistoryDlg.h"
#include "platform/ndis/driver.h"
#include "platform/ui/screenshots.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/WlanProfile.h"
#include "shell/WcPanelDlg.h"
#include "sim/SimDriver.h"
#include "tools/screenshots/scenes/scratch_hives.h"

namespace wc::shell {

namespace {

// The window keeps its own copy of the hour, so the main window that recorded it
// can go before the picture is taken.
class SceneWindow : public CLinkHistoryDlg {
 public:
  explicit SceneWindow(std::unique_ptr<wc::history::LinkHistory> h)
      : CLinkHistoryDlg(h.get()), m_history(std::move(h)) {}

 private:
  std::unique_ptr<wc::history::LinkHistory> m_history;
};

wc::sim::Mac MacOf(const char* text) {
  wc::sim::Mac m{};
  wc::sim::ParseMac(text, &m);
  return m;
}

// An hour of the default scenario's card, recorded by the real main window with
// its Link History window open: the home access point's level drifts and dips,
// the user surveys every few minutes, the radio switch goes off for a while, and a
// profile moves the card to the other home access point.
std::unique_ptr<wc::history::LinkHistory> RecordHour(VirtualLoop& loop) {
  wc::screenshots::ScratchHives hives("wcpanel-history-shot");
  auto driver =
      std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(wc::sim::DefaultScenarioText(), "default.json"));
  wc::ndis::installDriver(driver);
  std::unique_ptr<wc::history::LinkHistory> copy;
  {
    CWcPanelDlg dlg;
    if (dlg.Create(CWcPanelDlg::IDD)) {
      dlg.KillTimer(CWcPanelDlg::TIMER_HIDE);
      dlg.m_linkHistory.Show();
      dlg.sheet().SetActivePage(&dlg.m_pageSurvey);
      const wc::sim::Mac home1 = MacOf("00-0F-66-A1-10-01"), home2 = MacOf("00-0F-66-A1-10-02");
      const wc::sim::Mac cafe = MacOf("00-40-96-3B-7C-11"), office = MacOf("00-90-4C-0E-55-31");
      constexpr int kMinutes = 60;
      for (int second = 0; second < kMinutes * 60; second += 15) {
        const double m = second / 60.0;
        // Someone walks about the flat: a slow drift, and a deep dip at 14-17 min.
        double level = -50 + 7 * std::sin(m / 4.0) + 3 * std::sin(m * 1.7);
        if (m > 14 && m < 17) level -= 22 * std::sin((m - 14) / 3 * 3.14159);
        driver->setSignal(home1, level);
        driver->setSignal(home2, -63 + 4 * std::sin(m / 6.0));
        driver->setSignal(cafe, -80 + 5 * std::sin(m / 3.0 + 1));
        driver->setSignal(office, -70 + 6 * std::cos(m / 5.0));
        if (second == 28 * 60) driver->setHardwareRadio("card0", false);
        if (second == 29 * 60) driver->setHardwareRadio("card0", true);
        if (second == 44 * 60 && dlg.Adapter()) {
          // The user connects the upstairs access point.
          CWlanProfile p("velmor-home upstairs");
          p.m_strSsid = "velmor-home";
          const BYTE upstairs[6] = {0x00, 0x0F, 0x66, 0xA1, 0x10, 0x02};
          std::copy(std::begin(upstairs), std::end(upstairs), p.m_abBssid);
          p.m_iChannel = 11;
          CConfigurationDlg apply(dlg.Adapter(), 1, 14);
          apply.SetProfile(p);
          dlg.m_linkHistory.NoteProfileApplied(p.m_strName);
          apply.ApplyToAdapter();
        }
        // A survey every four minutes, read back once the scan is done.
        if (second % 240 == 0 && dlg.Adapter()) {
          dlg.Adapter()->StartScan();
          loop.callAfter(3000, [&dlg] { dlg.m_pageSurvey.RefreshNetworkList(); });
        }
        loop.advance(15000);
      }
      copy = std::make_unique<wc::history::LinkHistory>(dlg.m_linkHistory.History());
      copy->SetObserver(nullptr);
      dlg.DestroyWindow();
    }
  }
  wc::ndis::installDriver(nullptr);
  return copy;
}

std::unique_ptr<CWnd> BuildLinkHistory() {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  std::unique_ptr<wc::history::LinkHistory> hour = RecordHour(*loop);
  if (!hour) return nullptr;
  auto window = std::make_unique<SceneWindow>(std::move(hour));
  // A fixed wall clock: the hour ends at 11:00 UTC.
  const std::int64_t end = 1799060400000;  // 2027-01-04 11:00:00 UTC
  const std::uint64_t now = uiLoop().nowMs();
  window->m_epochOffsetMs = [end, now] { return end - static_cast<std::int64_t>(now); };
  if (!window->Create(CLinkHistoryDlg::IDD)) return nullptr;
  window->SetSpan(2);
  // The keyboard's readout on the last reading of the link.
  window->m_plotLink.SendMessage(WM_KEYDOWN, VK_END, 0);
  for (int i = 0; i < 120; ++i) window->m_plotLink.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  window->ShowWindow(SW_SHOWNORMAL);
  return window;
}

}  // namespace

void RegisterLinkHistoryScreenshots() { wc::ui::RegisterScreenshot({"dialog_220_link_history", BuildLinkHistory}); }

}  // namespace wc::shell

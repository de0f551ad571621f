#include "tools/screenshots/scenes/status_page.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/Config.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/screenshots.h"
#include "res/dialog_136_status.h"
#include "tools/screenshots/scenes/scratch_hives.h"
#include "sim/SimDriver.h"

namespace wc::pages {

namespace {

// Runs the page against the default scenario's card in a private registry
// until the card has associated and the page has shown a few connected ticks;
// then detaches the page from the driver, which is taken down again.
std::unique_ptr<CWnd> BuildStatusPage() {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  wc::screenshots::ScratchHives hives("wcpanel-status-shot");

  auto page = std::make_unique<CConfig>();
  {
    auto driver = std::make_shared<wc::sim::SimDriver>(
        wc::sim::ParseScenario(wc::sim::DefaultScenarioText(), "default.json"));
    wc::ndis::installDriver(driver);
    const wc::sim::CardStatus card = driver->cards().at(0);
    std::unique_ptr<CWlanAdapter> adapter = CreateWlanAdapter(card.family, card.deviceName);
    adapter->SetDriverKey(card.driverKey);
    adapter->SetOsKind(10000);

    page->SetAdapter(adapter.get());
    page->m_uOsKind = 10000;
    page->m_strAdapterGuid = card.guid.substr(1, card.guid.size() - 2);
    if (page->Create(CConfig::IDD)) {
      // Association takes a scan of about 2 s; the address block refreshes every 8 s.
      loop->advance(9000);
      page->SetProfileName("velmor-home");
      for (UINT id : {CConfig::TIMER_STATUS, CConfig::TIMER_REFRESH, CConfig::TIMER_SCAN_STATE}) page->StopTimer(id);
    }
    page->SetAdapter(nullptr);
    // The picture is of the open card: its Configuration button is on.
    if (CWnd* button = page->GetDlgItem(wc::res::IDC_STATUS_CONFIGURATION)) button->EnableWindow(TRUE);
    adapter.reset();
    wc::ndis::installDriver(nullptr);
  }
  if (!page->GetSafeHwnd()) return nullptr;
  return page;
}

}  // namespace

void RegisterStatusPageScreenshots() { wc::ui::RegisterScreenshot({"page_136_status", BuildStatusPage}); }

}  // namespace wc::pages

/*
 * Builds three monitoring pages, each on a simulated card whose virtual clock is moved forward
 * until there is something to show. WithCard owns the surroundings: hives, driver, adapter and
 * their teardown. The body passed to it attaches the adapter, creates the page, activates it and
 * stops its timer where needed. Where the clock is advanced decides what is seen: before the page
 * exists it fills the air or the station list, after activation it lets the page collect its own
 * samples.
 */
#include "tools/screenshots/scenes/monitoring_pages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"
#include "pages/Statistics.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/screenshots.h"
#include "tools/screenshots/scenes/scratch_hives.h"
#include "sim/SimDriver.h"

namespace wc::pages {

namespace {

// The station list of the shipped access-point scenario: three stations, one of them 802.11b.
const char* kApScenario = R"({
  "seed": 4242,
  "cards": [{"id": "card0", "family": 2, "mac": "00-1D-9C-AA-00-01", "instance": "0001", "regDomain": 16,
             "country": "US", "ip": {"address": "192.168.50.1", "mask": "255.255.255.0"},
             "parameters": {"Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1",
                            "BasicRate": "0", "DtimPeriod": "1", "SsidHidden": "0", "RadioOn": "1"}}],
  "networks": [{"bssid": "00-13-10-AA-00-02", "ssid": "neighbour", "channel": 1, "distance": 50}],
  "stations": [
    {"mac": "00-0C-F1-10-20-01", "type": "g", "distance": 4},
    {"mac": "00-0C-F1-10-20-02", "type": "g", "distance": 12},
    {"mac": "00-40-96-10-20-03", "type": "b", "distance": 20}
  ]
})";

// Runs body with an adapter on the scenario's first card, in a private registry;
// the page it builds is detached from the driver, which is taken down again.
template <class Page>
std::unique_ptr<CWnd> WithCard(const char* name, const std::string& scenario,
                               const std::function<void(Page&, CWlanAdapter&, VirtualLoop&)>& body) {
  // Without a virtual loop there is no way to run the card's time forward, so no page is built.
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  // The name keeps the folders of the scenes apart, and ScratchHives adds the process id: in
  // process 1234 the survey gets wcpanel-survey-shot-1234.
  wc::screenshots::ScratchHives hives("wcpanel-" + std::string(name));
  // Made outside the block because it has to outlive the adapter and the driver inside it.
  auto page = std::make_unique<Page>();
  {
    auto driver = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "scene.json"));
    wc::ndis::installDriver(driver);
    const wc::sim::CardStatus card = driver->cards().at(0);
    std::unique_ptr<CWlanAdapter> adapter = CreateWlanAdapter(card.family, card.deviceName);
    adapter->SetDriverKey(card.driverKey);
    adapter->SetOsKind(10000);
    // A body may return early when Create fails. The teardown below still runs, and the handle
    // check at the end turns the result into nullptr.
    body(*page, *adapter, *loop);
    // The page drops its pointer while the adapter is still alive, since it would dangle after the
    // reset.
    page->SetAdapter(nullptr);
    adapter.reset();
    wc::ndis::installDriver(nullptr);
  }
  if (!page->GetSafeHwnd()) return nullptr;
  return page;
}

// The default scenario's survey once the card's first scan has ended.
std::unique_ptr<CWnd> BuildSiteSurvey() {
  return WithCard<CScanResult>("survey-shot", wc::sim::DefaultScenarioText(),
                               [](CScanResult& page, CWlanAdapter& adapter, VirtualLoop& loop) {
                                 // Run before the page gets the adapter, so the scan results are
                                 // there when the page first asks for them.
                                 loop.advance(4000);
                                 page.SetAdapter(&adapter);
                                 if (!page.Create(CScanResult::IDD)) return;
                                 // Two stored profiles, as the main window would list them.
                                 for (const char* name : {"velmor-home", "kestrel-office"}) {
                                   // The name goes into the vector and the list at the same
                                   // position, so row and index agree: the item count is 0 for the
                                   // first name and 1 for the second.
                                   page.m_profileNames.push_back(name);
                                   page.m_listProfiles.InsertItem(page.m_listProfiles.GetItemCount(), name);
                                 }
                                 // The page stands alone with no sheet to activate it, so the call
                                 // is made by hand.
                                 page.OnSetActive();
                                 // Selects a row once activation has run. The second pair of flags
                                 // is the mask that names the bits to change.
                                 page.m_listNetworks.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                                  LVIS_SELECTED | LVIS_FOCUSED);
                                 // Killed after OnSetActive, so a timer started there is stopped
                                 // too.
                                 page.KillTimer(CScanResult::TIMER_BUTTONS);
                               });
}

// The access-point scenario's stations, a few seconds after they joined.
std::unique_ptr<CWnd> BuildStationList() {
  return WithCard<CScanResultApList>("stations-shot", kApScenario,
                                     [](CScanResultApList& page, CWlanAdapter& adapter, VirtualLoop& loop) {
                                       // Gives the three stations time to join before the page
                                       // looks at the list.
                                       loop.advance(5000);
                                       page.SetAdapter(&adapter);
                                       if (!page.Create(CScanResultApList::IDD)) return;
                                       page.OnSetActive();
                                       page.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                                LVIS_SELECTED | LVIS_FOCUSED);
                                       // The selection mark is a setting of its own in a list
                                       // control, so row 0 is marked as well as selected.
                                       page.m_list.SetSelectionMark(0);
                                     });
}

// The default scenario's card after a minute of traffic.
std::unique_ptr<CWnd> BuildStatistics() {
  return WithCard<CStatistics>("statistics-shot", wc::sim::DefaultScenarioText(),
                               [](CStatistics& page, CWlanAdapter& adapter, VirtualLoop& loop) {
                                 loop.advance(4000);
                                 page.SetAdapter(&adapter);
                                 if (!page.Create(CStatistics::IDD)) return;
                                 page.OnSetActive();
                                 // The minute runs with the page active, so its timer ticks and
                                 // samples build up. Advancing before OnSetActive would leave the
                                 // page without that history. The timer is stopped only
                                 // afterwards.
                                 loop.advance(60000);
                                 page.StopTimer();
                               });
}

}  // namespace

// Only the builder functions are stored here; each sets up and removes its own card when it is
// called.
void RegisterMonitoringPageScreenshots() {
  wc::ui::RegisterScreenshot({"page_107_survey", BuildSiteSurvey});
  wc::ui::RegisterScreenshot({"page_157_stations", BuildStationList});
  wc::ui::RegisterScreenshot({"page_146_statistics", BuildStatistics});
}

}  // namespace wc::pages

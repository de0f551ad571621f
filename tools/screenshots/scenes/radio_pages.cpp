/*
 * Builds the Radio page in four variants, the regulatory domain dialog, and the QoS and About
 * pages, each on a one-card scenario made by OneCard. WithCard sets up hives, driver and adapter,
 * calls the builder and takes everything down again. It sees the result only as a plain window, so
 * each builder must detach its own page or dialog from the adapter before returning it.
 */
#include "tools/screenshots/scenes/radio_pages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/About.h"
#include "pages/Qos.h"
#include "pages/Radio.h"
#include "pages/RegDomainDlg.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/screenshots.h"
#include "tools/screenshots/scenes/scratch_hives.h"
#include "sim/SimDriver.h"

namespace wc::pages {

namespace {

// The fields are raw JSON members placed after the parameters object, with the comma added only if
// there are any. Family 7 with "country": "JP" gives {"family": 7, "parameters": {...}, "country":
// "JP"}. Nothing is escaped, so callers pass valid JSON. The network has the card's Ssid, so there
// is one to join.
std::string OneCard(int family, const std::string& fields) {
  return R"({"seed": 5, "cards": [{"family": )" + std::to_string(family) +
         R"(, "parameters": {"Ssid": "velmor-home", "RadioOn": "1"})" + (fields.empty() ? "" : ", " + fields) +
         R"(}], "networks": [{"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "signal": -48}]})";
}

// Runs build against the scenario's first card in a private registry, on the
// virtual clock; the window it returns is detached from the driver, which is
// taken down again before the picture is taken.
std::unique_ptr<CWnd> WithCard(const std::string& scenario,
                               const std::function<std::unique_ptr<CWnd>(CWlanAdapter&, wc::sim::SimDriver&)>& build) {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  wc::screenshots::ScratchHives hives("wcpanel-radio-shot");
  // Declared outside the block, so the window survives the adapter and the driver.
  std::unique_ptr<CWnd> wnd;
  {
    auto driver = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "shot.json"));
    wc::ndis::installDriver(driver);
    const wc::sim::CardStatus card = driver->cards().at(0);
    std::unique_ptr<CWlanAdapter> adapter = CreateWlanAdapter(card.family, card.deviceName);
    adapter->SetDriverKey(card.driverKey);
    adapter->SetOsKind(10000);
    // By the time this returns, the window must hold no pointer to the adapter, which is destroyed
    // on the next line.
    wnd = build(*adapter, *driver);
    adapter.reset();
    wc::ndis::installDriver(nullptr);
  }
  // A builder that failed gives null already; this also catches a window object without a handle.
  if (wnd && !wnd->GetSafeHwnd()) return nullptr;
  return wnd;
}

// The Radio page after its first ticks, with the radio flag of the main window.
std::unique_ptr<CWnd> RadioPage(int family, bool radioOn, const std::string& fields = "") {
  return WithCard(OneCard(family, fields), [radioOn](CWlanAdapter& adapter, wc::sim::SimDriver&) {
    auto page = std::make_unique<CRadio>();
    // The card's radio is switched off before the page is attached, so the page finds it off from
    // the start.
    if (!radioOn) adapter.SetRadio(FALSE);
    // No main window exists here to supply these, so flag and index are set by hand to agree with
    // the card's radio state.
    page->m_iRadioFlag = radioOn ? 1 : 0;
    page->m_iRadioIndex = page->m_iRadioFlag;
    page->SetAdapter(&adapter);
    if (!page->Create(CRadio::IDD)) return std::unique_ptr<CWnd>();
    page->OnSetActive();
    // The timer must still be running here for the page to get its ticks; it is killed right
    // after. The loop is not null, as WithCard has checked it.
    virtualLoop()->advance(2000);
    page->KillTimer(CRadio::TIMER_RADIO);
    page->SetAdapter(nullptr);
    return std::unique_ptr<CWnd>(std::move(page));
  });
}

std::unique_ptr<CWnd> DomainDialog() {
  return WithCard(OneCard(7, R"("country": "JP")"), [](CWlanAdapter& adapter, wc::sim::SimDriver&) {
    auto dlg = std::make_unique<CRegDomainDlg>(&adapter, nullptr);
    // Set by hand to match the JP country code given to the card.
    dlg->m_strCurrentCountry = "Japan";
    if (!dlg->Create(CRegDomainDlg::IDD)) return std::unique_ptr<CWnd>();
    // The dialog took the adapter in its constructor, so the member is cleared directly.
    dlg->m_pAdapter = nullptr;
    return std::unique_ptr<CWnd>(std::move(dlg));
  });
}

std::unique_ptr<CWnd> QosPage() {
  return WithCard(OneCard(2, ""), [](CWlanAdapter& adapter, wc::sim::SimDriver&) {
    auto page = std::make_unique<CQos>();
    page->SetAdapter(&adapter);
    if (!page->Create(CQos::IDD)) return std::unique_ptr<CWnd>();
    // Activated while the adapter is still attached, so the page can read from the card; no
    // virtual time is needed.
    page->OnSetActive();
    page->SetAdapter(nullptr);
    return std::unique_ptr<CWnd>(std::move(page));
  });
}

std::unique_ptr<CWnd> AboutPage() {
  // The scenario states a driver version so that the page has one to read.
  return WithCard(OneCard(2, R"("driverVersion": "5.16")"), [](CWlanAdapter& adapter, wc::sim::SimDriver&) {
    auto page = std::make_unique<CAbout>();
    page->SetAdapter(&adapter);
    if (!page->Create(CAbout::IDD)) return std::unique_ptr<CWnd>();
    page->OnSetActive();
    // Detached without a refresh: the version read from the card stays shown.
    page->CWcPage::SetAdapter(nullptr);
    return std::unique_ptr<CWnd>(std::move(page));
  });
}

}  // namespace

void RegisterRadioPageScreenshots() {
  // The radio scenes differ in the family, 1, 2 or 7. The off variant also sets a country.
  wc::ui::RegisterScreenshot({"page_196_radio_11b", [] { return RadioPage(1, true); }});
  wc::ui::RegisterScreenshot({"page_196_radio_11g_on", [] { return RadioPage(2, true); }});
  wc::ui::RegisterScreenshot({"page_196_radio_11g_off", [] { return RadioPage(2, false, R"("country": "FR")"); }});
  wc::ui::RegisterScreenshot({"page_196_radio_dualband", [] { return RadioPage(7, true); }});
  wc::ui::RegisterScreenshot({"dialog_191_regdomain", DomainDialog});
  wc::ui::RegisterScreenshot({"page_198_qos", QosPage});
  wc::ui::RegisterScreenshot({"page_131_about", AboutPage});
}

}  // namespace wc::pages

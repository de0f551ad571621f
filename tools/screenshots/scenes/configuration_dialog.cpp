/*
 * Registers the pictures of the Configuration dialog and builds each one on demand. A Scene pairs
 * a simulated card with an editor mode, a page and an optional preparation step, and Build turns
 * it into a dialog whose window exists but which no longer refers to card or driver. Every picture
 * gets its own driver, adapter and scratch registry, so a scene's preparation starts from its
 * scenario and not from what an earlier scene wrote.
 */
#include "tools/screenshots/scenes/configuration_dialog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/screenshots.h"
#include "tools/screenshots/scenes/scratch_hives.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "sim/SimDriver.h"

namespace wc::profiles {

namespace {

// Small scenarios for the cards the default scenario does not have.
constexpr char kDualBand[] = R"({"seed": 7007, "cards": [{"family": 7, "regDomain": 16,
  "parameters": {"Ssid": "atlas-5g", "BssType": "1", "Band": "3", "RadioOn": "1"}}],
  "networks": [{"bssid": "00-0F-66-7D-50-01", "ssid": "atlas-5g", "channel": 36, "distance": 5}]})";
constexpr char kAccessPoint[] = R"({"seed": 4242, "cards": [{"family": 2, "regDomain": 16,
  "parameters": {"Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1",
                 "BasicRate": "1", "DtimPeriod": "3", "SsidHidden": "0", "BeaconPeriod": "200", "RadioOn": "1"}}],
  "networks": []})";
// The card's Ssid and Channel (lan-party, 9) are repeated in the one network listed, so change
// both places together.
constexpr char kAdHoc[] = R"({"seed": 12, "cards": [{"family": 2, "regDomain": 16,
  "parameters": {"Ssid": "lan-party", "BssType": "2", "Channel": "9", "RadioOn": "1"}}],
  "networks": [{"bssid": "02-1D-9C-5E-00-01", "ssid": "lan-party", "channel": 9, "mode": "adhoc", "distance": 12}]})";
constexpr char k11b[] = R"({"seed": 11, "cards": [{"family": 1, "regDomain": 48,
  "parameters": {"Ssid": "cafe-corner", "BssType": "1", "RadioOn": "1"}}],
  "networks": [{"bssid": "00-40-96-3B-7C-11", "ssid": "cafe-corner", "channel": 1, "distance": 10, "bOnly": true}]})";

struct Scene {
  const char* scenario;  // nullptr: the default scenario
  int mode;
  int page;              // the page shown: 0 General, 1 Encryption, 2 Advanced, 3 Misc.
  // Runs with the card up, before the dialog is made (profiles, driver parameters).
  std::function<void(CWlanAdapter&, CConfigurationDlg&)> prepare;
};

// Runs the dialog against a simulated card in a private registry until the card
// has settled, then detaches it from the driver, which is taken down again.
std::unique_ptr<CWnd> Build(const Scene& s) {
  VirtualLoop* loop = virtualLoop();
  if (!loop) return nullptr;
  // Declared ahead of the inner block so that it outlasts the adapter and driver, which go at the
  // end of that block. The returned dialog outlives it.
  wc::screenshots::ScratchHives hives("wcpanel-config-shot");

  std::unique_ptr<CConfigurationDlg> dlg;
  {
    auto driver = std::make_shared<wc::sim::SimDriver>(
        wc::sim::ParseScenario(s.scenario ? s.scenario : wc::sim::DefaultScenarioText(), "scene.json"));
    wc::ndis::installDriver(driver);
    // Only the first card is used, and at(0) throws when there is none, so a scenario must list at
    // least one.
    const wc::sim::CardStatus card = driver->cards().at(0);
    std::unique_ptr<CWlanAdapter> adapter = CreateWlanAdapter(card.family, card.deviceName);
    adapter->SetDriverKey(card.driverKey);
    adapter->SetOsKind(10000);
    // Six seconds of virtual time, in milliseconds. Preparation and window creation come
    // afterwards, so they work with the settled card.
    loop->advance(6000);  // the card scans and associates
    dlg = std::make_unique<CConfigurationDlg>(adapter.get(), 1, 11);
    // The band capabilities follow from the card's family, not from the scene, and are set before
    // Create, like the mode and the applied name.
    if (ChipTraitsOf(static_cast<ChipFamily>(card.family)).band5GHz) dlg->m_bandCaps = CConfigurationDlg::kDualBandCaps;
    dlg->m_iMode = s.mode;
    dlg->m_strAppliedName = "velmor-home";
    // A scene registered with nullptr has an empty function here and keeps the scenario's values.
    if (s.prepare) s.prepare(*adapter, *dlg);
    if (dlg->Create(CConfigurationDlg::IDD) && dlg->Sheet()) dlg->Sheet()->SetActivePage(s.page);
    // The dialog holds a plain pointer to an adapter that this block owns. It is cleared before
    // the adapter is destroyed, since the dialog is returned and rendered later; the driver is
    // uninstalled last.
    dlg->m_pAdapter = nullptr;
    adapter.reset();
    wc::ndis::installDriver(nullptr);
  }
  // A dialog whose Create failed has no window, so the scene yields nullptr instead.
  if (!dlg->GetSafeHwnd()) return nullptr;
  return dlg;
}

// A stored WEP profile put into the editor as the Site Survey page does it.
void EditStoredProfile(CWlanAdapter& a, CConfigurationDlg& d) {
  CWlanProfile p("kestrel office");
  p.m_strSsid = "kestrel-office";
  p.m_iChannel = 11;
  p.m_iEncryption = 1;
  p.m_iAuthenMode = 2;
  p.m_iPreamble = 2;
  p.m_iFragThreshold = 2346;
  p.m_iRtsThreshold = 2347;
  p.m_iRcvAnt = 2;
  p.m_iPowerLimit = 4;
  p.m_iDurationLimit = 500;
  // The length counts bytes, not digits: ten hex digits make 5. The key is encoded through the
  // adapter, so it cannot be prepared without one.
  a.EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]);
  d.SetProfile(p);
}

// A scanned WEP network put into the editor to connect to it.
void ConnectToScanned(CWlanAdapter&, CConfigurationDlg& d) {
  CWlanProfile p("kestrel-office");
  p.m_strSsid = "kestrel-office";
  p.m_iChannel = 11;
  p.m_iEncryption = 1;
  const BYTE bssid[6] = {0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31};
  std::copy(bssid, bssid + 6, p.m_abBssid);
  d.SetProfile(p);
  // Plain hex digits go straight into the page's key field, without the EncodeKey step that
  // EditStoredProfile uses.
  d.m_pPageWep->m_strKeyText[0] = "0A1B2C3D4E";
}

// WEP on in the driver's parameters with a stored key, as the editor reads it back.
void StoredWepParameters(CWlanAdapter& a, CConfigurationDlg&) {
  std::string stored;
  // 26 hex digits make 13 bytes, the same number written to WepKeyLength below; a key of another
  // size needs both changed.
  a.EncodeKey("1f2e3d4c5b6a79880a1b2c3d4e", 13, &stored);
  a.WriteDriverParam("EncryptionMode", "5", FALSE);
  a.WriteDriverParam("WepKeyLength", "13", FALSE);
  a.WriteDriverParam("WepDefaultKeyId", "0", FALSE);
  a.WriteDriverParam("WepDefaultKey0", stored, FALSE);
  a.WriteDriverParam("CCXFlags", "65792", FALSE);
  a.WriteDriverParam("CCXMeaLimit", "300", FALSE);
}

void Register(const char* name, Scene s) {
  // The scene is captured by value because Build runs only when the picture is rendered, long
  // after this call has returned.
  wc::ui::RegisterScreenshot({name, [s] { return Build(s); }});
}

}  // namespace

void RegisterConfigurationDialogScreenshots() {
  Register("dialog_155_configuration", {nullptr, CFG_MODE_CURRENT, 0, nullptr});
  Register("dialog_155_profile_editing", {nullptr, CFG_MODE_EDIT_PROFILE, 0, EditStoredProfile});
  Register("dialog_155_connect", {nullptr, CFG_MODE_CONNECT, 1, ConnectToScanned});
  Register("page_156_general_dual_band", {kDualBand, CFG_MODE_CURRENT, 0, nullptr});
  Register("page_156_general_access_point", {kAccessPoint, CFG_MODE_CURRENT, 0, nullptr});
  Register("page_156_general_connect", {nullptr, CFG_MODE_CONNECT, 0, ConnectToScanned});
  Register("page_132_encryption_wep_off", {nullptr, CFG_MODE_CURRENT, 1, nullptr});
  Register("page_132_encryption_stored_key", {nullptr, CFG_MODE_CURRENT, 1, StoredWepParameters});
  Register("page_132_encryption_profile_editing", {nullptr, CFG_MODE_EDIT_PROFILE, 1, EditStoredProfile});
  Register("page_144_advanced_station", {nullptr, CFG_MODE_CURRENT, 2, nullptr});
  Register("page_144_advanced_access_point", {kAccessPoint, CFG_MODE_CURRENT, 2, nullptr});
  Register("page_144_advanced_ad_hoc", {kAdHoc, CFG_MODE_CURRENT, 2, nullptr});
  Register("page_144_advanced_11b", {k11b, CFG_MODE_CURRENT, 2, nullptr});
  // Differs from the next entry only in its preparation, which writes CCXFlags and CCXMeaLimit;
  // the next one shows the page with the default scenario's own parameters.
  Register("page_199_misc", {nullptr, CFG_MODE_CURRENT, 3, StoredWepParameters});
  Register("page_199_misc_measurement_off", {nullptr, CFG_MODE_CURRENT, 3, nullptr});
  Register("page_199_misc_without_ccx", {k11b, CFG_MODE_CURRENT, 3, nullptr});
}

}  // namespace wc::profiles

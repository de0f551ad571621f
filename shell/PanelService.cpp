#include "shell/PanelService.h"

#include <algorithm>

#include "driver/WlanAdapter.h"
#include "platform/base/eventloop.h"
#include "platform/ndis/driver.h"
#include "profiles/ProfileStore.h"
#include "shell/WcPanelDlg.h"

using wc::ipc::PanelError;

std::string DriverInUse() {
  const std::shared_ptr<wc::ndis::Driver> driver = wc::ndis::installedDriver();
  if (!driver) return "none";
  const std::string name = driver->name();
  return name.empty() ? "unnamed" : name;
}

CPanelService::CPanelService(CWcPanelDlg& dlg) : dlg_(dlg) {
  dlg_.LinkEvents().AddObserver(this);
  // On the loop's first turn, after the window and its icon: the bus's round trips
  // do not delay the start.
  startCall_ = wc::currentLoop().callAfter(0, [this] {
    startCall_ = 0;
    if (wc::ipc::PanelBus::instance().start(this)) wc::ipc::PanelBus::instance().stateChanged();
  });
}

CPanelService::~CPanelService() {
  if (startCall_) wc::currentLoop().cancel(startCall_);
  if (scanCall_) wc::currentLoop().cancel(scanCall_);
  dlg_.LinkEvents().RemoveObserver(this);
  wc::ipc::PanelBus::instance().stop();
}

wc::ipc::PanelState CPanelService::State() {
  wc::ipc::PanelState s;
  const CConfig& status = dlg_.m_pageStatus;
  const auto& tracker = dlg_.LinkEvents().Tracker();
  s.driver = DriverInUse();
  s.radio = dlg_.CardOpen() && dlg_.Radio().on;
  s.profile = status.ProfileName();
  if (!dlg_.CardOpen()) {
    s.linkState = "no card";
    return s;
  }
  s.card = dlg_.Selection().selected ? dlg_.Selection().selected->m_strFriendlyName : std::string();
  s.network = status.m_strSsid;
  s.ipAddress = status.m_strIp;
  const bool up = tracker.state() == wc::shell::LinkTracker::State::Up ||
                  (tracker.state() == wc::shell::LinkTracker::State::Unknown &&
                   status.m_strLinkStatus.rfind("Connected", 0) == 0);
  if (!dlg_.Radio().on)
    s.linkState = "radio off";
  else if (tracker.applyPending())
    s.linkState = "connecting";
  else
    s.linkState = up ? "connected" : "disconnected";
  if (up && s.linkState == "connected") {
    s.accessPoint = status.m_strBssid;
    s.channel = status.m_iChannel;
    s.rate = tracker.last().rate;
    s.signal = status.m_iSignal;
    s.quality = status.m_iLinkQuality;
  }
  return s;
}

bool CPanelService::Busy() const {
  // The main window's own modal run is the program's life; any further one is a
  // dialog, box or menu the user has up.
  return acting_ || uiLoop().modalDepth() > (dlg_.IsModal() ? 1 : 0);
}

PanelError CPanelService::CheckCard(bool needsRadio) const {
  if (!dlg_.CardOpen()) return {wc::ipc::kErrorNoCard, "no card is open"};
  if (needsRadio && !dlg_.Radio().on) return {wc::ipc::kErrorRadioOff, "the radio is off"};
  return {};
}

PanelError CPanelService::Networks(std::vector<wc::ipc::PanelRow>* rows) {
  if (PanelError e = CheckCard(false); !e.ok()) return e;
  // The page's list shows what is read here too, when the page is open.
  if (dlg_.m_pageSurvey.GetSafeHwnd()) dlg_.m_pageSurvey.RefreshNetworkList();
  const WLAN_BSSID_LIST records =
      dlg_.m_pageSurvey.GetSafeHwnd() ? dlg_.m_pageSurvey.ScanCopy() : dlg_.m_pageSurvey.ReadNetworks();
  static const char* const kKeys[wc::pages::kSurveyColumns] = {"bssid",   "ssid",   "mode", "wep",
                                                               "channel", "signal", "rates"};
  for (const WLAN_BSSID_ENTRY& e : records) {
    const wc::pages::SurveyRow texts = wc::pages::SurveyRowOf(e);
    wc::ipc::PanelRow row;
    for (int c = 0; c < wc::pages::kSurveyColumns; ++c) row.emplace_back(kKeys[c], texts[c]);
    rows->push_back(std::move(row));
  }
  return {};
}

void CPanelService::Rescan(std::function<void(const PanelError&)> done) {
  if (PanelError e = CheckCard(true); !e.ok()) return done(e);
  if (scanCall_) return done({wc::ipc::kErrorBusy, "a scan is running"});
  // The set reports no verdict; the driver's silence shows in the failed count.
  const DWORD failedBefore = dlg_.Adapter()->FailedSets();
  dlg_.Adapter()->StartScan();
  if (dlg_.Adapter()->FailedSets() != failedBefore)
    return done({wc::ipc::kErrorNotTaken, "the card did not start a scan"});
  const unsigned change = dlg_.Selection().changes;
  scanCall_ = wc::currentLoop().callAfter(kScanWaitMs, [this, change, done] {
    scanCall_ = 0;
    if (dlg_.Selection().changes != change || !dlg_.CardOpen()) return done({wc::ipc::kErrorNoCard, "the card went away"});
    if (dlg_.m_pageSurvey.GetSafeHwnd()) dlg_.m_pageSurvey.RefreshNetworkList();
    done({});
  });
}

std::vector<std::string> CPanelService::Profiles() {
  std::vector<std::string> names;
  wc::profiles::EnumerateProfileNames(&names);
  return names;
}

PanelError CPanelService::Connect(const std::string& profile) {
  if (PanelError e = CheckCard(true); !e.ok()) return e;
  const std::vector<std::string> names = Profiles();
  if (std::find(names.begin(), names.end(), profile) == names.end())
    return {wc::ipc::kErrorNoSuchProfile, "no profile named \"" + profile + "\""};
  // A dialog, box or menu of the program is up (or a call of ours runs one): what
  // it is waiting for is not changed under it.
  if (Busy()) return {wc::ipc::kErrorBusy, "the program is waiting for an answer"};
  acting_ = true;
  dlg_.ConnectTrayProfile(profile);
  acting_ = false;
  wc::ipc::PanelBus::instance().stateChanged();
  return {};
}

PanelError CPanelService::SetRadio(bool on) {
  if (PanelError e = CheckCard(false); !e.ok()) return e;
  if (Busy()) return {wc::ipc::kErrorBusy, "the program is waiting for an answer"};
  acting_ = true;
  // The caller is told, not a box on the desktop.
  const BOOL taken = dlg_.SwitchRadio(on ? TRUE : FALSE, FALSE);
  acting_ = false;
  wc::ipc::PanelBus::instance().stateChanged();
  if (!taken)
    return {wc::ipc::kErrorNotTaken, on ? "the card did not switch its radio on" : "the card did not switch its radio off"};
  return {};
}

PanelError CPanelService::Show() {
  // As the menu's Open, after this call has been answered (an 802.11b card may ask
  // about its radio first).
  CWcPanelDlg* dlg = &dlg_;
  wc::currentLoop().post([dlg] {
    if (dlg->GetSafeHwnd()) dlg->OpenFromTray();
  });
  return {};
}

void CPanelService::OnLinkSample(const wc::shell::LinkSample&) { wc::ipc::PanelBus::instance().stateChanged(); }

void CPanelService::OnLinkEvent(const wc::shell::LinkEvent& e) {
  wc::ipc::PanelBus::instance().stateChanged();
  wc::ipc::PanelBus::instance().linkEvent(wc::shell::LinkEventName(e.kind),
                                          {{"network", e.sample.network},
                                           {"access_point", e.sample.accessPoint},
                                           {"card", e.card},
                                           {"profile", e.profile},
                                           {"reason", e.reason}},
                                          e.sample.connected ? e.sample.signal : 0);
}

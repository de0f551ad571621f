// Handlers of the main window's private messages.
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/registry/appprofile.h"
#include "platform/registry/registry.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_136_status.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

namespace {
constexpr char kAppRoot[] = "Software\\velmor\\wcpanel";

// Section of entry i of an access-control list: a four-digit index.
std::string AclSection(const std::string& list, int i) {
  const char* pad = i < 10 ? "000" : i < 100 ? "00" : "0";
  return "AccessControl\\" + list + "\\" + pad + std::to_string(i);
}

// The application's profile functions, or the same root without an application object.
class Profile {
 public:
  Profile() {
    if (!AfxGetApp()) fallback_.SetRegistryKey("velmor");
  }
  std::string GetString(const std::string& section, const std::string& entry) {
    return AfxGetApp() ? AfxGetApp()->GetProfileString(section, entry, "") : fallback_.GetProfileString(section, entry, "");
  }
  void WriteInt(const std::string& section, const std::string& entry, int v) {
    if (AfxGetApp()) AfxGetApp()->WriteProfileInt(section, entry, v); else fallback_.WriteProfileInt(section, entry, v);
  }
  void WriteString(const std::string& section, const std::string& entry, const std::string& v) {
    if (AfxGetApp()) AfxGetApp()->WriteProfileString(section, entry, v); else fallback_.WriteProfileString(section, entry, v);
  }

 private:
  wc::reg::AppProfile fallback_{"wcpanel"};
};

bool ValidAclList(const std::string& list) { return list == "Accept" || list == "Deny"; }

// The name of entry i's key: four decimal digits.
std::string AclEntryName(int i) { return wc::Format("%04d", i); }

// The names of the entry keys below a list's key, in the order the store lists them.
std::vector<std::string> AclEntryNames(const std::string& listKey) {
  std::vector<std::string> names;
  wc::reg::HKEY key = nullptr;
  if (wc::reg::RegOpenKeyEx(wc::reg::HKEY_CURRENT_USER, listKey.c_str(), 0, wc::reg::KEY_READ, &key) != ERROR_SUCCESS)
    return names;
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    DWORD len = sizeof name;
    const LONG rc = wc::reg::RegEnumKeyEx(key, i, name, &len);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) names.emplace_back(name, len);
    else if (rc != ERROR_MORE_DATA) break;
  }
  wc::reg::RegCloseKey(key);
  return names;
}

// A stored address: exactly twelve hexadecimal digits.
bool ParseStoredMac(const std::string& text, wc::drv::MacAddress* mac) {
  if (text.size() != 12 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  CWlanAdapter::HexToBytes(text, mac->data(), 6);
  return true;
}
}  // namespace

LRESULT CWcPanelDlg::OnStartLinkWatch(WPARAM, LPARAM) {
  if (m_pAdapter) m_pAdapter->StartScan();
  m_monitor.reapplying = FALSE;
  m_monitor.linkWatchTicks = 0;
  SetTimer(TIMER_LINK_WATCH, kLinkWatchFirstMs);
  return 0;
}

LRESULT CWcPanelDlg::OnTrayStatus(WPARAM wParam, LPARAM lParam) {
  if (lParam < 1 || lParam > 4) return 0;
  const auto* text = reinterpret_cast<const std::string*>(wParam);
  UpdateTrayIcon(text ? *text : std::string(), static_cast<UINT>(wc::res::IDR_MAINFRAME + lParam), NIM_MODIFY);
  return 0;
}

LRESULT CWcPanelDlg::OnProfileStore(WPARAM wParam, LPARAM lParam) {
  auto* profile = reinterpret_cast<CWlanProfile*>(wParam);
  if (!profile) return 0;
  switch (lParam) {
    case 1: SaveProfile(*profile); break;
    case 2: DeleteProfile(*profile); break;
    case 3: LoadProfile(*profile); break;
    default: break;
  }
  return 0;
}

void CWcPanelDlg::SaveProfile(const CWlanProfile& profile) {
  if (wc::profiles::SaveProfile(profile, m_card.chipFamily) && m_card.chipFamily == 7)
    m_pageSurvey.m_iLastSavedBand = profile.m_iBand;
}

void CWcPanelDlg::LoadProfile(CWlanProfile& profile) { wc::profiles::LoadProfile(&profile, m_card.chipFamily); }

void CWcPanelDlg::DeleteProfile(const CWlanProfile& profile) {
  // A name that cannot be one profile's key names no profile (an empty one would
  // name the whole store).
  if (!wc::profiles::IsProfileKeyName(profile.m_strName)) return;
  DeleteRegistryKey(profile.m_strName, "", FALSE);
  auto& names = m_pageSurvey.m_profileNames;
  if (auto it = std::find(names.begin(), names.end(), profile.m_strName); it != names.end()) names.erase(it);
  m_pageStatus.SetProfileName("");
  if (m_pageStatus.GetSafeHwnd()) m_pageStatus.UpdateData(FALSE);
}

void CWcPanelDlg::DeleteRegistryKey(const std::string& name, const std::string& group, BOOL accessControl) {
  wc::profiles::DeleteRegistryKey(name, group, accessControl);
}

LRESULT CWcPanelDlg::OnCardGone(WPARAM, LPARAM) {
  CloseCard();
  return 0;
}

LRESULT CWcPanelDlg::OnMediaChanged(WPARAM, LPARAM) {
  if (!CardOpen()) return 0;
  int status = 0;
  if (!m_pAdapter->GetMediaConnectStatus(&status)) return 0;
  if (status == 0) {
    m_pageStatus.m_bLinkDown = FALSE;
    m_pageStatus.StartTimer(CConfig::TIMER_STATUS, CConfig::kStatusPeriodMs);
    m_pageStatus.RefreshOnConnect();
    m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
  } else if (status == 1) {
    m_pageStatus.m_bLinkDown = TRUE;
    m_pageStatus.ShowDisconnected();
  }
  return 0;
}

LRESULT CWcPanelDlg::OnShowProfile(WPARAM wParam, LPARAM) {
  if (m_sheet.GetSafeHwnd()) m_sheet.SetActivePage(0);
  if (const auto* name = reinterpret_cast<const std::string*>(wParam)) m_pageStatus.SetProfileName(*name);
  return 0;
}

LRESULT CWcPanelDlg::OnConnectProfile(WPARAM wParam, LPARAM lParam) {
  CWnd* button = m_pageStatus.GetDlgItem(wc::res::IDC_STATUS_CONFIGURATION);
  if (button) button->EnableWindow(FALSE);
  std::string name;
  if (wParam == 1) {
    m_monitor.connectFromSurvey = TRUE;
    m_monitor.connectIndex = static_cast<int>(lParam);
    name = m_pageSurvey.m_strConnectingSsid;
  } else {
    m_monitor.connectFromSurvey = FALSE;
    m_monitor.connectDlg = reinterpret_cast<CConfigurationDlg*>(lParam);
    CConfigurationDlg* source =
        m_monitor.connectDlg && m_monitor.connectDlg->m_iMode == CFG_MODE_CURRENT ? m_pageStatus.m_pConfigDlg : m_pageSurvey.m_pConfigDlg;
    if (source && source->m_pPageGeneral) name = source->m_pPageGeneral->m_strSsid;
  }
  if (m_pageStatus.GetSafeHwnd()) {
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_SSID, name);
    m_pageStatus.StopTimer(CConfig::TIMER_STATUS);
    m_pageStatus.StopTimer(CConfig::TIMER_SCAN_STATE);
    if (button) button->EnableWindow(FALSE);
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_LINK, "Connecting......");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_NETWORK_TYPE, "");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_CHANNEL, "");
    m_pageStatus.SetDlgItemText(wc::res::IDC_STATUS_TX_RATE, "");
  }
  m_monitor.connectDone = FALSE;
  // A new request replaces one that waits to be sent again.
  m_monitor.pendingApply.reset();
  m_monitor.retryDue = FALSE;
  SetTimer(TIMER_CONNECT, wParam == 1 ? kConnectFromSurveyMs : kConnectFromDialogMs);
  return 0;
}

LRESULT CWcPanelDlg::OnSetRadio(WPARAM wParam, LPARAM) {
  if (SwitchRadio(wParam != 0)) m_pageRadio.m_iRadioFlag = wParam ? 1 : 0;
  return 1;
}

LRESULT CWcPanelDlg::OnAclStore(WPARAM wParam, LPARAM lParam) {
  // A page's request travels with the message; the exchange members carry it otherwise.
  auto* request = reinterpret_cast<AclStoreRequest*>(wParam);
  // The request's fields stand in for the exchange while the message is handled.
  struct Exchange {
    AclExchange& acl;
    const AclStoreRequest* r;
    AclExchange saved;
    Exchange(AclExchange& a, const AclStoreRequest* req) : acl(a), r(req), saved(a) {
      if (!r) return;
      acl.list = r->list;
      acl.entry = r->entry;
      acl.buffer = r->buffer;
      acl.trim = r->trim;
    }
    ~Exchange() {
      if (!r) return;
      acl.list = saved.list;
      acl.entry = saved.entry;
      acl.buffer = saved.buffer;
      acl.trim = saved.trim;
    }
  } exchange(m_acl, request);
  // Only the two lists exist; another name could reach other keys of the root.
  if (!ValidAclList(m_acl.list)) return 0;
  const std::string listKey = std::string(kAppRoot) + "\\AccessControl\\" + m_acl.list;
  if (lParam == 1) {
    if (!m_acl.buffer) return 0;
    Profile profile;
    const int count = static_cast<int>(std::min<DWORD>(m_acl.buffer->Count, WLAN_ACCESS_LIST::kMax));
    // One transaction: the list is stored whole or not at all, and a long list costs one commit.
    wc::reg::Transaction tx(wc::reg::HKEY_CURRENT_USER);
    for (int i = 0; i < count; ++i) {
      const std::string section = AclSection(m_acl.list, i);
      profile.WriteInt(section, "Index", i);
      const auto& m = m_acl.buffer->Entry[i];
      profile.WriteString(section, "Mac Address",
                          wc::Format("%02x%02x%02x%02x%02x%02x", m[0], m[1], m[2], m[3], m[4], m[5]));
    }
    if (m_acl.trim) {
      // Every other entry key goes: the one left over after a removal, and any a
      // hand-edited store holds past the end, between or under other names.
      std::set<std::string> written;
      for (int i = 0; i < count; ++i) written.insert(AclEntryName(i));
      for (const std::string& name : AclEntryNames(listKey)) {
        if (!written.count(wc::ToLowerAscii(name)))
          wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, (listKey + "\\" + name).c_str());
      }
    }
    tx.Commit();
  } else if (lParam == 2) {
    if (!m_acl.buffer) return 0;
    const int leftOut = LoadAclList();
    if (request) request->leftOut = leftOut;
  } else if (lParam == 3) {
    // One entry key directly below the list; an empty or nested name would delete more.
    if (m_acl.entry.empty() || m_acl.entry.find('\\') != std::string::npos) return 0;
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, (listKey + "\\" + m_acl.entry).c_str());
  }
  return 0;
}

int CWcPanelDlg::LoadAclList() {
  WLAN_ACCESS_LIST& list = *m_acl.buffer;
  list.Count = 0;
  const std::string listKey = std::string(kAppRoot) + "\\AccessControl\\" + m_acl.list;
  // A read snapshot: one look at the store for the whole list.
  wc::reg::Transaction tx(wc::reg::HKEY_CURRENT_USER, true);
  const std::vector<std::string> names = AclEntryNames(listKey);
  Profile profile;
  int leftOut = 0;
  for (const std::string& name : names) {
    wc::drv::MacAddress mac{};
    // Only twelve hexadecimal digits are an address; a value written otherwise by
    // hand is left out rather than sent as a different station's address.
    if (list.Count >= WLAN_ACCESS_LIST::kMax ||
        !ParseStoredMac(profile.GetString("AccessControl\\" + m_acl.list + "\\" + name, "Mac Address"), &mac)) {
      ++leftOut;
      continue;
    }
    list.Entry[list.Count++] = mac;
  }
  if (!m_acl.applying && m_pAccessControl) m_pAccessControl->m_nEntryCount = static_cast<int>(list.Count);
  return leftOut;
}

LRESULT CWcPanelDlg::OnAclAddStation(WPARAM wParam, LPARAM) {
  // The sender's text, valid for the call: the message is sent, never posted.
  const auto* mac = reinterpret_cast<const std::string*>(wParam);
  if (m_pAccessControl && mac) {
    m_pAccessControl->m_strStationToAdd = *mac;
    m_pAccessControl->m_bAddPending = TRUE;
    m_pAccessControl->m_bCreatedForAdd = TRUE;
    if (m_sheet.GetPageIndex(m_pAccessControl.get()) >= 0) {
      // A page that is showing already is not activated again: it shows the station now.
      if (m_sheet.GetActivePage() == m_pAccessControl.get() && m_pAccessControl->GetSafeHwnd())
        m_pAccessControl->OnSetActive();
      else
        m_sheet.SetActivePage(m_pAccessControl.get());
    }
  }
  return 0;
}

// Handlers of the main window's private messages.
#include <algorithm>
#include <memory>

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
}  // namespace

LRESULT CWcPanelDlg::OnStartLinkWatch(WPARAM, LPARAM) {
  if (m_pAdapter) m_pAdapter->StartScan();
  m_bReapplying = FALSE;
  m_nLinkWatchTicks = 0;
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
  if (wc::profiles::SaveProfile(profile, m_iChipFamily) && m_iChipFamily == 7)
    m_pageSurvey.m_iLastSavedBand = profile.m_iBand;
}

void CWcPanelDlg::LoadProfile(CWlanProfile& profile) { wc::profiles::LoadProfile(&profile, m_iChipFamily); }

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
    m_bConnectFromSurvey = TRUE;
    m_nConnectIndex = static_cast<int>(lParam);
    name = m_pageSurvey.m_strConnectingSsid;
  } else {
    m_bConnectFromSurvey = FALSE;
    m_pConnectDlg = reinterpret_cast<CConfigurationDlg*>(lParam);
    CConfigurationDlg* source =
        m_pConnectDlg && m_pConnectDlg->m_iMode == CFG_MODE_CURRENT ? m_pageStatus.m_pConfigDlg : m_pageSurvey.m_pConfigDlg;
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
  m_bConnectDone = FALSE;
  SetTimer(TIMER_CONNECT, wParam == 1 ? kConnectFromSurveyMs : kConnectFromDialogMs);
  return 0;
}

LRESULT CWcPanelDlg::OnSetRadio(WPARAM wParam, LPARAM) {
  if (SwitchRadio(wParam != 0)) m_pageRadio.m_iRadioFlag = wParam ? 1 : 0;
  return 1;
}

LRESULT CWcPanelDlg::OnAclStore(WPARAM, LPARAM lParam) {
  // Only the two lists exist; another name could reach other keys of the root.
  if (!ValidAclList(m_strAclList)) return 0;
  Profile profile;
  if (lParam == 1) {
    if (!m_pAclBuffer) return 0;
    const int count = static_cast<int>(std::min<DWORD>(m_pAclBuffer->Count, WLAN_ACCESS_LIST::kMax));
    for (int i = 0; i < count; ++i) {
      const std::string section = AclSection(m_strAclList, i);
      profile.WriteInt(section, "Index", i);
      const auto& m = m_pAclBuffer->Entry[i];
      profile.WriteString(section, "Mac Address",
                          wc::Format("%02x%02x%02x%02x%02x%02x", m[0], m[1], m[2], m[3], m[4], m[5]));
    }
    if (m_bAclTrim) {
      const std::string key = std::string(kAppRoot) + "\\" + AclSection(m_strAclList, count);
      wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, key.c_str());
    }
  } else if (lParam == 2) {
    if (!m_pAclBuffer) return 0;
    LoadAclList();
  } else if (lParam == 3) {
    // One entry key directly below the list; an empty or nested name would delete more.
    if (m_strAclEntry.empty() || m_strAclEntry.find('\\') != std::string::npos) return 0;
    const std::string key = std::string(kAppRoot) + "\\AccessControl\\" + m_strAclList + "\\" + m_strAclEntry;
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, key.c_str());
  }
  return 0;
}

void CWcPanelDlg::LoadAclList() {
  using namespace wc::reg;
  Profile profile;
  WLAN_ACCESS_LIST& list = *m_pAclBuffer;
  list.Count = 0;
  std::vector<std::string> names;
  HKEY key = nullptr;
  const std::string path = std::string(kAppRoot) + "\\AccessControl\\" + m_strAclList;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0; names.size() < WLAN_ACCESS_LIST::kMax; ++i) {
      char name[261] = {};
      DWORD len = sizeof name;
      LONG rc = RegEnumKeyEx(key, i, name, &len);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc == ERROR_SUCCESS) names.emplace_back(name, len);
    }
    RegCloseKey(key);
  }
  for (const std::string& name : names) {
    const std::string mac = profile.GetString("AccessControl\\" + m_strAclList + "\\" + name, "Mac Address");
    CWlanAdapter::HexToBytes(mac, list.Entry[list.Count].data(), 6);
    ++list.Count;
  }
  if (!m_bAclApplying && m_pAccessControl) m_pAccessControl->m_nEntryCount = static_cast<int>(list.Count);
}

LRESULT CWcPanelDlg::OnAclAddStation(WPARAM wParam, LPARAM) {
  std::unique_ptr<std::string> mac(reinterpret_cast<std::string*>(wParam));
  if (m_pAccessControl && mac) {
    m_pAccessControl->m_strStationToAdd = *mac;
    m_pAccessControl->m_bAddPending = TRUE;
    m_pAccessControl->m_bCreatedForAdd = TRUE;
    if (m_sheet.GetPageIndex(m_pAccessControl) >= 0) m_sheet.SetActivePage(m_pAccessControl);
  }
  return 0;
}

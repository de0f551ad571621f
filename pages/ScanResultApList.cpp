#include "pages/ScanResultApList.h"

#include <ctime>
#include <memory>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "res/dialog_157_stations.h"
#include "res/messages.h"

using namespace wc::res;

namespace wc::pages {

std::string AssociationTimeText(const FILETIME& utc) {
  const std::uint64_t ticks = (std::uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  // Beyond this the value is no time at all (the system's own conversion refuses it).
  if (ticks > 0x7FFFFFFFFFFFFFFFull) return "";
  constexpr std::int64_t kUnixEpoch = 116444736000000000;  // 1970-01-01 in 100-ns units since 1601
  constexpr std::int64_t kPerSecond = 10000000;
  // The limit above keeps both the cast and this subtraction within the signed 64-bit range.
  const std::int64_t since1970 = static_cast<std::int64_t>(ticks) - kUnixEpoch;
  std::int64_t seconds = since1970 / kPerSecond;
  // Integer division truncates toward zero: one tick before 1970 gives second 0 with remainder -1,
  // and this step lowers it to second -1.
  if (since1970 % kPerSecond < 0) --seconds;  // whole seconds, rounded down before 1970 too
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return "";
  return wc::Format("%02d:%02d:%02d %02d/%02d/%d", local.tm_hour, local.tm_min, local.tm_sec, local.tm_mon + 1,
                    local.tm_mday, local.tm_year + 1900);
}

std::string StationSignalText(LONG dbm) { return wc::Format("%d %%", wc::drv::SignalPercent(dbm)); }

}  // namespace wc::pages

namespace {

constexpr const char* kDetailColumns[] = {"MAC Address", "Type", "Association Time", "RSSI"};
constexpr DWORD kListExStyle = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_ONECLICKACTIVATE;

}  // namespace

CScanResultApList::CScanResultApList() : CWcPage(IDD) {
  ON_BN_CLICKED(IDC_STATIONS_REFRESH, &CScanResultApList::OnRefresh);
  ON_BN_CLICKED(IDC_STATIONS_ADD_TO, &CScanResultApList::OnAddTo);
}

// The window goes while the object is whole, so its timer goes with it.
CScanResultApList::~CScanResultApList() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CScanResultApList::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_STATIONS_LIST, m_list);
}

void CScanResultApList::BuildForm() {
  const ChipFamily family = m_pAdapter ? m_pAdapter->Family() : ChipFamily::None;
  m_iFamily = family;
  m_formFamily = family;
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_list.SetExtendedStyle(kListExStyle);
  if (FormOf(family) == Form::Details) {
    for (int c = 0; c < 4; ++c) m_list.InsertColumn(c, kDetailColumns[c], LVCFMT_RIGHT);
  } else {
    m_list.InsertColumn(0, kDetailColumns[0], LVCFMT_RIGHT);
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
  }
  if (CWnd* addTo = GetDlgItem(IDC_STATIONS_ADD_TO)) addTo->ShowWindow(OffersAddTo(family) ? SW_SHOW : SW_HIDE);
}

BOOL CScanResultApList::OnInitDialog() {
  // The base call comes first because its data exchange binds m_list, which BuildForm then works
  // on.
  CWcPage::OnInitDialog();
  BuildForm();
  if (FormOf(m_iFamily) == Form::Details) {
    if (m_pAdapter) m_pAdapter->GetStationDetails(&m_stationDetails);
    ShowStationDetails();
  } else {
    // Draws the answer held so far; this form leaves its query to activation and the timer.
    ShowStationList();
  }
  return TRUE;
}

void CScanResultApList::ReadAndShow() {
  if (FormOf(m_iFamily) == Form::Details) {
    if (m_pAdapter) m_pAdapter->GetStationDetails(&m_stationDetails);
    ShowStationDetails();
  } else {
    if (m_pAdapter) m_pAdapter->GetStationList(&m_stationList);
    ShowStationList();
  }
}

void CScanResultApList::SetAdapter(CWlanAdapter* adapter) {
  const bool changed = adapter != m_pAdapter;
  CWcPage::SetAdapter(adapter);
  // While no card is open the list stays as it was; a card that comes (another
  // one, or the same one restarted) lists only its own stations.
  if (!changed || !adapter) return;
  m_stationList = WLAN_STATION_LIST{};
  m_stationDetails = WLAN_STATION_DETAILS{};
  if (!GetSafeHwnd()) return;
  if (m_bActive) {
    OnPageActivated();
  } else {
    m_list.DeleteAllItems();
  }
}

void CScanResultApList::OnPageActivated() {
  m_bActive = true;
  if (!m_pAdapter) return;
  // The card may have changed family since the columns were made.
  if (m_pAdapter->Family() != m_formFamily) BuildForm();
  ReadAndShow();
  if (FormOf(m_iFamily) == Form::Addresses) SetTimer(TIMER_STATIONS, kRefreshMs);
}

BOOL CScanResultApList::OnKillActive() {
  m_bActive = false;
  if (GetSafeHwnd()) KillTimer(TIMER_STATIONS);
  return CWcPage::OnKillActive();
}

void CScanResultApList::OnTimer(UINT_PTR id) {
  // While the card is removed the tick makes no query and the list keeps its rows.
  if (id == TIMER_STATIONS && m_pAdapter && !CardRemoved() && FormOf(m_iFamily) == Form::Addresses) {
    m_pAdapter->GetStationList(&m_stationList);
    ShowStationList();
  }
  CWcPage::OnTimer(id);
}

void CScanResultApList::OnRefresh() { ReadAndShow(); }

void CScanResultApList::ShowStationList() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  // The driver supplies Count, so it is capped at the array size before it bounds the loop.
  const std::size_t count = std::min<std::size_t>(m_stationList.Count, WLAN_STATION_LIST::kMax);
  for (std::size_t i = 0; i < count; ++i)
    m_list.InsertItem(static_cast<int>(i), wc::drv::MacToText(m_stationList.Station[i], false));
  m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void CScanResultApList::ShowStationDetails() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  const std::size_t count = std::min<std::size_t>(m_stationDetails.Count, WLAN_STATION_DETAILS::kMax);
  // With only the address column present, the rows still get their addresses and the other three
  // texts are skipped.
  const bool allColumns = m_list.GetColumnCount() >= 4;
  for (std::size_t i = 0; i < count; ++i) {
    const WLAN_STATION_DETAIL& s = m_stationDetails.Station[i];
    // The texts below go to the row that InsertItem reports, not to the loop index.
    const int row = m_list.InsertItem(static_cast<int>(i), wc::drv::MacToText(s.Mac, false));
    if (!allColumns) continue;
    m_list.SetItemText(row, 1, StationTypeText(s.Type));
    m_list.SetItemText(row, 2, wc::pages::AssociationTimeText(s.AssociationTime));
    m_list.SetItemText(row, 3, wc::pages::StationSignalText(s.Rssi));
  }
  for (int c = 0; c < m_list.GetColumnCount(); ++c) m_list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
  // With no station listed there is nothing to hand over, so the button is greyed.
  if (CWnd* addTo = GetDlgItem(IDC_STATIONS_ADD_TO)) addTo->EnableWindow(count != 0);
}

void CScanResultApList::OnAddTo() {
  const int mark = m_list.GetSelectionMark();
  // The mark is negative when no row was chosen, and a refresh may have left fewer rows than it
  // points to.
  if (mark < 0 || mark >= m_list.GetItemCount()) return;
  UpdateData(TRUE);
  // The message carries the address of this local string, so it has to be sent, not posted: the
  // string is gone once the method returns.
  const std::string mac = m_list.GetItemText(mark, 0);
  if (mac.empty()) return;
  // The main window copies the text during the call.
  if (CWnd* main = MainWnd()) main->SendMessage(WM_ACL_ADD_STATION, reinterpret_cast<WPARAM>(&mac), 0);
}

// The Station List page (dialog 157, access-point mode): the stations associated
// with the adapter.
//
// Two forms, by the adapter's chip family:
//   - address list (802.11b family, and any card that is not 802.11g or dual-band):
//     one column "MAC Address", read on activation and every two seconds while the
//     page is visible;
//   - details (802.11g and dual-band families): address, station type, association
//     time and signal, read on activation and on Refresh. The 802.11g family also
//     offers "Add to", which hands the chosen station to the Access Control page;
//     the dual-band layout has no Access Control page, so the button stays hidden.
#pragma once

#include <optional>
#include <string>

#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "pages/WcPage.h"

class CWlanAdapter;

// ---- row texts (pure) ----
namespace wc::pages {
// The association time (UTC) in local time by the system's time-zone rules, as
// "%02d:%02d:%02d %02d/%02d/%d" (hour, minute, second, month, day, year); "" for a
// time the calendar cannot show.
std::string AssociationTimeText(const FILETIME& utc);
// "%d %%" of the signal percent of a dBm value.
std::string StationSignalText(LONG dbm);
}  // namespace wc::pages

class CScanResultApList : public CWcPage {
 public:
  enum { IDD = 157 };
  enum : UINT { TIMER_STATIONS = 254 };
  enum : UINT { kRefreshMs = 2000 };
  // The two forms of the list.
  enum class Form { Addresses, Details };

  CScanResultApList();
  ~CScanResultApList() override;

  // The form and "Add to" offer for a chip family.
  static Form FormOf(ChipFamily family) { return ChipTraitsOf(family).stationDetails ? Form::Details : Form::Addresses; }
  static bool OffersAddTo(ChipFamily family) { return ChipTraitsOf(family).accessControl; }

  // Fill the list from the last answer of GetStationList / GetStationDetails.
  void ShowStationList();
  void ShowStationDetails();

  ChipFamily Family() const { return m_iFamily; }
  CListCtrl m_list;
  // The last answers; a failed query leaves them as they were.
  WLAN_STATION_LIST m_stationList;
  WLAN_STATION_DETAILS m_stationDetails;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Another card: the previous card's stations go; the visible page reads the new card's at once.
  void SetAdapter(CWlanAdapter* adapter) override;
  void OnPageActivated() override;
  BOOL OnKillActive() override;
  void OnTimer(UINT_PTR id) override;

 private:
  void OnRefresh();
  void OnAddTo();
  // Columns, style and the "Add to" button for the family of the current adapter.
  void BuildForm();
  void ReadAndShow();

  ChipFamily m_iFamily = ChipFamily::None;
  // The page is the visible one (between activation and leaving it).
  bool m_bActive = false;
  // The family the columns were built for (none yet: not built).
  std::optional<ChipFamily> m_formFamily;
};

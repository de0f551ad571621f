// Dialog 157, the Station List page (access-point mode): the stations associated
// with the adapter, a Refresh button and the "Add to" button that hands a station
// to the access-control list.
#include "platform/ui/resource.h"
#include "res/dialog_157_stations.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate stationListPage() {
  DialogTemplate t = PageFrame(IDD_STATION_LIST_PAGE, "Station List");
  using namespace kinds;
  //  kind id                     text         x    y    cx   cy  style                                     notStyle
  t.controls = {
      // The list's label for screen readers; the page shows no label there.
      {S, -1, "Associated Stations:", 6, 6, 80, 8, SS_LEFT, WS_VISIBLE},
      {L, IDC_STATIONS_LIST, "", 6, 6, 234, 172, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
      {B, IDC_STATIONS_REFRESH, "&Refresh", 132, 184, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {B, IDC_STATIONS_ADD_TO, "Add to", 188, 184, 52, 14, BS_PUSHBUTTON | WS_TABSTOP, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallStationListPageResources() { Resources::instance().addDialog(stationListPage()); }

}  // namespace wc::res

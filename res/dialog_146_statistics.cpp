// Dialog 146, the Statistics page: transmit and receive frame counters since a
// baseline, the throughput of each direction, and the Reset button.
#include "platform/ui/resource.h"
#include "res/dialog_146_statistics.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

constexpr DWORD kField = ES_READONLY | ES_RIGHT | ES_AUTOHSCROLL;
constexpr DWORD kLabel = SS_LEFT;

DialogTemplate statisticsPage() {
  DialogTemplate t = PageFrame(IDD_STATISTICS_PAGE, "Statistics");
  using namespace kinds;
  //  kind id                        text                      x    y    cx   cy  style             notStyle
  t.controls = {
      {B, -1, "Tx Statistics", 6, 6, 234, 74, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "Tx Success:", 16, 22, 100, 8, kLabel},
      {E, IDC_STAT_TX_SUCCESS, "", 124, 20, 104, 12, kField},
      {S, -1, "Tx Error:", 16, 40, 100, 8, kLabel},
      {E, IDC_STAT_TX_ERROR, "", 124, 38, 104, 12, kField},
      {S, -1, "Tx Throughput (Kbps):", 16, 58, 100, 8, kLabel},
      {E, IDC_STAT_TX_THROUGHPUT, "", 124, 56, 104, 12, kField},

      {B, -1, "Rx Statistics", 6, 86, 234, 92, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "Rx Success:", 16, 102, 100, 8, kLabel},
      {E, IDC_STAT_RX_SUCCESS, "", 124, 100, 104, 12, kField},
      {S, -1, "Rx CRC Success:", 16, 120, 100, 8, kLabel},
      {E, IDC_STAT_RX_CRC_SUCCESS, "", 124, 118, 104, 12, kField},
      {S, -1, "Rx CRC Error:", 16, 138, 100, 8, kLabel},
      {E, IDC_STAT_RX_CRC_ERROR, "", 124, 136, 104, 12, kField},
      {S, -1, "Rx Throughput (Kbps):", 16, 156, 100, 8, kLabel},
      {E, IDC_STAT_RX_THROUGHPUT, "", 124, 154, 104, 12, kField},

      {B, IDC_STAT_RESET, "&Reset", 188, 184, 52, 14, BS_PUSHBUTTON | WS_TABSTOP},

      // Kept up to date but never shown.
      {S, -1, "FER (%)", 16, 186, 40, 8, kLabel, WS_VISIBLE},
      {E, IDC_STAT_TX_RATIO, "", 60, 184, 40, 12, kField, WS_VISIBLE},
      {E, IDC_STAT_RX_RATIO, "", 104, 184, 40, 12, kField, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallStatisticsPageResources() { Resources::instance().addDialog(statisticsPage()); }

}  // namespace wc::res

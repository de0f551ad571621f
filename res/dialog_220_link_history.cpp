// Dialog 220, the Link History window: the card and span to show, three plots
// (the link, the throughput, the surveyed networks), their text summary, the CSV
// export and Close.
#include "platform/ui/msgbox.h"
#include "platform/ui/resource.h"
#include "res/dialog_220_link_history.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate linkHistoryWindow() {
  DialogTemplate t;
  t.id = IDD_LINK_HISTORY;
  t.caption = "Link History";
  t.cx = 400;
  t.cy = 346;
  // A window of its own beside the main window: it has a taskbar entry and stays
  // open while the main window hides.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_3DLOOK;
  using namespace kinds;
  constexpr ControlKind X = ControlKind::Custom;
  //  kind id                   text                 x    y    cx   cy   style
  t.controls = {
      {S, -1, "&Card:", 6, 8, 22, 8, SS_LEFT},
      {C, IDC_HISTORY_CARD, "", 30, 6, 170, 80, kDropList | WS_TABSTOP},
      {S, -1, "&Span:", 210, 8, 22, 8, SS_LEFT},
      {C, IDC_HISTORY_SPAN, "", 234, 6, 56, 60, kDropList | WS_TABSTOP},
      {B, IDC_HISTORY_EXPORT, "E&xport CSV...", 318, 5, 76, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {X, IDC_HISTORY_LINK, "Signal and link quality", 6, 24, 388, 92, WS_TABSTOP},
      {X, IDC_HISTORY_RATE, "Throughput", 6, 120, 388, 70, WS_TABSTOP},
      {X, IDC_HISTORY_SURVEY, "Networks seen by survey scans", 6, 194, 388, 96, WS_TABSTOP},
      {S, -1, "Su&mmary:", 6, 294, 60, 8, SS_LEFT},
      {E, IDC_HISTORY_SUMMARY, "", 6, 304, 330, 36,
       ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
      {B, IDCANCEL, "Close", 344, 326, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  return t;
}

}  // namespace

void InstallLinkHistoryResources() {
  Resources& r = Resources::instance();
  r.addDialog(linkHistoryWindow());
  r.addString(IDS_HISTORY_SPANS, "2 min\n10 min\n1 h\n");
}

}  // namespace wc::res

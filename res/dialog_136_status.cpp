// Dialog 136, the Status page: the link of the selected adapter (profile, SSID,
// link status, network type, channel, rate), the signal strength and link quality
// bars, and the adapter's network address block.
#include "platform/ui/resource.h"
#include "res/dialog_136_status.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

constexpr DWORD kField = ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kValue = SS_LEFT | SS_SUNKEN | SS_CENTERIMAGE;

DialogTemplate statusPage() {
  DialogTemplate t;
  t.id = IDD_STATUS_PAGE;
  t.caption = "Status";
  t.cx = 250;
  t.cy = 224;
  t.style = WS_CHILD | WS_CAPTION | DS_3DLOOK;
  const ControlKind S = ControlKind::Static, E = ControlKind::Edit, B = ControlKind::Button,
                    P = ControlKind::Progress;
  //  kind id                          text                   x    y    cx   cy  style                   notStyle
  t.controls = {
      {S, -1, "Profile:", 10, 10, 50, 8, kLabel},
      {E, IDC_STATUS_PROFILE, "", 64, 9, 176, 10, kField, WS_BORDER | WS_TABSTOP},
      {S, -1, "SSID:", 10, 25, 50, 8, kLabel},
      {E, IDC_STATUS_SSID, "", 64, 23, 176, 12, kField},
      {S, IDC_STATUS_LINK_LABEL, "Link Status:", 10, 40, 50, 8, kLabel},
      {E, IDC_STATUS_LINK, "", 64, 38, 176, 12, kField},
      {S, -1, "Network Type:", 10, 55, 52, 8, kLabel},
      {E, IDC_STATUS_NETWORK_TYPE, "", 64, 53, 90, 12, kField},
      {S, -1, "Channel:", 162, 55, 32, 8, kLabel},
      {E, IDC_STATUS_CHANNEL, "", 196, 53, 44, 12, kField},
      {S, -1, "Tx Rate:", 10, 70, 50, 8, kLabel},
      {E, IDC_STATUS_TX_RATE, "", 64, 68, 90, 12, kField},
      {B, IDC_STATUS_CONFIGURATION, "Configuration", 176, 67, 64, 14, BS_PUSHBUTTON | WS_TABSTOP},

      {S, IDC_STATUS_SIGNAL_LABEL, "Signal Strength: ", 10, 88, 60, 8, kLabel},
      {S, IDC_STATUS_DBM, "", 70, 88, 50, 8, kLabel},
      {P, IDC_STATUS_SIGNAL_BAR, "", 10, 98, 110, 11, WS_BORDER},
      {S, IDC_STATUS_QUALITY_LABEL, "Link Quality", 130, 88, 60, 8, kLabel},
      {P, IDC_STATUS_QUALITY_BAR, "", 130, 98, 110, 11, WS_BORDER},

      {B, -1, "Network Address", 6, 116, 238, 102, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "MAC", 16, 130, 48, 8, kLabel},
      {S, IDC_STATUS_MAC, "", 68, 128, 166, 11, kValue},
      {S, -1, "IP", 16, 144, 48, 8, kLabel},
      {S, IDC_STATUS_IP, "", 68, 142, 166, 11, kValue},
      {S, -1, "Subnet Mask", 16, 158, 48, 8, kLabel},
      {S, IDC_STATUS_MASK, "", 68, 156, 166, 11, kValue},
      {S, -1, "Gateway", 16, 172, 48, 8, kLabel},
      {S, IDC_STATUS_GATEWAY, "", 68, 170, 166, 11, kValue},
      {S, -1, "DNS", 16, 186, 48, 8, kLabel},
      {S, IDC_STATUS_DNS, "", 68, 184, 166, 11, kValue},
      {S, IDC_STATUS_DHCP, "DHCP disabled", 68, 200, 166, 11, SS_CENTER | SS_SUNKEN | SS_CENTERIMAGE},

      // Kept up to date but never shown.
      {P, IDC_STATUS_SIGNAL_PROGRESS, "", 10, 98, 110, 11, 0, WS_VISIBLE},
      {P, IDC_STATUS_QUALITY_PROGRESS, "", 130, 98, 110, 11, 0, WS_VISIBLE},
      {E, IDC_STATUS_SIGNAL_VALUE, "", 10, 200, 24, 12, kField, WS_VISIBLE},
      {S, -1, "%", 36, 202, 8, 8, kLabel, WS_VISIBLE},
      {E, IDC_STATUS_QUALITY_VALUE, "", 130, 200, 24, 12, kField, WS_VISIBLE},
      {S, -1, "%", 156, 202, 8, 8, kLabel, WS_VISIBLE},
      {S, IDC_STATUS_TX_POWER_LABEL, "Current Tx Power Level:", 10, 200, 80, 8, kLabel, WS_VISIBLE},
      {E, IDC_STATUS_TX_POWER, "", 92, 200, 40, 12, kField, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallStatusPageResources() { Resources::instance().addDialog(statusPage()); }

}  // namespace wc::res

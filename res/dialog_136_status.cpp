// Dialog 136, the Status page: the link of the selected adapter (profile, SSID,
// link status, network type, channel, rate), the signal strength and link quality
// bars, and the adapter's network address block.
#include "platform/ui/resource.h"
#include "res/dialog_136_status.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

// Describes the Status page as a table of controls and registers it with the shared Resources
// object. The builder starts from a common page frame, fills in the control list and returns the
// template by value; nothing is registered until the install function runs. Fields that change at
// run time start with empty text and carry an id, while most fixed captions use -1 and can't be
// addressed singly. A style in the last column is taken away from the control, so WS_VISIBLE there
// makes it start hidden.
constexpr DWORD kField = ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kLabel = SS_LEFT;
// SS_CENTERIMAGE centres the text vertically in the 11-unit sunken box and also keeps it on one
// line, so a value that is too long is cut off and not wrapped.
constexpr DWORD kValue = SS_LEFT | SS_SUNKEN | SS_CENTERIMAGE;

DialogTemplate statusPage() {
  DialogTemplate t = PageFrame(IDD_STATUS_PAGE, "Status");
  using namespace kinds;
  //  kind id                          text                   x    y    cx   cy  style                   notStyle
  t.controls = {
      {S, -1, "Profile:", 8, 8, 52, 8, kLabel},
      {E, IDC_STATUS_PROFILE, "", 62, 7, 176, 10, kField, WS_BORDER},
      {S, -1, "SSID:", 8, 22, 52, 8, kLabel},
      {E, IDC_STATUS_SSID, "", 62, 20, 176, 12, kField},
      {S, IDC_STATUS_LINK_LABEL, "Link Status:", 8, 36, 52, 8, kLabel},
      {E, IDC_STATUS_LINK, "", 62, 34, 176, 12, kField},
      {S, -1, "Network Type:", 8, 50, 52, 8, kLabel},
      {E, IDC_STATUS_NETWORK_TYPE, "", 62, 48, 90, 12, kField},
      {S, -1, "Channel:", 160, 50, 32, 8, kLabel},
      {E, IDC_STATUS_CHANNEL, "", 194, 48, 44, 12, kField},
      {S, -1, "Tx Rate:", 8, 64, 52, 8, kLabel},
      {E, IDC_STATUS_TX_RATE, "", 62, 62, 90, 12, kField},
      {B, IDC_STATUS_CONFIGURATION, "Configuration", 174, 61, 64, 14, BS_PUSHBUTTON | WS_TABSTOP},

      {S, IDC_STATUS_SIGNAL_LABEL, "Signal Strength: ", 8, 80, 60, 8, kLabel},
      {S, IDC_STATUS_DBM, "", 68, 80, 50, 8, kLabel},
      {P, IDC_STATUS_SIGNAL_BAR, "", 8, 90, 110, 11, WS_BORDER},
      {S, IDC_STATUS_QUALITY_LABEL, "Link Quality", 128, 80, 60, 8, kLabel},
      {P, IDC_STATUS_QUALITY_BAR, "", 128, 90, 110, 11, WS_BORDER},

      {B, -1, "Network Address", 4, 106, 238, 96, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "MAC", 14, 119, 48, 8, kLabel},
      {S, IDC_STATUS_MAC, "", 66, 117, 166, 11, kValue},
      {S, -1, "IP", 14, 132, 48, 8, kLabel},
      {S, IDC_STATUS_IP, "", 66, 130, 166, 11, kValue},
      {S, -1, "Subnet Mask", 14, 145, 48, 8, kLabel},
      {S, IDC_STATUS_MASK, "", 66, 143, 166, 11, kValue},
      {S, -1, "Gateway", 14, 158, 48, 8, kLabel},
      {S, IDC_STATUS_GATEWAY, "", 66, 156, 166, 11, kValue},
      {S, -1, "DNS", 14, 171, 48, 8, kLabel},
      {S, IDC_STATUS_DNS, "", 66, 169, 166, 11, kValue},
      {S, IDC_STATUS_DHCP, "DHCP disabled", 66, 185, 166, 11, SS_CENTER | SS_SUNKEN | SS_CENTERIMAGE},

      // Kept up to date but never shown.
      {P, IDC_STATUS_SIGNAL_PROGRESS, "", 8, 90, 110, 11, 0, WS_VISIBLE},
      {P, IDC_STATUS_QUALITY_PROGRESS, "", 128, 90, 110, 11, 0, WS_VISIBLE},
      {E, IDC_STATUS_SIGNAL_VALUE, "", 14, 185, 24, 12, kField, WS_VISIBLE},
      {S, -1, "%", 40, 187, 8, 8, kLabel, WS_VISIBLE},
      {E, IDC_STATUS_QUALITY_VALUE, "", 128, 185, 24, 12, kField, WS_VISIBLE},
      {S, -1, "%", 154, 187, 8, 8, kLabel, WS_VISIBLE},
      {S, IDC_STATUS_TX_POWER_LABEL, "Current Tx Power Level:", 14, 185, 80, 8, kLabel, WS_VISIBLE},
      {E, IDC_STATUS_TX_POWER, "", 96, 185, 40, 12, kField, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallStatusPageResources() { Resources::instance().addDialog(statusPage()); }

}  // namespace wc::res

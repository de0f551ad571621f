// Dialog 196, the Radio page: the software radio switch with the lamp that shows
// whether the radio transmits, the current regulatory domain with its Change
// button, and the channels the card supports in each band.
#include "platform/ui/resource.h"
#include "res/dialog_196_radio.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

constexpr DWORD kField = ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kLabel = SS_LEFT;

DialogTemplate radioPage() {
  DialogTemplate t = PageFrame(IDD_RADIO_PAGE, "Radio");
  using namespace kinds;
  // The lamps are pictures, not input: no tab stop. Both start hidden; the page
  // shows the one that matches the radio.
  constexpr DWORD kHiddenLamp = WS_VISIBLE | WS_TABSTOP;
  //  kind id                       text                        x    y    cx   cy  style               notStyle
  t.controls = {
      {B, -1, "Radio Control and Status", 4, 4, 238, 42, BS_GROUPBOX, WS_TABSTOP},
      {S, IDC_RADIO_SW_LABEL, "S/W Radio:", 14, 21, 44, 8, kLabel},
      {B, IDC_RADIO_OFF, "Off", 60, 20, 32, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {B, IDC_RADIO_ON, "On", 96, 20, 32, 10, BS_AUTORADIOBUTTON},
      {S, IDC_RADIO_STATUS_LABEL, "Radio Status:", 142, 21, 50, 8, kLabel},
      {B, IDC_RADIO_LAMP_ON, "", 196, 18, 14, 14, BS_PUSHBUTTON, kHiddenLamp},
      {B, IDC_RADIO_LAMP_OFF, "", 196, 18, 14, 14, BS_PUSHBUTTON, kHiddenLamp},

      {B, -1, "Regulatory Domain Information", 4, 52, 238, 130, BS_GROUPBOX, WS_TABSTOP},
      {S, IDC_RADIO_DOMAIN_LABEL, "Current Reg. Domain:", 14, 69, 74, 8, kLabel, WS_VISIBLE},
      {E, IDC_RADIO_DOMAIN, "", 90, 67, 98, 12, kField, WS_VISIBLE},
      {B, IDC_RADIO_CHANGE, "Change", 192, 66, 42, 14, BS_PUSHBUTTON | WS_TABSTOP, WS_VISIBLE},
      {S, -1, "Supported Channels:", 14, 88, 80, 8, kLabel},
      {S, -1, "**  2.4 GHz Band:", 20, 103, 68, 8, kLabel},
      {E, IDC_RADIO_CHANNELS_24, "", 90, 101, 144, 12, kField},
      {S, IDC_RADIO_LABEL_5, "**  5    GHz Band:", 20, 119, 68, 8, kLabel},
      {E, IDC_RADIO_CHANNELS_5, "", 90, 117, 144, 58, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL},

      // Test mode controls: nothing in the program shows them.
      {B, IDC_RADIO_TEST_GROUP, "Test Mode Setting", 4, 186, 238, 18, BS_GROUPBOX, WS_VISIBLE | WS_TABSTOP},
      {C, IDC_RADIO_TEST_COMBO, "", 14, 190, 60, 40, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, WS_VISIBLE},
      {S, IDC_RADIO_TEST_ED, "ED:", 80, 192, 14, 8, kLabel, WS_VISIBLE},
      {B, IDC_RADIO_TEST_RESET, "Reset", 100, 190, 40, 12, BS_PUSHBUTTON, WS_VISIBLE},
      {B, IDC_RADIO_TEST_DISCONNECT, "Disconnect", 150, 190, 50, 12, BS_PUSHBUTTON, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallRadioPageResources() {
  InstallRadioImages();
  Resources::instance().addDialog(radioPage());
}

}  // namespace wc::res

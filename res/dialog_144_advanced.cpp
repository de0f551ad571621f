// Dialog 144, the Advanced page of the Configuration dialog: power saving,
// preamble, thresholds, receive antenna and the access-point settings of the
// 802.11g family; and the string lists of its drop-down lists. The radio,
// environment and power-limit controls are never shown.
#include "platform/ui/resource.h"
#include "res/dialog_144_advanced.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

// Builds the Advanced page and registers it together with the item texts of its drop-down lists.
// The template and the texts are separate resources: the combo boxes are declared empty, and
// nothing here ties a list to a control, so the code that fills them has to pair the two by id.
// Visible controls come first in the table, followed by hidden ones laid over the same area. Each
// number field is an edit followed by its spin button, and that order matters.
DialogTemplate advancedPage() {
  DialogTemplate t = ConfigPageFrame(IDD_ADVANCED_PAGE, "Advanced");
  using namespace kinds;
  // UDS_AUTOBUDDY attaches a spin button to the control created just before it, so each spin entry
  // has to stay directly after its edit. UDS_SETBUDDYINT writes the position into that edit as
  // text, and UDS_NOTHOUSANDS keeps it plain digits, 2000 and not 2,000.
  constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
  // Goes in the notStyle column, which removes styles, hence the value WS_VISIBLE for a hidden
  // control. The hidden environment list has the same position as the preamble list (96, 25), so
  // showing it would cover a working control.
  constexpr DWORD kHidden = WS_VISIBLE;
  //  kind id                         text                      x    y    cx   cy  style     notStyle
  t.controls = {
      {S, IDC_ADV_PS_LABEL, "Power Saving:", 8, 10, 84, 10, SS_LEFT},
      {C, IDC_ADV_PS_MODE, "", 96, 8, 96, 60, kDropList},
      {S, -1, "Preamble Type:", 8, 27, 84, 10, SS_LEFT},
      {C, IDC_ADV_PREAMBLE, "", 96, 25, 96, 60, kDropList},
      {S, -1, "Fragment Threshold:", 8, 44, 84, 10, SS_LEFT},
      {E, IDC_ADV_FRAG, "", 96, 42, 60, 13, ES_NUMBER},
      {U, IDC_ADV_FRAG_SPIN, "", 156, 42, 10, 13, kSpin},
      {S, -1, "RTS Threshold:", 8, 61, 84, 10, SS_LEFT},
      {E, IDC_ADV_RTS, "", 96, 59, 60, 13, ES_NUMBER},
      {U, IDC_ADV_RTS_SPIN, "", 156, 59, 10, 13, kSpin},
      {S, -1, "Receive Antenna:", 8, 78, 84, 10, SS_LEFT},
      {C, IDC_ADV_RX_ANTENNA, "", 96, 76, 96, 60, kDropList},
      {S, IDC_ADV_BASIC_RATE_LABEL, "Basic Rate", 8, 95, 84, 10, SS_LEFT},
      {C, IDC_ADV_BASIC_RATE, "", 96, 93, 96, 60, kDropList},
      {S, IDC_ADV_BEACON_LABEL, "Beacon interval", 8, 112, 84, 10, SS_LEFT},
      {E, IDC_ADV_BEACON, "", 96, 110, 60, 13, ES_NUMBER},
      {U, IDC_ADV_BEACON_SPIN, "", 156, 110, 10, 13, kSpin},
      {S, IDC_ADV_DTIM_LABEL, "DTIM Period", 8, 129, 84, 10, SS_LEFT},
      {E, IDC_ADV_DTIM, "", 96, 127, 60, 13, ES_NUMBER},
      {U, IDC_ADV_DTIM_SPIN, "", 156, 127, 10, 13, kSpin},
      // Carried with profiles, never shown.
      {S, -1, "Radio:", 8, 10, 40, 10, SS_LEFT, kHidden},
      {C, IDC_ADV_RADIO, "", 50, 8, 40, 40, kDropList, kHidden},
      {S, IDC_ADV_ENV_LABEL, "Environment Condition:", 8, 27, 84, 10, SS_LEFT, kHidden},
      {C, IDC_ADV_ENVIRONMENT, "", 96, 25, 96, 40, kDropList, kHidden},
      {B, IDC_ADV_POWER_GROUP, "Tx Power Limit", 8, 40, 184, 24, BS_GROUPBOX, kHidden | WS_TABSTOP},
      {B, IDC_ADV_POWER_1MW, "1 mW", 14, 50, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP, kHidden},
      {B, 1494, "5 mW", 48, 50, 30, 10, BS_AUTORADIOBUTTON, kHidden},
      {B, 1495, "10 mW", 82, 50, 32, 10, BS_AUTORADIOBUTTON, kHidden},
      {B, 1496, "20 mW", 118, 50, 32, 10, BS_AUTORADIOBUTTON, kHidden},
      {B, IDC_ADV_POWER_MAX, "Max", 154, 50, 30, 10, BS_AUTORADIOBUTTON, kHidden},
      {B, IDC_ADV_APPLY, "Apply", 142, 130, 50, 14, BS_PUSHBUTTON | WS_GROUP, kHidden},
  };
  return t;
}

}  // namespace

void InstallAdvancedPageResources() {
  auto& r = Resources::instance();
  r.addDialog(advancedPage());
  // Each item ends with a line break, the last one too. The order of the text is the order of the
  // items: counted from zero, "Enable (Max)" is 1 and "Enable (Fast)" is 2, so reordering changes
  // what a stored position would mean.
  r.addString(IDS_POWER_SAVING, "Disable\nEnable (Max)\nEnable (Fast)\n");
  r.addString(IDS_PREAMBLES, "Long\nShort\nAuto\n");
  r.addString(IDS_ANTENNAS, "Primary\nSecondary\nDiversity\n");
  r.addString(IDS_BASIC_RATES, "Default\nAll\n");
  // This list and the next belong to drop-down lists that stay hidden; they are registered like
  // the others so that those controls can be filled too.
  r.addString(IDS_RADIO_STATES, "On\nOff\n");
  r.addString(IDS_ENVIRONMENTS, "Normal\nSevere\n");
}

}  // namespace wc::res

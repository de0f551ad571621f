// Dialog 156, the General page of the Configuration dialog: profile name,
// network type, SSID, channel, desired rate and operation band; and the string
// lists of its network types and rates.
#include "platform/ui/resource.h"
#include "res/dialog_156_general.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

// Builds the General page and registers it with the alternative item lists for network type and
// rate. The template leaves its drop-down lists empty, and no channel list is registered here. The
// operation band label and its three radio buttons start hidden, since WS_VISIBLE stands in their
// notStyle column.
DialogTemplate generalPage() {
  DialogTemplate t = ConfigPageFrame(IDD_GENERAL_PAGE, "General");
  using namespace kinds;
  //  kind id                     text               x    y    cx   cy  style                          notStyle
  t.controls = {
      {S, -1, "Profile Name:", 8, 12, 60, 10, SS_LEFT},
      {E, IDC_GEN_PROFILE_NAME, "", 70, 10, 122, 13, ES_AUTOHSCROLL},
      {S, -1, "Network Type:", 8, 32, 60, 10, SS_LEFT},
      {C, IDC_GEN_NETWORK_TYPE, "", 70, 30, 122, 90, kDropList},
      {S, -1, "SSID:", 8, 52, 60, 10, SS_LEFT},
      {E, IDC_GEN_SSID, "", 70, 50, 122, 13, ES_AUTOHSCROLL},
      {B, IDC_GEN_SSID_HIDDEN, "SSID Hidden", 70, 66, 80, 10, BS_AUTOCHECKBOX},
      {S, -1, "Channel:", 8, 84, 60, 10, SS_LEFT},
      {C, IDC_GEN_CHANNEL, "", 70, 82, 122, 120, kDropList},
      {S, -1, "Desired Rate:", 8, 104, 60, 10, SS_LEFT},
      {C, IDC_GEN_RATE, "", 70, 102, 122, 120, kDropList},
      {S, IDC_GEN_BAND_LABEL, "Operation Band:", 8, 126, 60, 10, SS_LEFT, WS_VISIBLE},
      {B, IDC_GEN_BAND_24, "2.4 GHz", 70, 125, 40, 11, BS_AUTORADIOBUTTON | WS_GROUP, WS_VISIBLE},
      {B, IDC_GEN_BAND_5, "5 GHz", 114, 125, 36, 11, BS_AUTORADIOBUTTON, WS_VISIBLE},
      {B, IDC_GEN_BAND_BOTH, "Both", 154, 125, 36, 11, BS_AUTORADIOBUTTON, WS_VISIBLE},
  };
  return t;
}

}  // namespace

void InstallGeneralPageResources() {
  auto& r = Resources::instance();
  r.addDialog(generalPage());
  // Has three items where the next list has five; position 2 is "AP Mode" here and "AP (Mixed
  // Mode)" there.
  r.addString(IDS_NETWORK_TYPES_11B, "Infrastructure\nAd hoc\nAP Mode\n");
  r.addString(IDS_NETWORK_TYPES,
              "Infrastructure Station\nAd hoc Station\nAP (Mixed Mode)\nAP (11g Mode)\nAP (11b Mode)\n");
  // Not in ascending order: 11 Mbps is item 4 and 6 Mbps item 5, counted from zero.
  r.addString(IDS_RATES_FULL,
              "Automatic\n1    Mbps\n2    Mbps\n5.5 Mbps\n11  Mbps\n6    Mbps\n9    Mbps\n12  Mbps\n18  Mbps\n"
              "24  Mbps\n36  Mbps\n48  Mbps\n54  Mbps\n");
  // Matches the first five items of the full list, so positions 0 to 4 mean the same in both.
  r.addString(IDS_RATES_11B, "Automatic\n1    Mbps\n2    Mbps\n5.5 Mbps\n11  Mbps\n");
  // Leaves out the four rates from 1 to 11 Mbps, so positions after "Automatic" are 4 lower than
  // in the full list: 54 Mbps is 8 here and 12 there.
  r.addString(IDS_RATES_5GHZ,
              "Automatic\n6    Mbps\n9    Mbps\n12  Mbps\n18  Mbps\n24  Mbps\n36  Mbps\n48  Mbps\n54  Mbps\n");
}

}  // namespace wc::res

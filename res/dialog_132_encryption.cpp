// Dialog 132, the Encryption page of the Configuration dialog: WEP on or off,
// authentication, the four keys with the default key, and the key length; and
// the string lists of its two drop-down lists. The software-WEP, TSN and pass
// phrase controls are never shown.
#include "platform/ui/resource.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_frame.h"
#include "res/resources.h"

namespace wc::res {

using namespace wc::ui;

namespace {

DialogTemplate encryptionPage() {
  DialogTemplate t = PageFrame(IDD_ENCRYPTION_PAGE, "Encryption", 233, 185);
  using namespace kinds;
  constexpr DWORD kHidden = WS_VISIBLE;
  //  kind id                       text                         x    y    cx   cy  style       notStyle
  t.controls = {
      {S, -1, "Encryption Mode:", 10, 12, 76, 8, SS_LEFT},
      {C, IDC_WEP_MODE, "", 90, 10, 132, 50, kDropList},
      {S, -1, "Authentication Type:", 10, 30, 76, 8, SS_LEFT},
      {C, IDC_WEP_AUTH, "", 90, 28, 132, 60, kDropList},
      {B, IDC_WEP_KEY_GROUP, "WEP Key Entry (Hex/Ascii)", 6, 48, 221, 92, BS_GROUPBOX, WS_TABSTOP},
      {S, -1, "Default Key:", 14, 60, 60, 8, SS_LEFT},
      {B, IDC_WEP_SHOW_KEY, "Show key", 160, 59, 58, 10, BS_AUTOCHECKBOX | WS_GROUP},
      {B, IDC_WEP_DEFAULT_KEY1, "Key 1:", 14, 73, 38, 10, BS_AUTORADIOBUTTON | WS_GROUP},
      {E, IDC_WEP_KEY1, "", 56, 71, 162, 12, ES_AUTOHSCROLL},
      {B, 1151, "Key 2:", 14, 89, 38, 10, BS_AUTORADIOBUTTON},
      {E, IDC_WEP_KEY2, "", 56, 87, 162, 12, ES_AUTOHSCROLL},
      {B, 1152, "Key 3:", 14, 105, 38, 10, BS_AUTORADIOBUTTON},
      {E, IDC_WEP_KEY3, "", 56, 103, 162, 12, ES_AUTOHSCROLL},
      {B, 1153, "Key 4:", 14, 121, 38, 10, BS_AUTORADIOBUTTON},
      {E, IDC_WEP_KEY4, "", 56, 119, 162, 12, ES_AUTOHSCROLL},
      {B, IDC_WEP_LENGTH_GROUP, "Encryption Key Length", 6, 146, 221, 30, BS_GROUPBOX | WS_GROUP, WS_TABSTOP},
      {B, IDC_WEP_64, "64-bits", 16, 159, 56, 10, BS_AUTORADIOBUTTON | WS_GROUP},
      {B, IDC_WEP_128, "128-bits", 84, 159, 56, 10, BS_AUTORADIOBUTTON},
      {B, IDC_WEP_152, "152-bit", 152, 159, 56, 10, BS_AUTORADIOBUTTON},
      // Not part of the page's behaviour.
      {B, IDC_WEP_TX_SW, "Tx SW WEP", 10, 176, 50, 8, BS_AUTOCHECKBOX | WS_GROUP, kHidden},
      {B, IDC_WEP_RX_SW, "Rx SW WEP", 62, 176, 50, 8, BS_AUTOCHECKBOX, kHidden},
      {B, IDC_WEP_TSN, "Enable TSN", 114, 176, 50, 8, BS_AUTOCHECKBOX, kHidden},
      {S, IDC_WEP_PASS_PHRASE, "Pass Phrase", 10, 60, 50, 8, SS_LEFT, kHidden},
      {E, IDC_WEP_PASS_EDIT, "", 62, 58, 100, 12, ES_AUTOHSCROLL, kHidden},
      {B, IDC_WEP_APPLY, "Apply", 120, 160, 50, 14, BS_PUSHBUTTON, kHidden},
      {B, IDC_WEP_ADVANCED, "Ad&vanced", 172, 160, 50, 14, BS_PUSHBUTTON, kHidden},
  };
  return t;
}

}  // namespace

void InstallEncryptionPageResources() {
  auto& r = Resources::instance();
  r.addDialog(encryptionPage());
  r.addString(IDS_ENCRYPTION_MODES, "None\nWEP\n");
  r.addString(IDS_AUTH_MODES, "Open system\nShared key\nAuto Switch\n");
}

}  // namespace wc::res

/*
 * Holds the WEP settings of the page in members and moves them between the controls, the stored
 * key form and the driver. Initialization decodes stored keys into key texts, either from the
 * members or from driver parameters; the control handlers then update the members and switch Apply
 * by the key length rules. ApplyEncryption encodes the texts again, writes the parameters and
 * sends the keys. The key length must be settled before keys are encoded or decoded, because both
 * use its byte count. The handlers do nothing while Exchanging() is true.
 */
#include "profiles/Wep.h"

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "profiles/ConfigurationDlg.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_132_encryption.h"

using namespace wc::res;
namespace prof = wc::profiles;

namespace {
constexpr int kKeyEdits[4] = {IDC_WEP_KEY1, IDC_WEP_KEY2, IDC_WEP_KEY3, IDC_WEP_KEY4};
// Subscripted by key-length code. Each limit is twice the byte count of that size, so the
// hexadecimal form just fits.
constexpr int kEditLimits[3] = {10, 26, 32};
constexpr DWORD kTransmitKey = 0x80000000u;
}  // namespace

CWep::CWep(CConfigurationDlg* dlg, CWlanAdapter* adapter) : CProfilePage(IDD, dlg, adapter) {
  ON_CBN_SELCHANGE(IDC_WEP_MODE, &CWep::OnModeChange);
  ON_CBN_SELCHANGE(IDC_WEP_AUTH, &CWep::OnAuthChange);
  ON_CONTROL(BN_CLICKED, IDC_WEP_64, [this] { OnKeyLength(0); });
  ON_CONTROL(BN_CLICKED, IDC_WEP_128, [this] { OnKeyLength(1); });
  ON_CONTROL(BN_CLICKED, IDC_WEP_152, [this] { OnKeyLength(2); });
  // The default-key buttons need consecutive ids, because they are reached by adding n to the
  // first one. Capturing n by value gives each handler its own key number after the loop has moved
  // on.
  for (int n = 0; n < 4; ++n) {
    ON_CONTROL(BN_CLICKED, static_cast<UINT>(IDC_WEP_DEFAULT_KEY1 + n), [this, n] { OnKeyActivity(n); });
    ON_CONTROL(EN_CHANGE, static_cast<UINT>(kKeyEdits[n]), [this, n] { OnKeyActivity(n); });
    ON_CONTROL(EN_SETFOCUS, static_cast<UINT>(kKeyEdits[n]), [this, n] { OnKeyActivity(n); });
  }
}

void CWep::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_WEP_MODE, m_iEncryptMode);
  DDX_CBIndex(dx, IDC_WEP_AUTH, m_iAuthenMode);
  // DDX_Radio takes the first button of a group and exchanges a zero-based position, with -1 for
  // no selection; ValidateKeys refuses that -1.
  DDX_Radio(dx, IDC_WEP_DEFAULT_KEY1, m_iKeyIndex);
  DDX_Radio(dx, IDC_WEP_64, m_iKeyLength);
  for (int n = 0; n < 4; ++n) DDX_Text(dx, kKeyEdits[n], m_strKeyText[n]);
}

// ---------------------------------------------------------------------------
// Keys

BOOL CWep::ValidateKeys() {
  TakeControls();
  const int n = prof::KeyBytes(m_iKeyLength);
  for (const std::string& key : m_strKeyText)
    if (!prof::KeyTextFitsSize(key, n)) return FALSE;
  if (m_iKeyIndex < 0 || m_iKeyIndex > 3 || m_strKeyText[m_iKeyIndex].empty()) return FALSE;
  return TRUE;
}

// The loop goes on after a bad key, so the ASCII keys behind it are still converted even though
// the result is FALSE.
BOOL CWep::CheckAndConvertKeys() {
  bool valid = true;
  for (std::string& key : m_strKeyText)
    if (!prof::CheckAndConvertKey(&key)) valid = false;
  m_bKeysValid = valid ? TRUE : FALSE;
  return m_bKeysValid;
}

void CWep::EncodeKey(int n, int keyBytes) {
  std::string& text = m_strKeyText[n];
  std::string& stored = m_strStoredKey[n];
  // With keyBytes 13, a text of 13 characters becomes 26 digits here and then passes the next
  // test. A text of 26 digits skips this step, and any other length clears the stored key.
  if (text.size() == static_cast<std::size_t>(keyBytes)) text = prof::AsciiToHex(text);
  if (text.size() == static_cast<std::size_t>(2 * keyBytes)) {
    Adapter()->EncodeKey(text, keyBytes, &stored);  // a failed transform leaves it empty
  } else {
    stored.clear();
  }
}

void CWep::EncodeKeys() {
  if (!Adapter()) return;
  const int n = prof::KeyBytes(m_iKeyLength);
  for (int k = 0; k < 4; ++k) EncodeKey(k, n);
}

void CWep::DecodeStoredKeys() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  const int n = prof::KeyBytes(m_iKeyLength);
  for (int k = 0; k < 4; ++k) {
    // Clearing the text keeps a key from an earlier decode from staying in an unused slot.
    if (m_strStoredKey[k].empty()) {
      m_strKeyText[k].clear();
    } else {
      a->DecodeKey(m_strStoredKey[k], n, &m_strKeyText[k]);
    }
  }
}

void CWep::ApplyEncryption() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  const int code = prof::NormalKeyLengthCode(m_iKeyLength);
  const int n = prof::KeyBytes(code);
  const BOOL wepOn = m_iEncryptMode == 1;
  // This loop must finish before the keys are sent: it also turns ASCII texts into hexadecimal,
  // and only texts of 2n characters count as keys below.
  for (int k = 0; k < 4; ++k) EncodeKey(k, n);
  a->WriteDriverParam("WepKeyLength", prof::KeyLengthText(code), TRUE);
  a->WriteDriverParam("EncryptionMode", wc::Format("%d", prof::EncryptionCode(wepOn, code)), TRUE);
  a->WriteDriverParam("WepDefaultKeyId", wc::Format("%d", m_iKeyIndex), TRUE);
  // WEP goes off before the keys are touched, but goes on only after all four are sent, so it
  // never starts with the previous keys.
  if (!wepOn) a->SetWepStatus(FALSE);
  for (int k = 0; k < 4; ++k) {
    // A text that is no key of this size (the entry rule was not met) is not sent
    // as one: it would reach the driver as bytes the user never typed.
    const bool isKey = m_strKeyText[k].size() == static_cast<std::size_t>(2 * n);
    if (!isKey) m_strStoredKey[k].clear();
    // Written even when empty, so that a key left by an earlier apply is replaced.
    a->WriteDriverParam(wc::Format("WepDefaultKey%d", k), m_strStoredKey[k], TRUE);
    DWORD index = static_cast<DWORD>(k);
    // The top bit marks the transmit key: with key 2 as default, its index is sent as 0x80000002.
    if (k == m_iKeyIndex) index |= kTransmitKey;
    a->SetWepKey(isKey ? TRUE : FALSE, index, code, m_strKeyText[k], FALSE);
  }
  if (wepOn) a->SetWepStatus(TRUE);
}

// ---------------------------------------------------------------------------
// Window

void CWep::LoadFromDriver() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  int auth = 0;
  // An unknown mode becomes 0, while a failed read keeps the member's present value.
  if (a->GetAuthMode(&auth)) m_iAuthenMode = (auth >= 0 && auth <= 2) ? auth : 0;
  std::string text;
  int code = 0;
  if (a->ReadDriverParam("EncryptionMode", &text, FALSE)) {
    code = prof::ParamNumber(text);
    m_iEncryptMode = (code == 1 || code == 5 || code == 6) ? 1 : 0;
  } else {
    int on = 0;
    if (a->GetWepStatus(&on)) m_iEncryptMode = on == 1 ? 1 : 0;
    // WEP status tells on or off but no key size, so code 0 leads to the WepKeyLength branch
    // below.
    code = 0;
  }
  int n = 0;
  int lengthCode = 0;
  if (prof::KeyLengthForEncryption(code, &lengthCode)) {
    m_iKeyLength = lengthCode;
    n = prof::KeyBytes(lengthCode);
  } else if (code != 0) {
    AfxMessageBox("Wrong number recored in driver registry with EncryptionMode field", MB_OK);
    m_iEncryptMode = 0;
    // A size of 0 stops the loop below from decoding: the stored keys are kept, but their texts
    // stay empty.
    n = 0;
  } else {
    std::string length;
    a->ReadDriverParam("WepKeyLength", &length, FALSE);
    // The key size follows the stored keys, so that they are kept when WEP stays off.
    m_iKeyLength = prof::KeyLengthForLengthText(length);
    n = prof::KeyBytes(m_iKeyLength);
  }
  SetEditLimits();
  std::string keyId;
  if (a->ReadDriverParam("WepDefaultKeyId", &keyId, FALSE)) {
    const int id = prof::ParamNumber(keyId);
    m_iKeyIndex = (id >= 0 && id <= 3) ? id : 0;
  }
  for (int k = 0; k < 4; ++k) {
    std::string stored;
    a->ReadDriverParam(wc::Format("WepDefaultKey%d", k), &stored, FALSE);
    m_strStoredKey[k] = stored;
    m_strKeyText[k].clear();
    if (!stored.empty() && n > 0) {
      a->DecodeKey(stored, n, &m_strKeyText[k]);
      m_bMasked = TRUE;
    }
  }
}

BOOL CWep::OnInitDialog() {
  CProfilePage::OnInitDialog();
  FillList(IDC_WEP_MODE, IDS_ENCRYPTION_MODES);
  FillList(IDC_WEP_AUTH, IDS_AUTH_MODES);
  // 32 is the largest of the edit limits, so a key of any size fits until SetEditLimits narrows
  // it.
  for (int id : kKeyEdits)
    if (CEdit* e = Edit(id)) e->SetLimitText(32);
  const int mode = Mode();
  if (mode == CFG_MODE_EDIT_PROFILE) {
    // Without an adapter DecodeStoredKeys returns at once, so the texts are emptied here first.
    for (std::string& t : m_strKeyText) t.clear();
    DecodeStoredKeys();
    ShowMembers();
    if (ValidateKeys()) EnableDialogApply(TRUE);
    for (const std::string& s : m_strStoredKey)
      if (!s.empty()) m_bMasked = TRUE;
  } else if (mode == CFG_MODE_CONNECT) {
    // Connecting shows the members as they stand, without reading the driver, and the mode cannot
    // be changed.
    EnableItem(IDC_WEP_MODE, false);
  } else {
    LoadFromDriver();
  }
  ShowMembers();
  return TRUE;
}

void CWep::SetEditLimits() {
  const int limit = kEditLimits[prof::NormalKeyLengthCode(m_iKeyLength)];
  for (int id : kKeyEdits)
    if (CEdit* e = Edit(id)) e->SetLimitText(static_cast<UINT>(limit));
}

void CWep::MaskEdit(int n, bool masked) {
  if (CEdit* e = Edit(kKeyEdits[n])) e->SetPasswordChar(masked ? '*' : 0);
}

void CWep::EnableForWepState() {
  const bool on = m_iEncryptMode == 1;
  // With no parent dialog the page counts as not ad hoc. In ad hoc mode the authentication box is
  // disabled, but its value is kept.
  const bool adHoc = m_pParentDlg && m_pParentDlg->m_iNetKind == 1;
  if (!on) {
    m_iAuthenMode = 0;
    if (CComboBox* box = Combo(IDC_WEP_AUTH)) box->SetCurSel(0);
  }
  EnableItem(IDC_WEP_AUTH, on && !adHoc);
  for (int id : {IDC_WEP_64, IDC_WEP_128, IDC_WEP_152}) EnableItem(id, on);
  for (int n = 0; n < 4; ++n) {
    EnableItem(IDC_WEP_DEFAULT_KEY1 + n, on);
    EnableItem(kKeyEdits[n], on);
  }
}

BOOL CWep::OnSetActive() {
  ShowMembers();
  // With WEP off the key texts do not matter, so Apply is enabled without checking them.
  EnableDialogApply(m_iEncryptMode != 1 || ValidateKeys());
  if (m_bMasked) {
    for (int n = 0; n < 4; ++n) MaskEdit(n, true);
    // The mask is set once per load, so an edit that OnKeyActivity has unmasked is not masked
    // again on the next visit.
    m_bMasked = FALSE;
  }
  SetEditLimits();
  EnableForWepState();
  return CProfilePage::OnSetActive();
}

void CWep::OnModeChange() {
  if (Exchanging()) return;
  CComboBox* box = Combo(IDC_WEP_MODE);
  if (!box) return;
  m_iEncryptMode = box->GetCurSel();
  if (m_iEncryptMode == 1) {
    EnableForWepState();
    SetEditLimits();
    EnableDialogApply(ValidateKeys());
  } else {
    EnableForWepState();
    for (int n = 0; n < 4; ++n) {
      m_strKeyText[n].clear();
      SetDlgItemText(kKeyEdits[n], "");
    }
    // This has to follow the loop: SetDlgItemText makes an edit send EN_CHANGE, and OnKeyActivity
    // would switch Apply off for the empty default key.
    EnableDialogApply(TRUE);
  }
}

void CWep::OnAuthChange() {
  if (Exchanging()) return;
  CComboBox* box = Combo(IDC_WEP_AUTH);
  if (!box) return;
  m_iAuthenMode = box->GetCurSel();
  if (m_iEncryptMode != 1) {
    m_iAuthenMode = 0;
    box->SetCurSel(0);
  }
}

void CWep::OnKeyLength(int code) {
  if (Exchanging()) return;
  m_iKeyLength = code;
  SetEditLimits();
  TakeControls();
  const std::size_t limit = static_cast<std::size_t>(kEditLimits[code]);
  const int n = prof::KeyBytes(code);
  bool fits = true;
  for (std::string& key : m_strKeyText) {
    // A new edit limit does not shorten text already there, so it is cut here. From 128 to 64
    // bits, 26 digits become the first 10 and fit; from 64 to 128 bits, 10 digits stay and do not
    // fit.
    if (key.size() > limit) key.resize(limit);
    if (!prof::KeyTextFitsSize(key, n)) fits = false;
  }
  EnableDialogApply(fits ? TRUE : FALSE);
  ShowMembers();
}

void CWep::OnKeyActivity(int n) {
  if (Exchanging()) return;
  EnableDialogApply(ValidateKeys());
  // ValidateKeys has just refreshed the text. At most one character means a key is being typed
  // afresh, so it is shown in clear, while a longer stored key stays masked.
  if (m_strKeyText[n].size() <= 1) MaskEdit(n, false);
}

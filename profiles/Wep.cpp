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
constexpr int kEditLimits[3] = {10, 26, 32};
}  // namespace

CWep::CWep(CConfigurationDlg* dlg, CWlanAdapter* adapter) : CProfilePage(IDD, dlg, adapter) {
  ON_CBN_SELCHANGE(IDC_WEP_MODE, &CWep::OnModeChange);
  ON_CBN_SELCHANGE(IDC_WEP_AUTH, &CWep::OnAuthChange);
  ON_BN_CLICKED(IDC_WEP_SHOW_KEY, &CWep::OnShowKey);
  ON_CONTROL(BN_CLICKED, IDC_WEP_64, [this] { OnKeyLength(0); });
  ON_CONTROL(BN_CLICKED, IDC_WEP_128, [this] { OnKeyLength(1); });
  ON_CONTROL(BN_CLICKED, IDC_WEP_152, [this] { OnKeyLength(2); });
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
  if (m_iKeyIndex < 0 || m_iKeyIndex > 3) return FALSE;
  // A stored key the driver could not show is still the default key's.
  if (m_strKeyText[m_iKeyIndex].empty() && !KeyUnread(m_iKeyIndex)) return FALSE;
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

bool CWep::KeyUnread(int n) const {
  return n >= 0 && n < 4 && m_bKeyUnread[n] && !m_strStoredKey[n].empty() && m_strKeyText[n].empty();
}

bool CWep::EncodeKey(int n, int keyBytes) {
  std::string& text = m_strKeyText[n];
  std::string& stored = m_strStoredKey[n];
  if (KeyUnread(n)) return true;  // kept as stored
  if (text.size() == static_cast<std::size_t>(keyBytes)) text = prof::AsciiToHex(text);
  if (text.size() != static_cast<std::size_t>(2 * keyBytes)) {
    stored.clear();
    return true;
  }
  std::string encoded;
  if (!Adapter()->EncodeKey(text, keyBytes, &encoded)) return false;
  stored = encoded;
  return true;
}

BOOL CWep::EncodeKeys() {
  if (!Adapter()) return TRUE;
  const int n = prof::KeyBytes(m_iKeyLength);
  bool all = true;
  for (int k = 0; k < 4; ++k)
    if (!EncodeKey(k, n)) all = false;
  return all ? TRUE : FALSE;
}

void CWep::DecodeStoredKeys() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  const int n = prof::KeyBytes(m_iKeyLength);
  for (int k = 0; k < 4; ++k) {
    m_bKeyUnread[k] = false;
    if (m_strStoredKey[k].empty()) {
      m_strKeyText[k].clear();
    } else if (!a->DecodeKey(m_strStoredKey[k], n, &m_strKeyText[k])) {
      m_strKeyText[k].clear();
      m_bKeyUnread[k] = true;
    }
  }
}

prof::WepKeySettings CWep::KeySettings() const {
  prof::WepKeySettings w;
  w.on = m_iEncryptMode == 1;
  w.keyLengthCode = m_iKeyLength;
  w.defaultKey = m_iKeyIndex;
  for (int k = 0; k < 4; ++k) {
    w.keyText[k] = m_strKeyText[k];
    w.storedKey[k] = m_strStoredKey[k];
    w.keyUnread[k] = m_bKeyUnread[k];
  }
  return w;
}

void CWep::TakeKeySettings(const prof::WepKeySettings& w) {
  for (int k = 0; k < 4; ++k) {
    m_strKeyText[k] = w.keyText[k];
    m_strStoredKey[k] = w.storedKey[k];
    m_bKeyUnread[k] = w.keyUnread[k];
  }
}

// ---------------------------------------------------------------------------
// Window

void CWep::LoadFromDriver() {
  CWlanAdapter* a = Adapter();
  if (!a) return;
  int auth = 0;
  if (a->GetAuthMode(&auth)) m_iAuthenMode = (auth >= 0 && auth <= 2) ? auth : 0;
  std::string text;
  int code = 0;
  if (a->ReadDriverParam("EncryptionMode", &text, FALSE)) {
    code = prof::ParamNumber(text);
    m_iEncryptMode = (code == 1 || code == 5 || code == 6) ? 1 : 0;
  } else {
    int on = 0;
    if (a->GetWepStatus(&on)) m_iEncryptMode = on == 1 ? 1 : 0;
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
    n = 0;
  } else {
    // WEP off: the key size follows the stored "WepKeyLength", buttons included,
    // so that the stored keys are kept (not emptied as of another size) when the
    // settings are applied with WEP still off.
    std::string length;
    if (a->ReadDriverParam("WepKeyLength", &length, FALSE)) m_iKeyLength = prof::KeyLengthForLengthText(length);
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
    m_bKeyUnread[k] = false;
    if (!stored.empty() && n > 0) {
      if (!a->DecodeKey(stored, n, &m_strKeyText[k])) {
        m_strKeyText[k].clear();
        m_bKeyUnread[k] = true;
      }
      m_bMasked = TRUE;
    }
  }
}

BOOL CWep::OnInitDialog() {
  CProfilePage::OnInitDialog();
  FillList(IDC_WEP_MODE, IDS_ENCRYPTION_MODES);
  FillList(IDC_WEP_AUTH, IDS_AUTH_MODES);
  for (int id : kKeyEdits)
    if (CEdit* e = Edit(id)) e->SetLimitText(32);
  const int mode = Mode();
  if (mode == CFG_MODE_EDIT_PROFILE) {
    for (std::string& t : m_strKeyText) t.clear();
    DecodeStoredKeys();
    ShowMembers();
    if (ValidateKeys()) EnableDialogApply(TRUE);
    for (const std::string& s : m_strStoredKey)
      if (!s.empty()) m_bMasked = TRUE;
  } else if (mode == CFG_MODE_CONNECT) {
    EnableItem(IDC_WEP_MODE, false);
  } else {
    LoadFromDriver();
  }
  ShowMembers();
  m_bShowKeys = FALSE;
  CheckDlgButton(IDC_WEP_SHOW_KEY, BST_UNCHECKED);
  MaskKeysUnlessShown();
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

void CWep::MaskKeysUnlessShown() {
  for (int n = 0; n < 4; ++n) MaskEdit(n, !m_bShowKeys);
}

void CWep::OnShowKey() {
  m_bShowKeys = IsDlgButtonChecked(IDC_WEP_SHOW_KEY) == BST_CHECKED;
  MaskKeysUnlessShown();
}

void CWep::EnableForWepState() {
  const bool on = m_iEncryptMode == 1;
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
  EnableItem(IDC_WEP_SHOW_KEY, on);
}

BOOL CWep::OnSetActive() {
  ShowMembers();
  EnableDialogApply(m_iEncryptMode != 1 || ValidateKeys());
  // Decoded stored keys and typed ones alike stay masked until "Show key" is checked.
  m_bMasked = FALSE;
  MaskKeysUnlessShown();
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
  const BOOL valid = ValidateKeys();
  // A key typed in place of one the driver could not show replaces it.
  if (!m_strKeyText[n].empty()) m_bKeyUnread[n] = false;
  EnableDialogApply(valid);
}

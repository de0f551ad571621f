// The Encryption page of the Configuration dialog (dialog 132): WEP on or off,
// authentication, key length, four WEP keys and the default key. It enforces the
// key entry rules, turns keys typed as ASCII into hexadecimal text, and turns key
// text into the stored form that profiles and the driver parameters keep; the
// stored form comes from the driver itself (EncodeKey / DecodeKey), so every
// conversion needs the adapter. Key texts exist only in memory and in the page's
// own edits, which show them masked unless the user checks "Show key".
#pragma once

#include <string>

#include "profiles/ProfileApply.h"
#include "profiles/ProfilePage.h"

class CWep : public CProfilePage {
 public:
  enum { IDD = 132 };
  explicit CWep(CConfigurationDlg* dlg = nullptr, CWlanAdapter* adapter = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override;

  // The entry rule that enables the dialog's Apply button: every key text empty or
  // of the ASCII or hex length of the chosen size, and the default key not empty.
  BOOL ValidateKeys();
  // Checks every key text and converts ASCII keys to hexadecimal; sets and
  // returns the keys-valid flag.
  BOOL CheckAndConvertKeys();
  // Key texts to stored keys (needs the adapter; without one nothing changes).
  // FALSE when the driver could not transform a key: its stored key is left as
  // it was.
  BOOL EncodeKeys();
  // Stored keys to key texts (needs the adapter). A key the driver cannot turn
  // back keeps its stored form and is marked unread.
  void DecodeStoredKeys();
  // The page's WEP state as the key settings an apply sends, and back (key texts
  // and stored keys as the apply left them).
  wc::profiles::WepKeySettings KeySettings() const;
  void TakeKeySettings(const wc::profiles::WepKeySettings& keys);
  // A stored key is there but its text is not known (the driver could not turn it back).
  bool KeyUnread(int n) const;

  int m_iEncryptMode = 0;  // 0 WEP off, 1 WEP on
  int m_iKeyLength = 0;    // 0 64-bit, 1 128-bit, 2 152-bit
  int m_iAuthenMode = 0;   // 0 open system, 1 shared key, 2 automatic switch
  int m_iKeyIndex = 0;     // default (transmit) key 0-3
  std::string m_strKeyText[4];
  std::string m_strStoredKey[4];
  // The stored key could not be turned into text; it stays as stored until the
  // user types a key in its place.
  bool m_bKeyUnread[4] = {};
  BOOL m_bKeysValid = FALSE;
  // Stored keys were decoded: the next activation shows the four edits masked.
  BOOL m_bMasked = FALSE;
  // "Show key" is checked: the four edits show their keys in clear. Off whenever
  // the page opens; until then every key, stored or typed, shows masked.
  BOOL m_bShowKeys = FALSE;

 private:
  void LoadFromDriver();
  void SetEditLimits();
  void EnableForWepState();
  void MaskEdit(int n, bool masked);
  // Every key edit masked, or in clear while "Show key" is checked.
  void MaskKeysUnlessShown();
  // Encodes key n with the byte count of the key size into the stored key;
  // FALSE when the driver could not (the stored key is left as it was).
  bool EncodeKey(int n, int keyBytes);

  void OnModeChange();
  void OnAuthChange();
  void OnKeyLength(int code);
  void OnKeyActivity(int n);
  void OnShowKey();
};

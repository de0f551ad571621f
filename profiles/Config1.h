// The General page of the Configuration dialog (dialog 156): profile name,
// network type, SSID, channel, desired rate, operation band and the SSID-hidden
// setting of an access point. It offers only what the adapter and the situation
// allow: network types by chip family, system and the installer's flag file,
// channels from the driver, rates by band, network type and family.
#pragma once

#include <string>
#include <vector>

#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "profiles/ProfilePage.h"
#include "profiles/ProfileTables.h"

class CConfig1 : public CProfilePage {
 public:
  enum { IDD = 156 };
  explicit CConfig1(CConfigurationDlg* dlg = nullptr, CWlanAdapter* adapter = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* dx) override;

  // What OnSetActive takes from the selection into the members the dialog
  // applies (band and channel); also run by the dialog's Apply.
  void CommitSelection();
  // The channel list the page offers: the driver's, else the allowed range.
  std::vector<int> OfferedChannels();
  // The content of the installer's flag file on the 802.11b family ("1" when it
  // cannot be opened), empty on other families.
  std::string ReadApFlag(ChipFamily chipFamily) const;

  // ---- members ----
  // Set while the Configuration dialog shows; cleared by Apply, Cancel and close.
  BOOL m_bDialogOpen = FALSE;
  std::string m_strProfileName;
  std::string m_strSsid;
  int m_iNetworkType = 0;
  int m_iTxRate = 0;
  // The rate list m_iTxRate indexes: the one the page shows, recorded whenever it
  // fills the list (m_bRateListShown); SetProfile clears the flag.
  wc::profiles::RateList m_rateList = wc::profiles::RateList::Full;
  BOOL m_bRateListShown = FALSE;
  int m_bSsidHidden = 0;
  int m_iBandChoice = 2;   // band buttons: 0 2.4 GHz, 1 5 GHz, 2 both
  int m_iBand = 3;         // as profiles store it: band choice + 1
  int m_iChannel = 1;      // the channel the dialog applies
  int m_iCurChannel = 1;   // the channel selected in the list
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;
  DWORD m_nChannels = 0;
  BYTE m_abChannels[64] = {};
  BOOL m_bDriverChannels = FALSE;
  int m_iSelNetworkType = 0;
  int m_iDriverBssType = 0;
  WLAN_AP_PARAMS m_apParams;
  std::string m_strApFlag;
  ChipFamily m_iChipFamily = ChipFamily::None;
  // Set by the main window on the Site Survey page's dialog of a dual-band card.
  ChipFamily m_iChipCode = ChipFamily::None;
  // Set by the main window's driver-state restoration: the card answered its country.
  BOOL m_bCountryKnown = FALSE;
  // Where the installer's flag file lies (tests point it elsewhere).
  std::string m_strApFlagPath = "C:\\Program Files\\velmor\\RW1100B\\axclo.bin";

 private:
  void LoadFromDriver();
  // Fills the channel list for the band choice.
  void FillChannelList();
  void RebuildRates(int networkType, int channel);
  void ShowRates(wc::profiles::RateList list);
  void RemoveApTypes();
  void ShowBandChoice();
  void SelectPosition(int position);
  int SelectedChannelOfList();

  void OnNetworkTypeChange();
  void OnSsidChange();
  void OnChannelChange();
  void OnBand(int choice);

  int m_iFoundPosition = 0;
  bool m_bBandOffered = false;
};

// The driver-control object of the selected card: every page, the main window and
// the profile code reach the adapter's driver only through it. It owns the
// request channel, knows the driver's registry key, carries the channel-to-
// frequency table and hands the driver's state back as ready-made values and
// texts. One derived class per chip family overrides the operations in which the
// families differ.
//
// Conventions: every operation returns BOOL (TRUE = done) and reports values
// through out-parameters; a failed query leaves them as they were unless the
// operation names a fallback. A set is never reported as failed by the driver, so
// setters return TRUE unless they refuse their argument, and always go on to
// write their driver registry parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/CardInfo.h"
#include "driver/ChipFamily.h"
#include "driver/WlanRecords.h"
#include "driver/channel/NdisChannel.h"
#include "platform/base/wintypes.h"

class CWlanAdapter {
 public:
  // Opens the channel on the card's device name; the object exists even when that fails
  // (every later query then fails).
  explicit CWlanAdapter(const std::string& deviceName);
  CWlanAdapter(const CWlanAdapter&) = delete;
  CWlanAdapter& operator=(const CWlanAdapter&) = delete;

  // Owner-set fields, set after construction in this order.
  void SetDriverKey(const std::string& key) { m_strDriverKey = key; }
  void SetCardInfo(CCardInfo* card) { m_pCardInfo = card; }
  void SetOsKind(int osKind) { m_iOsKind = osKind; }
  const std::string& GetDriverKey() const { return m_strDriverKey; }
  CCardInfo* GetCardInfo() const { return m_pCardInfo; }
  int GetOsKind() const { return m_iOsKind; }
  const std::string& GetDescription1() const { return m_strDescription1; }
  const std::string& GetDescription2() const { return m_strDescription2; }
  const std::string& GetTcpipKey() const { return m_strTcpipKey; }
  // Whether the channel opened (a driver that refused the open answers nothing later).
  BOOL ChannelOpen() const { return m_channel.IsOpen(); }
  // Sets the driver did not answer since the object was made (see CNdisChannel::FailedSets).
  DWORD FailedSets() const { return m_channel.FailedSets(); }
  // Centre frequency in kHz of channel 1-256 (0 when it has none or is out of range).
  DWORD GetFrequency(int channel) const;

  // GetChipFamily's answer (None from an object that answers nothing).
  ChipFamily Family();

  // ---- family-specific operations ----
  // The family code of the driver-control class (the number the driver speaks).
  virtual BOOL GetChipFamily(int* family);
  virtual ~CWlanAdapter();
  // 1 when the environment condition must not be offered or applied.
  virtual BOOL IsEnvironmentFixed(int* fixed);
  // Network type 0 infrastructure, 1 ad hoc, 2 access point. The result is a flag
  // byte: 2 = access point; otherwise 1 when the access-point query failed, plus 4
  // when the infrastructure-mode query failed or 8 when it answered.
  virtual int GetBssType(int* type);
  virtual BOOL SetBssType(int type);
  virtual BOOL SetConfiguration(WLAN_CONFIG_REQUEST request);
  virtual BOOL SetBeaconPeriod(int beaconPeriod);
  virtual BOOL SetEnvironmentCondition(int condition) = 0;
  virtual BOOL GetEnvironmentCondition(int* condition) = 0;
  // 0 automatic; 1-4 = 1, 2, 5.5, 11 Mbit/s; 5-12 = 6 ... 54 Mbit/s.
  virtual BOOL SetTxRate(int rateIndex);
  virtual BOOL SetAuthMode(int mode);

  // ---- status ----
  BOOL GetMediaConnectStatus(int* status);  // 0 connected, 1 disconnected
  BOOL GetScanState(std::string* text, int* state);
  BOOL GetSsid(std::string* ssid);  // the text is emptied first, whatever the outcome
  BOOL GetBssid(std::string* bssid);
  BOOL GetCurrentAddress(std::string* mac);
  BOOL GetLinkSpeed(std::string* text);
  BOOL GetTxRate(int* rateIndex);
  BOOL GetSignalStrength(int* percent, int* dbm);
  BOOL GetLinkQuality(int* percent);
  BOOL GetRadioState(int* on);  // FALSE with 1 (on) when the driver does not answer
  BOOL GetConfiguration(WLAN_CONFIGURATION* config, int* channel);
  BOOL GetConfigurationEx(WLAN_CONFIGURATION* config, int* channel, int* beaconPeriod);
  BOOL GetAntennaCount(int* count);
  BOOL GetDriverVersion(std::string* version);
  // Scan results into buffer (zeroed first); length 0 asks for the size needed,
  // which *bytes then holds. On success *bytes is at most length.
  BOOL GetBssidList(BYTE* buffer, DWORD length, DWORD* bytes);
  BOOL StartScan();
  BOOL Disassociate();
  BOOL GetStationList(WLAN_STATION_LIST* list);
  BOOL GetStationDetails(WLAN_STATION_DETAILS* details);
  // Up to 64 channel numbers into channels (room for 64).
  BOOL GetChannelList(DWORD* count, BYTE* channels);
  // As GetBssidList, for the country list.
  BOOL GetCountryList(BYTE* buffer, DWORD length, DWORD* bytes);
  BOOL GetStatistics(ULONGLONG* txBytes, ULONGLONG* rxBytes, DWORD* framesSent, DWORD* sendErrors,
                     DWORD* framesReceived, int* rxSuccessSum, DWORD* rxErrors);
  BOOL GetErrorCounters(DWORD* counter1, DWORD* counter2, DWORD* counter3);
  BOOL ReadMacRegister(DWORD address, DWORD* value);
  BOOL ReadEepromWord(BYTE wordOffset, WORD* value);
  BOOL GetRegulatoryDomain(WORD* code);

  // ---- driver registry parameters ----
  void WriteDriverParam(const std::string& name, const std::string& value, BOOL showErrors);
  BOOL ReadDriverParam(const std::string& name, std::string* value, BOOL showErrors);

  // ---- configuration ----
  BOOL SetSsid(const std::string& ssid, BOOL writeRegistry);
  BOOL SetBssid(const BYTE bssid[6]);
  BOOL SetBssidMode(int mode);
  BOOL SetPowerMode(int mode, BOOL skipRegistry);
  BOOL SetPreambleType(int type);
  BOOL SetRtsThreshold(int bytes);
  BOOL SetFragThreshold(int bytes);
  BOOL SetRxAntenna(int index);  // 0, 1, 2 (2 = diversity)
  BOOL SetBand(int band);
  BOOL SetTxPowerLimit(int milliwatts);
  BOOL SetApParameters(const WLAN_AP_PARAMS& params);
  BOOL SetApAcMode(int mode);
  BOOL SetAcceptList(const WLAN_ACCESS_LIST& list);
  BOOL SetDenyList(const WLAN_ACCESS_LIST& list);
  // The same, from a 1540-byte block as the access-control store keeps it.
  BOOL SetAcceptList(const BYTE* block);
  BOOL SetDenyList(const BYTE* block);
  BOOL SetCountry(const std::string& code);  // FALSE when the code has fewer than two characters
  BOOL SetCcxSettings(DWORD flags, DWORD durationLimit);
  BOOL SetCfbMode(int mode);
  BOOL SetRadio(BOOL on);
  BOOL SetWepStatus(BOOL on);
  BOOL SetWepKey(BOOL add, DWORD keyIndex, int keyLengthCode, const std::string& keyText, BOOL textIsCharacters);
  BOOL SendCommand806();

  BOOL GetRtsThreshold(int* bytes);
  BOOL GetFragThreshold(int* bytes);
  BOOL GetPreambleType(int* type);
  BOOL GetPowerMode(int* mode);
  BOOL GetAuthMode(int* mode);
  BOOL GetRxAntenna(int* index);
  BOOL GetWepStatus(int* on);
  // The two letters, first letter in the low byte (as they lie in memory).
  BOOL GetCountry(WORD* code);
  BOOL GetCountry(std::string* code);
  BOOL GetApParameters(WLAN_AP_PARAMS* params);
  BOOL GetCcxSettings(WLAN_CCX_SETTINGS* settings);

  // count bytes from pairs of hexadecimal digits; missing or non-hex digits give 0.
  static void HexToBytes(const std::string& text, BYTE* bytes, int count);
  // Key text (hex) -> the driver's stored form: 32 lower-case hex digits.
  BOOL EncodeKey(const std::string& keyHex, int count, std::string* stored);
  // Stored form -> 2 x count lower-case hex digits of key bytes.
  BOOL DecodeKey(const std::string& stored, int count, std::string* keyHex);

  // ---- IP configuration ----
  BOOL GetIpInfo(std::string* ip, std::string* mask, std::string* gateway, std::string* dns, int* dhcp,
                 const std::string& adapterGuid);
  void ReadStaticAddress(std::string* ip, std::string* mask, std::string* gateway, const std::string& keyPath);
  void FindNetTransKey(int interfaceIndex, std::string* keyPath);

 protected:
  // The request channel, for the family classes.
  BOOL Query(DWORD oid, BYTE* buffer, DWORD length, DWORD* bytes);
  BOOL Set(DWORD oid, BYTE* buffer, DWORD length);
  BOOL QueryDword(DWORD oid, DWORD* value, bool exactly4 = false);
  // A variable-length list into buffer; *bytes never more than length on success.
  BOOL QueryList(DWORD oid, BYTE* buffer, DWORD length, DWORD* bytes);
  BOOL SetDword(DWORD oid, DWORD value);
  // Sets an OID with a 4-byte value and writes the parameter with "%d" of it.
  BOOL SetDwordParam(DWORD oid, int value, const char* param);
  // GetBssType's common steps with the family's access-point OID and value.
  int GetBssTypeVia(DWORD apOid, DWORD apValue, int* type);
  // SetConfiguration's common steps 1-3: sends the record, returns the channel.
  int SendConfiguration(const WLAN_CONFIG_REQUEST& request, DWORD defaultBeacon, int lastChannel);
  BOOL SetRateList(const BYTE* rates, std::size_t count, std::size_t payloadSize, DWORD rateMask);
  // Bodies shared by the 802.11g and dual-band families.
  int GFamilyGetBssType(int* type);
  BOOL GFamilySetBssType(int type);
  BOOL GFamilySetConfiguration(const WLAN_CONFIG_REQUEST& request);
  BOOL GFamilySetBeaconPeriod(int beaconPeriod);
  BOOL GFamilySetTxRate(int rateIndex);
  BOOL SetEnvironmentOid(int condition);
  BOOL GetEnvironmentOid(int* condition);

  // Members, in their documented order.
  int m_iOsKind = 0;
  std::string m_strDriverKey;
  CCardInfo* m_pCardInfo = nullptr;
  DWORD m_auFrequency[256] = {};  // [channel - 1]
  CNdisChannel m_channel;
  int m_iNetTransSearched = 0;
  std::string m_strDescription1;
  std::string m_strDescription2;
  std::string m_strTcpipKey;
};

// Creates the driver-control object of a chip family's driver-control class
// (ChipTraits::driverFamily): dual band, 802.11g, or 802.11b for every other family.
std::unique_ptr<CWlanAdapter> CreateWlanAdapter(ChipFamily chipFamily, const std::string& deviceName);
// The same for a family code as a scenario or a card record of the simulator gives it.
inline std::unique_ptr<CWlanAdapter> CreateWlanAdapter(int chipFamily, const std::string& deviceName) {
  return CreateWlanAdapter(static_cast<ChipFamily>(chipFamily), deviceName);
}

// Configuration setters and getters, the WEP key helpers, and the two registry
// primitives: the requests sent, the parameters written (name, type, data, order;
// always after their OID), and the messages shown.
#include <functional>

#include "driver/Notifier.h"
#include "platform/base/strutil.h"
#include "tests/driver/DriverFixture.h"

namespace wc::test {
namespace {

using B = std::vector<std::uint8_t>;
using V = std::vector<RegValue>;
using R = std::vector<Recorded>;
namespace reg = wc::reg;

// Adds nothing to DriverTest; it only gives these tests a suite name of their own.
class DriverParams : public DriverTest {};

// Builds the block SetSsid should send: the length in four bytes, low byte first, then the text,
// zero-filled to 36. "home" gives 04 00 00 00, its four letters and 28 zeros. Pass at most 32
// characters: resize would cut a longer text while the length kept its full size.
B Ssid36(const std::string& s) {
  B b = Le32(DWORD(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  b.resize(36, 0);
  return b;
}

TEST_F(DriverParams, SettersSendThenStore) {
  WLAN_AP_PARAMS ap{9, 1, 3, 2, 1};
  WLAN_ACCESS_LIST acl;
  acl.Count = 1;
  acl.Entry[0] = {1, 2, 3, 4, 5, 6};
  // The list is encoded once and used twice: as the payload expected from SetAcceptList, which is
  // given the struct, and as the input of SetDenyList, which is given a ready block.
  B aclBytes(1540, 0);
  EncodeAccessList(acl, aclBytes.data());
  const BYTE bssid[6] = {0x00, 0x0a, 0xbc, 0x12, 0x34, 0xef};

  struct Case {
    const char* what;
    // A std::function lets setters with different arguments share one table. Some rows capture ap,
    // acl, bssid or aclBytes by reference, so those must live as long as cases.
    std::function<BOOL(CWlanAdapter&)> call;
    R sets;
    V values;
    BOOL result = TRUE;
  };
  // What is sent and what is stored can differ. An SSID of 33 characters is cut to 32 in both
  // places. Antenna 2 and -1 both go out as 0xFFFFFFFF and are stored as "-1". "US" is sent with
  // one trailing blank but stored with two. The first AP field, 9, is sent and gets no registry
  // value. SetWepStatus sends the inverse of its argument. Rows with empty sets and values are
  // inputs refused before anything is sent.
  std::vector<Case> cases = {
      {"SetSsid stored", [](CWlanAdapter& a) { return a.SetSsid("home", TRUE); }, {S(OID_WLAN_SSID, Ssid36("home"))},
       {{"Ssid", "home"}}},
      {"SetSsid not stored", [](CWlanAdapter& a) { return a.SetSsid("", FALSE); }, {S(OID_WLAN_SSID, Ssid36(""))}, {}},
      {"SetSsid longer than 32",
       [](CWlanAdapter& a) { return a.SetSsid(std::string(33, 'q'), TRUE); },
       {S(OID_WLAN_SSID, Ssid36(std::string(32, 'q')))},
       {{"Ssid", std::string(32, 'q')}}},
      {"SetBssid", [&](CWlanAdapter& a) { return a.SetBssid(bssid); }, {S(OID_WLAN_BSSID, B(bssid, bssid + 6))}, {}},
      {"SetBssidMode", [](CWlanAdapter& a) { return a.SetBssidMode(2); }, {S(OID_WLAN_BSSID_MODE, Le32(2))}, {}},
      {"SetPowerMode stored", [](CWlanAdapter& a) { return a.SetPowerMode(2, FALSE); },
       {S(OID_WLAN_POWER_MODE, Le32(2))}, {{"PowerMode", "2"}}},
      {"SetPowerMode skip flag", [](CWlanAdapter& a) { return a.SetPowerMode(1, TRUE); },
       {S(OID_WLAN_POWER_MODE, Le32(1))}, {}},
      {"SetPreambleType", [](CWlanAdapter& a) { return a.SetPreambleType(1); }, {S(OID_WLAN_PREAMBLE_TYPE, Le32(1))},
       {{"PreambleType", "1"}}},
      {"SetRtsThreshold", [](CWlanAdapter& a) { return a.SetRtsThreshold(2347); },
       {S(OID_WLAN_RTS_THRESHOLD, Le32(2347))}, {{"RtsThreshold", "2347"}}},
      {"SetFragThreshold", [](CWlanAdapter& a) { return a.SetFragThreshold(256); },
       {S(OID_WLAN_FRAGMENTATION_THRESHOLD, Le32(256))}, {{"FragThreshold", "256"}}},
      {"SetRxAntenna 0", [](CWlanAdapter& a) { return a.SetRxAntenna(0); }, {S(OID_WLAN_RX_ANTENNA, Le32(0))},
       {{"RxAntennaNumber", "0"}}},
      {"SetRxAntenna 1", [](CWlanAdapter& a) { return a.SetRxAntenna(1); }, {S(OID_WLAN_RX_ANTENNA, Le32(1))},
       {{"RxAntennaNumber", "1"}}},
      {"SetRxAntenna 2 is diversity", [](CWlanAdapter& a) { return a.SetRxAntenna(2); },
       {S(OID_WLAN_RX_ANTENNA, Le32(0xFFFFFFFF))}, {{"RxAntennaNumber", "-1"}}},
      {"SetRxAntenna -1 is diversity", [](CWlanAdapter& a) { return a.SetRxAntenna(-1); },
       {S(OID_WLAN_RX_ANTENNA, Le32(0xFFFFFFFF))}, {{"RxAntennaNumber", "-1"}}},
      {"SetRxAntenna 3 is refused", [](CWlanAdapter& a) { return a.SetRxAntenna(3); }, {}, {}, FALSE},
      {"SetBand", [](CWlanAdapter& a) { return a.SetBand(3); }, {S(OID_WLAN_BAND, Le32(3))}, {{"Band", "3"}}},
      {"SetTxPowerLimit maximum", [](CWlanAdapter& a) { return a.SetTxPowerLimit(-1); },
       {S(OID_WLAN_TX_POWER_LIMIT, Le32(0xFFFFFFFF))}, {{"TxPwrLimit", "-1"}}},
      {"SetApParameters", [&](CWlanAdapter& a) { return a.SetApParameters(ap); },
       {S(OID_WLAN_AP_PARAMS, Le32s({9, 1, 3, 2, 1}))},
       {{"ApMode", "1"}, {"BasicRate", "3"}, {"DtimPeriod", "2"}, {"SsidHidden", "1"}}},
      {"SetApAcMode", [](CWlanAdapter& a) { return a.SetApAcMode(2); }, {S(OID_WLAN_AP_AC_MODE, Le32(2))},
       {{"ApAcMode", "2"}}},
      {"SetAcceptList", [&](CWlanAdapter& a) { return a.SetAcceptList(acl); }, {S(OID_WLAN_ACCEPT_LIST, aclBytes)},
       {}},
      {"SetDenyList from a block", [&](CWlanAdapter& a) { return a.SetDenyList(aclBytes.data()); },
       {S(OID_WLAN_DENY_LIST, aclBytes)}, {}},
      {"SetCountry", [](CWlanAdapter& a) { return a.SetCountry("US"); }, {S(OID_WLAN_COUNTRY, {'U', 'S', ' '})},
       {{"COUNTRY", "US  "}}},
      {"SetCountry too short", [](CWlanAdapter& a) { return a.SetCountry("U"); }, {}, {}, FALSE},
      {"SetCcxSettings", [](CWlanAdapter& a) { return a.SetCcxSettings(0x10100, 500); },
       {S(OID_WLAN_CCX_SETTINGS, Le32s({0x10100, 500}))},
       {{"CCXFlags", "dword:65792"}, {"CCXMeaLimit", "dword:500"}}},
      {"SetCfbMode", [](CWlanAdapter& a) { return a.SetCfbMode(0); }, {S(OID_WLAN_CFB_MODE, Le32(0))}, {}},
      {"SetRadio on", [](CWlanAdapter& a) { return a.SetRadio(TRUE); }, {S(OID_WLAN_SW_RADIO, Le32(1))}, {}},
      {"SetRadio off", [](CWlanAdapter& a) { return a.SetRadio(FALSE); }, {S(OID_WLAN_SW_RADIO, Le32(0))}, {}},
      {"SetWepStatus on sends 0", [](CWlanAdapter& a) { return a.SetWepStatus(TRUE); },
       {S(OID_WLAN_WEP_STATUS, Le32(0))}, {}},
      {"SetWepStatus off sends 1", [](CWlanAdapter& a) { return a.SetWepStatus(FALSE); },
       {S(OID_WLAN_WEP_STATUS, Le32(1))}, {}},
  };
  // Each row runs twice on a fresh key and adapter, once with the driver accepting and once
  // refusing. Both passes share the same expected requests, values and result.
  for (const auto& c : cases) {
    for (bool refused : {false, true}) {
      ResetDriverKey();
      boxes_->clear();
      auto a = Make(2);
      // A driver that rejects the set is not noticed: the value is still stored.
      if (refused)
        for (const auto& s : c.sets) driver_->RefuseSet(s.oid);
      // The hook notes how many registry values exist at the moment of each request. A setter that
      // stored first would leave a count above 0 here.
      std::vector<std::size_t> valuesAtRequest;
      driver_->onRequest = [&](const Recorded&) { valuesAtRequest.push_back(Values().size()); };
      EXPECT_EQ(c.call(*a), c.result) << c.what;
      // The hook refers to a vector local to this pass, so it has to be removed before the vector
      // goes away.
      driver_->onRequest = nullptr;
      EXPECT_EQ(driver_->requests(), c.sets) << c.what << "\n" << Describe(driver_->requests());
      EXPECT_EQ(Values(), c.values) << c.what;
      // Every OID goes out before any of its registry values is written.
      for (std::size_t n : valuesAtRequest) EXPECT_EQ(n, 0u) << c.what;
      // A refused argument may show a box, as SetRxAntenna(3) does, so silence is demanded only of
      // calls that return TRUE.
      if (c.result) {
        EXPECT_TRUE(boxes_->texts().empty()) << c.what;
      }
    }
  }
}

TEST_F(DriverParams, WrongAntennaInputShowsItsMessage) {
  auto a = Make(1);
  EXPECT_FALSE(a->SetRxAntenna(3));
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{"Wrong input at SetRxAntenna()"});
  // The argument is checked before anything is sent, so the driver sees no request.
  EXPECT_TRUE(driver_->requests().empty());
}

TEST_F(DriverParams, WriteAndReadNumbersAndTexts) {
  auto a = Make(2);
  // The name decides the registry type: CCXFlags, DebugModule and CCXMeaLimit are stored as
  // numbers, Ssid as text. 0x10100 is 65792, and "-1" becomes the unsigned 4294967295.
  a->WriteDriverParam("CCXFlags", wc::Format("%d", 0x10100), TRUE);
  a->WriteDriverParam("DebugModule", "-1", TRUE);
  a->WriteDriverParam("CCXMeaLimit", "500ms", TRUE);  // digits as far as they go
  a->WriteDriverParam("Ssid", "lab net", TRUE);
  EXPECT_EQ(Values(), (V{{"CCXFlags", "dword:65792"},
                         {"DebugModule", "dword:4294967295"},
                         {"CCXMeaLimit", "dword:500"},
                         {"Ssid", "lab net"}}));
  std::string v;
  EXPECT_TRUE(a->ReadDriverParam("CCXFlags", &v, TRUE));
  EXPECT_EQ(v, "65792");
  // Numbers are read back as signed, so the stored 4294967295 returns as the "-1" that was
  // written.
  EXPECT_TRUE(a->ReadDriverParam("DebugModule", &v, TRUE));
  EXPECT_EQ(v, "-1");
  EXPECT_TRUE(a->ReadDriverParam("ssid", &v, TRUE));  // names are case-insensitive
  EXPECT_EQ(v, "lab net");
  EXPECT_TRUE(boxes_->texts().empty());

  // The text is stored with its terminating zero.
  DWORD type = 0, size = 0;
  BYTE data[64];
  size = sizeof data;
  reg::HKEY k;
  ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, kDriverKey, 0, reg::KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(reg::RegQueryValueEx(k, "Ssid", &type, data, &size), ERROR_SUCCESS);
  reg::RegCloseKey(k);
  EXPECT_EQ(type, DWORD(reg::REG_SZ));
  // Seven characters of "lab net" and the zero make eight bytes.
  EXPECT_EQ(size, 8u);
}

TEST_F(DriverParams, ReadFailuresAndOddTypes) {
  auto a = Make(2);
  reg::HKEY k;
  // The values are written directly to the registry, to get types and lengths that
  // WriteDriverParam would not produce for these names.
  ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, kDriverKey, 0, reg::KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  const BYTE bin[3] = {1, 2, 3};
  reg::RegSetValueEx(k, "Blob", reg::REG_BINARY, bin, 3);
  const BYTE num[4] = {0x2A, 0, 0, 0};
  reg::RegSetValueEx(k, "Channel", reg::REG_DWORD, num, 4);
  std::string longText(300, 'x');
  reg::RegSetValueEx(k, "Long", reg::REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()), 301);
  // The literal is split because "\0" followed by "10" in one piece would be read as the octal
  // escape \010. The written zero at the end and the literal's own make the double zero that
  // closes a REG_MULTI_SZ.
  const char multi[] = "10.0.0.1\0" "10.0.0.2\0";
  reg::RegSetValueEx(k, "Multi", reg::REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
  // Four bytes: the three digits and their zero. CCXFlags is otherwise stored as a number, so this
  // is the reverse of the Channel case.
  reg::RegSetValueEx(k, "CCXFlags", reg::REG_SZ, reinterpret_cast<const BYTE*>("256"), 4);
  reg::RegCloseKey(k);

  struct Case {
    const char* name;
    BOOL ok;
    const char* value;
  } cases[] = {
      {"Missing", FALSE, "unchanged"},
      {"Blob", FALSE, "unchanged"},        // binary data is no parameter text
      {"Long", FALSE, "unchanged"},        // longer than the 260-byte buffer
      {"Channel", TRUE, "42"},             // a number where text was expected reads as its decimal text
      {"Multi", TRUE, "10.0.0.1"},         // the first string
      {"CCXFlags", TRUE, "256"},           // text where a number was expected reads as the text
  };
  for (const auto& c : cases) {
    boxes_->clear();
    // A failed read must leave the caller's string alone, so a caller can put a default there
    // first.
    std::string v = "unchanged";
    EXPECT_EQ(a->ReadDriverParam(c.name, &v, TRUE), c.ok) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
    if (c.ok) {
      EXPECT_TRUE(boxes_->texts().empty());
    } else {
      EXPECT_EQ(boxes_->texts(),
                std::vector<std::string>{wc::Format("registry of the item named '%s' can't be read", c.name)});
    }
    // The same read again with the last argument FALSE: a failure must now stay silent.
    boxes_->clear();
    v = "unchanged";
    a->ReadDriverParam(c.name, &v, FALSE);
    EXPECT_TRUE(boxes_->texts().empty()) << c.name;
  }
}

TEST_F(DriverParams, WriteToAMissingKeyShowsTheCode) {
  auto a = Make(2);
  // The key is removed only after Make, so the adapter is built while it still exists.
  reg::DeleteKeyTree(reg::HKEY_LOCAL_MACHINE, kDriverKey);
  reg::HKEY k = nullptr;
  // The expected code comes from making the failing call directly, so the test doesn't depend on a
  // particular number.
  LONG code = reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, kDriverKey, 0, reg::KEY_WRITE, &k);
  ASSERT_NE(code, ERROR_SUCCESS);
  // The setter returns TRUE and its request goes out although nothing could be stored. The box is
  // the only sign of the failed write.
  EXPECT_TRUE(a->SetRtsThreshold(500));
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{wc::Format("registry RtsThreshold can't be set, code:%d", int(code))});
  EXPECT_EQ(driver_->requests(), R{S(OID_WLAN_RTS_THRESHOLD, Le32(500))});
  // Without error reporting (COUNTRY) nothing is shown.
  boxes_->clear();
  EXPECT_TRUE(a->SetCountry("DE"));
  EXPECT_TRUE(boxes_->texts().empty());
  // Reads of a missing key fail and say so when asked.
  std::string v = "x";
  EXPECT_FALSE(a->ReadDriverParam("RtsThreshold", &v, TRUE));
  EXPECT_EQ(v, "x");
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{"registry of the item named 'RtsThreshold' can't be read"});
}

TEST_F(DriverParams, AValueNameTheStoreRefusesShowsTheCode) {
  auto a = Make(2);
  // The driver key exists this time and the name of 300 characters is what fails. As above, a
  // direct call supplies the code expected in the message.
  std::string name(300, 'n');
  reg::HKEY k;
  ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, kDriverKey, 0, reg::KEY_WRITE, &k), ERROR_SUCCESS);
  LONG code = reg::RegSetValueEx(k, name.c_str(), reg::REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  reg::RegCloseKey(k);
  ASSERT_NE(code, ERROR_SUCCESS);
  a->WriteDriverParam(name, "1", TRUE);
  EXPECT_EQ(boxes_->texts(), std::vector<std::string>{wc::Format("registry %s can't be set, code:%d", name.c_str(),
                                                                 int(code))});
  boxes_->clear();
  a->WriteDriverParam(name, "1", FALSE);
  EXPECT_TRUE(boxes_->texts().empty());
}

TEST_F(DriverParams, OlderSystemsAlsoSetTheNdiParamsDefault) {
  const std::string params = std::string(kDriverKey) + "\\Ndi\\params\\RtsThreshold";
  // The default is written only if both conditions hold: the OS kind is one of the older ones
  // (100, 98 and 32 here, not 2000 or 10000), and the params key is already there. The value in
  // the driver key itself is written in each case.
  struct Case {
    int osKind;
    bool paramsKeyExists;
    bool defaultWritten;
  } cases[] = {{100, true, true}, {98, true, true}, {32, true, true}, {100, false, false},
               {2000, true, false}, {10000, true, false}};
  for (const auto& c : cases) {
    ResetDriverKey();
    boxes_->clear();
    if (c.paramsKeyExists) CreateKey(params);
    auto a = Make(1, c.osKind);
    EXPECT_TRUE(a->SetRtsThreshold(1024));
    EXPECT_EQ(Value("RtsThreshold"), "1024") << c.osKind;
    // The empty name addresses the key's default value.
    EXPECT_EQ(Value("", params), c.defaultWritten ? "1024" : "<missing>") << c.osKind;
    EXPECT_TRUE(boxes_->texts().empty());
    // The params key is never created.
    reg::HKEY k = nullptr;
    EXPECT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, params.c_str(), 0, reg::KEY_READ, &k) == ERROR_SUCCESS,
              c.paramsKeyExists);
    if (k) reg::RegCloseKey(k);
  }
  // Numbers go to the params default as their text.
  ResetDriverKey();
  CreateKey(std::string(kDriverKey) + "\\Ndi\\params\\CCXFlags");
  auto a = Make(2, 100);
  a->SetCcxSettings(256, 500);
  // The same setting has two forms: a number under the driver key, and the text "256" as the
  // params default.
  EXPECT_EQ(Value("CCXFlags"), "dword:256");
  EXPECT_EQ(Value("", std::string(kDriverKey) + "\\Ndi\\params\\CCXFlags"), "256");
}

TEST_F(DriverParams, AFailedNdiParamsDefaultShowsItsOwnMessage) {
  // A number goes to the driver key as four bytes, but its text is too long for the
  // store as the params default: only that second write fails.
  const std::string params = std::string(kDriverKey) + "\\Ndi\\params\\CCXFlags";
  // With its terminating zero the text is one byte over the store's limit. The direct write below
  // obtains the code for that refusal.
  const std::string text(reg::kMaxValueDataSize, '7');
  CreateKey(params);
  reg::HKEY k = nullptr;
  ASSERT_EQ(reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, params.c_str(), 0, reg::KEY_WRITE, &k), ERROR_SUCCESS);
  LONG code = reg::RegSetValueEx(k, "", reg::REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 DWORD(text.size() + 1));
  reg::RegCloseKey(k);
  ASSERT_NE(code, ERROR_SUCCESS);

  // The message for the params default starts with a colon, which tells it apart from the one for
  // the driver key. It follows the showErrors argument, and OS kind 2000 never attempts the second
  // write.
  struct Case {
    int osKind;
    BOOL showErrors;
    std::vector<std::string> boxes;
  } cases[] = {
      {100, TRUE, {wc::Format(":registry CCXFlags can't be set, code:%d", int(code))}},
      {98, FALSE, {}},
      {2000, TRUE, {}},  // no params default on later systems
  };
  for (const auto& c : cases) {
    boxes_->clear();
    auto a = Make(2, c.osKind);
    a->WriteDriverParam("CCXFlags", text, c.showErrors);
    EXPECT_EQ(boxes_->texts(), c.boxes) << c.osKind;
    // The run of sevens is far too large for 32 bits and ends up as 0xFFFFFFFF. This first write
    // succeeds in every row, even where the second one fails.
    EXPECT_EQ(Value("CCXFlags"), "dword:4294967295") << c.osKind;
    EXPECT_EQ(Value("", params), "<missing>") << c.osKind;
  }
}

TEST_F(DriverParams, SetWepKey) {
  struct Case {
    const char* what;
    BOOL add;
    DWORD index;
    int code;
    std::string text;
    BOOL chars;
    Recorded sent;
  };
  // Builds the expected add request: three 32-bit fields and a key zero-filled to 16 bytes. That
  // is 12 + 16 = 28 bytes, the number in the first field.
  auto wep = [](DWORD index, DWORD len, B key) {
    B b = Le32s({28, index, len});
    key.resize(16, 0);
    b.insert(b.end(), key.begin(), key.end());
    return S(OID_WLAN_ADD_WEP, b);
  };
  // The code picks the key length: 0 gives 5 bytes, 1 gives 13, 2 gives 16, and an unknown code
  // such as 7 falls back to 5, so only the first five of its eight pairs are sent. The length
  // field holds that full size even when the text is shorter. Adding keeps bit 31 of the index;
  // removing clears it, so 0x80000002 is sent as 2.
  std::vector<Case> cases = {
      {"remove clears bit 31", FALSE, 0x80000002, 0, "", FALSE, S(OID_WLAN_REMOVE_WEP, Le32(2))},
      {"64-bit hex", TRUE, 0, 0, "0102030405", FALSE, wep(0, 5, {1, 2, 3, 4, 5})},
      {"transmit key keeps bit 31", TRUE, 0x80000001, 0, "a1B2c3D4e5", FALSE,
       wep(0x80000001, 5, {0xa1, 0xb2, 0xc3, 0xd4, 0xe5})},
      {"128-bit hex", TRUE, 3, 1, "000102030405060708090a0b0c", FALSE,
       wep(3, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"152-bit hex", TRUE, 2, 2, "ffeeddccbbaa99887766554433221100", FALSE,
       wep(2, 16, {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00})},
      {"unknown code is 64-bit", TRUE, 1, 7, "0102030405060708", FALSE, wep(1, 5, {1, 2, 3, 4, 5})},
      {"characters", TRUE, 0, 0, "abcde", TRUE, wep(0, 5, {'a', 'b', 'c', 'd', 'e'})},
      {"short characters pad with zero", TRUE, 0, 1, "abc", TRUE, wep(0, 13, {'a', 'b', 'c'})},
      {"short hex pads with zero", TRUE, 0, 0, "0102", FALSE, wep(0, 5, {1, 2})},
  };
  for (const auto& c : cases) {
    auto a = Make(2);
    EXPECT_TRUE(a->SetWepKey(c.add, c.index, c.code, c.text, c.chars)) << c.what;
    EXPECT_EQ(driver_->requests(), R{c.sent}) << c.what << "\n" << Describe(driver_->requests());
  }
  // Checked after all rows: SetWepKey never writes the key to the driver's registry values.
  EXPECT_TRUE(Values().empty());
}

TEST_F(DriverParams, HexToBytes) {
  // The text is taken in pairs, one per output byte, and each pair converts on its own up to its
  // first non-hex character. "0x12" is therefore the pairs "0x" and "12", giving 0 and 0x12, not a
  // prefixed number. In "abc" the last pair has one digit and gives 0x0c.
  struct Case {
    std::string text;
    int count;
    B bytes;
  } cases[] = {
      {"0a1B", 2, {0x0a, 0x1b}},
      {"1G", 1, {0x01}},     // as far as the digits go
      {"G1", 1, {0x00}},
      {"ab", 3, {0xab, 0, 0}},  // missing pairs are 0
      {"abc", 2, {0xab, 0x0c}},
      {"-1 1", 2, {0, 0}},     // no sign, no blanks
      {"0x12", 2, {0x00, 0x12}},
      {"", 2, {0, 0}},
  };
  for (const auto& c : cases) {
    // One byte more than the result needs, filled with 0xEE, serves as a guard behind the output.
    B out(c.bytes.size() + 1, 0xEE);
    CWlanAdapter::HexToBytes(c.text, out.data(), c.count);
    EXPECT_EQ(B(out.begin(), out.begin() + c.count), c.bytes) << c.text;
    EXPECT_EQ(out.back(), 0xEE) << c.text;  // nothing written past count
  }
}

// A driver transform for the tests: XOR with a fixed pattern, either way.
void InstallXorTransform(RecordingDriver& d, std::uint32_t transferred = 16) {
  // The handler outlives this function, so the state it carries from a set to the following query
  // is held by a shared pointer.
  auto last = std::make_shared<B>();
  d.Handle(OID_WLAN_KEY_TRANSFORM, [last, transferred](wc::ndis::Request& r) {
    if (r.length != 17) return wc::ndis::Status::InvalidLength;
    if (r.type == wc::ndis::RequestType::Set) {
      last->assign(r.buffer, r.buffer + 16);
      // XOR undoes itself, so one handler serves both encoding and decoding and can ignore the
      // direction byte. Byte 0 of the key below is 1, and 1 ^ 0x5A = 0x5B, the "5b" that starts
      // the encoded text.
      for (int i = 0; i < 16; ++i) (*last)[i] ^= BYTE(0x5A + i);
      return wc::ndis::Status::Success;
    }
    std::copy(last->begin(), last->end(), r.buffer);
    // The count is a parameter so that a test can claim a short answer, although all 16 bytes are
    // copied.
    r.bytesTransferred = transferred;
    return wc::ndis::Status::Success;
  });
}

TEST_F(DriverParams, EncodeAndDecodeKey) {
  auto a = Make(2);
  InstallXorTransform(*driver_);
  std::string stored;
  EXPECT_TRUE(a->EncodeKey("0102030405", 5, &stored));
  EXPECT_EQ(stored.size(), 32u);
  // The 5-byte key is zero-filled to 16 bytes before the transform, so the text has 32 digits
  // whatever the key length. From the sixth byte on it shows the bare pattern, 5f to 69.
  EXPECT_EQ(stored, "5b595f595b5f60616263646566676869");
  // Sixteen key bytes and the direction byte, 0 for encoding. EncodeKey sends this record with a
  // set, then fetches the result with a query.
  B encodeRecord = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(driver_->requests().size(), 2u);
  EXPECT_EQ(driver_->requests()[0], S(OID_WLAN_KEY_TRANSFORM, encodeRecord));
  EXPECT_EQ(driver_->requests()[1].type, wc::ndis::RequestType::Query);
  EXPECT_EQ(driver_->requests()[1].length, 17u);
  EXPECT_EQ(driver_->requests()[1].payload, encodeRecord);  // the same buffer is queried

  // Empties the request log, so that requests()[0] below is the set sent by DecodeKey. The
  // installed handler stays.
  driver_->clear();
  std::string key;
  EXPECT_TRUE(a->DecodeKey(stored, 5, &key));
  EXPECT_EQ(key, "0102030405");
  EXPECT_EQ(driver_->requests()[0].payload[16], 1);  // the direction byte is the last
  // The length argument only cuts the decoded 16 bytes: 5 gave ten digits, while 16 also shows the
  // zeros added when encoding.
  EXPECT_TRUE(a->DecodeKey(stored, 16, &key));
  EXPECT_EQ(key, "01020304050000000000000000000000");

  // 13-byte keys round-trip too.
  EXPECT_TRUE(a->EncodeKey("00112233445566778899aabbcc", 13, &stored));
  EXPECT_TRUE(a->DecodeKey(stored, 13, &key));
  EXPECT_EQ(key, "00112233445566778899aabbcc");
}

TEST_F(DriverParams, KeyTransformFailures) {
  struct Case {
    const char* what;
    std::function<void(RecordingDriver&)> script;
  } cases[] = {
      {"driver does not answer", [](RecordingDriver& d) { d.Fail(OID_WLAN_KEY_TRANSFORM); }},
      {"short answer", [](RecordingDriver& d) { InstallXorTransform(d, 8); }},
  };
  for (const auto& c : cases) {
    auto a = Make(2);
    c.script(*driver_);
    // On failure the output is emptied, not left alone as ReadDriverParam leaves it, so an old key
    // can't be mistaken for a result. An answer of 8 bytes out of 16 counts as a failure too.
    std::string out = "previous";
    EXPECT_FALSE(a->EncodeKey("0102030405", 5, &out)) << c.what;
    EXPECT_EQ(out, "") << c.what;
    out = "previous";
    EXPECT_FALSE(a->DecodeKey("5b595f595b5f60616263646566676869", 5, &out)) << c.what;
    EXPECT_EQ(out, "") << c.what;
  }
}

TEST_F(DriverParams, Getters) {
  auto a = Make(2);
  struct Case {
    const char* what;
    DWORD oid;
    B answer;
    DWORD transferred;
    std::function<BOOL(CWlanAdapter&, int*)> get;
    BOOL ok;
    int value;  // 99 = left unchanged
  };
  // These wrappers give getters of the same shape one type for the table.
  auto rts = [](CWlanAdapter& x, int* v) { return x.GetRtsThreshold(v); };
  auto frag = [](CWlanAdapter& x, int* v) { return x.GetFragThreshold(v); };
  auto pre = [](CWlanAdapter& x, int* v) { return x.GetPreambleType(v); };
  auto pm = [](CWlanAdapter& x, int* v) { return x.GetPowerMode(v); };
  auto auth = [](CWlanAdapter& x, int* v) { return x.GetAuthMode(v); };
  auto ant = [](CWlanAdapter& x, int* v) { return x.GetRxAntenna(v); };
  auto wep = [](CWlanAdapter& x, int* v) { return x.GetWepStatus(v); };
  // An answer of fewer than 4 bytes fails and leaves the output alone. TRUE doesn't promise that a
  // value was written: power mode 5 and antenna 5 return TRUE with 99 still in place, while
  // unknown authentication and WEP states become -1. Power mode looks at the low byte only, so
  // 0x0102 reads as 2. Antenna 0xFFFFFFFF reads as 2, matching what SetRxAntenna(2) sends, and WEP
  // status is inverted as in SetWepStatus.
  std::vector<Case> cases = {
      {"rts", OID_WLAN_RTS_THRESHOLD, Le32(2347), 4, rts, TRUE, 2347},
      {"frag", OID_WLAN_FRAGMENTATION_THRESHOLD, Le32(512), 4, frag, TRUE, 512},
      {"preamble", OID_WLAN_PREAMBLE_TYPE, Le32(2), 4, pre, TRUE, 2},
      {"preamble short answer", OID_WLAN_PREAMBLE_TYPE, Le32(2), 2, pre, FALSE, 99},
      {"power mode low byte", OID_WLAN_POWER_MODE, Le32(0x0102), 4, pm, TRUE, 2},
      {"power mode unknown", OID_WLAN_POWER_MODE, Le32(5), 4, pm, TRUE, 99},
      {"power mode short answer", OID_WLAN_POWER_MODE, Le32(1), 3, pm, FALSE, 99},
      {"auth 1", OID_WLAN_AUTHENTICATION_MODE, Le32(1), 4, auth, TRUE, 1},
      {"auth other", OID_WLAN_AUTHENTICATION_MODE, Le32(3), 4, auth, TRUE, -1},
      {"auth short", OID_WLAN_AUTHENTICATION_MODE, Le32(1), 1, auth, FALSE, 99},
      {"antenna 0", OID_WLAN_RX_ANTENNA, Le32(0), 4, ant, TRUE, 0},
      {"antenna 1", OID_WLAN_RX_ANTENNA, Le32(1), 4, ant, TRUE, 1},
      {"antenna diversity", OID_WLAN_RX_ANTENNA, Le32(0xFFFFFFFF), 4, ant, TRUE, 2},
      {"antenna other", OID_WLAN_RX_ANTENNA, Le32(5), 4, ant, TRUE, 99},
      {"wep enabled", OID_WLAN_WEP_STATUS, Le32(0), 4, wep, TRUE, 1},
      {"wep disabled", OID_WLAN_WEP_STATUS, Le32(1), 4, wep, TRUE, 0},
      {"wep key absent", OID_WLAN_WEP_STATUS, Le32(2), 4, wep, TRUE, 0},
      {"wep other", OID_WLAN_WEP_STATUS, Le32(9), 4, wep, TRUE, -1},
      {"wep short", OID_WLAN_WEP_STATUS, Le32(0), 2, wep, FALSE, 99},
  };
  for (const auto& c : cases) {
    driver_->AnswerCount(c.oid, c.answer, c.transferred);
    // Clears the log of the previous row but keeps the answer just scripted, so exactly one 4-byte
    // query is expected.
    driver_->clear();
    int v = 99;
    EXPECT_EQ(c.get(*a, &v), c.ok) << c.what;
    EXPECT_EQ(v, c.value) << c.what;
    EXPECT_EQ(driver_->requests(), R{Q(c.oid, 4)}) << c.what;
  }

  // The driver's answer has three characters. Both overloads drop the trailing blank; the numeric
  // one puts the first letter in the low byte, so 'D' (0x44) and 'E' (0x45) give 0x4544.
  driver_->Answer(OID_WLAN_COUNTRY, {'D', 'E', 0x20});
  WORD code = 0;
  std::string text;
  EXPECT_TRUE(a->GetCountry(&code));
  EXPECT_EQ(code, WORD('D' | 'E' << 8));
  EXPECT_TRUE(a->GetCountry(&text));
  EXPECT_EQ(text, "DE");
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_COUNTRY, 3));
  driver_->Fail(OID_WLAN_COUNTRY);
  EXPECT_FALSE(a->GetCountry(&text));
  // A failed query leaves the text of the earlier call in place.
  EXPECT_EQ(text, "DE");

  // Five 32-bit fields, 20 bytes. The values differ so that a shifted field would show: ApMode is
  // the second and DtimPeriod the fourth.
  driver_->Answer(OID_WLAN_AP_PARAMS, Le32s({1, 2, 3, 4, 0}));
  WLAN_AP_PARAMS ap;
  EXPECT_TRUE(a->GetApParameters(&ap));
  EXPECT_EQ(ap.ApMode, 2u);
  EXPECT_EQ(ap.DtimPeriod, 4u);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_AP_PARAMS, 20));

  driver_->Answer(OID_WLAN_CCX_SETTINGS, Le32s({0x30100, 700}));
  WLAN_CCX_SETTINGS ccx;
  EXPECT_TRUE(a->GetCcxSettings(&ccx));
  EXPECT_EQ(ccx.Flags, 0x30100u);
  EXPECT_EQ(ccx.MeasurementLimit, 700u);
  EXPECT_EQ(driver_->requests().back(), Q(OID_WLAN_CCX_SETTINGS, 8));
  driver_->Fail(OID_WLAN_CCX_SETTINGS);
  EXPECT_FALSE(a->GetCcxSettings(&ccx));
  // The failed query must not disturb the settings read before it.
  EXPECT_EQ(ccx.Flags, 0x30100u);
}

}  // namespace
}  // namespace wc::test

namespace {

TEST(DriverNotifier, WithoutOneTheTextGoesToStandardError) {
  // SetNotifier returns the notifier it replaces. Keeping it lets the last line put it back, and
  // the null returned there shows that none was set in the meantime.
  wc::drv::Notifier* previous = wc::drv::SetNotifier(nullptr);
  // Capturing has to begin before Notify, which adds the "wcpanel: " prefix and the newline when
  // it falls back to standard error.
  testing::internal::CaptureStderr();
  wc::drv::Notify("registry Ssid can't be set, code:5");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "wcpanel: registry Ssid can't be set, code:5\n");
  EXPECT_EQ(wc::drv::SetNotifier(previous), nullptr);
}

}  // namespace

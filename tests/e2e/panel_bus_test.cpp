// The program's desktop notifications and its session-bus interface, with real
// processes on a private bus: dunst as the notification daemon, read back with
// dbus-monitor; wcsim serve as the card; wcpanel; wcctl as the caller; gdbus
// against the stored introspection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/ndis/socketdriver.h"
#include "platform/registry/registry.h"
#include "profiles/ProfileStore.h"
#include "profiles/WlanProfile.h"
#include "tests/e2e/PanelSession.h"
#include "tests/e2e/StoredKey.h"

namespace {

using e2e::Child;
using e2e::Result;
using json = nlohmann::json;

// Each test brings up a bus, a simulated card and the panel, changes the simulated surroundings
// through wcsim or asks the panel through wcctl, and compares the notifications and LinkState
// changes read from the bus. The usual pattern is to note a list's length, cause one change and
// wait for an entry beyond that mark, so that an older entry with the same text cannot satisfy the
// wait. Profiles and switches that the panel should find at its start are stored before it is
// started. The last test also covers wcctl's output and exit codes and the shape of the bus
// interface.
constexpr char kScenario[] = R"({"seed": 31, "cards": [{"id": "card0", "family": 2, "regDomain": 16,
  "ip": {"dhcp": true}, "parameters": {"Ssid": "velmor-home", "BssType": "1", "RadioOn": "1"}}],
  "networks": [
    {"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},
    {"bssid": "00-90-4C-0E-55-31", "ssid": "kestrel-office", "channel": 11, "distance": 8,
     "wep": {"keys": ["0A1B2C3D4E"], "defaultKey": 0, "auth": "open"}}]})";
// Repeats the scenario's first network value for value, so adding it after a removal restores what
// was there at the start.
constexpr char kHome[] = R"({"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6})";
// Differs from the scenario's second network only in its key, so a profile stored with the old key
// still finds the network but no longer fits it.
constexpr char kOfficeNewKey[] = R"({"bssid": "00-90-4C-0E-55-31", "ssid": "kestrel-office", "channel": 11,
  "distance": 8, "wep": {"keys": ["5E6F708192"], "defaultKey": 0, "auth": "open"}})";

// Exit codes of wcctl.
enum { kOk = 0, kNotRunning = 1, kUsage = 2, kCannotNow = 3, kNoSuchProfile = 4, kApplyFailed = 5, kFailed = 6 };

class PanelBus : public e2e::PanelSession {
 protected:
  // Leaves the panel to the caller, because some tests must store a profile or a switch after the
  // simulator is up and before the panel starts.
  void Start(bool daemon) {
    ASSERT_NO_FATAL_FAILURE(StartBus());
    if (daemon && !StartDaemon()) GTEST_SKIP() << "no X display or no dunst for the notification daemon";
    ASSERT_NO_FATAL_FAILURE(StartSimulator(kScenario));
  }

  // Stores a WEP profile for kestrel-office with the key's stored form, which the
  // card's key transform gives (it belongs to the user: any card gives the same).
  void StoreProfile(const std::string& name, const std::string& ssid, const std::vector<std::uint8_t>& key) {
    // Stays empty for an empty key. The card is then not asked at all, and the profile is saved
    // with encryption 0 and an empty first key; any other key gives encryption 1.
    std::string stored;
    if (!key.empty()) {
      // Talks to the simulated card directly, so the simulator must be running before a profile
      // with a key can be stored.
      wc::ndis::SocketDriver client(sock_);
      auto devices = client.devices();
      ASSERT_EQ(devices.size(), 1u);
      std::intptr_t h = client.open(devices[0].deviceName());
      ASSERT_GE(h, 0);
      ASSERT_NO_FATAL_FAILURE(e2e::StoredKeyForm(client, h, key, &stored));
      client.close(h);
    }
    // Points this test process at the session's own settings file. It has to come before
    // SaveProfile, which is given no path and writes through the registry layer.
    ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string()), ERROR_SUCCESS);
    CWlanProfile p(name);
    p.m_strSsid = ssid;
    p.m_iEncryption = key.empty() ? 0 : 1;
    p.m_iPreamble = 2;
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iRcvAnt = 2;
    p.m_iPowerLimit = 4;
    p.m_strKey[0] = stored;
    EXPECT_TRUE(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g));
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
  }
};

TEST_F(PanelBus, EachWorldEventIsOneNotificationAndTheLinkStateReplacesItself) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  const std::size_t start = Notices().size();

  ASSERT_EQ(Sim({"remove-network", "00-0F-66-A1-10-01"}).code, 0);
  ASSERT_TRUE(WaitNotice("Connection lost", start)) << Monitor().text;
  ASSERT_EQ(Sim({"add-network", kHome}).code, 0);
  ASSERT_TRUE(WaitNotice("Connected to velmor-home", start)) << Monitor().text;
  ASSERT_EQ(Sim({"radio", "card0", "off"}).code, 0);
  ASSERT_TRUE(WaitNotice("Radio switched off", start)) << Monitor().text;
  // A fresh mark is needed because "Connected to velmor-home" has already appeared once since
  // start; waiting from there would succeed before the radio is back on.
  const std::size_t beforeOn = Notices().size();
  ASSERT_EQ(Sim({"radio", "card0", "on"}).code, 0);
  ASSERT_TRUE(WaitNotice("Connected to velmor-home", beforeOn)) << Monitor().text;
  ASSERT_EQ(Sim({"unplug", "card0"}).code, 0);
  ASSERT_TRUE(WaitNotice("Card removed", start)) << Monitor().text;
  ASSERT_EQ(Sim({"plug", "card0"}).code, 0);
  ASSERT_TRUE(WaitNotice("Card inserted", start)) << Monitor().text;
  // The daemon's answers (the ids) come after the calls.
  ASSERT_TRUE(ReadUntil(Monitor(), [&] {
    const std::vector<e2e::Notice> n = Notices();
    return std::all_of(n.begin(), n.end(), [](const e2e::Notice& x) { return x.id != 0 || x.failed; });
  }));

  const std::vector<e2e::Notice> all = Notices();
  // Cuts off what was sent while the panel came up, so index 0 is the notification for the removed
  // network.
  const std::vector<e2e::Notice> seen(all.begin() + start, all.end());
  const std::vector<std::string> expected = {"Connection lost", "Connected to velmor-home", "Radio switched off",
                                             "Connected to velmor-home", "Card removed", "Card inserted"};
  // Compares the whole list, so an extra or repeated notification fails as well as a missing one.
  // It is an assertion because the checks below index up to 5.
  ASSERT_EQ(Summaries(start), expected);
  for (const e2e::Notice& n : seen) EXPECT_NE(n.id, 0u) << n.summary << ": the daemon took it";
  // The link state is one notification: each replaces the one before it.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(seen[i].replaces, seen[i - 1].id) << seen[i].summary;
  // Indexes 0 to 3 belong to the link, 4 and 5 to the card. If the daemon numbers the first one 7
  // and keeps an id on replacement, all four link entries carry 7; the removal must then have a
  // different id, which the insertion names as the one it replaces.
  EXPECT_NE(seen[0].id, seen[4].id) << "the card has a notification of its own";
  EXPECT_EQ(seen[5].replaces, seen[4].id);
  // Only the start of the body is compared, because the signal value that follows is not fixed by
  // the test.
  EXPECT_EQ(seen[1].body.rfind("Access point 00-0F-66-A1-10-01, signal ", 0), 0u) << seen[1].body;
  EXPECT_EQ(seen[4].body, "KALDARION RW1200G Wireless LAN Adapter");
}

TEST_F(PanelBus, WhatTheUserDoesIsNotToldButAnApplysOutcomeIs) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // These five bytes are the scenario's key 0A1B2C3D4E for kestrel-office, so the first apply can
  // succeed.
  ASSERT_NO_FATAL_FAILURE(StoreProfile("Office", "kestrel-office", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  std::size_t mark = Notices().size();

  // The user's radio switch, off and on again: not told.
  std::size_t states = PropertyChanges("LinkState").size();
  ASSERT_EQ(Ctl({"radio", "off"}).code, kOk);
  ASSERT_TRUE(WaitLinkState("radio off", states));
  // Taken again after the radio went off, so that only a change to connected caused by the next
  // command ends the wait.
  states = PropertyChanges("LinkState").size();
  ASSERT_EQ(Ctl({"radio", "on"}).code, kOk);
  ASSERT_TRUE(WaitLinkState("connected", states)) << Monitor().text;
  // A missing notification can only be judged after a pause, since one still on its way would make
  // the empty list below pass too early.
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Summaries(mark), std::vector<std::string>{}) << "the user's own radio switch";

  // An applied profile: its outcome only, not the link it took down.
  Result r = Ctl({"connect", "Office"});
  ASSERT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(r.out, "connected to kestrel-office\n");
  ASSERT_TRUE(WaitNotice("Connected to kestrel-office", mark));
  ASSERT_TRUE(Settle());
  // The mark still dates from before the radio was switched, so this one entry also shows that
  // neither the radio nor the loss of velmor-home during the apply was told.
  EXPECT_EQ(Summaries(mark), std::vector<std::string>{"Connected to kestrel-office"});
  EXPECT_EQ(Notices().back().body.rfind("Profile Office: access point 00-90-4C-0E-55-31", 0), 0u)
      << Notices().back().body;

  // The network's key changes under the link: the world's doing, told.
  mark = Notices().size();
  std::size_t states2 = PropertyChanges("LinkState").size();
  ASSERT_EQ(Sim({"remove-network", "00-90-4C-0E-55-31"}).code, 0);
  // The loss must be seen before the network returns, or the panel might never notice that it had
  // been away.
  ASSERT_TRUE(WaitLinkState("disconnected", states2));
  ASSERT_EQ(Sim({"add-network", kOfficeNewKey}).code, 0);
  // With open authentication the access point does not test the key when the card joins, so the
  // link comes up and the wrong key shows only in the data.
  ASSERT_TRUE(WaitNotice("WEP key rejected", mark)) << Monitor().text;
  EXPECT_EQ(Notices().back().body,
            "kestrel-office does not accept the card's WEP key: the link is up, but no data gets through.");

  // Applying the profile again now fails, and says why.
  mark = Notices().size();
  r = Ctl({"connect", "Office"});
  // The command's error text and the notification must give the same reason. The exit code is 5,
  // not the 3 used when a connect cannot be tried at all.
  EXPECT_EQ(r.code, kApplyFailed);
  EXPECT_EQ(r.err, "wcctl: Office did not connect: the network does not accept the WEP key\n");
  ASSERT_TRUE(WaitNotice("Could not connect", mark));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Summaries(mark), std::vector<std::string>{"Could not connect"});
  EXPECT_EQ(Notices().back().body, "Profile Office: the network does not accept the WEP key.");
}

TEST_F(PanelBus, AKindSwitchedOffIsNotSent) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // Set before the panel starts, so this also shows that the switch is kept in the store and read
  // from there.
  ASSERT_EQ(Ctl({"notifications", "lost", "off"}).code, kOk) << "the switch needs no running program";
  Result list = Ctl({"--json", "notifications"});
  ASSERT_EQ(list.code, kOk);
  // Each listed kind must be on unless it is the one just switched off: "lost" has to report false
  // and the others true.
  for (const json& k : json::parse(list.out)) EXPECT_EQ(k["on"].get<bool>(), k["kind"] != "lost") << k.dump();
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  const std::size_t mark = Notices().size();
  const std::size_t states = PropertyChanges("LinkState").size();
  ASSERT_EQ(Sim({"remove-network", "00-0F-66-A1-10-01"}).code, 0);
  // No notification will announce the loss here, so the LinkState change is the only sign that it
  // was noticed and the network can be added again.
  ASSERT_TRUE(WaitLinkState("disconnected", states));
  ASSERT_EQ(Sim({"add-network", kHome}).code, 0);
  ASSERT_TRUE(WaitNotice("Connected to velmor-home", mark)) << Monitor().text;
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Summaries(mark), std::vector<std::string>{"Connected to velmor-home"});
}

TEST_F(PanelBus, WithoutADaemonEachNotificationIsTriedOnceAndNothingBreaks) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  ASSERT_NO_FATAL_FAILURE(StartPanel());
  const std::size_t mark = Notices().size();
  Child& watch = Spawn({WC_WCCTL, "watch", "--count", "2"});
  // An event sent before watch is listening would be missed, and watch would then never reach its
  // count of two.
  ASSERT_TRUE(ReadUntil(watch, [&] { return watch.text.find("watching") != std::string::npos; }));
  std::size_t states = PropertyChanges("LinkState").size();
  ASSERT_EQ(Sim({"remove-network", "00-0F-66-A1-10-01"}).code, 0);
  // The air moves in steps: the network comes back only after the link saw it gone.
  ASSERT_TRUE(WaitLinkState("disconnected", states));
  ASSERT_EQ(Sim({"add-network", kHome}).code, 0);
  // watch ends by itself after two events; a negative out is the sign that its output has closed.
  ASSERT_TRUE(ReadUntil(watch, [&] { return watch.out < 0; })) << watch.text << Monitor().text;
  EXPECT_NE(watch.text.find("\nlost network=\"velmor-home\""), std::string::npos) << watch.text;
  EXPECT_NE(watch.text.find("\nconnected network=\"velmor-home\""), std::string::npos) << watch.text;
  // The bus answers each call after the monitor saw it: wait for the answers too.
  std::vector<e2e::Notice> all;
  // The result is left unchecked on purpose: if the answers do not come within the time limit, the
  // assertions below say what is wanting. The size test comes first so that begin() + mark stays
  // inside the list.
  ReadUntil(Monitor(), [&] {
    all = Notices();
    return all.size() >= mark + 2 &&
           std::all_of(all.begin() + mark, all.end(), [](const e2e::Notice& n) { return n.failed || n.id != 0; });
  }, 10000);
  // The wait accepts two or more calls, so the exact count has to be checked here to catch a
  // retry.
  ASSERT_EQ(all.size() - mark, 2u) << "one call per event, none repeated";
  for (std::size_t i = mark; i < all.size(); ++i) {
    EXPECT_TRUE(all[i].failed) << "no service answers";
    // A refused call yields no id, so the second notification has nothing to replace and must
    // carry 0, although both are about the link.
    EXPECT_EQ(all[i].replaces, 0u);
  }
  Result r = Ctl({"status"});
  EXPECT_EQ(r.code, kOk) << "the program runs on";
  EXPECT_NE(r.out.find("link:         connected"), std::string::npos) << r.out;
}

// The interface's shape: the stored XML, normalised to what a caller depends on.
std::set<std::string> InterfaceShape(const std::string& xml) {
  // A set makes the order of members irrelevant, while the number in each argument's entry keeps
  // the order of arguments significant. Argument names are left out, as they do not affect a call.
  std::set<std::string> shape;
  QXmlStreamReader r(QString::fromStdString(xml));
  bool inside = false;
  std::string member;
  int arg = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const auto a = r.attributes();
      const std::string tag = r.name().toString().toStdString();
      // A running object also lists the standard D-Bus interfaces, which the stored file need not
      // contain; everything outside this one interface is skipped.
      if (tag == "interface") inside = a.value("name") == QLatin1String("org.wcpanel.Panel1");
      if (!inside) continue;
      if (tag == "method" || tag == "signal") {
        member = tag + " " + a.value("name").toString().toStdString();
        arg = 0;
        // The member gets an entry of its own, so a method without arguments is still compared.
        shape.insert(member);
      } else if (tag == "property") {
        shape.insert("property " + a.value("name").toString().toStdString() + " " + a.value("type").toString().toStdString() +
                     " " + a.value("access").toString().toStdString());
      } else if (tag == "arg") {
        // D-Bus introspection lets the direction be left out, meaning "in" for a method and "out"
        // for a signal. Filling it in makes the short and the written-out form compare equal.
        const std::string dir = a.value("direction").isEmpty() ? (member.rfind("signal", 0) == 0 ? "out" : "in")
                                                                : a.value("direction").toString().toStdString();
        // A method Foo that takes a string and returns a boolean gives "method Foo", "method Foo
        // arg0 in s" and "method Foo arg1 out b".
        shape.insert(member + " arg" + std::to_string(arg++) + " " + dir + " " + a.value("type").toString().toStdString());
      }
    } else if (r.isEndElement() && r.name() == QLatin1String("interface")) {
      inside = false;
    }
  }
  return shape;
}

// The order of the steps matters: first the calls that need the panel absent, then the unwritable
// store, then the profile, and only then the panel. The later parts change the link and the radio
// and put each back before going on.
TEST_F(PanelBus, EveryCommandOfWcctlAndTheInterfaceAsStored) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  // Before the program runs.
  Result r = Ctl({"status"});
  EXPECT_EQ(r.code, kNotRunning);
  EXPECT_EQ(r.err, "wcctl: wcpanel is not running\n");
  EXPECT_EQ(Ctl({"--json", "profiles"}).code, kNotRunning);
  // A notification switch the user's store cannot take (a folder stands where its
  // file belongs): any other failure, told.
  const e2e::fs::path store = dir_ / "hkcu.db";
  ASSERT_FALSE(e2e::fs::exists(store));
  ASSERT_TRUE(e2e::fs::create_directory(store));
  r = Ctl({"notifications", "lost", "off"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("wcctl: the settings store could not be written\n"), std::string::npos) << r.err;
  // The folder must go before the profile is stored, because the settings file is created under
  // the same path.
  ASSERT_TRUE(e2e::fs::remove(store));
  ASSERT_NO_FATAL_FAILURE(StoreProfile("Home", "velmor-home", {}));
  ASSERT_NO_FATAL_FAILURE(StartPanel());

  // The running object against its stored introspection.
  Result intro = Run({"gdbus", "introspect", "--address", address_, "--dest", "org.wcpanel.Panel", "--object-path",
                      "/org/wcpanel/Panel", "--xml"});
  ASSERT_EQ(intro.code, 0) << intro.err;
  std::ifstream f(WC_PANEL_XML);
  const std::string stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::set<std::string> want = InterfaceShape(stored);
  // Guards the comparison below: if the stored file could not be read or named another interface,
  // its shape would be empty and prove nothing.
  ASSERT_GT(want.size(), 20u);
  EXPECT_EQ(InterfaceShape(intro.out), want) << intro.out;

  r = Ctl({"status"});
  ASSERT_EQ(r.code, kOk) << r.err;
  for (const char* line : {"card:         KALDARION RW1200G Wireless LAN Adapter\n", "link:         connected\n",
                           "network:      velmor-home\n", "access point: 00-0F-66-A1-10-01\n", "channel:      6\n",
                           "radio:        on\n", "driver:       simulated (driver socket)\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  r = Ctl({"--json", "status"});
  ASSERT_EQ(r.code, kOk);
  json s = json::parse(r.out);
  EXPECT_EQ(s["link"], "connected");
  EXPECT_EQ(s["network"], "velmor-home");
  EXPECT_EQ(s["channel"], 6);
  EXPECT_GT(s["signal"].get<int>(), 0);
  EXPECT_EQ(s["radio"], true);

  r = Ctl({"networks"});
  ASSERT_EQ(r.code, kOk);
  // Columns as wide as their longest text and two spaces.
  const std::string head = "BSSID" + std::string(14, ' ') + "SSID" + std::string(12, ' ') + "Mode  WEP  CH  Signal";
  // The widths follow from the scenario: an address has 17 characters, so "BSSID" is padded by 14
  // to 19, and "kestrel-office" has 14, so "SSID" is padded by 12 to 16.
  EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("00-90-4c-0e-55-31  kestrel-office  AP    On   11  "), std::string::npos) << r.out;
  r = Ctl({"--json", "networks"});
  ASSERT_EQ(r.code, kOk);
  json nets = json::parse(r.out);
  ASSERT_EQ(nets.size(), 2u);
  for (const json& n : nets) {
    EXPECT_EQ(n.size(), 7u) << n.dump();
    if (n["ssid"] == "velmor-home") {
      EXPECT_EQ(n["bssid"], "00-0f-66-a1-10-01");
      EXPECT_EQ(n["wep"], "Off");
      // The network list gives the channel as text, unlike status above, where it is a number.
      // Addresses differ too: lower case here, upper case in status.
      EXPECT_EQ(n["channel"], "6");
      EXPECT_NE(n["signal"].get<std::string>().find(" dBm)"), std::string::npos);
    }
  }

  r = Ctl({"profiles"});
  EXPECT_EQ(r.code, kOk);
  EXPECT_EQ(r.out, "Home\n");
  r = Ctl({"--json", "profiles"});
  EXPECT_EQ(json::parse(r.out), json::array({"Home"}));

  EXPECT_EQ(Ctl({"rescan"}).code, kOk);
  EXPECT_EQ(Ctl({"show"}).code, kOk);

  r = Ctl({"connect", "Nowhere"});
  EXPECT_EQ(r.code, kNoSuchProfile);
  EXPECT_EQ(r.err, "wcctl: no profile named \"Nowhere\"\n");
  // The card is already on velmor-home at this point, yet the apply must still run and report an
  // outcome of its own.
  r = Ctl({"--json", "connect", "Home"});
  ASSERT_EQ(r.code, kOk) << r.err;
  json c = json::parse(r.out);
  EXPECT_EQ(c["connected"], true);
  EXPECT_EQ(c["event"], "apply-connected");
  EXPECT_EQ(c["network"], "velmor-home");

  // watch, in both forms, sees a disconnect and a connect made with wcsim.
  Child& text = Spawn({WC_WCCTL, "watch", "--count", "2"});
  ASSERT_TRUE(ReadUntil(text, [&] { return text.text.find("watching") != std::string::npos; }));
  Child& js = Spawn({WC_WCCTL, "--json", "watch", "--count", "2"});
  // Both watchers must be listening before the network is removed, since each is expected to see
  // the same two events.
  ASSERT_TRUE(ReadUntil(js, [&] { return js.text.find("watching") != std::string::npos; }));
  std::size_t states = PropertyChanges("LinkState").size();
  ASSERT_EQ(Sim({"remove-network", "00-0F-66-A1-10-01"}).code, 0);
  ASSERT_TRUE(WaitLinkState("disconnected", states));
  ASSERT_EQ(Sim({"add-network", kHome}).code, 0);
  ASSERT_TRUE(ReadUntil(text, [&] { return text.out < 0; })) << text.text;
  EXPECT_NE(text.text.find("\nlost network=\"velmor-home\" card="), std::string::npos) << text.text;
  EXPECT_NE(text.text.find("\nconnected network=\"velmor-home\" access_point=\"00-0F-66-A1-10-01\" signal="),
            std::string::npos)
      << text.text;
  ASSERT_TRUE(ReadUntil(js, [&] { return js.out < 0; })) << js.text;
  std::vector<std::string> kinds;
  std::istringstream lines(js.text);
  // Lines starting with "wcctl:" are the tool's own messages; they are kept from the JSON parser,
  // which throws on plain text. Every other line must be one complete object with an event name.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("wcctl:", 0) != 0) kinds.push_back(json::parse(line)["event"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"lost", "connected"}));

  // The radio: off, then what needs it says so.
  ASSERT_EQ(Ctl({"radio", "off"}).code, kOk);
  r = Ctl({"connect", "Home"});
  // The refusal has its own code, 3, so that a script can tell it from an apply that was tried and
  // failed, which gives 5.
  EXPECT_EQ(r.code, kCannotNow);
  EXPECT_EQ(r.err, "wcctl: the radio is off\n");
  r = Ctl({"--json", "status"});
  EXPECT_EQ(json::parse(r.out)["link"], "radio off");
  ASSERT_EQ(Ctl({"radio", "on"}).code, kOk);

  // Usage errors, help and version.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{}, {"radio"}, {"radio", "up"}, {"connect"}, {"frobnicate"},
        {"notifications", "everything", "off"}, {"watch", "--count", "x"}})
    EXPECT_EQ(Ctl(bad).code, kUsage) << (bad.empty() ? "" : bad[0]);
  r = Ctl({"--help"});
  EXPECT_EQ(r.code, kOk);
  EXPECT_NE(r.out.find("usage: wcctl"), std::string::npos);
  r = Ctl({"--version"});
  EXPECT_EQ(r.code, kOk);
  // Checks the text on both sides of the version number but not the number itself, so a new
  // version does not break the test.
  EXPECT_EQ(r.out.rfind("wcctl ", 0), 0u);
  EXPECT_NE(r.out.find(" (wcpanel)\n"), std::string::npos) << r.out;
  r = Ctl({"notifications"});
  EXPECT_EQ(r.code, kOk);
  EXPECT_NE(r.out.find("wep-key        on "), std::string::npos) << r.out;
}

}  // namespace

/*
 * Drives a SetupAPI-style device list and device-change notifications against a simulated driver.
 * The fixture installs the driver and an event loop for the process; tests enumerate snapshots and
 * read properties, or register a recipient, change the driver's devices and then turn the loop.
 * Events are posted by the driver's change and delivered only from runOnce, so a check made before
 * that call must still see nothing. Later tests swap in another driver, also one reached through a
 * socket, and the last ones check how interface names are built.
 */
#include "platform/devices/devices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/base/strutil.h"
#include "platform/ndis/recovery.h"
#include "platform/ndis/w32n.h"
#include "tests/platform/ndis/fixture_driver.h"
#include "tests/platform/ndis/server_harness.h"
#include "wire/oids.h"

namespace wc::dev {
namespace {

using wc::ndis::DeviceRecord;
using wc::ndis::testing::FixtureDriver;

// Starts with two present devices. The second has no friendly name and a single hardware id, which
// gives the property tests a missing value and a one-entry list.
class Inventory : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("WCPANEL_DRIVER_SOCKET");
    DeviceRecord noName = FixtureDriver::defaultDevice(1);
    noName.friendlyName.clear();
    noName.hardwareIds = {"USB\\Vid_2B7A&Pid_0133"};
    drv = std::make_shared<FixtureDriver>(std::vector<DeviceRecord>{FixtureDriver::defaultDevice(0), noName});
    wc::ndis::installDriver(drv);
    setCurrentLoop(&loop);
  }
  // Registrations go first, while the driver and loop they depend on are still installed. The loop
  // is a member, so its global pointer is cleared before the fixture is destroyed.
  void TearDown() override {
    for (auto h : regs) UnregisterDeviceNotification(h);
    wc::ndis::installDriver(nullptr);
    setCurrentLoop(nullptr);
  }
  HDEVINFO lanSet() { return SetupDiGetClassDevsA(&GUID_NDIS_LAN_CLASS, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE); }
  // Enumerates from index 0 until a call fails. The error check tells a normal end of the list
  // from a failure for some other reason, which would otherwise look like a short or empty set.
  static int count(HDEVINFO set) {
    SP_DEVINFO_DATA d;
    int n = 0;
    while (SetupDiEnumDeviceInfo(set, DWORD(n), &d)) ++n;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    return n;
  }
  // Remembers each successful registration so that TearDown can end it. A failed one gives null
  // and is not kept.
  HDEVNOTIFY reg(DeviceNotifyRecipient fn, DeviceInterfaceFilter f = {}) {
    HDEVNOTIFY h = RegisterDeviceNotification(std::move(fn), &f, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (h) regs.push_back(h);
    return h;
  }
  // A test that unregisters a handle itself must call this too, or TearDown would unregister the
  // same handle a second time.
  void forget(HDEVNOTIFY h) { std::erase(regs, h); }

  PollLoop loop;
  std::shared_ptr<FixtureDriver> drv;
  std::vector<HDEVNOTIFY> regs;
};

TEST_F(Inventory, BothClassFormsEnumerateThePresentDevicesUntilNoMoreItems) {
  HDEVINFO lan = lanSet();
  ASSERT_NE(lan, kInvalidDevInfo);
  EXPECT_EQ(count(lan), 2);
  HDEVINFO all = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  ASSERT_NE(all, kInvalidDevInfo);
  EXPECT_EQ(count(all), 2);
  GUID other = GUID_NDIS_LAN_CLASS;
  // One flipped bit makes a class that no device belongs to. That is a valid request with an empty
  // result, not an error.
  other.Data1 ^= 1;
  HDEVINFO none = SetupDiGetClassDevsA(&other, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(none, kInvalidDevInfo);
  EXPECT_EQ(count(none), 0);

  SP_DEVINFO_DATA d;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(lan, 0, &d));
  EXPECT_EQ(d.ClassGuid, GUID_DEVCLASS_NET);

  // The set is a snapshot: a later unplug does not change it.
  drv->unplug(FixtureDriver::defaultDevice(0).instanceId);
  EXPECT_EQ(count(lan), 2);
  for (HDEVINFO s : {lan, all, none}) EXPECT_TRUE(SetupDiDestroyDeviceInfoList(s));
  HDEVINFO after = lanSet();
  EXPECT_EQ(count(after), 1);
  SetupDiDestroyDeviceInfoList(after);
}

TEST_F(Inventory, BadArgumentsFailWithTheirCodes) {
  // A null class is accepted with DIGCF_ALLCLASSES, as in the test above, but not with
  // DIGCF_DEVICEINTERFACE, which needs to know the class.
  EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE), kInvalidDevInfo);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetupDiGetClassDevsA(&GUID_NDIS_LAN_CLASS, nullptr, nullptr, 0x100), kInvalidDevInfo);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));

  HDEVINFO set = lanSet();
  SP_DEVINFO_DATA d;
  // The structure's size is checked before anything is filled in. A fresh SP_DEVINFO_DATA already
  // passes this check, so other tests use it without setting cbSize.
  d.cbSize = 4;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
  d.cbSize = sizeof d;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
  BYTE buf[256];
  DWORD type, need;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &d, 0x55, &type, buf, sizeof buf, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // Device data of one set is no good in another.
  HDEVINFO other = lanSet();
  // Both sets list the same devices, so only the set that d came from can make this call fail.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(other, &d, SPDRP_DRIVER, &type, buf, sizeof buf, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // A destroyed handle has to be recognised as such: a second destroy and a later enumeration both
  // report an invalid handle.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetupDiDestroyDeviceInfoList(other);
}

TEST_F(Inventory, PropertiesComeWithTheirTypeAndSize) {
  HDEVINFO set = lanSet();
  SP_DEVINFO_DATA d0, d1;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d0));
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &d1));
  DeviceRecord r = FixtureDriver::defaultDevice(0);
  // REG_MULTI_SZ puts a NUL after each string and one more after the last. Two ids of 3 and 4
  // characters would take 3+1+4+1+1 = 10 bytes.
  std::string ids = r.hardwareIds[0] + '\0' + r.hardwareIds[1] + '\0' + '\0';
  struct Case {
    const char* what;
    SP_DEVINFO_DATA* dev;
    DWORD prop;
    DWORD type;
    std::string value;  // with NULs
  } cases[] = {
      {"hardware ids", &d0, SPDRP_HARDWAREID, REG_MULTI_SZ, ids},
      {"one hardware id", &d1, SPDRP_HARDWAREID, REG_MULTI_SZ, std::string("USB\\Vid_2B7A&Pid_0133") + '\0' + '\0'},
      {"driver key name", &d0, SPDRP_DRIVER, REG_SZ, r.driverKeyName + '\0'},
      {"friendly name", &d0, SPDRP_FRIENDLYNAME, REG_SZ, r.friendlyName + '\0'},
      {"description", &d1, SPDRP_DEVICEDESC, REG_SZ, FixtureDriver::defaultDevice(1).description + '\0'},
  };
  for (const auto& c : cases) {
    BYTE buf[256];
    // The fill byte shows where writing stopped: buf[need] must still hold it after a successful
    // read, and buf[0] after a failed one.
    std::memset(buf, 0x5A, sizeof buf);
    DWORD type = 0, need = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, c.dev, c.prop, &type, buf, sizeof buf, &need)) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(need, c.value.size()) << c.what;
    // Built from the pointer and the length, since a plain C string would end at the first NUL and
    // hide the rest of a list.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), need), c.value) << c.what;
    EXPECT_EQ(buf[need], 0x5A) << c.what;

    // One byte short: nothing written, the size needed reported.
    std::memset(buf, 0x5A, sizeof buf);
    need = 0;
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, c.dev, c.prop, &type, buf, DWORD(c.value.size() - 1), &need))
        << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << c.what;
    EXPECT_EQ(need, c.value.size()) << c.what;
    EXPECT_EQ(buf[0], 0x5A) << c.what;
    need = 0;
    // A null buffer of size 0 asks for the size alone. The call still returns false, so callers
    // have to go by need.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, c.dev, c.prop, nullptr, nullptr, 0, &need)) << c.what;
    EXPECT_EQ(need, c.value.size()) << c.what;
  }
  // A device without a friendly name has no such property.
  BYTE buf[256];
  DWORD need = 0;
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &d1, SPDRP_FRIENDLYNAME, nullptr, buf, sizeof buf, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  SetupDiDestroyDeviceInfoList(set);
}

TEST_F(Inventory, StrayNulsAndEmptyIdsNeverBreakTheProperties) {
  // Records may come from a driver in another process: whatever they hold, each
  // property is one well-formed REG_SZ or REG_MULTI_SZ.
  using namespace std::string_literals;
  // Each text is cut at its first NUL, and ids left empty are dropped. {"A\0tail", "B"} becomes A
  // and B, stored as A NUL B NUL NUL. An empty id left in place would look like the end of the
  // list and hide the ids after it. In the last case nothing remains, so the property does not
  // exist at all.
  struct Case {
    const char* what;
    std::vector<std::string> hardwareIds;
    std::string friendlyName;
    std::string idsSeen;  // with NULs; empty: no such property
    std::string nameSeen;
  } cases[] = {
      {"empty id first", {"", "PCI\\VEN_1D9C&DEV_0120"}, "Card", "PCI\\VEN_1D9C&DEV_0120\0\0"s, "Card\0"s},
      {"empty id between", {"A", "", "B"}, "Card", "A\0B\0\0"s, "Card\0"s},
      {"NUL inside an id", {"A\0tail"s, "B"}, "Card\0tail"s, "A\0B\0\0"s, "Card\0"s},
      {"only empty ids", {"", "\0x"s}, "\0"s, "", ""},
  };
  for (const auto& c : cases) {
    DeviceRecord r = FixtureDriver::defaultDevice(0);
    r.hardwareIds = c.hardwareIds;
    r.friendlyName = c.friendlyName;
    // Replaces the fixture's driver with one that has a single record, so index 0 below is the
    // device under test.
    wc::ndis::installDriver(std::make_shared<FixtureDriver>(std::vector<DeviceRecord>{r}));
    HDEVINFO set = lanSet();
    SP_DEVINFO_DATA d;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d)) << c.what;
    const std::pair<DWORD, std::string> props[] = {{SPDRP_HARDWAREID, c.idsSeen}, {SPDRP_FRIENDLYNAME, c.nameSeen}};
    for (const auto& [prop, want] : props) {
      BYTE buf[256];
      DWORD need = 0;
      BOOL ok = SetupDiGetDeviceRegistryPropertyA(set, &d, prop, nullptr, buf, sizeof buf, &need);
      if (want.empty()) {
        EXPECT_FALSE(ok) << c.what << " property " << prop;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what << " property " << prop;
      } else {
        ASSERT_TRUE(ok) << c.what << " property " << prop;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), need), want) << c.what << " property " << prop;
      }
    }
    SetupDiDestroyDeviceInfoList(set);
  }
}

// Holds copies of a notification's fields, so that checks made after the handler has returned do
// not depend on the record's lifetime.
struct Seen {
  UINT type;
  DWORD size;
  DWORD devtype;
  GUID cls;
  std::string name;
};

// The returned handler keeps a reference to out, so the vector must be alive whenever the loop can
// deliver an event.
DeviceNotifyRecipient recorder(std::vector<Seen>& out) {
  return [&out](UINT type, const DeviceBroadcastHeader* h) {
    // The recipient gets the common header. The cast relies on the record being a device interface
    // one, the only type these registrations ask for.
    auto* r = reinterpret_cast<const DeviceBroadcastInterface*>(h);
    out.push_back(Seen{type, r->dbcc_size, r->dbcc_devicetype, r->dbcc_classguid, r->dbcc_name});
  };
}

TEST_F(Inventory, RemovalAndArrivalArriveOnTheLoopWithTheAdaptersGuidLast) {
  std::vector<Seen> seen;
  ASSERT_NE(reg(recorder(seen)), nullptr);
  DeviceRecord d0 = FixtureDriver::defaultDevice(0);
  drv->unplug(d0.instanceId);
  EXPECT_TRUE(seen.empty());  // not from inside the driver's change
  loop.runOnce(0);
  ASSERT_EQ(seen.size(), 1u);
  const Seen s = seen[0];
  EXPECT_EQ(s.type, UINT(DBT_DEVICEREMOVECOMPLETE));
  EXPECT_EQ(s.devtype, DWORD(DBT_DEVTYP_DEVICEINTERFACE));
  EXPECT_EQ(s.cls, GUID_NDIS_LAN_CLASS);
  // The instance id's backslashes appear as '#', and another '#' separates it from the GUID.
  EXPECT_EQ(s.name, "\\\\?\\PCI#VEN_1D9C&DEV_0120#4&2F1B&0&00E0#" + d0.netCfgInstanceId);
  // The size covers the fixed fields, the name and its closing NUL.
  EXPECT_EQ(s.size, offsetof(DeviceBroadcastInterface, dbcc_name) + s.name.size() + 1);

  // What the shell does with it: the last 37 characters less the closing brace.
  ASSERT_GE(s.name.size(), 37u);
  // A GUID in braces has 38 characters. Starting 37 from the end skips the opening brace, and
  // taking 36 stops before the closing one.
  std::string tail = s.name.substr(s.name.size() - 37, 36);
  GUID fromName, fromDevice;
  ASSERT_TRUE(UuidFromString(tail, &fromName));
  ASSERT_TRUE(UuidFromString(d0.netCfgInstanceId.substr(1, 36), &fromDevice));
  EXPECT_EQ(fromName, fromDevice);

  drv->plug(d0);
  loop.runOnce(0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].type, UINT(DBT_DEVICEARRIVAL));
  EXPECT_EQ(seen[1].name, s.name);
}

// An adapter closed after its driver stopped answering arrives again once the
// driver answers, though the driver itself reports nothing.
TEST_F(Inventory, ADeviceWhoseDriverAnswersAgainArrives) {
  std::vector<Seen> seen;
  ASSERT_NE(reg(recorder(seen)), nullptr);
  // The recovery functions take no driver or handle, so their state is shared by the process. It
  // is emptied here, and the probe interval is set to 0 at the end, to keep tests apart.
  wc::ndis::recovery::forgetAll();
  wc::ndis::recovery::setProbeIntervalMs(20);
  DeviceRecord d0 = FixtureDriver::defaultDevice(0);
  constexpr std::uint32_t kMedia = OID_GEN_MEDIA_CONNECT_STATUS;
  drv->setValue(d0.deviceName(), kMedia, wc::ndis::testing::le32(0));
  // The value stays set while the query is refused, so lifting the refusal is enough to make the
  // driver answer again.
  drv->refuse(kMedia, wc::ndis::testing::Refusal{wc::ndis::Status::Failure, 0});

  W32N_HANDLE h = W32N_OpenAdapterA(d0.deviceName().c_str());
  ASSERT_NE(h, kW32nInvalidHandle);
  alignas(8) std::uint8_t rec[kW32nRequestSize] = {};
  std::uint8_t buf[4] = {};
  wc::ndis::record::Prepare(rec, kW32nQuery, kMedia, buf, sizeof buf);
  // A result other than 0 is a failure. This failed request, followed by the close, is what makes
  // the device a candidate for a later arrival.
  EXPECT_NE(W32N_MakeNdisRequest(h, rec, nullptr, 1), 0u);
  W32N_CloseAdapter(h);  // what the program does with a card that stopped answering

  // Gives a 20 ms probe several chances to run while the driver still refuses; none of them may
  // report an arrival.
  for (int i = 0; i < 10; ++i) loop.runOnce(20);
  EXPECT_TRUE(seen.empty());
  drv->clearRefusal(kMedia);
  // Stops at the first event, and after 100 turns at the latest, so a missing arrival fails the
  // test instead of hanging it.
  for (int i = 0; i < 100 && seen.empty(); ++i) loop.runOnce(20);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, UINT(DBT_DEVICEARRIVAL));
  EXPECT_EQ(seen[0].name, "\\\\?\\PCI#VEN_1D9C&DEV_0120#4&2F1B&0&00E0#" + d0.netCfgInstanceId);
  wc::ndis::recovery::setProbeIntervalMs(0);
}

TEST_F(Inventory, FilterIsValidated) {
  std::vector<Seen> seen;
  // The fixed part is three DWORDs and a GUID, 4+4+4+16 = 28 bytes, which is why 27 is refused and
  // 32 accepted. Each wrong field has its own error: size, device type and flags give three
  // different codes.
  struct Case {
    const char* what;
    DWORD size;
    DWORD devtype;
    DWORD flags;
    DWORD error;  // 0: accepted
  } cases[] = {
      {"the program's 80 bytes", 80, 5, 0, 0},
      {"the fixed part and a name byte", 32, 5, 0, 0},
      {"size 0", 0, 5, 0, ERROR_INVALID_PARAMETER},
      {"shorter than the fixed part", 27, 5, 0, ERROR_INVALID_PARAMETER},
      {"absurd size", 100000, 5, 0, ERROR_INVALID_PARAMETER},
      {"volume device type", 80, 2, 0, ERROR_INVALID_DATA},
      {"service-status flag", 80, 5, 1, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    DeviceInterfaceFilter f;
    f.dbcc_size = c.size;
    f.dbcc_devicetype = c.devtype;
    // Called directly and not through reg(), because accepted handles are unregistered within the
    // loop.
    HDEVNOTIFY h = RegisterDeviceNotification(recorder(seen), &f, c.flags);
    if (c.error == 0) {
      EXPECT_NE(h, nullptr) << c.what;
      EXPECT_TRUE(UnregisterDeviceNotification(h)) << c.what;
    } else {
      EXPECT_EQ(h, nullptr) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
  }
  DeviceInterfaceFilter f;
  EXPECT_EQ(RegisterDeviceNotification(nullptr, &f), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegisterDeviceNotification(recorder(seen), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Inventory, UnregisterStopsEventsEvenOnesAlreadyUnderway) {
  std::vector<Seen> a, b;
  HDEVNOTIFY ha = reg(recorder(a));
  HDEVNOTIFY hb = reg(recorder(b));
  drv->unplug(FixtureDriver::defaultDevice(0).instanceId);  // posted, not yet delivered
  // The removal is already waiting on the loop, so this passes only if a registration is checked
  // again at delivery.
  EXPECT_TRUE(UnregisterDeviceNotification(ha));
  forget(ha);
  loop.runOnce(0);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.size(), 1u);
  EXPECT_FALSE(UnregisterDeviceNotification(ha));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  EXPECT_TRUE(UnregisterDeviceNotification(hb));
  forget(hb);
  // The listener on the driver exists only while there are registrations; removing the last one
  // takes it away.
  EXPECT_FALSE(drv->hasListener());  // nobody listens: the driver is left alone
  drv->plug(FixtureDriver::defaultDevice(0));
  loop.runOnce(0);
  EXPECT_EQ(b.size(), 1u);
}

TEST_F(Inventory, ARegistrationHearsOnlyWhatHappensAfterIt) {
  std::vector<Seen> early, late;
  reg(recorder(early));
  DeviceRecord d0 = FixtureDriver::defaultDevice(0);
  drv->unplug(d0.instanceId);  // posted, not yet delivered
  // The removal is still queued at this point. Telling everyone registered at delivery time would
  // wrongly give this one two events.
  reg(recorder(late));
  drv->plug(d0);
  loop.runOnce(0);
  ASSERT_EQ(early.size(), 2u);
  EXPECT_EQ(early[0].type, UINT(DBT_DEVICEREMOVECOMPLETE));
  EXPECT_EQ(early[1].type, UINT(DBT_DEVICEARRIVAL));
  ASSERT_EQ(late.size(), 1u) << "the removal happened before the registration";
  EXPECT_EQ(late[0].type, UINT(DBT_DEVICEARRIVAL));
}

// Whichever recipient is told first removes the other, so one event must lead to exactly one call
// in total. Delivery from a copied list with no second check would make it two.
TEST_F(Inventory, RecipientMayUnregisterAnotherWhileBeingTold) {
  std::vector<Seen> b;
  HDEVNOTIFY hb = nullptr;
  int aCalls = 0;
  // Registrations are told in no promised order, so each one removes the other.
  HDEVNOTIFY ha = reg([&](UINT, const DeviceBroadcastHeader*) {
    ++aCalls;
    // hb is still null until the second reg() returns. It is cleared after use, so the handle is
    // not unregistered twice.
    if (hb && UnregisterDeviceNotification(hb)) forget(hb), hb = nullptr;
  });
  hb = reg([&](UINT t, const DeviceBroadcastHeader* h) {
    recorder(b)(t, h);
    if (ha && UnregisterDeviceNotification(ha)) forget(ha), ha = nullptr;
  });
  drv->unplug(FixtureDriver::defaultDevice(0).instanceId);
  loop.runOnce(0);
  EXPECT_EQ(aCalls + int(b.size()), 1);
}

TEST_F(Inventory, OtherInterfaceClassGetsNothing) {
  std::vector<Seen> seen;
  DeviceInterfaceFilter f;
  // The default filter names the LAN class; changing one byte of it must be enough to stop
  // delivery.
  f.dbcc_classguid.Data4[7] ^= 0xFF;
  ASSERT_NE(reg(recorder(seen), f), nullptr);
  drv->unplug(FixtureDriver::defaultDevice(0).instanceId);
  loop.runOnce(0);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Inventory, NotificationsFollowANewlyInstalledDriver) {
  std::vector<Seen> seen;
  reg(recorder(seen));
  auto other = std::make_shared<FixtureDriver>();
  // The existing registration has to move to the new driver without being made again, and the old
  // driver must lose its listener.
  wc::ndis::installDriver(other);
  EXPECT_FALSE(drv->hasListener());
  EXPECT_TRUE(other->hasListener());
  other->unplug(FixtureDriver::defaultDevice(0).instanceId);
  loop.runOnce(0);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Inventory, AnUnplugInADriverProcessIsARemovalHere) {
  wc::ndis::testing::TempDir dir;
  std::string path = dir.file("driver.sock");
  wc::ndis::testing::ServerThread st(drv, path);
  ASSERT_TRUE(st.start());
  // From here the device functions reach drv only through the socket, as a client of st.
  wc::ndis::installDriver(std::make_shared<wc::ndis::SocketDriver>(path));

  HDEVINFO set = lanSet();
  EXPECT_EQ(count(set), 2);
  SetupDiDestroyDeviceInfoList(set);

  std::vector<Seen> seen;
  reg(recorder(seen));
  DeviceRecord d1 = FixtureDriver::defaultDevice(1);
  st.run([&] { drv->unplug(d1.instanceId); });
  // The event first has to cross the socket, so a single turn is not enough. The wait is bounded
  // to 50 turns of up to 100 ms, about 5 seconds.
  for (int i = 0; i < 50 && seen.empty(); ++i) loop.runOnce(100);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, UINT(DBT_DEVICEREMOVECOMPLETE));
  EXPECT_EQ(seen[0].name.substr(seen[0].name.size() - 38), d1.netCfgInstanceId);
  // Done here and not left to TearDown, so that nothing uses the socket once st and dir are
  // destroyed at the end of this body. Clearing regs keeps TearDown from unregistering the handles
  // again.
  for (auto h : regs) UnregisterDeviceNotification(h);
  regs.clear();
  wc::ndis::installDriver(nullptr);
}

TEST(InterfaceName, BracesAreAddedWhenMissing) {
  EXPECT_EQ(DeviceInterfaceName("USB\\VID_2B7A&PID_0133\\5", "6B29FC40-CA47-1067-B31D-00DD010662DA"),
            "\\\\?\\USB#VID_2B7A&PID_0133#5#{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

TEST(InterfaceName, NulsAreDroppedSoTheGuidStaysLast) {
  // The shell reads the record's name up to its NUL and takes the GUID from its end.
  using namespace std::string_literals;
  const std::string want = "\\\\?\\USB#VID_2B7A&PID_0133#5#{6B29FC40-CA47-1067-B31D-00DD010662DA}";
  // NULs are taken out and the text after them is kept, unlike in the properties, where the text
  // is cut. The last GUID is written as two literals because "\0" followed directly by 00 would be
  // read as one octal escape.
  struct Case {
    const char* what;
    std::string instanceId;
    std::string guid;
  } cases[] = {
      {"braces kept", "USB\\VID_2B7A&PID_0133\\5", "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
      {"NUL in the instance id", "USB\\VID_2B7A&PID_0133\0\\5"s, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
      {"NUL in the GUID", "USB\\VID_2B7A&PID_0133\\5", "{6B29FC40-CA47-1067-B31D-\0" "00DD010662DA}"s},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceInterfaceName(c.instanceId, c.guid), want) << c.what;
}

}  // namespace
}  // namespace wc::dev

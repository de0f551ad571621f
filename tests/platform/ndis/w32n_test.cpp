/*
 * Exercises the W32N_ calls, which take a raw request record and an adapter handle, and the
 * registry that decides which driver serves them. Each fixture test starts with a new
 * FixtureDriver installed and one adapter open on it, passes in a Record laid out by offset, then
 * compares the record, the buffer and the requests the driver saw. The registry tests handle the
 * process-wide state themselves: installed driver, default factory and environment. What a test
 * changes there has to be put back, or later tests in the same process inherit it.
 */
#include "platform/ndis/w32n.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>

#include "platform/base/bytes.h"
#include "platform/ndis/socketdriver.h"
#include "tests/platform/ndis/fixture_driver.h"
#include "wire/oids.h"

namespace wc::ndis::testing {
namespace {

constexpr std::uint32_t kOid = OID_WLAN_RTS_THRESHOLD;

// The record's fields by offset, independently of the library's accessors.
std::uint32_t get32(const std::uint8_t* rec, std::size_t off) { return wc::LoadLe32(rec + off); }
void put32(std::uint8_t* rec, std::size_t off, std::uint32_t v) { wc::StoreLe32(rec + off, v); }

// A request record filled by hand, the rest of the block a known pattern.
struct Record {
  alignas(8) std::array<std::uint8_t, kW32nRequestSize> b;
  Record(std::uint32_t type, std::uint32_t oid, void* buffer, std::uint32_t length) {
    // Bytes that no field below sets stay 0xCC, so a stray write by the library shows up and a
    // count it fails to write does not pass for zero.
    b.fill(0xCC);
    // The address is split into two 32-bit halves: 0x00007F0012345678 is stored as 0x12345678 and
    // 0x00007F00. Widening to 64 bits first keeps the shift by 32 valid where pointers are only 32
    // bits wide.
    auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
    put32(b.data(), kW32nOffType, type);
    put32(b.data(), kW32nOffOid, oid);
    put32(b.data(), kW32nOffBuffer, std::uint32_t(a));
    put32(b.data(), kW32nOffBufferHigh, std::uint32_t(a >> 32));
    put32(b.data(), kW32nOffLength, length);
  }
  std::uint32_t at(std::size_t off) const { return get32(b.data(), off); }
};

class W32nTest : public ::testing::Test {
 protected:
  // The driver is installed before the adapter is opened, because a handle belongs to the driver
  // that was current at the open.
  void SetUp() override {
    ::unsetenv("WCPANEL_DRIVER_SOCKET");
    drv = std::make_shared<FixtureDriver>();
    installDriver(drv);
    h = W32N_OpenAdapterA(FixtureDriver::defaultDevice().deviceName().c_str());
    ASSERT_NE(h, kW32nInvalidHandle);
  }
  void TearDown() override {
    W32N_CloseAdapter(h);
    installDriver(nullptr);
    setDefaultDriverFactory(nullptr);
  }
  std::string dev = FixtureDriver::defaultDevice().deviceName();
  std::shared_ptr<FixtureDriver> drv;
  W32N_HANDLE h = kW32nInvalidHandle;
};

TEST_F(W32nTest, RequestReadsTheRecordAndWritesOnlyTheCounts) {
  drv->setValue(dev, kOid, {1, 2, 3});
  // Three bytes come back into a buffer of eight, which leaves a tail of nines that must survive.
  std::uint8_t buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  Record r(0, kOid, buf, sizeof buf);
  Record before = r;
  ASSERT_EQ(W32N_MakeNdisRequest(h, r.b.data(), nullptr, 1), 0u);

  SeenRequest s = drv->last();
  EXPECT_EQ(s.type, RequestType::Query);
  EXPECT_EQ(s.oid, kOid);
  EXPECT_EQ(s.length, 8u);
  EXPECT_FALSE(s.nullBuffer);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(buf[3], 9);  // beyond what the driver wrote
  EXPECT_EQ(r.at(kW32nOffTransferred), 3u);
  EXPECT_EQ(r.at(kW32nOffNeeded), 0u);
  // Every other byte of the block is as the caller left it.
  for (std::size_t i = 0; i < kW32nRequestSize; ++i) {
    // The two counts are 32-bit fields next to each other, so these 8 bytes are the ones the call
    // may change. The type, buffer address and length are among those compared.
    if (i >= kW32nOffTransferred && i < kW32nOffTransferred + 8) continue;
    ASSERT_EQ(r.b[i], before.b[i]) << "byte " << i;
  }
}

TEST_F(W32nTest, FailedQueryReportsTheNeededCountAndTheStatus) {
  drv->setValue(dev, kOid, std::vector<std::uint8_t>(36, 7));
  std::uint8_t buf[4];
  Record r(0, kOid, buf, sizeof buf);
  // The return value is the driver's own status as a number, so a caller can tell a short buffer
  // from other failures.
  EXPECT_EQ(W32N_MakeNdisRequest(h, r.b.data(), nullptr, 1), DWORD(Status::BufferTooShort));
  EXPECT_EQ(r.at(kW32nOffNeeded), 36u);
  // Both counts are written on failure too; left alone, this one would still read 0xCCCCCCCC.
  EXPECT_EQ(r.at(kW32nOffTransferred), 0u);
}

TEST_F(W32nTest, InvalidRecordsFailWithoutReachingTheDriver) {
  std::uint8_t buf[4] = {};
  struct Case {
    const char* what;
    std::uint32_t type;
    void* buffer;
    std::uint32_t length;
  } cases[] = {
      {"unknown request type", 2, buf, 4},
      {"type with high bits", 0x100, buf, 4},
      {"null buffer with a length", 0, nullptr, 4},
      {"null buffer with a length (set)", 1, nullptr, 1},
  };
  for (const auto& c : cases) {
    Record r(c.type, kOid, c.buffer, c.length);
    EXPECT_NE(W32N_MakeNdisRequest(h, r.b.data(), nullptr, 1), 0u) << c.what;
    EXPECT_EQ(W32N_GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
  }
  EXPECT_NE(W32N_MakeNdisRequest(h, nullptr, nullptr, 1), 0u);
  // Five calls have failed by now, the one with a null record included, and the driver has seen
  // none of them.
  EXPECT_TRUE(drv->seen().empty());

  // A null buffer of length 0 is a request without data, and does reach it.
  Record ok(1, OID_WLAN_DISASSOCIATE, nullptr, 0);
  EXPECT_EQ(W32N_MakeNdisRequest(h, ok.b.data(), nullptr, 1), 0u);
  ASSERT_EQ(drv->seen().size(), 1u);
  EXPECT_TRUE(drv->last().nullBuffer);
  EXPECT_EQ(drv->last().type, RequestType::Set);
}

TEST_F(W32nTest, UnknownHandlesAndEventsAreRefused) {
  std::uint8_t buf[4];
  Record r(0, kOid, buf, 4);
  EXPECT_EQ(W32N_MakeNdisRequest(12345, r.b.data(), nullptr, 1), DWORD(Status::InvalidHandle));
  OVERLAPPED ov{};
  ov.hEvent = 0xDEAD;
  // The adapter handle is good here, so the unknown event alone fails the call, and it does so
  // before the driver is asked.
  EXPECT_EQ(W32N_MakeNdisRequest(h, r.b.data(), &ov, 1), DWORD(Status::InvalidHandle));
  EXPECT_EQ(W32N_GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(drv->seen().empty());
  W32N_CloseAdapter(12345);  // harmless
}

TEST_F(W32nTest, TheOverlappedEventIsSignalledWhenTheRequestCompletes) {
  std::uint32_t ev = W32N_CreateEvent(true, false);
  ASSERT_NE(ev, 0u);
  EXPECT_FALSE(W32N_EventSignalled(ev));
  OVERLAPPED ov{};
  ov.hEvent = ev;
  drv->setValue(dev, kOid, {1});
  std::uint8_t buf[1];
  Record r(0, kOid, buf, 1);
  EXPECT_EQ(W32N_MakeNdisRequest(h, r.b.data(), &ov, 1), 0u);
  // The request completes inside the call, so the event is already set when the call returns.
  EXPECT_TRUE(W32N_EventSignalled(ev));
  W32N_CloseEvent(ev);
  // The event was signalled when it was closed, yet a closed handle reads as not signalled.
  EXPECT_FALSE(W32N_EventSignalled(ev));
}

TEST_F(W32nTest, EventTableIsBounded) {
  std::vector<std::uint32_t> evs;
  for (;;) {
    std::uint32_t e = W32N_CreateEvent(true, false);
    if (e == 0) break;
    evs.push_back(e);
    // Ends the loop if creation never fails; a table of 100000 events would count as unbounded.
    ASSERT_LT(evs.size(), 100000u);
  }
  EXPECT_GT(evs.size(), 16u);
  EXPECT_EQ(W32N_GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  W32N_CloseEvent(evs.back());
  EXPECT_NE(W32N_CreateEvent(true, false), 0u);  // a freed slot is usable again
  for (auto e : evs) W32N_CloseEvent(e);
}

TEST_F(W32nTest, RefusedOpenSetsTheLastError) {
  // The two refusals are told apart by the last error: a name the driver does not have is "file
  // not found", a null name is an invalid parameter.
  EXPECT_EQ(W32N_OpenAdapterA("\\Device\\{00000000-0000-0000-0000-000000000000}"), kW32nInvalidHandle);
  EXPECT_EQ(W32N_GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(W32N_OpenAdapterA(nullptr), kW32nInvalidHandle);
  EXPECT_EQ(W32N_GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(W32nTest, HandleStaysWithTheDriverItWasOpenedOn) {
  auto other = std::make_shared<FixtureDriver>();
  installDriver(other);
  std::uint8_t buf[4];
  Record r(0, kOid, buf, 4);
  // The status does not matter here, only which driver saw the request: drv, on which SetUp opened
  // h, and not the one installed since.
  W32N_MakeNdisRequest(h, r.b.data(), nullptr, 1);
  EXPECT_EQ(drv->seen().size(), 1u);
  EXPECT_TRUE(other->seen().empty());
  W32N_CloseAdapter(h);
  // TearDown closes h again, so it is given the invalid value to keep the adapter from being
  // closed twice.
  h = kW32nInvalidHandle;
  EXPECT_EQ(drv->closes(), 1);
}

TEST_F(W32nTest, NetCardPathComesFromTheDriver) {
  const char* p = W32N_GetNetCardRegistryPath();
  EXPECT_STREQ(p, drv->netCardRegistryPath().c_str());
}

// A driver whose class key path is chosen by the test.
class PathDriver : public FixtureDriver {
 public:
  explicit PathDriver(std::string path) : path_(std::move(path)) {}
  std::string netCardRegistryPath() override { return path_; }

 private:
  std::string path_;
};

TEST_F(W32nTest, NetCardPathTextStaysValidAfterLaterCalls) {
  const std::string paths[] = {
      "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}",
      "System\\CurrentControlSet\\Services\\Class\\Net",
      "",
  };
  // Only the pointers are kept, while each round installs a different driver. The text therefore
  // has to outlive both the next call and the driver it came from.
  std::vector<const char*> got;
  for (const auto& path : paths) {
    installDriver(std::make_shared<PathDriver>(path));
    got.push_back(W32N_GetNetCardRegistryPath());
    ASSERT_NE(got.back(), nullptr);
  }
  // A caller may keep the text it was given while others ask again.
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(std::string(got[i]), paths[i]) << i;
  installDriver(std::make_shared<PathDriver>(paths[0]));
  EXPECT_STREQ(W32N_GetNetCardRegistryPath(), paths[0].c_str());
  // Asking for the first path a second time must not disturb the pointer handed out for it
  // earlier.
  EXPECT_EQ(std::string(got[0]), paths[0]);
}

TEST(DriverRegistry, DefaultIsTheFactoryThenNoAdapters) {
  ::unsetenv("WCPANEL_DRIVER_SOCKET");
  // With no driver installed, the next currentDriver() has to choose one afresh.
  installDriver(nullptr);
  int made = 0;
  auto fixture = std::make_shared<FixtureDriver>();
  setDefaultDriverFactory([&] {
    ++made;
    return fixture;
  });
  EXPECT_EQ(currentDriver(), fixture);
  EXPECT_EQ(currentDriver(), fixture);
  // Two lookups, one call of the factory: the driver it made is kept until another install.
  EXPECT_EQ(made, 1);

  // Drops the driver the factory made. Clearing the factory alone would leave that driver current.
  installDriver(nullptr);
  setDefaultDriverFactory(nullptr);
  auto none = currentDriver();
  // With neither a factory nor the variable, the result is still an object, one that lists no
  // devices and refuses opens, rather than null.
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->devices().empty());
  EXPECT_EQ(none->open(FixtureDriver::defaultDevice().deviceName()), -1);
  installDriver(nullptr);
}

TEST(DriverRegistry, SocketVariableSelectsTheSocketClient) {
  installDriver(nullptr);
  // A factory is set as well, so getting a SocketDriver shows that the variable takes precedence
  // over it.
  setDefaultDriverFactory([] { return std::make_shared<FixtureDriver>(); });
  ::setenv("WCPANEL_DRIVER_SOCKET", "/tmp/nowhere/driver.sock", 1);
  // The driver is chosen during this call, so the variable has to be set before it and can be
  // removed straight after. The cast gives null for any other kind of driver.
  auto d = std::dynamic_pointer_cast<SocketDriver>(currentDriver());
  ::unsetenv("WCPANEL_DRIVER_SOCKET");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->path(), "/tmp/nowhere/driver.sock");
  // Nobody serves there: opens simply fail.
  EXPECT_EQ(W32N_OpenAdapterA("\\Device\\{X}"), kW32nInvalidHandle);
  installDriver(nullptr);
  setDefaultDriverFactory(nullptr);
}

TEST(DriverRegistry, InstallObserversAreTold) {
  int told = 0;
  int id = addDriverInstalledObserver([&] { ++told; });
  installDriver(std::make_shared<FixtureDriver>());
  installDriver(nullptr);
  removeDriverInstalledObserver(id);
  installDriver(nullptr);
  // The two installs made while the observer was registered count, the one with null included; the
  // third came after its removal.
  EXPECT_EQ(told, 2);
}

TEST(DriverRegistry, DefaultSocketPath) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the text getenv returned may not survive the setenv and unsetenv calls below.
  // Afterwards old is only tested for null, which tells an unset variable from an empty one.
  std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  EXPECT_EQ(defaultDriverSocketPath(), "/run/user/1234/wcpanel/driver.sock");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(defaultDriverSocketPath(), "/tmp/wcpanel-" + std::to_string(::getuid()) + "/driver.sock");
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);  // not an absolute path: not trusted
  EXPECT_EQ(defaultDriverSocketPath(), "/tmp/wcpanel-" + std::to_string(::getuid()) + "/driver.sock");
  if (old)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace wc::ndis::testing

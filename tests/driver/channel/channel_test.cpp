// CNdisChannel against the same scripted driver reached two ways: installed in
// this process, and served on a Unix socket by a second thread.
#include "driver/channel/NdisChannel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "tests/platform/ndis/fixture_driver.h"
#include "tests/platform/ndis/server_harness.h"
#include "wire/oids.h"

namespace wc::ndis::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr DWORD kVersionOid = OID_WLAN_INTERFACE_VERSION;
constexpr DWORD kSsidOid = OID_WLAN_SSID;
constexpr DWORD kDisassociate = OID_WLAN_DISASSOCIATE;
const std::string kDev = FixtureDriver::defaultDevice().deviceName();

// Every TEST_P below runs once per value, so its expectations have to hold both for a direct call
// and for a round trip over the socket.
enum class Transport { InProcess, Socket };

// The tests read counters and recorded requests straight from drv in both modes. That works over
// the socket too, because the serving thread is in this process and is handed the same object.
class ChannelTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    ::unsetenv("WCPANEL_DRIVER_SOCKET");
    drv = std::make_shared<FixtureDriver>();
    drv->setValue(kDev, kVersionOid, le32(5));
    if (GetParam() == Transport::InProcess) {
      installDriver(drv);
    } else {
      // The server has to be up before the client driver is installed. A failed ASSERT here ends
      // SetUp, and the test body is then skipped.
      server = std::make_unique<ServerThread>(drv, dir.file("driver.sock"));
      ASSERT_TRUE(server->start()) << server->error();
      installDriver(std::make_shared<SocketDriver>(dir.file("driver.sock")));
    }
  }
  // The client side goes first, then the server it talks to.
  void TearDown() override {
    installDriver(nullptr);
    server.reset();
  }
  // Declared first and so destroyed last, after the server whose socket path lies in it.
  TempDir dir;
  std::shared_ptr<FixtureDriver> drv;
  std::unique_ptr<ServerThread> server;
};

TEST_P(ChannelTest, RefusedDeviceNameLeavesAClosedChannelThatCallsNothing) {
  {
    CNdisChannel ch;
    EXPECT_FALSE(ch.Open("\\Device\\{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(ch.IsOpen());
    EXPECT_EQ(ch.Handle(), kW32nInvalidHandle);
  }
  CNdisChannel byName("\\Device\\nothing");
  EXPECT_FALSE(byName.IsOpen());
  // Zero opens, closes and requests show that both names are turned down before the driver is
  // reached.
  EXPECT_EQ(drv->opens(), 0);
  EXPECT_EQ(drv->closes(), 0);
  EXPECT_TRUE(drv->seen().empty());
}

TEST_P(ChannelTest, QueryAnswersWithTheBytesWritten) {
  CNdisChannel ch(kDev.c_str());
  ASSERT_TRUE(ch.IsOpen());
  // n starts at 99 so that the 4 expected below can only come from the call.
  DWORD version = 0, n = 99;
  EXPECT_TRUE(ch.QueryOid(kVersionOid, &version, sizeof version, &n));
  EXPECT_EQ(version, 5u);
  EXPECT_EQ(n, 4u);
  SeenRequest s = drv->last();
  EXPECT_EQ(s.type, RequestType::Query);
  EXPECT_EQ(s.oid, kVersionOid);
  EXPECT_EQ(s.length, 4u);
}

TEST_P(ChannelTest, RejectedQueryReportsTheNeededCountOrZero) {
  // The refusal carries a needed size of 36, which must come back through n although the query
  // fails. A refusal with size 0 must overwrite the 1234 with 0.
  drv->refuse(kSsidOid, Refusal{Status::InvalidLength, 36});
  drv->refuse(OID_WLAN_LINK_QUALITY, Refusal{Status::Failure, 0});
  CNdisChannel ch(kDev.c_str());
  Bytes buf(8, 0);
  DWORD n = 1234;
  EXPECT_FALSE(ch.QueryOid(kSsidOid, buf.data(), DWORD(buf.size()), &n));
  EXPECT_EQ(n, 36u);
  n = 1234;
  EXPECT_FALSE(ch.QueryOid(OID_WLAN_LINK_QUALITY, buf.data(), DWORD(buf.size()), &n));
  EXPECT_EQ(n, 0u);
  n = 1234;
  EXPECT_FALSE(ch.QueryOid(0xFFA0C5FF, buf.data(), DWORD(buf.size()), &n));  // unknown to the driver
  EXPECT_EQ(n, 0u);
}

TEST_P(ChannelTest, CountsOfAnEarlierRequestAreNeverReported) {
  drv->refuse(OID_WLAN_LINK_QUALITY, Refusal{Status::Failure, 0});
  drv->setValue(kDev, OID_WLAN_BSSID_LIST, Bytes(40, 1));
  // One channel serves all four queries, so a stale count would show. The expected values of n run
  // 4, 0, 40, 4.
  CNdisChannel ch(kDev.c_str());
  DWORD v = 0, n = 0;
  ASSERT_TRUE(ch.QueryOid(kVersionOid, &v, 4, &n));
  ASSERT_EQ(n, 4u);
  EXPECT_FALSE(ch.QueryOid(OID_WLAN_LINK_QUALITY, &v, 4, &n));
  EXPECT_EQ(n, 0u);  // not the 4 transferred before
  Bytes small(4);
  EXPECT_FALSE(ch.QueryOid(OID_WLAN_BSSID_LIST, small.data(), 4, &n));
  EXPECT_EQ(n, 40u);
  ASSERT_TRUE(ch.QueryOid(kVersionOid, &v, 4, &n));
  EXPECT_EQ(n, 4u);  // not the 40 needed before
}

TEST_P(ChannelTest, SetAlwaysReportsSuccessAndCarriesThePayload) {
  drv->refuse(OID_WLAN_TX_POWER_LIMIT, Refusal{Status::InvalidData, 0});
  CNdisChannel ch(kDev.c_str());
  std::int32_t power = 20;
  // The driver refuses this set with InvalidData and SetOid still returns TRUE, so its result
  // can't tell a caller whether the value was taken. The refused request is recorded all the same.
  EXPECT_TRUE(ch.SetOid(OID_WLAN_TX_POWER_LIMIT, &power, 4));
  EXPECT_EQ(drv->last().oid, OID_WLAN_TX_POWER_LIMIT);
  EXPECT_EQ(drv->last().type, RequestType::Set);
  EXPECT_EQ(drv->last().data, le32(20));

  // A block of 36 bytes: the length 4 in the first four bytes, low byte first, then "home" at
  // offset 4 and zeros to the end.
  Bytes ssid(36, 0);
  ssid[0] = 4;
  std::memcpy(ssid.data() + 4, "home", 4);
  EXPECT_TRUE(ch.SetOid(kSsidOid, ssid.data(), 36));
  EXPECT_EQ(drv->value(kDev, kSsidOid), ssid);
}

TEST_P(ChannelTest, OidWithoutDataIsSentWithANullBuffer) {
  CNdisChannel ch(kDev.c_str());
  EXPECT_TRUE(ch.SetOid(kDisassociate, nullptr, 0));
  SeenRequest s = drv->last();
  EXPECT_EQ(s.oid, kDisassociate);
  EXPECT_TRUE(s.nullBuffer);
  EXPECT_EQ(s.length, 0u);
}

TEST_P(ChannelTest, ReopensAfterCloseAndClosesOnDestruction) {
  {
    CNdisChannel ch;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(ch.Open(kDev.c_str()));
      EXPECT_TRUE(ch.IsOpen());
      DWORD v = 0, n = 0;
      EXPECT_TRUE(ch.QueryOid(kVersionOid, &v, 4, &n));
      ch.Close();
      EXPECT_FALSE(ch.IsOpen());
      EXPECT_EQ(ch.Handle(), kW32nInvalidHandle);
    }
    // Left open on purpose, so that the fourth close is the destructor's.
    ASSERT_TRUE(ch.Open(kDev.c_str()));
  }
  // Three explicit closes and the destructor's; requests and closes reach the
  // driver before Close returns.
  CNdisChannel probe(kDev.c_str());
  // Three opens in the loop, one after it and one for the probe make five. The probe is still
  // open, hence one close fewer.
  EXPECT_EQ(drv->opens(), 5);
  EXPECT_EQ(drv->closes(), 4);
}

// How many events the library could still hand out.
std::size_t freeEvents() {
  // Takes events until the library returns 0, then gives them all back, so counting leaves the
  // pool as it was.
  std::vector<std::uint32_t> events;
  for (std::uint32_t e; (e = W32N_CreateEvent(true, false)) != 0;) events.push_back(e);
  for (auto e : events) W32N_CloseEvent(e);
  return events.size();
}

TEST_P(ChannelTest, OpeningAnOpenChannelReleasesTheAdapterItHeld) {
  const std::size_t freeBefore = freeEvents();
  ASSERT_GT(freeBefore, 1u);
  struct Case {
    const char* what;
    std::string second;
    bool opens;
  } cases[] = {
      {"the same device again", kDev, true},
      {"a device the library refuses", "\\Device\\nothing", false},
  };
  // Open gives up the adapter already held whatever becomes of the new name. The same device again
  // leaves one driver handle, not two; a refused name leaves none, and the old device can't be
  // queried any more.
  for (const auto& c : cases) {
    {
      CNdisChannel ch(kDev.c_str());
      ASSERT_TRUE(ch.IsOpen()) << c.what;
      EXPECT_EQ(ch.Open(c.second.c_str()), c.opens ? TRUE : FALSE) << c.what;
      EXPECT_EQ(ch.IsOpen(), c.opens) << c.what;
      EXPECT_EQ(ch.Handle() != kW32nInvalidHandle, c.opens) << c.what;
      EXPECT_EQ(drv->openHandles(), c.opens ? 1 : 0) << c.what;
      DWORD v = 0, n = 0;
      EXPECT_EQ(ch.QueryOid(kVersionOid, &v, 4, &n), c.opens ? TRUE : FALSE) << c.what;
    }
    EXPECT_EQ(drv->openHandles(), 0) << c.what;
    EXPECT_EQ(drv->opens(), drv->closes()) << c.what;
  }
  EXPECT_EQ(freeEvents(), freeBefore);  // every event the channels took was given back
}

TEST_P(ChannelTest, NoEventMeansNoChannelAndTheAdapterIsReleased) {
  // Draining the pool lets Open reach the adapter and then fail for want of an event.
  std::vector<std::uint32_t> events;
  for (std::uint32_t e; (e = W32N_CreateEvent(true, false)) != 0;) events.push_back(e);
  CNdisChannel ch;
  EXPECT_FALSE(ch.Open(kDev.c_str()));
  EXPECT_FALSE(ch.IsOpen());
  EXPECT_EQ(ch.Handle(), kW32nInvalidHandle);
  // The events must go back before the probe, which needs one to open.
  for (auto e : events) W32N_CloseEvent(e);
  CNdisChannel probe(kDev.c_str());  // ordered after the close above
  // The failed Open and the probe make two opens; the one close belongs to the failed Open.
  EXPECT_EQ(drv->opens(), 2);
  EXPECT_EQ(drv->closes(), 1);
}

// The generator ends each test name in InProcess or Socket instead of an index.
INSTANTIATE_TEST_SUITE_P(Transports, ChannelTest, ::testing::Values(Transport::InProcess, Transport::Socket),
                         [](const auto& info) { return info.param == Transport::InProcess ? "InProcess" : "Socket"; });

// Only over the socket: the driver process dies under an open channel.
TEST(ChannelOverSocket, DeadDriverProcessFailsQueriesButSetsStillReportSuccess) {
  TempDir dir;
  auto drv = std::make_shared<FixtureDriver>();
  drv->setValue(kDev, kVersionOid, le32(5));
  // A separate process can be killed under the open channel without taking the test with it,
  // unlike the fixture's server thread.
  auto server = std::make_unique<ForkedServer>(drv, dir.file("driver.sock"));
  ASSERT_TRUE(server->start());
  installDriver(std::make_shared<SocketDriver>(dir.file("driver.sock")));
  CNdisChannel ch(kDev.c_str());
  ASSERT_TRUE(ch.IsOpen());
  server->kill();
  DWORD v = 0, n = 77;
  // With nobody left to answer, the query fails and n drops from 77 to 0, while a set still
  // returns TRUE, just as it does when the driver refuses it.
  EXPECT_FALSE(ch.QueryOid(kVersionOid, &v, 4, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(ch.SetOid(kDisassociate, nullptr, 0));
  CNdisChannel other;
  EXPECT_FALSE(other.Open(kDev.c_str()));
  // There is no fixture here to uninstall the driver, so the test does it.
  installDriver(nullptr);
}

}  // namespace
}  // namespace wc::ndis::testing

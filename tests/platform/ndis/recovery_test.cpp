// The request library finds an adapter again after its driver stopped answering
// (platform/ndis/recovery.h), on the virtual clock; and it never reports more
// bytes than the caller's buffer, whatever an in-process driver claims.
#include "platform/ndis/recovery.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/base/manualloop.h"
#include "platform/ndis/w32n.h"
#include "tests/platform/ndis/fixture_driver.h"
#include "wire/oids.h"

namespace wc::ndis::testing {
namespace {

constexpr std::uint32_t kMedia = OID_GEN_MEDIA_CONNECT_STATUS;
const std::string kDev = FixtureDriver::defaultDevice().deviceName();

DWORD Request(W32N_HANDLE h, std::uint32_t type, std::uint32_t oid, std::vector<std::uint8_t>& buf,
              std::uint32_t* transferred = nullptr) {
  alignas(8) std::array<std::uint8_t, kW32nRequestSize> rec{};
  record::Prepare(rec.data(), type, oid, buf.empty() ? nullptr : buf.data(), std::uint32_t(buf.size()));
  DWORD st = W32N_MakeNdisRequest(h, rec.data(), nullptr, 1);
  if (transferred) *transferred = record::Transferred(rec.data());
  return st;
}

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    wc::setCurrentLoop(&loop_);
    recovery::forgetAll();
    drv_ = std::make_shared<FixtureDriver>();
    drv_->setValue(kDev, kMedia, le32(0));
    installDriver(drv_);
    observer_ = recovery::addObserver([this](const DeviceRecord& d) { recovered_.push_back(d.deviceName()); });
  }
  void TearDown() override {
    recovery::removeObserver(observer_);
    recovery::forgetAll();
    installDriver(nullptr);
    wc::setCurrentLoop(nullptr);
  }
  // Opens the device, sends what the case says, closes it.
  void UseAndClose(const std::function<void(W32N_HANDLE)>& use) {
    W32N_HANDLE h = W32N_OpenAdapterA(kDev.c_str());
    ASSERT_NE(h, kW32nInvalidHandle);
    use(h);
    W32N_CloseAdapter(h);
  }

  wc::ManualLoop loop_;
  std::shared_ptr<FixtureDriver> drv_;
  std::vector<std::string> recovered_;
  int observer_ = 0;
};

struct CloseCase {
  const char* what;
  Status lastStatus;  // of the media query before the close (Success: answered)
  bool setOnly;       // only a set was sent
  bool watched;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }

class RecoveryAfterClose : public Recovery, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RecoveryAfterClose, WatchedOnlyAfterSilence) {
  const CloseCase& c = GetParam();
  if (c.lastStatus != Status::Success) drv_->refuse(kMedia, Refusal{c.lastStatus, 0});
  UseAndClose([&](W32N_HANDLE h) {
    std::vector<std::uint8_t> buf(4);
    if (c.setOnly)
      Request(h, kW32nSet, kMedia, buf);
    else
      EXPECT_EQ(Request(h, kW32nQuery, kMedia, buf), DWORD(c.lastStatus));
  });
  EXPECT_EQ(recovery::watchedCount(), c.watched ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryAfterClose,
    ::testing::Values(CloseCase{"closed after an answer", Status::Success, false, false},
                      CloseCase{"closed after a refusal of the OID", Status::NotSupported, false, false},
                      CloseCase{"closed after a wrong length", Status::InvalidLength, false, false},
                      CloseCase{"closed after the card was removed", Status::AdapterRemoved, false, false},
                      CloseCase{"closed after a failure", Status::Failure, false, true},
                      CloseCase{"closed after no answer", Status::TransportError, false, true},
                      CloseCase{"closed after a failed set with no query to repeat", Status::Failure, true, false}),
    [](const ::testing::TestParamInfo<CloseCase>& i) {
      std::string n;
      for (char ch : std::string(i.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(Recovery, ADeviceThatAnswersAgainArrivesOnce) {
  drv_->refuse(kMedia, Refusal{Status::Failure, 0});
  UseAndClose([&](W32N_HANDLE h) {
    std::vector<std::uint8_t> buf(4);
    EXPECT_NE(Request(h, kW32nQuery, kMedia, buf), 0u);
  });
  ASSERT_EQ(recovery::watchedCount(), 1u);
  int opens = drv_->opens();
  loop_.advance(5000);
  EXPECT_TRUE(recovered_.empty());  // still silent
  EXPECT_GE(drv_->opens() - opens, 4);  // probed about once a second
  // Each probe repeats the last query, with a buffer of its length.
  SeenRequest probe = drv_->last();
  EXPECT_EQ(probe.type, RequestType::Query);
  EXPECT_EQ(probe.oid, kMedia);
  EXPECT_EQ(probe.length, 4u);
  EXPECT_EQ(drv_->openHandles(), 0);  // every probe closes what it opened

  drv_->clearRefusal(kMedia);
  loop_.advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});
  EXPECT_EQ(recovery::watchedCount(), 0u);
  opens = drv_->opens();
  loop_.advance(5000);
  EXPECT_EQ(recovered_.size(), 1u);
  EXPECT_EQ(drv_->opens(), opens);  // nothing is probed any more
}

TEST_F(Recovery, ReopeningTheDeviceOrAnotherDriverEndsTheWatch) {
  drv_->refuse(kMedia, Refusal{Status::TransportError, 0});
  auto fail = [&](W32N_HANDLE h) {
    std::vector<std::uint8_t> buf(4);
    Request(h, kW32nQuery, kMedia, buf);
  };
  UseAndClose(fail);
  ASSERT_EQ(recovery::watchedCount(), 1u);
  W32N_HANDLE h = W32N_OpenAdapterA(kDev.c_str());  // the program found it by itself
  EXPECT_EQ(recovery::watchedCount(), 0u);
  W32N_CloseAdapter(h);  // its last request answered: not watched again

  UseAndClose(fail);
  ASSERT_EQ(recovery::watchedCount(), 1u);
  auto other = std::make_shared<FixtureDriver>();
  installDriver(other);
  drv_->clearRefusal(kMedia);
  loop_.advance(2000);
  EXPECT_EQ(recovery::watchedCount(), 0u);
  EXPECT_TRUE(recovered_.empty());  // the old driver's device is not reported
}

TEST_F(Recovery, AProbeOnAReplacedLoopIsAbandoned) {
  drv_->refuse(kMedia, Refusal{Status::Failure, 0});
  auto fail = [&](W32N_HANDLE h) {
    std::vector<std::uint8_t> buf(4);
    Request(h, kW32nQuery, kMedia, buf);
  };
  {
    wc::ManualLoop first;
    wc::setCurrentLoop(&first);
    UseAndClose(fail);
    wc::setCurrentLoop(&loop_);
  }  // the loop holding the pending probe is gone
  UseAndClose(fail);  // watched again on the installed loop
  drv_->clearRefusal(kMedia);
  loop_.advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});
}

// ---- answers are cut to the buffer ------------------------------------------------

// An in-process driver that claims to have written more than it was given.
class Boasting : public ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;
  Status request(std::intptr_t h, wc::ndis::Request& r) override {
    Status st = ForwardingDriver::request(h, r);
    r.bytesTransferred = r.length + 100;
    r.bytesNeeded = r.length + 200;
    return st;
  }
};

TEST_F(Recovery, TransferredCountIsCutToTheBuffer) {
  installDriver(std::make_shared<Boasting>(drv_));
  W32N_HANDLE h = W32N_OpenAdapterA(kDev.c_str());
  ASSERT_NE(h, kW32nInvalidHandle);
  std::vector<std::uint8_t> buf(4);
  std::uint32_t transferred = 0;
  EXPECT_EQ(Request(h, kW32nQuery, kMedia, buf, &transferred), 0u);
  EXPECT_EQ(transferred, 4u);
  std::vector<std::uint8_t> none;
  EXPECT_EQ(Request(h, kW32nSet, OID_WLAN_DISASSOCIATE, none, &transferred), 0u);
  EXPECT_EQ(transferred, 0u);
  W32N_CloseAdapter(h);
}

}  // namespace
}  // namespace wc::ndis::testing

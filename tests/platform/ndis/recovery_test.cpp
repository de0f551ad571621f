// The request library finds an adapter again after its driver stopped answering
// (platform/ndis/recovery.h), on the virtual clock; and it never reports more
// bytes than the caller's buffer, whatever an in-process driver claims.
#include "platform/ndis/recovery.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/base/manualloop.h"
#include "platform/ndis/w32n.h"
#include "tests/platform/ndis/RecordingDriver.h"
#include "wire/oids.h"

namespace wc::ndis::testing {
namespace {

using wc::test::Le32;
using wc::test::Recorded;
using wc::test::RecordingDriver;
using wc::test::Refusal;

constexpr std::uint32_t kMedia = OID_GEN_MEDIA_CONNECT_STATUS;
const std::string kDev = RecordingDriver::defaultDevice().deviceName();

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
    drv_ = RecordingDriver::WithDevices();
    drv_->setValue(kDev, kMedia, Le32(0));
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
  std::shared_ptr<RecordingDriver> drv_;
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
  Recorded probe = drv_->last();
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

// The oldest systems open a card by its instance ("0000"); the device that answers
// again is still the one watched, and it arrives under its own record.
TEST_F(Recovery, ADeviceOpenedByItsInstanceArrivesWhenItAnswersAgain) {
  drv_->refuse(kMedia, Refusal{Status::Failure, 0});
  W32N_HANDLE h = W32N_OpenAdapterA("0000");
  ASSERT_NE(h, kW32nInvalidHandle);
  std::vector<std::uint8_t> buf(4);
  EXPECT_NE(Request(h, kW32nQuery, kMedia, buf), 0u);
  W32N_CloseAdapter(h);
  ASSERT_EQ(recovery::watchedCount(), 1u);
  loop_.advance(3000);
  EXPECT_TRUE(recovered_.empty());
  drv_->clearRefusal(kMedia);
  loop_.advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});
  EXPECT_EQ(recovery::watchedCount(), 0u);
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
  auto other = RecordingDriver::WithDevices();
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

// An open the driver refuses (a card it does not have yet, or a call that was cut
// or not answered) is probed by opening the device again, once a second.
TEST_F(Recovery, ARefusedOpenIsProbedUntilTheDeviceOpens) {
  auto drv = RecordingDriver::WithDevices({});
  installDriver(drv);
  EXPECT_EQ(W32N_OpenAdapterA(kDev.c_str()), kW32nInvalidHandle);
  ASSERT_EQ(recovery::watchedCount(), 1u);
  loop_.advance(3000);
  EXPECT_TRUE(recovered_.empty());
  drv->plug(RecordingDriver::defaultDevice(0));
  loop_.advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});
  EXPECT_EQ(recovery::watchedCount(), 0u);
  EXPECT_EQ(drv->openHandles(), 0);
  EXPECT_TRUE(drv->seen().empty()) << "an open alone is the probe";
  // An open that succeeds by itself ends the watch as well.
  EXPECT_EQ(W32N_OpenAdapterA("\\Device\\{00000000-0000-0000-0000-000000000001}"), kW32nInvalidHandle);
  ASSERT_EQ(recovery::watchedCount(), 1u);
  W32N_HANDLE h = W32N_OpenAdapterA(kDev.c_str());
  ASSERT_NE(h, kW32nInvalidHandle);
  W32N_CloseAdapter(h);
  EXPECT_EQ(recovery::watchedCount(), 1u) << "only the device opened is forgotten";
}

// A driver that lists no device, or names no net-card path, is asked again once a
// second; every device it lists then is reported. Another driver, or an arrival
// the driver tells by itself, ends the watch.
TEST_F(Recovery, ADriverThatListedNothingIsAskedAgain) {
  auto drv = RecordingDriver::WithDevices({});
  installDriver(drv);
  recovery::watchDriver(drv);
  EXPECT_TRUE(recovery::watchingDriver());
  loop_.advance(5000);
  EXPECT_TRUE(recovered_.empty());
  EXPECT_TRUE(recovery::watchingDriver());
  drv->plug(RecordingDriver::defaultDevice(0));
  drv->plug(RecordingDriver::defaultDevice(1));
  loop_.advance(1000);
  EXPECT_EQ(recovered_, (std::vector<std::string>{kDev, RecordingDriver::defaultDevice(1).deviceName()}));
  EXPECT_FALSE(recovery::watchingDriver());
  loop_.advance(3000);
  EXPECT_EQ(recovered_.size(), 2u) << "reported once";

  recovered_.clear();
  recovery::watchDriver(drv);
  installDriver(RecordingDriver::WithDevices());
  loop_.advance(2000);
  EXPECT_FALSE(recovery::watchingDriver());
  EXPECT_TRUE(recovered_.empty()) << "the old driver's devices are not reported";

  // A device watched for its refused open and listed by the driver watch arrives once.
  recovered_.clear();
  auto both = RecordingDriver::WithDevices({});
  installDriver(both);
  EXPECT_EQ(W32N_OpenAdapterA(kDev.c_str()), kW32nInvalidHandle);
  recovery::watchDriver(both);
  both->plug(RecordingDriver::defaultDevice(0));
  loop_.advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});

  recovered_.clear();
  auto other = RecordingDriver::WithDevices({});
  installDriver(other);
  recovery::watchDriver(other);
  recovery::forgetDriver(other);
  other->plug(RecordingDriver::defaultDevice(0));
  loop_.advance(2000);
  EXPECT_TRUE(recovered_.empty());
}

// ---- answers are cut to the buffer ------------------------------------------------

// A loop that goes away with a probe pending, replaced by another at the very same
// address (as consecutive tests' loops often are): the next watched device is
// still probed on the new loop.
TEST_F(Recovery, AProbeLostWithItsLoopIsScheduledAgainOnTheNext) {
  drv_->refuse(kMedia, Refusal{Status::Failure, 0});
  auto fail = [&](W32N_HANDLE h) {
    std::vector<std::uint8_t> buf(4);
    Request(h, kW32nQuery, kMedia, buf);
  };
  std::optional<wc::ManualLoop> slot;
  slot.emplace();
  wc::setCurrentLoop(&*slot);
  UseAndClose(fail);  // its probe is pending on the first loop
  slot.reset();
  slot.emplace();  // the same address
  wc::setCurrentLoop(&*slot);
  UseAndClose(fail);
  drv_->clearRefusal(kMedia);
  slot->advance(1000);
  EXPECT_EQ(recovered_, std::vector<std::string>{kDev});
  wc::setCurrentLoop(&loop_);
}

// An in-process driver that claims to have written more than it was given.
TEST_F(Recovery, TransferredCountIsCutToTheBuffer) {
  for (std::uint32_t oid : {kMedia, std::uint32_t(OID_WLAN_DISASSOCIATE)}) {
    drv_->Handle(oid, [](wc::ndis::Request& r) {
      r.bytesTransferred = r.length + 100;
      r.bytesNeeded = r.length + 200;
      return Status::Success;
    });
  }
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

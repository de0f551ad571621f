// Shared fixture of the simulated-driver tests: a loop with a settable clock,
// a private machine hive per test, and small request helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/manualloop.h"
#include "platform/registry/registry.h"
#include "sim/SimDriver.h"
#include "wire/oids.h"

namespace simtest {

// Virtual clock: time moves only when the test says so; due calls run in order.
using TestLoop = wc::ManualLoop;


// Reads four bytes starting at off without a bounds check, so the caller must pass a buffer of at
// least off + 4 bytes.
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t off) { return wc::LoadLe32(b.data() + off); }
inline std::vector<std::uint8_t> Le32(std::uint32_t v) {
  std::vector<std::uint8_t> b(4);
  wc::StoreLe32(b.data(), v);
  return b;
}

// A parameterised test's name from its case description ("wrong key, open" -> "wrong_key_open").
inline std::string CaseName(const std::string& what) {
  std::string out;
  for (char c : what) {
    // The cast is needed because isalnum is undefined for negative char values. A run of other
    // characters becomes one underscore and a leading run is dropped: "802.11b station list" gives
    // "802_11b_station_list".
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += c;
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// The data keeps the length of the request and is not cut to the transferred count, so a test can
// also look at bytes the driver left alone.
struct Answer {
  wc::ndis::Status status;
  std::vector<std::uint8_t> data;  // the whole buffer after the request
  std::uint32_t transferred = 0, needed = 0;
};

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test programs running side by side, and the counter separates the
    // tests within one program. The directory is still cleared first, as an earlier process may
    // have had the same id.
    dir_ = std::filesystem::temp_directory_path() /
           ("wcsim-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
    wc::setCurrentLoop(&loop_);
  }
  void TearDown() override {
    // The order matters: the driver is destroyed while its loop and hive are still in place, then
    // the loop is detached. The hive lets go of its file before the directory holding it is
    // deleted.
    handles_.clear();
    driver_.reset();
    wc::setCurrentLoop(nullptr);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    std::filesystem::remove_all(dir_);
  }

  wc::sim::SimDriver& Load(const std::string& json) {
    // Replaces any earlier driver but keeps the cached handles, so load before the first request
    // or clear handles_ as well.
    driver_ = std::make_unique<wc::sim::SimDriver>(wc::sim::ParseScenario(json, "test.json"));
    return *driver_;
  }
  wc::sim::SimDriver& LoadFile(const std::string& name) {
    driver_ = std::make_unique<wc::sim::SimDriver>(wc::sim::LoadScenarioFile(std::string(WC_SIM_SCENARIO_DIR) + "/" + name));
    return *driver_;
  }
  // Handle of the n-th card (opened on first use).
  std::intptr_t H(std::size_t card = 0) {
    // The handle is kept until handles_ is cleared, which a test must do after unplugging a card.
    // An index beyond the cards makes at() throw.
    auto it = handles_.find(card);
    if (it != handles_.end()) return it->second;
    auto cards = driver_->cards();
    std::intptr_t h = driver_->open(cards.at(card).deviceName);
    handles_[card] = h;
    return h;
  }
  Answer Query(std::uint32_t oid, std::uint32_t length, std::size_t card = 0) {
    Answer a;
    a.data.assign(length, 0);
    wc::ndis::Request r;
    r.type = wc::ndis::RequestType::Query;
    r.oid = oid;
    // A query of length zero passes a null buffer, which lets a test ask for the needed size
    // alone.
    r.buffer = length ? a.data.data() : nullptr;
    r.length = length;
    a.status = driver_->request(H(card), r);
    a.transferred = r.bytesTransferred;
    a.needed = r.bytesNeeded;
    return a;
  }
  Answer Set(std::uint32_t oid, std::vector<std::uint8_t> payload, std::size_t card = 0) {
    Answer a;
    a.data = std::move(payload);
    wc::ndis::Request r;
    r.type = wc::ndis::RequestType::Set;
    r.oid = oid;
    r.buffer = a.data.empty() ? nullptr : a.data.data();
    r.length = std::uint32_t(a.data.size());
    a.status = driver_->request(H(card), r);
    a.transferred = r.bytesTransferred;
    a.needed = r.bytesNeeded;
    return a;
  }
  std::uint32_t QueryU32(std::uint32_t oid, std::size_t card = 0) {
    Answer a = Query(oid, 4, card);
    // A failed expectation does not stop the test: the value is still read from the buffer, which
    // was filled with zeros beforehand.
    EXPECT_EQ(a.status, wc::ndis::Status::Success) << std::hex << oid;
    return U32(a.data, 0);
  }
  void SetU32(std::uint32_t oid, std::uint32_t v, std::size_t card = 0) {
    EXPECT_EQ(Set(oid, Le32(v), card).status, wc::ndis::Status::Success) << std::hex << oid;
  }
  void SetSsid(const std::string& ssid, std::size_t card = 0) {
    std::vector<std::uint8_t> b(36, 0);
    // The buffer holds a four-byte little-endian length followed by 32 bytes of text. One byte is
    // enough for the length, as the name must not exceed 32 bytes.
    b[0] = std::uint8_t(ssid.size());
    std::memcpy(b.data() + 4, ssid.data(), ssid.size());
    EXPECT_EQ(Set(OID_WLAN_SSID, b, card).status, wc::ndis::Status::Success);
  }
  std::string QuerySsid(std::size_t card = 0) {
    Answer a = Query(OID_WLAN_SSID, 36, card);
    // The reported length is capped at 32 so that the text never reaches past the 36-byte buffer.
    return std::string(reinterpret_cast<const char*>(a.data.data()) + 4, std::min<std::uint32_t>(32, U32(a.data, 0)));
  }
  void AddKey(std::uint32_t index, const std::vector<std::uint8_t>& key, std::size_t card = 0) {
    // Three four-byte fields come first, the total size, the key index and the key length, and
    // leave 16 bytes for the key. A 5-byte key is followed by 11 zero bytes; a key longer than 16
    // would not fit.
    std::vector<std::uint8_t> b(28, 0);
    auto put = [&](std::size_t off, std::uint32_t v) { std::memcpy(b.data() + off, Le32(v).data(), 4); };
    put(0, 28);
    put(4, index);
    put(8, std::uint32_t(key.size()));
    std::memcpy(b.data() + 12, key.data(), key.size());
    EXPECT_EQ(Set(OID_WLAN_ADD_WEP, b, card).status, wc::ndis::Status::Success);
  }
  // In NDIS the media state 0 means connected and 1 disconnected.
  bool Connected(std::size_t card = 0) { return QueryU32(OID_GEN_MEDIA_CONNECT_STATUS, card) == 0; }
  std::string Bssid(std::size_t card = 0) {
    Answer a = Query(OID_WLAN_BSSID, 6, card);
    // A refused query is an expected outcome here and gives an empty text instead of a test
    // failure.
    if (a.status != wc::ndis::Status::Success) return "";
    wc::sim::Mac m;
    std::memcpy(m.data(), a.data.data(), 6);
    return wc::sim::MacText(m);
  }
  std::string Param(const std::string& name, const std::string& instance = "0001") {
    std::string v;
    wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, std::string(wc::sim::kNetClassPath) + "\\" + instance, name, &v);
    return v;
  }
  void WriteParam(const std::string& name, const std::string& value, const std::string& instance = "0001") {
    // A failed assertion leaves only this helper, so the calling test goes on with its next line.
    ASSERT_EQ(wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, std::string(wc::sim::kNetClassPath) + "\\" + instance,
                                   name, value),
              ERROR_SUCCESS);
  }

  TestLoop loop_;
  std::unique_ptr<wc::sim::SimDriver> driver_;
  std::map<std::size_t, std::intptr_t> handles_;
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace simtest

// Arbitrary sequences of requests against one card of each family: the input is
// a list of (card, type, OID index or raw OID, length, time step, payload)
// records. Buffers are exactly as long as the request says, so any read or
// write past them is caught by the address sanitizer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/manualloop.h"
#include "platform/registry/registry.h"
#include "sim/Control.h"
#include "sim/SimDriver.h"
#include "wire/oids.h"

namespace {

constexpr std::size_t kOidCount = sizeof(wc::wire::kOidNames) / sizeof(wc::wire::kOidNames[0]);
// The private OID range, for raw OIDs of the input.
constexpr std::uint32_t kPrivateOids = 0xFFA0C000u;

// Four cards, to match the two bits that pick a card and the four handles. The control commands
// below refer to card1, card2 and the first network's address, so these have to stay in step with
// them.
const char* kScenario = R"({"seed": 3, "clockEpoch": 1103893509,
  "cards": [{"family": 1, "countrySetting": false}, {"family": 2, "parameters": {"Ssid": "wep"}},
            {"family": 3}, {"family": 7, "parameters": {"BssType": "3", "DeviceType": "2", "Ssid": "ap"}}],
  "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "open", "channel": 6, "signal": -50},
               {"bssid": "00-0F-66-00-00-02", "ssid": "wep", "channel": 11, "signal": -60,
                "wep": {"keys": ["0A1B2C3D4E"], "auth": "shared"}},
               {"bssid": "02-0F-66-00-00-03", "ssid": "cell", "channel": 1, "mode": "adhoc", "signal": -70}],
  "stations": [{"mac": "00-11-22-33-44-01", "card": "card3"}, {"mac": "00-11-22-33-44-02", "type": "b", "card": "card3"}]})";

// Lives for the whole process. The process id in the directory name keeps fuzzers running side by
// side from sharing one hive file, and the loop is made current before the first driver is built.
struct Env {
  wc::ManualLoop loop;
  Env() {
    auto dir = std::filesystem::temp_directory_path() / ("wcsim-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir / "hklm.db").string());
    wc::setCurrentLoop(&loop);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Env env;
  static std::unique_ptr<wc::sim::SimDriver> driver;
  static std::intptr_t handles[4];
  static int runs = 0;
  // The driver outlives a single input, so its state carries over from one call to the next until
  // every 2048th counted call builds a new one. The handles belong to that driver and are opened
  // again with it.
  if (!driver || ++runs % 2048 == 0) {
    driver = std::make_unique<wc::sim::SimDriver>(wc::sim::ParseScenario(kScenario, "fuzz"));
    auto cards = driver->cards();
    for (int i = 0; i < 4; ++i) handles[i] = driver->open(cards[std::size_t(i)].deviceName);
  }
  std::size_t pos = 0;
  // A record starts with six octets; a shorter tail is ignored.
  while (pos + 6 <= size) {
    std::uint8_t card = data[pos] & 3, flags = data[pos + 1], oidByte = data[pos + 2];
    // Twelve bits, at most 4095: octets 0x34 and 0x02 give 0x234, which is 564.
    std::uint32_t length = data[pos + 3] | (std::uint32_t(data[pos + 4] & 0x0F) << 8);
    std::uint8_t step = data[pos + 5];
    pos += 6;
    std::uint32_t oid = wc::wire::kOidNames[oidByte % kOidCount].oid;
    // Octet 0x12 with flags 0x83 gives 0xFFA0C123. The lowest flag bit also selects Set further
    // down, so odd raw OIDs are set and even ones queried.
    if (flags & 0x80) oid = kPrivateOids | (std::uint32_t(oidByte) << 4) | (flags & 0x0F);
    // A control record is just its six octets: length and time step are unused and no payload
    // follows.
    if (flags & 0x40) {
      // Control operations that change the world under the card.
      const char* ops[] = {R"({"cmd":"unplug","card":"card1"})", R"({"cmd":"plug","card":"card1"})",
                           R"({"cmd":"radio","card":"card1","on":false})", R"({"cmd":"radio","card":"card1","on":true})",
                           R"({"cmd":"hang","card":"card2"})", R"({"cmd":"wake","card":"card2"})",
                           R"({"cmd":"signal","mac":"00-0F-66-00-00-01","dbm":-99})",
                           R"({"cmd":"signal","mac":"00-0F-66-00-00-01","dbm":-50})"};
      wc::sim::ControlCommand(*driver, ops[oidByte % 8]);
      // Plugging card1 in again needs a fresh handle for the requests that follow.
      if ((oidByte % 8) == 1) handles[1] = driver->open(driver->cards()[1].deviceName);
      continue;
    }
    std::vector<std::uint8_t> buf(length);
    // If the input ends early, the rest of the buffer stays zero while the request keeps its full
    // length.
    std::size_t take = std::min<std::size_t>(length, size - pos);
    if (take) std::memcpy(buf.data(), data + pos, take);
    pos += take;
    wc::ndis::Request r;
    r.type = (flags & 1) ? wc::ndis::RequestType::Set : wc::ndis::RequestType::Query;
    r.oid = oid;
    r.buffer = length ? buf.data() : nullptr;
    r.length = length;
    driver->request(handles[card], r);
    // The driver may not report more octets than the buffer holds.
    if (r.bytesTransferred > length) __builtin_trap();
    // Moves the manual loop on after each request, by up to 5100 for a step of 255, so no real
    // time has to pass.
    env.loop.advance(std::uint64_t(step) * 20);
  }
  return 0;
}

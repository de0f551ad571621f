// Scenario description of a simulated installation: the cards the machine has,
// the networks in the air around it and the stations that may join a card that
// acts as an access point. Parsed from JSON and validated with messages that
// name the file, the field path and the fault.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wc::sim {

using Mac = std::array<std::uint8_t, 6>;

// Raised for any fault in a scenario; what() is "file: field: message".
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IpConfig {
  bool dhcp = true;
  std::string address;  // static address (ignored for DHCP)
  std::string mask;
  std::string gateway;
  std::vector<std::string> dns;
};

struct CardSpec {
  std::string id;          // name used by the control commands ("card0", ...)
  int family = 2;          // 1, 2, 3 or 7
  std::string hardwareId;  // first hardware id
  std::string instanceId;  // device instance id
  std::string friendlyName;
  std::string description;
  std::string instance;  // driver key instance, "0000", "0001", ...
  std::string guid;      // "{XXXXXXXX-...}" upper case
  Mac mac{};
  std::uint32_t interfaceVersion = 5;
  std::uint32_t driverVersion = 0x00050010;  // high 16 major, low 16 minor
  std::uint16_t regDomain = 0x10;            // EEPROM word 19
  std::map<std::uint8_t, std::uint16_t> eeprom;
  std::map<std::uint32_t, std::uint32_t> macRegisters;  // 0x2F4 bit 30: environment fixed
  std::uint32_t antennas = 2;
  bool countrySetting = true;  // answers the country OIDs
  bool ccx = true;             // answers the Cisco-compatible OID
  std::string country = "US";
  std::vector<std::string> countries;
  std::vector<std::uint32_t> unsupportedOids;
  // A key-transform secret of this card's own; without one the card uses the
  // installation's (Scenario::keySecret).
  std::optional<std::array<std::uint8_t, 16>> keySecret;
  bool plugged = true;
  bool hardwareRadio = true;
  IpConfig ip;
  double txFramesPerSec = 40;
  double rxFramesPerSec = 60;
  double bytesPerFrame = 900;
  std::vector<std::pair<std::string, std::string>> parameters;  // initial driver parameters
};

struct NetworkSpec {
  Mac bssid{};
  std::string ssid;
  int channel = 6;
  bool adhoc = false;
  bool privacy = false;
  int auth = 0;  // 0 open, 1 shared key only, 2 both
  std::array<std::vector<std::uint8_t>, 4> keys;
  int defaultKey = 0;
  std::vector<std::uint8_t> rates;  // 500 kbit/s units, bit 7 = basic
  double signal = -60;              // mean level in dBm
  std::optional<IpConfig> lease;    // what its DHCP server hands out
};

struct StationSpec {
  Mac mac{};
  int type = 1;  // 0 802.11b, 1 802.11g, 2 802.11a
  double signal = -55;
  std::string card;  // id of the card it joins when that card is an access point
};

struct Scenario {
  std::string source = "<scenario>";
  std::uint64_t seed = 1;
  std::optional<std::int64_t> clockEpoch;  // Unix seconds at loop time 0 of the load
  // The user's key-transform secret, shared by every card; derived from the seed
  // (on first use) when the scenario gives none.
  std::optional<std::array<std::uint8_t, 16>> keySecret;
  bool zeroConfigActive = false;
  std::vector<std::string> zeroConfigManaged;  // card ids or GUIDs
  std::vector<CardSpec> cards;
  std::vector<NetworkSpec> networks;
  std::vector<StationSpec> stations;
};

// Parses and validates; throws ScenarioError. `source` names the text in messages.
Scenario ParseScenario(const std::string& text, const std::string& source);
Scenario LoadScenarioFile(const std::string& path);
// One network or station object in the scenario's format (for control commands).
NetworkSpec ParseNetworkText(const std::string& text, const std::string& source);
StationSpec ParseStationText(const std::string& text, const std::string& source);

// Text helpers shared with the control commands.
bool ParseMac(const std::string& text, Mac* out);
std::string MacText(const Mac& m);
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* out);

// Fills the defaults of one card that depend on its family and position.
void FillCardDefaults(CardSpec& card, std::size_t ordinal, std::uint64_t seed);
// Default rate list of a network on `channel` (802.11b-only when bOnly).
std::vector<std::uint8_t> DefaultRates(int channel, bool bOnly);

// The text of the compiled-in default scenario.
const char* DefaultScenarioText();

}  // namespace wc::sim

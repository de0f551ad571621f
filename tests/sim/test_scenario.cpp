// Scenario files: the shipped ones load, faulty ones are refused with the field path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/Scenario.h"
#include "tests/sim/simtest.h"

namespace {

// Runs scenarios through ParseScenario and LoadScenarioFile and checks the result or the text of
// the ScenarioError. The shipped files must load with at least one card, and a table of small
// faulty documents must each be refused with the source name, the field path and the reason.
// Further tests cover a missing file, the size limit from both sides, and the values filled in
// when a card gives little more than its family.
TEST(ScenarioFiles, ShippedScenariosParse) {
  // The list is kept by hand: a scenario added to the directory is not tested until it is named
  // here.
  const char* files[] = {"default.json", "11b.json", "dualband.json", "usb-dualband.json", "ap-mode.json", "two-cards.json", "two-ap.json"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    wc::sim::Scenario s;
    ASSERT_NO_THROW(s = wc::sim::LoadScenarioFile(std::string(WC_SIM_SCENARIO_DIR) + "/" + f));
    EXPECT_FALSE(s.cards.empty());
  }
  // Compares the built-in default with default.json by the first card's GUID only; other
  // differences between the two would pass.
  EXPECT_STREQ(wc::sim::ParseScenario(wc::sim::DefaultScenarioText(), "x").cards[0].guid.c_str(),
               wc::sim::LoadScenarioFile(std::string(WC_SIM_SCENARIO_DIR) + "/default.json").cards[0].guid.c_str());
}

// One faulty document and the fragment its error must contain, usually the field path followed by
// the start of the reason.
struct Bad {
  const char* json;
  const char* message;  // expected inside what()
};

class ScenarioErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(ScenarioErrors, NamesFileFieldAndFault) {
  try {
    // The second argument is only a label for messages, so no bad.json has to exist. FAIL records
    // the failure and returns without throwing, so the handler below does not see it.
    wc::sim::ParseScenario(GetParam().json, "bad.json");
    FAIL() << "accepted";
  } catch (const wc::sim::ScenarioError& e) {
    std::string what = e.what();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
  }
}

// A document with just one empty card is valid, so in the rows that add networks, stations or
// zeroConfig the error comes from the added part. Indices count from 0, and a duplicate id is
// reported on the later card, cards[1].
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioErrors,
    ::testing::Values(
        Bad{"{", "not valid JSON"}, Bad{"[]", "(top): must be an object"},
        Bad{R"({"cards": []})", "cards: must be a non-empty array"},
        Bad{R"({"cards": [{"family": 4}]})", "cards[0].family: must be 1, 2, 3 or 7"},
        Bad{R"({"cards": [{"famly": 2}]})", "cards[0].famly: unknown field"},
        Bad{R"({"cards": [{"mac": "00-11"}]})", "cards[0].mac: must be a MAC address"},
        Bad{R"({"cards": [{"guid": "nope"}]})", "cards[0].guid: must be a GUID"},
        Bad{R"({"cards": [{"instance": "1"}]})", "cards[0].instance: must be four decimal digits"},
        Bad{R"({"cards": [{"country": "XX"}]})", "cards[0].country: is not in the card's country list"},
        Bad{R"({"cards": [{"keySecret": "00"}]})", "cards[0].keySecret: must be 32 hexadecimal digits"},
        Bad{R"({"cards": [{"ip": {"dhcp": false}}]})", "cards[0].ip.address: is required"},
        Bad{R"({"cards": [{"ip": {"address": "1.2.3.400"}}]})", "cards[0].ip.address: must be a dotted-quad"},
        Bad{R"({"cards": [{"id": "x"}, {"id": "x"}]})", "cards[1].id: duplicates"},
        Bad{R"({"cards": [{}], "networks": [{"ssid": "a"}]})", "networks[0].bssid: is required"},
        Bad{R"({"cards": [{}], "networks": [{"bssid": "00-00-00-00-00-01", "ssid": "a", "channel": 15}]})",
            "networks[0].channel: is not a channel"},
        Bad{R"({"cards": [{}], "networks": [{"bssid": "00-00-00-00-00-01", "ssid": "a", "signal": 3}]})",
            "networks[0].signal: must be between"},
        Bad{R"({"cards": [{}], "networks": [{"bssid": "00-00-00-00-00-01", "ssid": "a", "wep": {"keys": ["abc"]}}]})",
            "networks[0].wep.keys[0]: must be 10, 26 or 32 hexadecimal digits"},
        Bad{R"({"cards": [{}], "networks": [{"bssid": "00-00-00-00-00-01", "ssid": "a", "rates": [7]}]})",
            "networks[0].rates[0]: is not a rate"},
        Bad{R"({"cards": [{}], "stations": [{"mac": "00-00-00-00-00-01", "card": "zz"}]})",
            "stations[0].card: names no card"},
        Bad{R"({"cards": [{}], "zeroConfig": {"managed": ["zz"]}})", "zeroConfig.managed[0]: names no card"}));

TEST(ScenarioFiles, MissingFileIsNamed) {
  try {
    wc::sim::LoadScenarioFile("/nonexistent/x.json");
    FAIL();
  } catch (const wc::sim::ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/x.json"), std::string::npos);
  }
}

// A scenario file above the limit, or an endless one, is refused with a message
// that says so, without being read to its end.
TEST(ScenarioFiles, OversizedAndEndlessFilesAreRefused) {
  // The process id keeps test runs going on side by side from writing the same file.
  auto path = std::filesystem::temp_directory_path() / ("wcsim-big-" + std::to_string(::getpid()) + ".json");
  {
    // The inner block closes the stream, so all bytes are in the file before it is loaded.
    std::ofstream out(path, std::ios::binary);
    out << std::string(wc::sim::kMaxScenarioBytes + 1, ' ');
  }
  // The device never ends and reports no useful size, so the limit has to act on the bytes read.
  for (std::string file : {path.string(), std::string("/dev/zero")}) {
    try {
      wc::sim::LoadScenarioFile(file);
      // Unlike FAIL this does not return, so the second file is still tried.
      ADD_FAILURE() << file << " was accepted";
    } catch (const wc::sim::ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(file + ": larger than 1024 KiB"), std::string::npos) << e.what();
    }
  }
  // Exactly at the limit the file is read (and judged as JSON).
  {
    std::string doc = R"({"cards": [{}]})";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Pads the document with spaces to exactly the limit: its 15 bytes plus the limit less 15.
    // JSON allows trailing blanks, so it still parses to one card.
    out << doc << std::string(wc::sim::kMaxScenarioBytes - doc.size(), ' ');
  }
  EXPECT_EQ(wc::sim::LoadScenarioFile(path.string()).cards.size(), 1u);
  std::filesystem::remove(path);
}

TEST(ScenarioFiles, DefaultsFollowFamilyAndSeed) {
  auto a = wc::sim::ParseScenario(R"({"seed": 1, "cards": [{"family": 1}, {"family": 3}]})", "t");
  auto b = wc::sim::ParseScenario(R"({"seed": 1, "cards": [{"family": 1}, {"family": 3}]})", "t");
  auto c = wc::sim::ParseScenario(R"({"seed": 2, "cards": [{"family": 1}, {"family": 3}]})", "t");
  // Generated GUIDs must repeat for the same seed, change with the seed, and differ between the
  // cards of one scenario.
  EXPECT_EQ(a.cards[0].guid, b.cards[0].guid);
  EXPECT_NE(a.cards[0].guid, c.cards[0].guid);
  EXPECT_NE(a.cards[0].guid, a.cards[1].guid);
  EXPECT_EQ(a.cards[0].interfaceVersion, 3u);
  EXPECT_EQ(a.cards[1].interfaceVersion, 0u);
  EXPECT_EQ(a.cards[0].instance, "0001");
  EXPECT_EQ(a.cards[1].hardwareId, "USB\\Vid_2B7A&Pid_0133");
  EXPECT_FALSE(a.cards[0].ccx);
}

}  // namespace

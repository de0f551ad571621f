// Channel plan of the simulated cards: centre frequencies, the channels a
// country (or, for cards without a country setting, the EEPROM regulatory
// domain) allows, and the band filter of the dual-band cards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wc::sim {

// Centre frequency in kHz of a channel (0 when the channel has none).
std::uint32_t ChannelFrequency(int channel);
// Channel of a centre frequency in kHz (0 when none matches).
int FrequencyChannel(std::uint32_t kHz);

// Countries a card offers when its scenario names none.
const std::vector<std::string>& DefaultCountries();

// Channels allowed by a country: 2.4 GHz ones first, then 5 GHz ones, ascending.
std::vector<int> CountryChannels(const std::string& country);
// Channels allowed by an EEPROM regulatory-domain code (2.4 GHz only).
std::vector<int> DomainChannels(std::uint16_t code);

// band: 1 = 2.4 GHz only, 2 = 5 GHz only, 3 = both. dualBand: the card has a 5 GHz radio.
std::vector<int> FilterBand(const std::vector<int>& channels, bool dualBand, int band);

}  // namespace wc::sim

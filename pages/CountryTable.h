// The countries a card's regulatory domain can be set to: 240 pairs of a
// two-letter code and an English name, shared by the Radio page and the
// Regulatory Domain Selection dialog. The last pair, "EU", is the European
// (ETSI) domain rather than a country. Look-ups go through the table in order
// and take the first match; codes and names compare case-sensitively.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace wc::pages {

struct CountryEntry {
  const char* code;
  const char* name;
};

inline constexpr std::size_t kCountryCount = 240;

const std::array<CountryEntry, kCountryCount>& CountryTable();

// The entry of a code or of a name, nullptr when the table has none.
const CountryEntry* FindCountryByCode(std::string_view code);
const CountryEntry* FindCountryByName(std::string_view name);

}  // namespace wc::pages

// The Radio page's two channel texts, made from the card's channel list: the
// 2.4 GHz range as "first - last" and the 5 GHz channels laid out by sub-band,
// one line per run of neighbouring sub-bands.
#pragma once

#include <cstddef>
#include <string>

#include "driver/ChipFamily.h"
#include "platform/base/wintypes.h"

namespace wc::pages {

// The 5 GHz sub-bands in order: {16}; {34 ... 48}; {52 ... 64}; {100 ... 116};
// {120 ... 140}; {149 ... 161}; {240 ... 252}.
inline constexpr int kSubBandCount = 7;
// The sub-band of a channel, -1 when it lies in none.
int SubBandOf(int channel);

struct ChannelTexts {
  std::string band24;  // e.g. "1 - 11"
  std::string band5;   // e.g. "36, 40, 44, 48, \r\n52, 56, 60, 64"
};

// Channels up to 14 make the 2.4 GHz text: for a family with the 5 GHz band from
// the first channel of the list to the last 2.4 GHz one, for the other families
// from the first to the last channel of the whole list. Channels above 14 go into the
// 5 GHz text when they lie in a sub-band (others are left out), separated by
// ", "; a channel starts a new line when the sub-band before its own holds a
// channel of the list (channel 16 never does), once per sub-band.
ChannelTexts FormatChannelTexts(ChipFamily chipFamily, const BYTE* channels, std::size_t count);

}  // namespace wc::pages

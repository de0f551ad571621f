/*
 * Turns a card's channel list into display text in two passes: one backwards to find the last 5
 * GHz channel that will be shown, then one forwards that builds both strings. The sub-band table
 * decides which channels appear and where lines break.
 */
#include "pages/ChannelTexts.h"

#include <array>
#include <initializer_list>

#include "platform/base/strutil.h"

namespace wc::pages {

namespace {

// Order matters: a row's position is its sub-band number, and line breaks compare a row with the
// one before it.
const std::array<std::initializer_list<int>, kSubBandCount> kSubBands = {{
    {16},
    {34, 36, 38, 40, 42, 44, 46, 48},
    {52, 56, 60, 64},
    {100, 104, 108, 112, 116},
    {120, 124, 128, 132, 136, 140},
    {149, 153, 157, 161},
    {240, 244, 248, 252},
}};

std::string Range(int first, int last) { return wc::Format("%d - %d", first, last); }

}  // namespace

int SubBandOf(int channel) {
  for (int j = 0; j < kSubBandCount; ++j)
    for (int c : kSubBands[static_cast<std::size_t>(j)])
      if (c == channel) return j;
  return -1;
}

ChannelTexts FormatChannelTexts(ChipFamily chipFamily, const BYTE* channels, std::size_t count) {
  ChannelTexts out;
  if (!channels || count == 0) return out;
  // The separator follows every 5 GHz channel shown but the last one, so a list
  // that ends with channels outside every sub-band leaves no dangling ", ".
  std::size_t lastShown = count;
  for (std::size_t i = count; i-- > 0;) {
    if (channels[i] > 14 && SubBandOf(channels[i]) >= 0) {
      lastShown = i;
      break;
    }
  }
  std::array<bool, kSubBandCount> marked{};
  int lastBreak = -1;  // the sub-band whose first channel started a line
  for (std::size_t i = 0; i < count; ++i) {
    const int c = channels[i];
    if (c <= 14) {
      if (!ChipTraitsOf(chipFamily).band5GHz) {
        out.band24 = Range(channels[0], channels[count - 1]);
      } else if (i + 1 == count || channels[i + 1] > 14) {
        // The end of the list is tested first, so the look-ahead never reads past it.
        out.band24 = Range(channels[0], c);
      }
      continue;
    }
    const int j = SubBandOf(c);
    if (j < 0) continue;
    marked[static_cast<std::size_t>(j)] = true;
    // Only channels already passed are marked, so list order counts: 36, 40, 52 gives "36, 40,
    // \r\n52", while 36, 149 stays on one line.
    if (j != lastBreak && c != 16 && j > 0 && marked[static_cast<std::size_t>(j - 1)]) {
      out.band5 += "\r\n";
      lastBreak = j;
    }
    out.band5 += std::to_string(c);
    if (i < lastShown) out.band5 += ", ";
  }
  return out;
}

}  // namespace wc::pages

// Screenshots of the Radio page (802.11b, 802.11g with the radio on and off,
// dual-band), the Regulatory Domain Selection dialog, and the QoS and About
// pages, each with live values from a simulated card.
#pragma once

namespace wc::pages {
void RegisterRadioPageScreenshots();
}

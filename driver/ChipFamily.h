// The chip family of a card and what the program does differently because of it.
// The enumerators keep the driver's numbers: the hardware-id table, the model
// codes and GetChipFamily's answer all speak them.
//
// The main window computes the traits once, when it selects a card, from the
// card's family (hardware id or model code) and keeps both in its selection
// record; the pages and dialogs ask their adapter object's GetChipFamily when
// they are given it, which answers the family of its driver-control class
// (`driverFamily` below: a USB dual-band card answers 1), and take the traits of
// that answer from ChipTraitsOf.
#pragma once

#include "platform/base/wintypes.h"

enum class ChipFamily : int {
  None = 0,         // no card, or a hardware id not in the table
  Wlan11b = 1,      // 802.11b
  Wlan11g = 2,      // 802.11g
  DualBandUsb = 3,  // dual-band USB card, driven through the 802.11b driver-control class
  DualBand = 7,     // 802.11a/b/g dual band
};

struct ChipTraits {
  // The family whose driver-control class serves the card: dual band and
  // 802.11g have their own, every other family the 802.11b one.
  ChipFamily driverFamily = ChipFamily::Wlan11b;
  // The driver interface version the program expects of the card's driver (0
  // where it expects none).
  DWORD interfaceVersion = 0;
  // Only the rates 1 to 11 Mbit/s: the four-item list and the automatic mask 0x000F
  // (the others have twelve rates, automatic 0xFF0F).
  bool rates11bOnly = false;
  // The 802.11b family's access-point mode: one "AP Mode" network type on its own
  // OID, offered as the installer's flag file says; the network type is read
  // again at each Status tick, and leaving the mode sends command 0xFFA0C806.
  bool apModeOid11b = false;
  // The radio is switched by the driver (SetRadio) and is on when no setting is
  // stored; the Radio page shows its lamps and software switch, the tray its
  // Radio submenu. Without it the radio goes off by dissociating.
  bool softwareRadio = false;
  // The Radio and QoS pages belong to the sheet; the link watch sets the stored
  // SSID again and the Status page re-reads the network type.
  bool radioQosPages = false;
  // The Station List shows its stations with details (else an address list).
  bool stationDetails = false;
  // The 5 GHz band: the band choice, "Band" in profiles, the 5 GHz channel list.
  bool band5GHz = false;
  // The access point's parameters: the named access-point modes, beacon period,
  // DTIM and basic rate.
  bool apParameters = false;
  // The Access Control page and its lists, and "Add to" on the Station List.
  bool accessControl = false;
};

constexpr ChipTraits ChipTraitsOf(ChipFamily family) {
  ChipTraits t;
  const bool b = family == ChipFamily::Wlan11b;
  const bool g = family == ChipFamily::Wlan11g;
  const bool dual = family == ChipFamily::DualBand;
  t.driverFamily = dual ? ChipFamily::DualBand : g ? ChipFamily::Wlan11g : ChipFamily::Wlan11b;
  t.interfaceVersion = b ? 3 : g || dual ? 5 : 0;
  t.rates11bOnly = b;
  t.apModeOid11b = b;
  t.softwareRadio = !b;
  t.radioQosPages = g || dual;
  t.stationDetails = g || dual;
  t.band5GHz = dual;
  t.apParameters = g;
  t.accessControl = g;
  return t;
}

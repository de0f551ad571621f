// What each chip family is to the program: one row of named facts per family,
// the numbers the driver and the scenarios use included.
#include <gtest/gtest.h>

#include "driver/ChipFamily.h"

namespace {

// Computed at compile time: the main window's selection holds a constant of it.
static_assert(ChipTraitsOf(ChipFamily::DualBand).band5GHz);

TEST(ChipFamily, TraitsOfEveryFamily) {
  struct Case {
    const char* name;
    int code;
    ChipFamily driverFamily;
    DWORD interfaceVersion;
    bool rates11bOnly, apModeOid11b, softwareRadio, radioQosPages, stationDetails, band5GHz, apParameters,
        accessControl;
  } cases[] = {
      {"802.11b", 1, ChipFamily::Wlan11b, 3, true, true, false, false, false, false, false, false},
      {"802.11g", 2, ChipFamily::Wlan11g, 5, false, false, true, true, true, false, true, true},
      {"dual band", 7, ChipFamily::DualBand, 5, false, false, true, true, true, true, false, false},
      // Driven by the 802.11b class, yet switched like the others and without their pages.
      {"dual-band USB", 3, ChipFamily::Wlan11b, 0, false, false, true, false, false, false, false, false},
      {"no family (0)", 0, ChipFamily::Wlan11b, 0, false, false, true, false, false, false, false, false},
      {"a number outside the table", 99, ChipFamily::Wlan11b, 0, false, false, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChipTraits t = ChipTraitsOf(static_cast<ChipFamily>(c.code));
    EXPECT_EQ(t.driverFamily, c.driverFamily);
    EXPECT_EQ(t.interfaceVersion, c.interfaceVersion);
    EXPECT_EQ(t.rates11bOnly, c.rates11bOnly);
    EXPECT_EQ(t.apModeOid11b, c.apModeOid11b);
    EXPECT_EQ(t.softwareRadio, c.softwareRadio);
    EXPECT_EQ(t.radioQosPages, c.radioQosPages);
    EXPECT_EQ(t.stationDetails, c.stationDetails);
    EXPECT_EQ(t.band5GHz, c.band5GHz);
    EXPECT_EQ(t.apParameters, c.apParameters);
    EXPECT_EQ(t.accessControl, c.accessControl);
  }
}

}  // namespace

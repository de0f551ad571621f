// Screenshots of the Configuration dialog in its modes and of each of its pages
// in the states that look different, with live values from simulated cards.
#pragma once

namespace wc::profiles {
void RegisterConfigurationDialogScreenshots();
}

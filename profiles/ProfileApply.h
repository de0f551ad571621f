// Sending the driver's stored registry parameters to the running driver again
// (the main window does this while the link is down). Applying a profile or the
// Configuration dialog's state is CConfigurationDlg::ApplyToAdapter.
#pragma once

class CWlanAdapter;

namespace wc::profiles {

// Reads the driver parameters (silently; a missing one reads as 0 or empty) and
// sends them in this order: network type, authentication, band (dual-band),
// configuration (unless infrastructure), access-point parameters (802.11g access
// point), rate, power saving, preamble, thresholds, antenna, power limit, WEP,
// Cisco-compatible settings. Every setter writes its parameter back.
void ReapplyDriverParameters(CWlanAdapter& adapter);

}  // namespace wc::profiles

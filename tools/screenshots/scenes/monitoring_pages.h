// Screenshots of the Site Survey, Station List and Statistics pages with live
// values from the simulated air.
#pragma once

namespace wc::pages {
void RegisterMonitoringPageScreenshots();
}

// Picture of the Link History window after a simulated hour.
#pragma once

namespace wc::shell {
void RegisterLinkHistoryScreenshots();
}

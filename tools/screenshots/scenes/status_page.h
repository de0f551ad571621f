// Screenshot of the Status page with live values from a simulated card.
#pragma once

namespace wc::pages {
void RegisterStatusPageScreenshots();
}

// Screenshots of the Access Control page against a simulated access point: off,
// on with stored entries, a cell edited with each editor, and opened by the
// Station List's "Add to".
#pragma once

namespace wc::pages {
void RegisterAccessControlScreenshots();
}

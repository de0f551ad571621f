#pragma once

namespace wc::shell {
// Registers the main window (dialog 102) with the screenshots tool.
void RegisterMainWindowScreenshots();
}  // namespace wc::shell

#include "tools/screenshots/registry.h"

#include "shell/dialog_screenshots.h"

namespace wc::screenshots {

void RegisterAll() {
  wc::shell::RegisterDialogScreenshots();
}

}  // namespace wc::screenshots

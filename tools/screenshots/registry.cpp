#include "tools/screenshots/registry.h"

#include "shell/dialog_screenshots.h"
#include "shell/shell_screenshots.h"

namespace wc::screenshots {

void RegisterAll() {
  wc::shell::RegisterDialogScreenshots();
  wc::shell::RegisterMainWindowScreenshots();
}

}  // namespace wc::screenshots

#include "tools/screenshots/registry.h"

#include "pages/status_screenshots.h"
#include "shell/dialog_screenshots.h"
#include "shell/shell_screenshots.h"

namespace wc::screenshots {

void RegisterAll() {
  wc::shell::RegisterDialogScreenshots();
  wc::shell::RegisterMainWindowScreenshots();
  wc::pages::RegisterStatusPageScreenshots();
}

}  // namespace wc::screenshots

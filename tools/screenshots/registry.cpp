/*
 * Fills the list of screenshots by calling each area's own registration function in turn. The
 * program's main calls it once, before RenderAllScreenshots, because an entry registered after
 * that call would not be in the pictures. A new area needs its header included here as well as its
 * call.
 */
#include "tools/screenshots/registry.h"

#include "tools/screenshots/scenes/status_page.h"
#include "tools/screenshots/scenes/access_control.h"
#include "tools/screenshots/scenes/shell_dialogs.h"
#include "tools/screenshots/scenes/main_window.h"
#include "tools/screenshots/scenes/link_history.h"
#include "tools/screenshots/scenes/configuration_dialog.h"
#include "tools/screenshots/scenes/monitoring_pages.h"
#include "tools/screenshots/scenes/radio_pages.h"

namespace wc::screenshots {

void RegisterAll() {
  wc::shell::RegisterDialogScreenshots();
  wc::shell::RegisterMainWindowScreenshots();
  wc::pages::RegisterStatusPageScreenshots();
  wc::pages::RegisterMonitoringPageScreenshots();
  wc::profiles::RegisterConfigurationDialogScreenshots();
  wc::pages::RegisterRadioPageScreenshots();
  wc::pages::RegisterAccessControlScreenshots();
  wc::shell::RegisterLinkHistoryScreenshots();
}

}  // namespace wc::screenshots

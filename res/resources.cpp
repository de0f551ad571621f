/*
 * Runs the installers of the program's areas in turn to fill the toolkit's shared resource table.
 */
#include "res/resources.h"

#include "platform/ui/resource.h"
#include "res/dialog_195_access_control.h"

namespace wc::res {

void InstallResources() {
  InstallImages();
  InstallShellResources();
  InstallStatusPageResources();
  InstallSiteSurveyPageResources();
  InstallStatisticsPageResources();
  InstallStationListPageResources();
  InstallConfigurationDialogResources();
  InstallGeneralPageResources();
  InstallEncryptionPageResources();
  InstallAdvancedPageResources();
  InstallMiscPageResources();
  InstallRadioPageResources();
  InstallRegDomainResources();
  InstallQosPageResources();
  InstallAboutPageResources();
  InstallAccessControlPageResources();
  InstallLinkHistoryResources();
  InstallPageResources();
  // Stays behind the installers because a template may name another installer's image: the main
  // window shows IDB_LOGO, which InstallShellResources does not add.
  wc::ui::ValidateResourcesOrThrow();
}

}  // namespace wc::res

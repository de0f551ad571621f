#include "res/resources.h"

#include "platform/ui/resource.h"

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
  InstallPageResources();
  wc::ui::ValidateResourcesOrThrow();
}

}  // namespace wc::res

// Installing the program's resources into the toolkit's resource table.
#pragma once

namespace wc::res {

// Registers every resource of the program, then validates the whole table;
// throws wc::ui::ResourceError naming each broken resource.
void InstallResources();

// One installer per area (each adds its own templates, strings, menus, images).
void InstallShellResources();
void InstallStatusPageResources();
void InstallSiteSurveyPageResources();
void InstallStatisticsPageResources();
void InstallStationListPageResources();
// The Configuration dialog and its four pages.
void InstallConfigurationDialogResources();
void InstallGeneralPageResources();
void InstallEncryptionPageResources();
void InstallAdvancedPageResources();
void InstallMiscPageResources();
void InstallRadioPageResources();
void InstallRegDomainResources();
void InstallQosPageResources();
void InstallAboutPageResources();
void InstallLinkHistoryResources();
// The Radio page's lamp pictures (installed with its template).
void InstallRadioImages();
// The pages' templates that no page has installed in full yet (call last).
void InstallPageResources();
void InstallImages();

}  // namespace wc::res

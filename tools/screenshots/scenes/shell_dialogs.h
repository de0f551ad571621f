// Screenshot entries of the shell's small dialogs (About box, progress dialog).
#pragma once

namespace wc::shell {
void RegisterDialogScreenshots();
}

#include "shell/DriverNotifier.h"

#include "platform/ui/toolkit.h"

CDriverNotifier::CDriverNotifier() : previous_(wc::drv::SetNotifier(this)) {}

CDriverNotifier::~CDriverNotifier() {
  if (wc::drv::CurrentNotifier() == this) wc::drv::SetNotifier(previous_);
}

void CDriverNotifier::Notify(const std::string& text) {
  // Posted work: it runs after the handler that called into the driver has
  // returned, in the order the texts came.
  wc::ui::uiLoop().post([text] { wc::ui::AfxMessageBox(text, wc::ui::MB_OK); });
}

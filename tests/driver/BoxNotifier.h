// A driver-layer notifier for tests: each text becomes a message box at once,
// where the test's box recorder sees it. Installs itself while it lives.
#pragma once

#include <string>

#include "driver/Notifier.h"
#include "platform/ui/msgbox.h"

class BoxNotifier : public wc::drv::Notifier {
 public:
  BoxNotifier() : previous_(wc::drv::SetNotifier(this)) {}
  ~BoxNotifier() override { wc::drv::SetNotifier(previous_); }
  BoxNotifier(const BoxNotifier&) = delete;
  BoxNotifier& operator=(const BoxNotifier&) = delete;
  void Notify(const std::string& text) override { wc::ui::AfxMessageBox(text); }

 private:
  wc::drv::Notifier* previous_;
};

// The driver layer's messages as the program shows them: each text in an OK box,
// shown once the message being handled has returned. A box runs the message loop,
// and the loop may close the card and delete the adapter object whose operation
// reported the failure; shown from the loop itself, the box finds no driver
// operation half done.
#pragma once

#include <string>

#include "driver/Notifier.h"

class CDriverNotifier : public wc::drv::Notifier {
 public:
  // Installs itself as the driver layer's notifier; the destructor puts back the previous one.
  CDriverNotifier();
  ~CDriverNotifier() override;
  CDriverNotifier(const CDriverNotifier&) = delete;
  CDriverNotifier& operator=(const CDriverNotifier&) = delete;

  void Notify(const std::string& text) override;

 private:
  wc::drv::Notifier* previous_;
};

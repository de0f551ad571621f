// How the driver layer tells the user about a failure (a registry parameter that
// cannot be written or read, a refused argument, an unreadable driver version).
// The layer has no windows of its own: the program installs a notifier at start
// (the main window shows each text in a message box); without one the text goes
// to standard error.
#pragma once

#include <string>

namespace wc::drv {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Tells the user text. Called from inside driver operations: an implementation
  // that shows a modal box (which runs the message loop) should show it once the
  // operation has returned.
  virtual void Notify(const std::string& text) = 0;
};

// Installs notifier (not owned; nullptr for none) and returns the previous one.
Notifier* SetNotifier(Notifier* notifier);
Notifier* CurrentNotifier();

// Hands text to the installed notifier, or writes it to standard error.
void Notify(const std::string& text);

}  // namespace wc::drv

/*
 * Keeps one process-wide notifier pointer that SetNotifier swaps and Notify reads for each
 * message, falling back to standard error when it is null.
 */
#include "driver/Notifier.h"

#include <cstdio>

namespace wc::drv {

namespace {
Notifier* g_notifier = nullptr;
}  // namespace

Notifier* SetNotifier(Notifier* notifier) {
  Notifier* previous = g_notifier;
  g_notifier = notifier;
  return previous;
}

Notifier* CurrentNotifier() { return g_notifier; }

void Notify(const std::string& text) {
  if (g_notifier) {
    g_notifier->Notify(text);
    return;
  }
  std::fprintf(stderr, "wcpanel: %s\n", text.c_str());
}

}  // namespace wc::drv

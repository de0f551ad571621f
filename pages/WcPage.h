// The base of every property page of the main window. The main window hands each
// page the selected card's adapter (or takes it away), marks the card removed
// while it is unplugged, and is the one window the pages talk to, only by
// messages (res/messages.h).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CWcPage : public CPropertyPage {
 public:
  explicit CWcPage(UINT templateId) : CPropertyPage(templateId) {}

  // The selected card's adapter, or nullptr; not owned. Pages that must react to a
  // change (stop a timer, forget a value) override and call the base.
  virtual void SetAdapter(CWlanAdapter* adapter) { m_pAdapter = adapter; }
  CWlanAdapter* Adapter() const { return m_pAdapter; }

  // Set while the card is removed: the page's timers then do nothing.
  virtual void SetCardRemoved(BOOL removed) { m_bCardRemoved = removed; }
  BOOL CardRemoved() const { return m_bCardRemoved; }

  // The window the page posts to; without one the application's main window.
  void SetMainWnd(CWnd* mainWnd) { m_pMainWnd = mainWnd; }

  // Runs OnPageActivated each time the page becomes the visible one.
  BOOL OnSetActive() override;

 protected:
  // Refresh-on-activation hook: called after the page became active.
  virtual void OnPageActivated() {}
  // An adapter is set and the page window exists.
  bool Ready() const { return m_pAdapter != nullptr && GetSafeHwnd() != 0; }
  // The main window while it exists, else nullptr.
  CWnd* MainWnd();
  void PostToMain(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT SendToMain(UINT msg, WPARAM wParam, LPARAM lParam);

  CWlanAdapter* m_pAdapter = nullptr;
  CWnd* m_pMainWnd = nullptr;
  BOOL m_bCardRemoved = FALSE;
};

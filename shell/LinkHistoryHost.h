// The main window's link history: the history the Status, Site Survey and
// Statistics pages feed with what they read, and the Link History window that
// shows it. While the window is open, the Status tick also reads the statistics
// counters (when the Statistics page has not just done so), so the throughput plot
// runs; while it is closed nothing is read for the history.
#pragma once

#include <memory>

#include "pages/LinkHistory.h"

class CWcPanelDlg;
class CLinkHistoryDlg;

class CLinkHistoryHost {
 public:
  // Hands the history to the main window's pages and takes WM_SHOW_LINK_HISTORY
  // and the command of Ctrl+H.
  explicit CLinkHistoryHost(CWcPanelDlg& main);
  ~CLinkHistoryHost();
  CLinkHistoryHost(const CLinkHistoryHost&) = delete;
  CLinkHistoryHost& operator=(const CLinkHistoryHost&) = delete;

  wc::history::LinkHistory& History() { return m_history; }
  const wc::history::LinkHistory& History() const { return m_history; }
  // Shows the window in front (made at the first call).
  void Show();
  // The window, or nullptr before the first Show.
  CLinkHistoryDlg* Window() const { return m_pWindow.get(); }
  bool WindowOpen() const;
  // A profile is being applied to the card (the main window's connections).
  void NoteProfileApplied(const std::string& name);
  // The window goes (the main window closes).
  void CloseWindow();

 private:
  void OnHistoryChanged();

  CWcPanelDlg& m_main;
  wc::history::LinkHistory m_history;
  std::unique_ptr<CLinkHistoryDlg> m_pWindow;
  bool m_bReading = false;
};

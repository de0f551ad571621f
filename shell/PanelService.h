// The session-bus interface of the running program (platform/ipc/PanelBus) over
// the main window: what it reads comes from the Status and Site Survey pages and
// the window's state, what it does goes through the tray menu's procedures (a
// profile by name as the Connect submenu applies it, the radio as Radio On/Off,
// the window as Open). It follows the window's link events to announce property
// changes and to send LinkEvent; it reads nothing from the driver on its own
// while no one calls it.
#pragma once

#include <string>
#include <vector>

#include "platform/ipc/PanelBus.h"
#include "shell/LinkEvents.h"

class CWcPanelDlg;

// The driver the program talks to, for the interface's Driver property.
std::string DriverInUse();

class CPanelService : public wc::ipc::PanelHandler, public wc::shell::LinkObserver {
 public:
  // Starts the interface on the session bus on the loop's first turn (nothing
  // when there is no bus).
  explicit CPanelService(CWcPanelDlg& dlg);
  ~CPanelService() override;

  // ---- PanelHandler ----
  wc::ipc::PanelState State() override;
  wc::ipc::PanelError Networks(std::vector<wc::ipc::PanelRow>* rows) override;
  void Rescan(std::function<void(const wc::ipc::PanelError&)> done) override;
  std::vector<std::string> Profiles() override;
  wc::ipc::PanelError Connect(const std::string& profile) override;
  wc::ipc::PanelError SetRadio(bool on) override;
  wc::ipc::PanelError Show() override;

  // ---- LinkObserver ----
  void OnLinkSample(const wc::shell::LinkSample& sample) override;
  void OnLinkEvent(const wc::shell::LinkEvent& event) override;

  // How long Rescan waits for the scan, as the Site Survey page's progress dialog does.
  static constexpr int kScanWaitMs = 3000;

 private:
  wc::ipc::PanelError CheckCard(bool needsRadio) const;
  bool Busy() const;

  CWcPanelDlg& dlg_;
  // A call that acts is running (its procedure may run the loop).
  bool acting_ = false;
  int startCall_ = 0;
  int scanCall_ = 0;
};

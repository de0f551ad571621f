// The application object: loads the accelerator table, parses the command line,
// clears the stored card list and runs the main window modally for the life of
// the process.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"
#include "shell/CommandLine.h"

class CWcPanelDlg;

class CWcPanelApp : public CWinApp {
 public:
  CWcPanelApp();
  // The options read from the command line (main reads them before anything starts).
  explicit CWcPanelApp(WcStartOptions options);
  BOOL InitInstance() override;
  BOOL ProcessMessageFilter(int code, MSG* msg) override;

  // --show: asks an instance already running to show its window. TRUE when one did
  // (this process then ends at once); FALSE when none runs or it could not be asked.
  BOOL ShowRunningInstance();

  // Applies the switches "/Test :p" and "/sos" of the command line to the main window.
  void ParseCommandLine(CWcPanelDlg& dlg, const std::string& commandLine);

  // Whether the accelerator table loaded (Enter has no special meaning without it).
  bool HasAccelerators() const { return m_hAccel != nullptr; }

  // Runs inside InitInstance right before the main window's modal run (tests use it
  // to reach the window); the default does nothing.
  virtual void BeforeModal(CWcPanelDlg& dlg);

 private:
  WcStartOptions m_options;
  // Options given by main: their switches replace the raw command line.
  bool m_bOptionsGiven = false;
  HACCEL m_hAccel = nullptr;
};

// The main window handle the message filter translates Enter for; 0 until the
// main window publishes it in OnInitDialog.
extern HWND g_hMainWnd;

// A registered message broadcast by another instance or an outside tool, as the
// session bus hands it over: the shutdown message ends the program whatever box or
// dialog is up (RequestShutdown), before the main window exists too; then the
// message goes to the program's windows.
void OnInstanceBroadcast(const std::string& name, WPARAM wParam, LPARAM lParam);
// Ends every modal run (boxes, dialogs, menus) and keeps the main window from
// running; the main window ends its own run on the message.
void RequestShutdown();
bool ShutdownRequested();
// Forgets the request and lets modal runs show again (a new run of the program in
// the same process: InitInstance, and tests).
void ClearShutdownRequest();

// Opens HKCU\Software\velmor\wcpanel\Available Card and deletes all its subkeys;
// the key itself stays.
void ClearStoredCardList();

// A per-user store that cannot be written (a read-only home, file or folder) would
// silently lose every profile and list the user edits: says so once at start, in a
// box naming the file. FALSE when the store cannot be written. Writes nothing.
BOOL CheckUserSettingsWritable();

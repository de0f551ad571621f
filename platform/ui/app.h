// The application object: start-up, the message filter of the modal loops, the
// command line and the profile functions.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/msgloop.h"
#include "platform/ui/resource.h"
#include "platform/ui/winuser.h"

namespace wc::reg {
class AppProfile;
}

namespace wc::ui {

class CWnd;

class CWinApp {
 public:
  explicit CWinApp(const std::string& appName = "wcpanel");
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Runs after the toolkit is set up; a FALSE result ends the program at once
  // (dialog-based programs run their main window inside it and return FALSE).
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Sees the key and mouse messages of every modal loop of the program (dialogs,
  // message boxes, menus) before they are dispatched; TRUE swallows the message.
  virtual BOOL ProcessMessageFilter(int code, MSG* msg);

  // The profile functions: values below HKCU\Software\<company>\<application>.
  void SetRegistryKey(const std::string& company);
  UINT GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
  std::string GetProfileString(const std::string& section, const std::string& entry,
                               const std::string& defaultValue = "");
  BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
  BOOL WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);

  HICON LoadIcon(UINT id) const;
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  std::string m_pszAppName;
  std::string m_pszRegistryKey;
  // The command line without the program name (arguments joined by blanks).
  std::string m_lpCmdLine;
  CWnd* m_pMainWnd = nullptr;

  // Sets up Qt (QApplication unless one exists), the real loop (unless a loop is
  // installed), the message-box handler and the tray; runs InitInstance and
  // returns ExitInstance's result.
  int Run(int argc, char** argv);
  // Sets the command line from arguments (argv[0] excluded).
  void SetCommandLine(int argc, char** argv);

 private:
  std::unique_ptr<wc::reg::AppProfile> profile_;
};

// The application object (the last one constructed), or nullptr.
CWinApp* AfxGetApp();
// The wait cursor (nested: the cursor returns when every Begin has its End).
void AfxBeginWaitCursor();
void AfxEndWaitCursor();
// Shows the wait cursor again if one is pending (after a message box replaced it).
void AfxRestoreWaitCursor();
int AfxWaitCursorDepth();
// Shows the toolkit's real message boxes (QMessageBox); installed by CWinApp::Run.
void InstallQtMessageBoxes();
// Runs the message filter of the application for one message of a modal loop;
// returns TRUE when the filter swallowed it.
BOOL CallMessageFilter(int code, MSG* msg);
// Ends CWinApp::Run's message loop (programs whose InitInstance returns TRUE).
void PostQuitMessage(int exitCode);
// Makes sure a QApplication exists (tests and tools without CWinApp::Run).
void EnsureQtApplication();

}  // namespace wc::ui

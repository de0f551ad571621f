#include "shell/WcPanelApp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ipc/InstanceBus.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/LinkNotifier.h"
#include "shell/PanelService.h"
#include "shell/WcPanelDlg.h"

using namespace wc::reg;

// Registered at file scope, before the application object runs.
const UINT WM_CARD_SELECTED = RegisterWindowMessage("MSG to Notify Specific Card was Selected");
const UINT WM_SHUTDOWN_REQUEST = RegisterWindowMessage("Shutdown WcPanel.exe Message");
const UINT WM_TRAY_CALLBACK = RegisterWindowMessage("TBarDlgMessage");

HWND g_hMainWnd = 0;

namespace {
bool g_shutdownRequested = false;
}  // namespace

void ClearShutdownRequest() {
  g_shutdownRequested = false;
  ResumeModalRuns();
}

void RequestShutdown() {
  g_shutdownRequested = true;
  EndAllModalRuns();
}

bool ShutdownRequested() { return g_shutdownRequested; }

void OnInstanceBroadcast(const std::string& name, WPARAM wParam, LPARAM lParam) {
  // The main window ends its run on the message (and every box with it); before it
  // exists, the request alone keeps it from running.
  if (!g_hMainWnd && wc::EqualsNoCase(name, wc::ipc::kShutdownMessage)) RequestShutdown();
  DeliverBroadcast(name, wParam, lParam);
}

namespace {

// Registered messages broadcast by this process travel over the session bus, and
// those of other instances (and of outside tools) come back from it. Without a
// bus the program runs alone: broadcasts then reach only its own windows.
void ConnectInstanceBus() {
  auto& bus = wc::ipc::InstanceBus::instance();
  if (!bus.connect()) return;
  bus.setReceiver([](const std::string& name, std::uint64_t wParam, std::int64_t lParam) {
    OnInstanceBroadcast(name, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  });
  SetBroadcastHook([](const std::string& name, WPARAM wParam, LPARAM lParam) {
    wc::ipc::InstanceBus::instance().broadcast(name, wParam, lParam);
  });
}
// A process that started the program may ask to hear when its main window exists
// (WCPANEL_READY_FD names an inherited descriptor): the first thing the modal loop
// runs, right after the window's OnInitDialog, writes "ready" there.
void NotifyReadyWhenRunning() {
  const char* fdText = std::getenv("WCPANEL_READY_FD");
  if (!fdText) return;
  int fd = std::atoi(fdText);
  if (fd <= 2) return;
  uiLoop().post([fd] {
    ssize_t n = ::write(fd, "ready\n", 6);
    (void)n;
    ::close(fd);
  });
}
}  // namespace

CWcPanelApp::CWcPanelApp() : CWinApp("wcpanel") {}
CWcPanelApp::CWcPanelApp(WcStartOptions options)
    : CWinApp("wcpanel"), m_options(std::move(options)), m_bOptionsGiven(true) {}

BOOL CWcPanelApp::ShowRunningInstance() {
  using Result = wc::ipc::InstanceBus::ShowResult;
  switch (wc::ipc::InstanceBus::instance().askRunningInstanceToShow()) {
    case Result::Shown:
      return TRUE;
    case Result::Failed:
      std::fprintf(stderr, "wcpanel: the running program did not answer; starting another one\n");
      return FALSE;
    case Result::NoInstance:
    case Result::NoBus:
      return FALSE;
  }
  return FALSE;
}

void ClearStoredCardList() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\Available Card", 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD count = 0;
  RegQueryInfoKey(key, &count, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) {
    char name[261] = {};
    DWORD len = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &len);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    names.emplace_back(name, len);
  }
  for (const auto& n : names) RegDeleteKey(key, n.c_str());
  RegCloseKey(key);
}

void CWcPanelApp::ParseCommandLine(CWcPanelDlg& dlg, const std::string& commandLine) {
  std::string work = commandLine;
  auto takeSwitch = [&work](const std::string& sw) {
    size_t at = work.find(sw);
    if (at == std::string::npos) return false;
    work.erase(at, sw.size());
    size_t first = work.find_first_not_of(' ');
    work.erase(0, first == std::string::npos ? work.size() : first);
    return true;
  };
  if (takeSwitch("/Test :p")) dlg.SetTestMode(TRUE);
  if (takeSwitch("/sos")) ClearStoredCardList();
}

void CWcPanelApp::BeforeModal(CWcPanelDlg&) {}

BOOL CheckUserSettingsWritable() {
  // A write transaction begun and rolled back takes the store's write lock and
  // changes nothing.
  wc::reg::Transaction probe(HKEY_CURRENT_USER);
  const LONG rc = probe.status();
  probe.Rollback();
  if (rc == ERROR_SUCCESS) return TRUE;
  AfxMessageBox(wc::Format("Your settings cannot be saved: %s cannot be written (%s). Profiles and access "
                           "control lists changed now will not be kept.",
                           wc::reg::HiveFile(HKEY_CURRENT_USER).c_str(),
                           wc::reg::StoreFailureText(HKEY_CURRENT_USER, rc).c_str()),
                MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

BOOL CWcPanelApp::InitInstance() {
  // A run of the program starts with nothing asked to end (an earlier run in the
  // same process, as in the tests, may have ended by the shutdown message).
  ClearShutdownRequest();
  m_hAccel = LoadAccelerators(wc::res::IDR_ACCELERATOR);
  // A hidden start shows nothing but the icon: it goes on the tray first, before
  // the window is built; the card selection takes it over (or, without a card, the
  // window's start removes it again).
  if (!m_options.show) ShowEarlyTrayIcon(LoadIcon(wc::res::IDR_MAINFRAME), CWcPanelDlg::kTrayTip);
  ConnectInstanceBus();
  if (m_options.show && ShowRunningInstance()) return FALSE;
  CWcPanelDlg dlg;
  m_pMainWnd = &dlg;
  dlg.SetStartShown(m_options.show);
  // From here on this instance is the one a later --show asks. However the run
  // ends, no later request reaches the window that is gone, and an early icon that
  // no card took over goes with it.
  wc::ipc::InstanceBus::instance().serveShowRequests([&dlg] { dlg.OnShowRequest(); });
  struct EndOfRun {
    ~EndOfRun() {
      wc::ipc::InstanceBus::instance().serveShowRequests(nullptr);
      DiscardEarlyTrayIcon();
    }
  } endOfRun;
  // The link's events go to the desktop's notification service while the window runs.
  CLinkNotifier notifier(dlg.LinkEvents());
  // The program's own interface on the session bus (wcctl).
  CPanelService panelService(dlg);
  SetRegistryKey("velmor");
  ParseCommandLine(dlg, m_bOptionsGiven ? m_options.switches : m_lpCmdLine);
  CheckUserSettingsWritable();
  // Asked to end while the start-up box was up: the main window never runs.
  if (ShutdownRequested()) {
    m_pMainWnd = nullptr;
    return FALSE;
  }
  ClearStoredCardList();
  BeforeModal(dlg);
  NotifyReadyWhenRunning();
  dlg.DoModal();
  m_pMainWnd = nullptr;
  g_hMainWnd = 0;
  return FALSE;
}

BOOL CWcPanelApp::ProcessMessageFilter(int code, MSG* msg) {
  if (code < 0) CWinApp::ProcessMessageFilter(code, msg);
  if (g_hMainWnd && m_hAccel && TranslateAccelerator(g_hMainWnd, m_hAccel, msg)) return TRUE;
  return CWinApp::ProcessMessageFilter(code, msg);
}

#include "platform/ui/app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdlib>

#include "platform/registry/appprofile.h"
#include "platform/ui/accessible.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgbox.h"

namespace wc::ui {

namespace {
CWinApp* g_app = nullptr;
int g_waitDepth = 0;
QApplication* g_qtApp = nullptr;
std::unique_ptr<QtLoop> g_appLoop;

// One delivery of a key press: Qt hands a press that a widget does not accept on
// to its parents within the same notify() call, and the key filter sees it at each.
struct KeyDelivery {
  const QEvent* event;
  bool filtered;
  KeyDelivery* outer;  // a key press sent while this one is delivered
};
KeyDelivery* g_keyDelivery = nullptr;

// The application object of the toolkit: it marks where each key press's
// delivery begins and ends, so the filter takes it once however far it travels,
// and a later press is new even when it reuses the address of an earlier event.
class ToolkitApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QApplication::notify(receiver, e);
    KeyDelivery delivery{e, false, g_keyDelivery};
    g_keyDelivery = &delivery;
    const bool result = QApplication::notify(receiver, e);
    g_keyDelivery = delivery.outer;
    return result;
  }
};

// Sees every key press of the program's windows, message boxes and menus.
class KeyFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    if (g_keyDelivery && g_keyDelivery->event == e) {
      // Only the first sight of a delivery counts; the others are its way up.
      if (g_keyDelivery->filtered) return false;
      g_keyDelivery->filtered = true;
      return FilterKeyPress(obj, static_cast<QKeyEvent*>(e));
    }
    // An application object made elsewhere: the press's way up is told by the
    // same event reaching the parent of the (still living) widget it reached last.
    if (e == last_ && lastTarget_ && obj == lastTarget_->parent()) {
      lastTarget_ = obj;
      return false;
    }
    last_ = e;
    lastTarget_ = obj;
    return FilterKeyPress(obj, static_cast<QKeyEvent*>(e));
  }

 private:
  const QEvent* last_ = nullptr;
  QPointer<QObject> lastTarget_;
};

void installKeyFilter() {
  static KeyFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance()) return;
  filter = new KeyFilter;
  QCoreApplication::instance()->installEventFilter(filter);
}
}  // namespace

void EnsureQtApplication() {
  if (!QCoreApplication::instance()) {
    // Without a display the toolkit still works (tests, screenshots).
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // On X, Qt hands each repaint to the server in shared memory and waits for the
    // server's completion event, which wakes its X reader thread and then the UI
    // thread once more per repaint; the windows here are small, so plain image
    // requests cost less than those two wake-ups (a setting in the environment wins).
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    static int argc = 1;
    static char arg0[] = "wcpanel";
    static char* argv[] = {arg0, nullptr};
    g_qtApp = new ToolkitApplication(argc, argv);
  }
  installKeyFilter();
  InstallAccessibility();
}

void PostQuitMessage(int) {
  if (g_appLoop) g_appLoop->quit();
}

BOOL CallMessageFilter(int code, MSG* msg) { return g_app ? g_app->ProcessMessageFilter(code, msg) : FALSE; }

namespace {
// The modifiers of the key press being routed, for accelerators read during it.
int gKeyPressModifiers = -1;
}  // namespace

bool KeyPressModifiers(BYTE* mods) {
  if (gKeyPressModifiers < 0) return false;
  *mods = static_cast<BYTE>(gKeyPressModifiers);
  return true;
}

bool FilterKeyPress(QObject* target, QKeyEvent* e) {
  auto* w = qobject_cast<QWidget*>(target);
  if (!w) return false;
  UINT vk = VirtualKeyOf(e);
  if (!vk || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return false;
  HWND hwnd = HandleOfWidget(w);
  QWidget* top = w->window();
  // A disabled window takes no keys at all.
  if (HWND topHwnd = HandleOfWidget(top); topHwnd && TopLevelDisabled(topHwnd)) return true;
  bool inMenu = qobject_cast<QMenu*>(top) != nullptr;
  bool inBox = qobject_cast<QMessageBox*>(top) != nullptr;
  bool modal = uiLoop().inModalLoop() || inMenu || inBox;
  bool alt = e->modifiers() & Qt::AltModifier;
  // Whatever reads the keyboard while this press is routed (an accelerator in the
  // filter, a control asked for its dialog code) sees the modifiers of this press,
  // not whatever the keyboard holds by then.
  BYTE keyMods = 0;
  if (e->modifiers() & Qt::ShiftModifier) keyMods |= FSHIFT;
  if (e->modifiers() & Qt::ControlModifier) keyMods |= FCONTROL;
  if (e->modifiers() & Qt::AltModifier) keyMods |= FALT;
  struct HeldModifiers {
    int outer = gKeyPressModifiers;
    ~HeldModifiers() { gKeyPressModifiers = outer; }
  } held;
  gKeyPressModifiers = keyMods;
  MSG m;
  m.hwnd = hwnd;
  m.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  m.wParam = vk;
  m.lParam = 1;
  m.time = static_cast<DWORD>(uiLoop().nowMs());
  // A control that wants all keys (an in-place editor, also while its drop-down
  // list is open) gets them before the message filter and the dialog manager, as
  // its own pre-translation of the key would take it.
  if (hwnd && !inMenu && !inBox) {
    WindowData* cd = FindWindowData(hwnd);
    if (cd && !cd->topLevel && cd->kind != kKindDialog && cd->kind != kKindSheet &&
        (CWnd::Dispatch(hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTALLKEYS)) {
      return false;
    }
  }
  if (modal) {
    int code = inMenu ? MSGF_MENU : inBox ? MSGF_MESSAGEBOX : MSGF_DIALOGBOX;
    const BOOL handled = CallMessageFilter(code, &m);
    if (handled) {
      // The filter ran a command: a menu it interrupted closes, as it would have.
      if (inMenu) static_cast<QMenu*>(top)->close();
      return true;
    }
  }
  // The dialog manager: Enter presses the default button, Escape cancels.
  WindowData* td = FindWindowData(HandleOfWidget(top));
  if (!td || td->kind != kKindDialog || (td->style & WS_DISABLED)) return false;
  auto* dlg = dynamic_cast<CDialog*>(td->object);
  if (!dlg) return false;
  if (hwnd && hwnd != td->hwnd) {
    WindowData* cd = FindWindowData(hwnd);
    if (cd && vk == VK_RETURN && cd->kind == static_cast<int>(ControlKind::Edit) && (cd->style & ES_WANTRETURN)) {
      return false;
    }
  }
  Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (vk == VK_RETURN && mods == Qt::NoModifier) {
    UINT id = 0;
    WindowData* fd = FindWindowData(hwnd);
    if (fd && fd->kind == static_cast<int>(ControlKind::Button)) {
      DWORD t = fd->style & BS_TYPEMASK;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW) id = fd->id;
    }
    if (!id) id = dlg->GetDefID() ? dlg->GetDefID() : static_cast<UINT>(IDOK);
    CWnd* b = dlg->GetDlgItem(static_cast<int>(id));
    if (b && !b->IsWindowEnabled()) return true;
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), b ? static_cast<LPARAM>(b->m_hWnd) : 0);
    return true;
  }
  if (vk == VK_ESCAPE && mods == Qt::NoModifier) {
    CWnd* c = dlg->GetDlgItem(IDCANCEL);
    if (c && !c->IsWindowEnabled()) return true;
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), c ? static_cast<LPARAM>(c->m_hWnd) : 0);
    return true;
  }
  if (vk == VK_SPACE && mods == Qt::AltModifier) {
    QPoint p = top->mapToGlobal(QPoint(0, 0));
    dlg->DefWindowProc(WM_CONTEXTMENU, td->hwnd, MAKELPARAM(p.x(), p.y()));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Wait cursor

void AfxBeginWaitCursor() {
  ++g_waitDepth;
  if (QGuiApplication::instance()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void AfxEndWaitCursor() {
  if (g_waitDepth == 0) return;
  --g_waitDepth;
  if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

void AfxRestoreWaitCursor() {
  if (g_waitDepth > 0 && QGuiApplication::instance() && QGuiApplication::overrideCursor()) {
    QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
  }
}

int AfxWaitCursorDepth() { return g_waitDepth; }

// ---------------------------------------------------------------------------
// Message boxes shown with Qt

void InstallQtMessageBoxes() {
  SetMessageBoxHandler([](const MessageBoxRequest& r) -> int {
    EnsureQtApplication();
    UINT type = r.type;
    // A box without an icon gets the classic one for its buttons.
    if ((type & MB_ICONMASK) == 0 && r.caption.empty()) {
      UINT buttons = type & MB_TYPEMASK;
      if (buttons == MB_OK || buttons == MB_OKCANCEL) type |= MB_ICONEXCLAMATION;
      if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) type |= MB_ICONQUESTION;
    }
    QMessageBox box;
    std::string caption = r.caption;
    if (caption.empty()) caption = g_app ? g_app->m_pszAppName : std::string("wcpanel");
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(r.text));
    box.setTextFormat(Qt::PlainText);
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B {
      QMessageBox::StandardButton q;
      int id;
    };
    std::vector<B> set;
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: set = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        set = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
      case MB_YESNOCANCEL: set = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_YESNO: set = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_RETRYCANCEL: set = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
      default: set = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : set) all |= b.q;
    box.setStandardButtons(all);
    box.setDefaultButton(set.front().q);
    for (const B& b : set) {
      if (b.id == IDCANCEL || (set.size() == 1)) box.setEscapeButton(b.q);
    }
    bool wait = QGuiApplication::overrideCursor() != nullptr;
    if (wait) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    uiLoop().enterModal();
    const int ender = AddModalEnder([&box] { box.done(0); });
    box.exec();
    RemoveModalEnder(ender);
    uiLoop().leaveModal();
    if (AllModalRunsEnding()) {
      if (wait) QGuiApplication::restoreOverrideCursor();
      return ClosedAnswer(r.type);
    }
    if (wait) QGuiApplication::restoreOverrideCursor();
    QAbstractButton* clicked = box.clickedButton();
    for (const B& b : set) {
      if (clicked && box.standardButton(clicked) == b.q) return b.id;
    }
    // Closed without a button: the cancel answer where there is one.
    for (const B& b : set) {
      if (b.id == IDCANCEL) return IDCANCEL;
    }
    return set.size() == 1 ? set.front().id : IDNO;
  });
}

// ---------------------------------------------------------------------------
// CWinApp

CWinApp::CWinApp(const std::string& appName)
    : m_pszAppName(appName), profile_(std::make_unique<wc::reg::AppProfile>(appName)) {
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::ProcessMessageFilter(int, MSG*) { return FALSE; }

void CWinApp::SetRegistryKey(const std::string& company) {
  m_pszRegistryKey = company;
  profile_->SetRegistryKey(company);
}

UINT CWinApp::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
  return profile_->GetProfileInt(section, entry, defaultValue);
}

std::string CWinApp::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& defaultValue) {
  return profile_->GetProfileString(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
  return profile_->WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
  return profile_->WriteProfileString(section, entry, value);
}

HICON CWinApp::LoadIcon(UINT id) const { return wc::ui::LoadIcon(id); }
void CWinApp::BeginWaitCursor() { AfxBeginWaitCursor(); }
void CWinApp::EndWaitCursor() { AfxEndWaitCursor(); }
void CWinApp::RestoreWaitCursor() { AfxRestoreWaitCursor(); }

void CWinApp::SetCommandLine(int argc, char** argv) {
  m_lpCmdLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m_lpCmdLine += ' ';
    m_lpCmdLine += argv[i];
  }
}

int CWinApp::Run(int argc, char** argv) {
  SetCommandLine(argc, argv);
  if (!QCoreApplication::instance()) {
    static int qargc = 1;
    static char* qargv[] = {argv && argc > 0 ? argv[0] : const_cast<char*>("wcpanel"), nullptr};
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // On X, Qt hands each repaint to the server in shared memory and waits for the
    // server's completion event, which wakes its X reader thread and then the UI
    // thread once more per repaint; the windows here are small, so plain image
    // requests cost less than those two wake-ups (a setting in the environment wins).
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    g_qtApp = new ToolkitApplication(qargc, qargv);
  }
  EnsureQtApplication();
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QString::fromStdString(m_pszAppName));
  bool ownLoop = false;
  if (!virtualLoop()) {
    g_appLoop = std::make_unique<QtLoop>();
    InstallLoop(g_appLoop.get());
    ownLoop = true;
    InstallQtMessageBoxes();
  }
  if (InitInstance()) {
    if (ownLoop) g_appLoop->run();
  }
  int code = ExitInstance();
  if (ownLoop) InstallLoop(nullptr);
  return code;
}

}  // namespace wc::ui

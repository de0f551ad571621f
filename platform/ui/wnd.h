// CWnd: a window addressed by handle, with a window procedure, a message map,
// timers, child controls by id, geometry and state. Every control class, dialog
// and page derives from it. Each window is shown by a Qt widget that forwards its
// input and painting as messages, so a subclass that overrides OnPaint,
// OnLButtonDown or WindowProc sees what a classic window would, and calls
// Default() to get the standard behaviour of the control.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/ui/gdi.h"
#include "platform/ui/msgloop.h"
#include "platform/ui/winuser.h"

class QWidget;

namespace wc::ui {

class CMenu;
class CToolTipCtrl;
struct WindowData;

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The object bound to a handle (the one a notification reaches), or nullptr.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

  // ---- creation and binding ----
  // A plain child window (painted by OnPaint) at rect in the parent's client area.
  BOOL Create(LPCTSTR className, const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, const std::string& text, DWORD style, const RECT& rect, CWnd* parent,
                UINT id);
  virtual BOOL DestroyWindow();
  // Called after the window is gone (an object that deletes itself does it here).
  virtual void PostNcDestroy() {}
  // Binds this object to the dialog's control id (notifications then reach it and
  // its overrides take effect); calls PreSubclassWindow.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  virtual void PreSubclassWindow() {}

  // ---- messages ----
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT periodMs, void* unusedCallback = nullptr);
  BOOL KillTimer(UINT_PTR id);
  // The window procedure: sees every message first (registered ones too), then
  // hands it to the message map (OnWndMsg).
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Message map: registered handlers, then the virtual On... handlers.
  virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The standard handling of the message being processed (the control's own
  // behaviour, e.g. painting a static's text).
  LRESULT Default();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Reflected notifications: a parent first offers a child's notification to the child.
  virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // ---- handlers ----
  virtual int OnCreate() { return 0; }
  virtual void OnTimer(UINT_PTR id);
  virtual void OnClose();
  virtual void OnDestroy();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnLButtonDown(UINT flags, CPoint pt);
  virtual void OnLButtonUp(UINT flags, CPoint pt);
  virtual void OnLButtonDblClk(UINT flags, CPoint pt);
  virtual void OnRButtonDown(UINT flags, CPoint pt);
  virtual void OnRButtonUp(UINT flags, CPoint pt);
  virtual void OnMouseMove(UINT flags, CPoint pt);
  virtual void OnMouseLeave();
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnSetFocus(CWnd* oldWnd);
  virtual void OnKillFocus(CWnd* newWnd);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);
  virtual void OnContextMenu(CWnd* wnd, CPoint screenPt);
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  virtual UINT OnGetDlgCode();
  // Colours of a child control before it paints (parent) ...
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* child, UINT ctlColor);
  // ... and the reflected form on the control itself; nullptr: not handled.
  virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);

  // ---- message-map entries (register in the constructor) ----
  void ON_MESSAGE(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn);
  template <class T>
  void ON_MESSAGE(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    T* self = static_cast<T*>(this);
    ON_MESSAGE(msg, std::function<LRESULT(WPARAM, LPARAM)>([self, fn](WPARAM w, LPARAM l) { return (self->*fn)(w, l); }));
  }
  template <class T>
  void ON_REGISTERED_MESSAGE(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) { ON_MESSAGE(msg, fn); }
  // WM_COMMAND with a notification code from control id (BN_CLICKED, CBN_SELCHANGE, ...).
  void ON_CONTROL(UINT code, UINT id, std::function<void()> fn);
  template <class T>
  void ON_CONTROL(UINT code, UINT id, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    ON_CONTROL(code, id, std::function<void()>([self, fn] { (self->*fn)(); }));
  }
  template <class T> void ON_COMMAND(UINT id, void (T::*fn)()) { ON_CONTROL(0, id, fn); }
  template <class T> void ON_BN_CLICKED(UINT id, void (T::*fn)()) { ON_CONTROL(BN_CLICKED, id, fn); }
  template <class T> void ON_CBN_SELCHANGE(UINT id, void (T::*fn)()) { ON_CONTROL(CBN_SELCHANGE, id, fn); }
  template <class T> void ON_EN_CHANGE(UINT id, void (T::*fn)()) { ON_CONTROL(EN_CHANGE, id, fn); }
  template <class T> void ON_EN_KILLFOCUS(UINT id, void (T::*fn)()) { ON_CONTROL(EN_KILLFOCUS, id, fn); }
  template <class T> void ON_STN_CLICKED(UINT id, void (T::*fn)()) { ON_CONTROL(STN_CLICKED, id, fn); }
  // WM_NOTIFY with code from control id.
  void ON_NOTIFY(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> fn);
  // Whether the map has an ON_NOTIFY entry for code from control id.
  bool HandlesNotify(UINT code, UINT id) const { return notifyHandlers_.count({id, code}) != 0; }
  template <class T>
  void ON_NOTIFY(UINT code, UINT id, void (T::*fn)(NMHDR*, LRESULT*)) {
    T* self = static_cast<T*>(this);
    ON_NOTIFY(code, id, std::function<void(NMHDR*, LRESULT*)>([self, fn](NMHDR* n, LRESULT* r) { (self->*fn)(n, r); }));
  }
  // Reflected notifications handled by the control itself (the parent does not see them).
  void ON_NOTIFY_REFLECT(UINT code, std::function<void(NMHDR*, LRESULT*)> fn);
  // Whether the control handles the reflected notification code itself.
  bool HandlesReflectedNotify(UINT code) const { return reflectNotify_.count(code) != 0; }
  template <class T>
  void ON_NOTIFY_REFLECT(UINT code, void (T::*fn)(NMHDR*, LRESULT*)) {
    T* self = static_cast<T*>(this);
    ON_NOTIFY_REFLECT(code, std::function<void(NMHDR*, LRESULT*)>([self, fn](NMHDR* n, LRESULT* r) { (self->*fn)(n, r); }));
  }
  void ON_CONTROL_REFLECT(UINT code, std::function<void()> fn);
  template <class T>
  void ON_CONTROL_REFLECT(UINT code, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    ON_CONTROL_REFLECT(code, std::function<void()>([self, fn] { (self->*fn)(); }));
  }

  // ---- text and state ----
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  int GetWindowText(std::string& out) const;
  int GetWindowTextLength() const;
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindow() const;
  BOOL IsIconic() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const;
  CFont* GetFont() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rc, BOOL erase = TRUE);
  void UpdateWindow();
  // Shapes the window; nullptr restores the rectangle. The region is copied.
  int SetWindowRgn(const CRgn* rgn, BOOL redraw);
  CWnd* SetCapture();
  static CWnd* GetCapture();
  static BOOL ReleaseCapture();

  // ---- geometry (pixels; window rects in screen coordinates) ----
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rc, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(LPRECT rc) const;
  void GetClientRect(LPRECT rc) const;
  void ScreenToClient(LPRECT rc) const;
  void ScreenToClient(POINT* pt) const;
  void ClientToScreen(LPRECT rc) const;
  void ClientToScreen(POINT* pt) const;
  // Dialog units of this window's dialog font to pixels.
  void MapDialogRect(LPRECT rc) const;

  // ---- children by id ----
  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  int GetDlgItemText(int id, std::string& out) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;
  CWnd* GetNextDlgGroupItem(CWnd* ctl, BOOL previous = FALSE) const;

  // ---- menus ----
  // The window's system menu (reachable by Alt+Space or a right click on the
  // window's free area); items appended to it send WM_SYSCOMMAND with their id.
  CMenu* GetSystemMenu(BOOL revert);

  // ---- wait cursor ----
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // ---- the Qt side ----
  QWidget* widget() const;
  // Writes a PNG of the window as it looks now; false if it has no window.
  bool SaveScreenshot(const std::string& path) const;

  // Used by the toolkit.
  WindowData* data() const;
  // Delivers a message to the window bound to hwnd; *defaultWanted tells whether
  // the handler asked for the standard behaviour (Default()).
  static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* defaultWanted = nullptr);
  // Creates the window record for a widget made by the toolkit.
  HWND createWindow(QWidget* widget, CWnd* parent, UINT id, DWORD style, DWORD exStyle, int kind);
  // Runs the window's destruction: OnDestroy, timers, children, the widget.
  void destroyWindowInternal();

 protected:
  bool reflectCommand(UINT code);
  bool reflectNotify(NMHDR* hdr, LRESULT* result);

 private:
  friend struct WindowData;
  struct Current {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool defaultWanted = false;
  };
  Current current_;
  std::shared_ptr<bool> alive_;
  std::unordered_map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> msgHandlers_;
  std::map<std::pair<UINT, UINT>, std::function<void()>> controlHandlers_;  // (id, code)
  std::map<std::pair<UINT, UINT>, std::function<void(NMHDR*, LRESULT*)>> notifyHandlers_;  // (id, code)
  std::unordered_map<UINT, std::function<void(NMHDR*, LRESULT*)>> reflectNotify_;
  std::unordered_map<UINT, std::function<void()>> reflectControl_;
};

// Enter/leave tracking for the window in tme->hwndTrack: WM_MOUSELEAVE arrives
// once when the mouse leaves it (TME_LEAVE); TME_CANCEL stops tracking.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
inline BOOL _TrackMouseEvent(TRACKMOUSEEVENT* tme) { return TrackMouseEvent(tme); }
BOOL GetCursorPos(POINT* pt);
BOOL IsWindow(HWND hwnd);
// Top-level windows of this process (the targets of HWND_BROADCAST).
std::vector<HWND> TopLevelWindows();

}  // namespace wc::ui

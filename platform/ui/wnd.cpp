/*
 * Puts a message-driven window model on top of Qt widgets: a table maps numeric handles to
 * WindowData records, and CWnd objects hold a handle and look up the record when they need it. Qt
 * events come in through ForwardEventBefore and ForwardEventAfter, become numbered messages in
 * Dispatch, and go through WindowProc and OnWndMsg to registered handlers or virtual ones, with
 * DefWindowProc as the last stop. A handler may destroy its own window or object, so Dispatch
 * watches an alive flag and destroyWindowInternal looks the record up again. Destruction has a
 * fixed order: WM_DESTROY, children, table entry, widget, then the object.
 */
#include "platform/ui/wnd.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/ui/accessible.h"
#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace wc::ui {

namespace {
// Built on first use, so a window made during static initialisation finds it ready. Records are
// held by pointer and keep their address while others are added; a WindowData pointer is good
// until its own window is destroyed.
std::unordered_map<HWND, std::unique_ptr<WindowData>>& windows() {
  static std::unordered_map<HWND, std::unique_ptr<WindowData>> map;
  return map;
}
// The last number given out. Neither it nor the table is locked, so windows have to be created and
// looked up on one thread, as Qt demands of its widgets anyway.
std::uint32_t g_counter = 0;
// How many ForwardEventBefore calls are on the stack. While it is above 0, destroyWindowInternal
// must not delete a widget at once, because Qt may still be working inside it.
int g_hostEventDepth = 0;

// Joins the pid with a 20-bit counter: pid 1234 gives 0x4D200001 for the first window. The mask
// keeps the counter out of the pid bits, 0 is skipped, and after a wrap the table lookup passes
// over numbers whose windows still live.
HWND newHandle() {
  static const HWND pidPart = static_cast<HWND>(::getpid()) << 20;
  for (;;) {
    g_counter = (g_counter + 1) & 0xFFFFF;
    if (g_counter == 0) continue;
    HWND h = pidPart | g_counter;
    if (!windows().count(h)) return h;
  }
}

// Reports the buttons held after the event, as Qt does: MK_LBUTTON is set in WM_LBUTTONDOWN but no
// longer in the matching WM_LBUTTONUP.
UINT mouseFlags(const QMouseEvent* e) {
  UINT f = 0;
  if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Fractions are cut towards zero, so 12.7 becomes 12, and each coordinate must then fit 16 bits.
LPARAM pointParam(const QPointF& p) { return MAKELPARAM(static_cast<int>(p.x()), static_cast<int>(p.y())); }
}  // namespace

// Turns a handle into its record. Zero, a destroyed window and a handle from another process all
// give nullptr, so callers test the result and should not keep it across a message.
WindowData* FindWindowData(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  auto& m = windows();
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : it->second.get();
}

std::size_t WindowCount() { return windows().size(); }

// Climbs to the nearest top-level window and tests only that one's flag. A chain that ends without
// a top-level window counts as enabled.
bool TopLevelDisabled(HWND hwnd) {
  WindowData* d = FindWindowData(hwnd);
  while (d && !d->topLevel) d = FindWindowData(d->parent);
  return d && (d->style & WS_DISABLED);
}

// Climbs from a widget to the closest one that hosts a window, so the inner line edit of a combo
// box resolves to the combo. Hosts whose handle was already cleared are passed over; 0 means none
// was found.
HWND HandleOfWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (auto* h = dynamic_cast<const HostBase*>(w); h && h->hwnd) return h->hwnd;
  }
  return 0;
}

// Passes the length along, so text with embedded zero bytes is not cut short.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

BOOL IsWindow(HWND hwnd) { return FindWindowData(hwnd) ? TRUE : FALSE; }

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (const auto& [h, d] : windows()) {
    // A window on its way out still stands in the table while its WM_DESTROY runs, so it is left
    // out here.
    if (d->topLevel && !d->destroying) out.push_back(h);
  }
  // The hash table has no useful order. Sorting by handle gives a stable one, which is the order
  // of creation until the counter wraps.
  std::sort(out.begin(), out.end());
  return out;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  QPoint p = QCursor::pos();
  pt->x = p.x();
  pt->y = p.y();
  return TRUE;
}

// Arms or disarms a single WM_MOUSELEAVE by setting a flag that ForwardEventBefore reads and
// clears. The result says only that the window exists.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) return FALSE;
  WindowData* d = FindWindowData(tme->hwndTrack);
  if (!d) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if (tme->dwFlags & TME_LEAVE) d->trackLeave = false;
  } else if (tme->dwFlags & TME_LEAVE) {
    d->trackLeave = true;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Event forwarding from the widgets

bool ForwardEventBefore(QWidget* self, QEvent* e) {
  // The result tells the caller whether Qt's own handling of the event is still wanted. It is true
  // for widgets without a live window, and false when a handler took the message without calling
  // Default.
  auto* host = dynamic_cast<HostBase*>(self);
  if (!host) return true;
  HWND hwnd = host->hwnd;
  WindowData* d = FindWindowData(hwnd);
  if (!d || !d->object || d->destroying) return true;
  // A disabled top-level window takes no input (its controls keep their looks).
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      // Returning false here stops the event twice over: no message is sent, and the widget is
      // told not to react either.
      if (TopLevelDisabled(hwnd)) return false;
      break;
    default:
      break;
  }
  bool def = true;
  // A count and not a flag, because a handler can open a modal loop whose events come through here
  // again. The guard object lowers it on every way out, an exception included; otherwise widget
  // deletion would stay deferred for good.
  ++g_hostEventDepth;
  struct Depth {
    ~Depth() { --g_hostEventDepth; }
  } depthGuard;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      UINT msg = 0;
      bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
      // Buttons other than left and right leave msg at 0, so no message goes out and the widget
      // handles them alone.
      if (e->type() == QEvent::MouseButtonPress) msg = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
      if (e->type() == QEvent::MouseButtonRelease) msg = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
      if (e->type() == QEvent::MouseButtonDblClick) msg = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : 0;
      if (msg) CWnd::Dispatch(hwnd, msg, mouseFlags(me), pointParam(me->position()), &def);
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      CWnd::Dispatch(hwnd, WM_MOUSEMOVE, mouseFlags(me), pointParam(me->position()), &def);
      break;
    }
    case QEvent::Leave:
      if (d->trackLeave) {
        // Cleared before the dispatch, so that a handler which asks for tracking again keeps its
        // new request.
        d->trackLeave = false;
        CWnd::Dispatch(hwnd, WM_MOUSELEAVE, 0, 0, &def);
      }
      // The widget gets its leave event whatever the handler did, as it has its own hover state to
      // update.
      def = true;
      break;
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(e);
      UINT vk = VirtualKeyOf(ke);
      // Keys without a virtual code, such as most punctuation, skip this message and can still
      // produce WM_CHAR below.
      if (vk) CWnd::Dispatch(hwnd, WM_KEYDOWN, vk, MAKELPARAM(1, 0), &def);
      // A handler that swallows WM_KEYDOWN also suppresses the character. The second lookup is
      // needed because the key may have closed the window, as Escape does in a dialog.
      if (def && !ke->text().isEmpty() && FindWindowData(hwnd)) {
        // Sends a single UTF-16 unit; the answer to WM_CHAR then decides whether the widget
        // inserts the text.
        UINT ch = ke->text().at(0).unicode();
        CWnd::Dispatch(hwnd, WM_CHAR, ch, MAKELPARAM(1, 0), &def);
      }
      break;
    }
    case QEvent::FocusIn:
      CWnd::Dispatch(hwnd, WM_SETFOCUS, 0, 0, &def);
      // Focus messages are notices: Qt has to complete the focus change even when a handler does
      // not call Default.
      def = true;
      break;
    case QEvent::FocusOut: {
      // Qt has already moved the focus when this event arrives, so this names the window that
      // gains it, or 0.
      HWND next = HandleOfWidget(QApplication::focusWidget());
      CWnd::Dispatch(hwnd, WM_KILLFOCUS, next, 0, &def);
      def = true;
      break;
    }
    case QEvent::Paint:
      // If OnPaint draws without calling Default, def comes back false and the widget's standard
      // look is not painted over it.
      CWnd::Dispatch(hwnd, WM_PAINT, 0, 0, &def);
      break;
    default:
      break;
  }
  return def;
}

void ForwardEventAfter(QWidget* self, QEvent* e) {
  // Covers what has to be told after the widget itself has processed the event, so that handlers
  // find the new size or focus in place.
  auto* host = dynamic_cast<HostBase*>(self);
  if (!host) return;
  HWND hwnd = host->hwnd;
  WindowData* d = FindWindowData(hwnd);
  if (!d || d->destroying) return;
  switch (e->type()) {
    case QEvent::Resize:
      // Width and height are those of the client area; OnSize gets them back through LOWORD and
      // HIWORD.
      CWnd::Dispatch(hwnd, WM_SIZE, 0, MAKELPARAM(self->width(), self->height()));
      break;
    case QEvent::FocusIn:
      if (d->kind == static_cast<int>(ControlKind::Edit)) NotifyParentCommand(hwnd, EN_SETFOCUS);
      if (d->kind == static_cast<int>(ControlKind::ComboBox)) NotifyParentCommand(hwnd, CBN_SETFOCUS);
      break;
    case QEvent::FocusOut:
      if (d->kind == static_cast<int>(ControlKind::Edit)) NotifyParentCommand(hwnd, EN_KILLFOCUS);
      // Opening the drop-down list takes the focus from the combo without the user leaving it, so
      // the notice is held back while the list is down.
      if (d->kind == static_cast<int>(ControlKind::ComboBox) && !d->dropped) NotifyParentCommand(hwnd, CBN_KILLFOCUS);
      break;
    default:
      break;
  }
}

// Gives 0 for a key without a counterpart, and ForwardEventBefore then sends no WM_KEYDOWN.
UINT VirtualKeyOf(const QKeyEvent* e) {
  int k = e->key();
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as this separate key. Both become VK_TAB, so a handler has to check
    // Shift itself.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: break;
  }
  // Works by offset because both sets are consecutive: F5 is 4 past F1, giving 0x74.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
  // Qt numbers letters and digits by their upper-case ASCII codes, which are the classic virtual
  // keys as well, so no table is needed.
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<UINT>(k);
  return 0;
}

// ---------------------------------------------------------------------------
// CWnd

CWnd::CWnd() : alive_(std::make_shared<bool>(true)) {}

// Clearing the alive flag first tells any Dispatch or destroyWindowInternal still on the stack to
// stop touching this object. Virtual calls made from here reach only CWnd's own versions, since
// the derived part is already gone; a class that needs its OnDestroy must destroy the window
// earlier.
CWnd::~CWnd() {
  *alive_ = false;
  WindowData* d = FindWindowData(m_hWnd);
  if (!d) return;
  // The creator takes the window with it, unless destruction is already running further up the
  // stack. An object that was merely attached lets go and leaves the window alive.
  if (d->creator == this) {
    if (!d->destroying) destroyWindowInternal();
    return;
  }
  Detach();
}

// Returns the object that receives the window's messages now, which is the last one attached and
// not necessarily the creator.
CWnd* CWnd::FromHandle(HWND hwnd) {
  WindowData* d = FindWindowData(hwnd);
  return d ? d->object : nullptr;
}

WindowData* CWnd::data() const { return FindWindowData(m_hWnd); }

QWidget* CWnd::widget() const {
  WindowData* d = data();
  return d ? d->widget.data() : nullptr;
}

// Enters an existing widget into the table as a window and binds it to this object. The links run
// both ways: the record knows the widget, and a host widget learns the handle so that its events
// can be dispatched. No message is sent from here.
HWND CWnd::createWindow(QWidget* w, CWnd* parent, UINT id, DWORD style, DWORD exStyle, int kind) {
  auto d = std::make_unique<WindowData>();
  d->hwnd = newHandle();
  d->widget = w;
  d->object = this;
  // The creator decides about the window's lifetime, while object is whoever receives messages;
  // they part when another CWnd attaches.
  d->creator = this;
  d->id = id;
  d->style = style;
  d->exStyle = exStyle;
  d->kind = kind;
  d->parent = parent ? parent->m_hWnd : 0;
  d->topLevel = !(style & WS_CHILD);
  if (WindowData* pd = parent ? parent->data() : nullptr) {
    // The list keeps creation order, on which GetDlgItem and the radio button groups rely.
    // Children also take over the parent's dialog-unit base, so MapDialogRect measures alike in
    // both.
    pd->children.push_back(d->hwnd);
    d->base = pd->base;
  }
  if (auto* h = dynamic_cast<HostBase*>(w)) h->hwnd = d->hwnd;
  // A control's id is its object name, never part of what screen readers read.
  if (w && id && id < 0xFFFF) w->setObjectName(ToQ(ControlObjectName(id)));
  m_hWnd = d->hwnd;
  // Copied out before the record moves into the table, as d is empty afterwards.
  HWND h = d->hwnd;
  windows()[h] = std::move(d);
  return h;
}

// Tears a window down once, however often it is asked: a second call made from a handler finds the
// destroying flag and returns.
void CWnd::destroyWindowInternal() {
  WindowData* d = data();
  if (!d || d->destroying) return;
  d->destroying = true;
  HWND hwnd = m_hWnd;
  // A shared copy of the flag, readable even after a handler has deleted this object.
  auto alive = alive_;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  // Children go after their parent has seen WM_DESTROY.
  d = FindWindowData(hwnd);
  if (!d) return;
  // Works on a copy, since each child removes itself from the parent's list as it goes.
  std::vector<HWND> kids = d->children;
  // Last created goes first. Handles are looked up one by one because a child's handler may
  // already have destroyed a sibling.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (WindowData* cd = FindWindowData(*it)) {
      CWnd* o = cd->creator ? cd->creator : cd->object;
      if (o) o->destroyWindowInternal();
    }
  }
  // The children's handlers ran arbitrary code, so the pointer from before the loop is not to be
  // trusted.
  d = FindWindowData(hwnd);
  if (!d) return;
  uiLoop().forgetWindow(hwnd);
  if (WindowData* pd = FindWindowData(d->parent)) {
    pd->children.erase(std::remove(pd->children.begin(), pd->children.end(), hwnd), pd->children.end());
  }
  QWidget* w = d->widget.data();
  // The record may own the very object this function runs on. Holding it in a local keeps it alive
  // until the last line.
  std::unique_ptr<CWnd> own = std::move(d->ownObject);
  std::vector<CWnd*> bound = d->attached;
  CWnd* creator = d->creator;
  std::unique_ptr<CFont> fontCopy = std::move(d->fontCopy);
  // Taken out but not yet freed: from here on the handle resolves to nothing, even for code run by
  // the widget's destructor, while the record itself lives until after the widget.
  auto node = windows().extract(hwnd);
  // Objects that outlive the window must not keep a handle that no longer leads anywhere.
  for (CWnd* o : bound) o->m_hWnd = 0;
  if (creator) creator->m_hWnd = 0;
  if (w) {
    if (auto* h = dynamic_cast<HostBase*>(w)) h->hwnd = 0;
    // Inside a forwarded event Qt returns into this widget, so deleting it now would pull it away
    // underneath. It is hidden at once and deleted by the event loop later.
    if (g_hostEventDepth > 0) {
      w->hide();
      w->deleteLater();
    } else {
      delete w;
    }
  }
  node = {};
  // PostNcDestroy comes last because an override may delete the object. It is skipped when a
  // handler has already done so, and for an object the record owns, which is deleted on the next
  // line.
  if (creator && creator != own.get() && *alive) creator->PostNcDestroy();
  own.reset();
}

// TRUE also when destruction is already under way, since the record is still there.
BOOL CWnd::DestroyWindow() {
  if (!data()) return FALSE;
  destroyWindowInternal();
  return TRUE;
}

// Puts this object on top of the window's stack of listeners; messages go only to the topmost.
// Fails if the handle is unknown or this object already has a window.
BOOL CWnd::Attach(HWND hwnd) {
  WindowData* d = FindWindowData(hwnd);
  if (!d || m_hWnd) return FALSE;
  m_hWnd = hwnd;
  if (d->object != this) {
    d->attached.push_back(this);
    d->object = this;
  }
  return TRUE;
}

// Leaves the window alive and hands its messages to the next listener. If A created it and B then
// C attached, C's detaching makes B the receiver, and B's detaching brings back A.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  WindowData* d = data();
  m_hWnd = 0;
  if (!d) return h;
  d->attached.erase(std::remove(d->attached.begin(), d->attached.end(), this), d->attached.end());
  if (d->object == this) d->object = !d->attached.empty() ? d->attached.back() : d->creator;
  if (d->creator == this) d->creator = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Runs after attaching so that an override can use the window. Styles it changes are applied
  // right after, once a fresh lookup shows that the window is still there.
  PreSubclassWindow();
  if (WindowData* d = data()) ApplyControlStyle(d);
  return TRUE;
}

// The item must already exist as a child of parent; otherwise nothing is attached and FALSE comes
// back.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  CWnd* item = parent->GetDlgItem(static_cast<int>(id));
  if (!item) return FALSE;
  return SubclassWindow(item->m_hWnd);
}

// Delivers one message synchronously to the window's current object. The message is noted in
// current_ for Default to use; the previous note is put back afterwards, so a WM_SIZE sent from
// inside a WM_COMMAND handler does not disturb the outer call.
LRESULT CWnd::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* defaultWanted) {
  WindowData* d = FindWindowData(hwnd);
  // Nobody is there to object, so the default handling is reported as wanted.
  if (!d || !d->object) {
    if (defaultWanted) *defaultWanted = true;
    return 0;
  }
  CWnd* w = d->object;
  std::shared_ptr<bool> alive = w->alive_;
  Current saved = w->current_;
  w->current_ = Current{msg, wParam, lParam, false};
  LRESULT r = w->WindowProc(msg, wParam, lParam);
  // The handler deleted its object: w must not be touched any more, and the widget is told to do
  // nothing further.
  if (!*alive) {
    if (defaultWanted) *defaultWanted = false;
    return r;
  }
  // Read before the next line, which overwrites the flag with that of the outer message.
  if (defaultWanted) *defaultWanted = w->current_.defaultWanted;
  w->current_ = saved;
  return r;
}

// Runs the handler before returning. A handle unknown to this process's table yields 0.
LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return Dispatch(m_hWnd, msg, wParam, lParam); }

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The qualified name is needed: inside the class, plain PostMessage would find this member and
  // not the free function.
  return wc::ui::PostMessage(m_hWnd, msg, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT periodMs, void*) { return wc::ui::SetTimer(m_hWnd, id, periodMs); }
BOOL CWnd::KillTimer(UINT_PTR id) { return wc::ui::KillTimer(m_hWnd, id); }

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // DefWindowProc called from here does not set defaultWanted; only Default does.
  if (!OnWndMsg(msg, wParam, lParam, &result)) result = DefWindowProc(msg, wParam, lParam);
  return result;
}

// A handler registered with ON_MESSAGE wins over the built-in cases below, and for that number the
// matching virtual is not called. FALSE means nobody took the message.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto h = msgHandlers_.find(msg);
  if (h != msgHandlers_.end()) {
    // A copy is called, because the handler may replace its own entry or delete the window object
    // while it runs.
    auto fn = h->second;
    *result = fn(wParam, lParam);
    return TRUE;
  }
  *result = 0;
  switch (msg) {
    case WM_COMMAND:
      // Unlike the cases below, commands and notifications count as handled only if some handler
      // was found.
      return OnCommand(wParam, lParam);
    case WM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    case WM_TIMER: OnTimer(wParam); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(reinterpret_cast<CDC*>(wParam)); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE;
    case WM_MOUSELEAVE: OnMouseLeave(); return TRUE;
    // The low word is the repeat count, which ForwardEventBefore sets to 1, and the high word the
    // flags, which it leaves at 0.
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    // A wParam of 0 becomes a null pointer, so handlers have to allow for no previous window.
    case WM_SETFOCUS: OnSetFocus(FromHandle(wParam)); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(wParam)); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return TRUE;
    case WM_DEVICECHANGE: *result = OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)); return TRUE;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(wParam), CPoint(lParam)); return TRUE;
    case WM_SETCURSOR: *result = OnSetCursor(FromHandle(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_GETDLGCODE: *result = OnGetDlgCode(); return TRUE;
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); *result = TRUE; return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
      // Translates the message into the classic CTLCOLOR numbers: 6 for static, 1 for edit, 3 for
      // button and 4 for dialog.
      UINT kind = msg == WM_CTLCOLORSTATIC ? 6 : msg == WM_CTLCOLOREDIT ? 1 : msg == WM_CTLCOLORBTN ? 3 : 4;
      *result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<CDC*>(wParam), FromHandle(static_cast<HWND>(lParam)), kind));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Repeats the message being handled with its original arguments, so values a handler changed in
// its own copies have no effect. It also marks the widget's own reaction as wanted. Meant to be
// called only from within a handler.
LRESULT CWnd::Default() {
  current_.defaultWanted = true;
  return DefWindowProc(current_.msg, current_.wParam, current_.lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = data();
  switch (msg) {
    case WM_CLOSE:
      // After this call the window is gone, and the object may be too, so nothing follows but the
      // return.
      if (d && d->topLevel) DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      // The mask drops the reserved low bits: 0xF063 still means SC_CLOSE. Closing may delete this
      // object, but the two tests that follow then fail on wParam before they reach any member.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
      if ((wParam & 0xFFF0) == SC_MINIMIZE && widget()) widget()->showMinimized();
      if ((wParam & 0xFFF0) == SC_RESTORE && widget()) widget()->showNormal();
      return 0;
    case WM_CONTEXTMENU:
      if (d && d->topLevel && d->systemMenu && d->systemMenu->GetMenuItemCount() > 0) {
        // With TPM_RETURNCMD the chosen id is returned, 0 if the menu was dismissed. It is sent on
        // as WM_SYSCOMMAND, so OnSysCommand sees the program's own entries as well.
        UINT cmd = static_cast<UINT>(d->systemMenu->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, GET_X_LPARAM(lParam),
                                                                   GET_Y_LPARAM(lParam), this));
        if (cmd) SendMessage(WM_SYSCOMMAND, cmd, 0);
      }
      return 0;
    default:
      (void)lParam;
      return 0;
  }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Runs the control's own handler for a code it would otherwise send to its parent. True keeps the
// parent from seeing it.
bool CWnd::reflectCommand(UINT code) {
  auto it = reflectControl_.find(code);
  if (it == reflectControl_.end()) return false;
  auto fn = it->second;
  fn();
  return true;
}

bool CWnd::reflectNotify(NMHDR* hdr, LRESULT* result) {
  auto it = reflectNotify_.find(hdr->code);
  if (it == reflectNotify_.end()) return false;
  auto fn = it->second;
  fn(hdr, result);
  return true;
}

// Called by the parent with a message one of its children caused, before it looks for a handler of
// its own.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_COMMAND) return reflectCommand(HIWORD(wParam)) ? TRUE : FALSE;
  if (msg == WM_NOTIFY) return reflectNotify(reinterpret_cast<NMHDR*>(lParam), result) ? TRUE : FALSE;
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  HWND from = static_cast<HWND>(lParam);
  // A zero sender means a menu or accelerator, for which there is no control to ask first. The
  // comparison with this avoids reflecting a message back to the window handling it.
  if (from) {
    if (CWnd* child = FromHandle(from); child && child != this) {
      LRESULT r = 0;
      if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
  }
  auto it = controlHandlers_.find({id, code});
  // An accelerator has code 1 and no sender. If nothing is registered for that pair, it runs the
  // handler kept under code 0, the one a menu pick of the same id uses.
  if (it == controlHandlers_.end() && code == 1 && !from) it = controlHandlers_.find({id, 0});  // accelerator
  if (it == controlHandlers_.end()) return FALSE;
  auto fn = it->second;
  fn();
  return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return FALSE;
  // The child gets the first look here as well; its answer travels back through result.
  if (CWnd* child = FromHandle(hdr->hwndFrom); child && child != this) {
    if (child->OnChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result)) return TRUE;
  }
  auto it = notifyHandlers_.find({static_cast<UINT>(hdr->idFrom), hdr->code});
  if (it == notifyHandlers_.end()) return FALSE;
  auto fn = it->second;
  fn(hdr, result);
  return TRUE;
}

void CWnd::ON_MESSAGE(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn) { msgHandlers_[msg] = std::move(fn); }
// The arguments come as code, id but the key is id, code, the order in which OnCommand looks it
// up. Registering the same pair again replaces the earlier handler.
void CWnd::ON_CONTROL(UINT code, UINT id, std::function<void()> fn) { controlHandlers_[{id, code}] = std::move(fn); }
void CWnd::ON_NOTIFY(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> fn) {
  notifyHandlers_[{id, code}] = std::move(fn);
}
void CWnd::ON_NOTIFY_REFLECT(UINT code, std::function<void(NMHDR*, LRESULT*)> fn) { reflectNotify_[code] = std::move(fn); }
void CWnd::ON_CONTROL_REFLECT(UINT code, std::function<void()> fn) { reflectControl_[code] = std::move(fn); }

// Handlers: the standard behaviour.
void CWnd::OnTimer(UINT_PTR) { Default(); }
// Like its neighbours, this body only calls Default. An override that leaves that call out
// therefore swallows the message; for WM_CLOSE this is how a window refuses to close.
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* child, UINT ctlColor) {
  // Reflected first: the control may choose its own colours.
  if (child && child != this) {
    // A null brush from the child means it has no wish, and the parent's answer, here also null,
    // applies.
    if (HBRUSH b = child->CtlColor(dc, ctlColor)) return b;
  }
  return nullptr;
}
HBRUSH CWnd::CtlColor(CDC*, UINT) { return nullptr; }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  // Finds the control through its handle and not its id, so controls sharing an id are still told
  // apart.
  CWnd* child = FromHandle(dis->hwndItem);
  if (!child || child == this) return;
  if (auto* b = dynamic_cast<CButton*>(child)) b->DrawItem(dis);
  else if (auto* s = dynamic_cast<CStatic*>(child)) s->DrawItem(dis);
}

// ---- text and state ----

void CWnd::SetWindowText(const std::string& text) {
  WindowData* d = data();
  if (!d) return;
  // Kept in the record as well, since GetWindowText reads it back for everything but edits and
  // combo boxes.
  d->text = text;
  ApplyWindowText(d);
}

// Edits and combo boxes are asked directly, because the user can change their text without the
// record noticing. Without a widget the stored text is returned, and without a window an empty
// string.
std::string CWnd::GetWindowText() const {
  WindowData* d = data();
  if (!d || !d->widget) return d ? d->text : std::string();
  QWidget* w = d->widget;
  if (d->kind == static_cast<int>(ControlKind::Edit)) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) return FromQ(le->text());
    // Line breaks are given as CR LF, the classic convention, so two lines "a" and "b" come back
    // as 4 bytes.
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return FromQ(pe->toPlainText().replace("\n", "\r\n"));
  }
  if (d->kind == static_cast<int>(ControlKind::ComboBox)) {
    if (auto* cb = qobject_cast<QComboBox*>(w)) return FromQ(cb->currentText());
  }
  return d->text;
}

int CWnd::GetWindowText(std::string& out) const {
  out = GetWindowText();
  return static_cast<int>(out.size());
}

// Counts UTF-8 bytes, not characters: an accented letter usually adds 2.
int CWnd::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

// The returned value is the window's own WS_VISIBLE bit from before the call, whatever the parents
// show.
BOOL CWnd::ShowWindow(int cmd) {
  WindowData* d = data();
  if (!d || !d->widget) return FALSE;
  QWidget* w = d->widget;
  BOOL was = (d->style & WS_VISIBLE) ? TRUE : FALSE;
  bool noActivate = cmd == SW_SHOWMINNOACTIVE || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE;
  // Set before showing, when Qt reads it, and set on each call so that a later SW_SHOW activates
  // the window again.
  if (d->topLevel) w->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
  d->hiddenByShowWindow = cmd == SW_HIDE;
  switch (cmd) {
    case SW_HIDE:
      w->hide();
      d->style &= ~WS_VISIBLE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // Only a top-level window can be minimised, maximised or restored; a child is simply shown
      // for these commands.
      if (d->topLevel) w->showMinimized(); else w->show();
      d->style |= WS_VISIBLE;
      break;
    case SW_SHOWMAXIMIZED:
      if (d->topLevel) w->showMaximized(); else w->show();
      d->style |= WS_VISIBLE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      if (d->topLevel) w->showNormal(); else w->show();
      d->style |= WS_VISIBLE;
      break;
    default:
      w->show();
      d->style |= WS_VISIBLE;
      break;
  }
  return was;
}

// Goes by the style bits of this window and its whole parent chain, not by Qt's state, so a
// minimised window still counts as visible.
BOOL CWnd::IsWindowVisible() const {
  WindowData* d = data();
  if (!d || !(d->style & WS_VISIBLE)) return FALSE;
  for (WindowData* p = FindWindowData(d->parent); p; p = FindWindowData(p->parent)) {
    if (!(p->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  WindowData* d = data();
  if (!d) return FALSE;
  BOOL wasDisabled = (d->style & WS_DISABLED) ? TRUE : FALSE;
  // For a top-level window this bit is all there is: ForwardEventBefore tests it to hold input
  // back.
  if (enable) d->style &= ~WS_DISABLED; else d->style |= WS_DISABLED;
  // A disabled top-level window only stops taking input; a control also greys.
  if (d->widget && !d->topLevel) d->widget->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  WindowData* d = data();
  return d && !(d->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL CWnd::IsWindow() const { return data() ? TRUE : FALSE; }

BOOL CWnd::IsIconic() const {
  WindowData* d = data();
  return d && d->widget && d->topLevel && d->widget->isMinimized() ? TRUE : FALSE;
}

DWORD CWnd::GetStyle() const {
  WindowData* d = data();
  return d ? d->style : 0;
}
DWORD CWnd::GetExStyle() const {
  WindowData* d = data();
  return d ? d->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  WindowData* d = data();
  if (!d) return FALSE;
  DWORD before = d->style;
  // Removal comes first, so a bit named in both arguments ends up set.
  d->style = (d->style & ~remove) | add;
  // The exclusive-or leaves the bits that changed. Visibility and the disabled state need more
  // than the stored bit, so the calls carry them to the widget; SW_SHOWNA avoids taking the focus.
  if ((before ^ d->style) & WS_VISIBLE) ShowWindow((d->style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  if ((before ^ d->style) & WS_DISABLED) EnableWindow(!(d->style & WS_DISABLED));
  ApplyControlStyle(d);
  return before != d->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  WindowData* d = data();
  if (!d) return FALSE;
  DWORD before = d->exStyle;
  d->exStyle = (d->exStyle & ~remove) | add;
  ApplyControlStyle(d);
  return before != d->exStyle;
}

int CWnd::GetDlgCtrlID() const {
  WindowData* d = data();
  return d ? static_cast<int>(d->id) : 0;
}

CWnd* CWnd::GetParent() const {
  WindowData* d = data();
  return d ? FromHandle(d->parent) : nullptr;
}

// Stops at a window without a parent even if that is a child, so the result may be the window
// itself.
CWnd* CWnd::GetTopLevelParent() const {
  WindowData* d = data();
  while (d && !d->topLevel && d->parent) d = FindWindowData(d->parent);
  return d ? d->object : nullptr;
}

CWnd* CWnd::SetFocus() {
  // Read before the focus moves, since this is the value to return; null if no window of the table
  // had it.
  CWnd* old = GetFocus();
  if (QWidget* w = widget()) w->setFocus(Qt::OtherFocusReason);
  return old;
}

CWnd* CWnd::GetFocus() { return FromHandle(HandleOfWidget(QApplication::focusWidget())); }

BOOL CWnd::SetForegroundWindow() {
  QWidget* w = widget();
  if (!w) return FALSE;
  w->raise();
  w->activateWindow();
  return TRUE;
}

void CWnd::BringWindowToTop() {
  if (QWidget* w = widget()) w->raise();
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  QWidget* w = widget();
  if (!w) return;
  QRect area;
  CWnd* owner = alternateOwner ? alternateOwner : GetParent();
  // A hidden owner is no guide to where the user is looking, so the primary screen's free area is
  // used in its place.
  if (owner && owner->widget() && owner->IsWindowVisible()) {
    QWidget* ow = owner->widget();
    area = QRect(ow->mapToGlobal(QPoint(0, 0)), ow->size());
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isEmpty()) return;
  // For an area of 800 by 600 at the origin, Qt's centre is (399, 299), and a window of 200 by 100
  // goes to (299, 249).
  QPoint topLeft = area.center() - QPoint(w->width() / 2, w->height() / 2);
  // A child is positioned relative to its parent widget, while the area above is in screen
  // coordinates.
  if (WindowData* d = data(); d && !d->topLevel && w->parentWidget()) topLeft = w->parentWidget()->mapFromGlobal(topLeft);
  w->move(topLeft);
}

void CWnd::SetIcon(HICON icon, BOOL big) {
  WindowData* d = data();
  if (!d) return;
  d->icons[big ? 1 : 0] = icon;
  // The widget has one icon, so whichever size was set last is shown. A null icon clears the
  // stored slot but leaves the widget as it is.
  if (d->widget && icon) d->widget->setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(icon))));
}

HICON CWnd::GetIcon(BOOL big) const {
  WindowData* d = data();
  return d ? d->icons[big ? 1 : 0] : nullptr;
}

// Returns the font given to SetFont, or a copy of the widget's font refreshed on each call. That
// copy belongs to the record and dies with the window, so callers must not delete or keep it.
CFont* CWnd::GetFont() const {
  WindowData* d = data();
  if (!d) return nullptr;
  if (d->font) return d->font;
  if (!d->fontCopy) d->fontCopy = std::make_unique<CFont>();
  if (d->widget) d->fontCopy->setQFont(d->widget->font());
  return d->fontCopy.get();
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  WindowData* d = data();
  if (!d || !font || !font->valid()) return;
  // Only the pointer is stored: the caller's font has to live for as long as GetFont may return
  // it.
  d->font = font;
  if (d->widget) {
    d->widget->setFont(font->qfont());
    if (redraw) d->widget->update();
  }
}

void CWnd::Invalidate(BOOL) {
  // Schedules a repaint through the event loop, and several requests may be merged into one.
  // UpdateWindow paints at once.
  if (QWidget* w = widget()) w->update();
}

void CWnd::InvalidateRect(const RECT* rc, BOOL) {
  QWidget* w = widget();
  if (!w) return;
  if (rc) w->update(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top));
  else w->update();
}

void CWnd::UpdateWindow() {
  QWidget* w = widget();
  if (w && w->isVisible()) w->repaint();
}

int CWnd::SetWindowRgn(const CRgn* rgn, BOOL redraw) {
  QWidget* w = widget();
  if (!w) return 0;
  // A null, invalid or empty region gives the window back its full rectangle.
  if (rgn && rgn->valid() && !rgn->isEmpty()) w->setMask(rgn->region());
  else w->clearMask();
  if (redraw) w->update();
  return 1;
}

CWnd* CWnd::SetCapture() {
  CWnd* old = GetCapture();
  // Qt lets only visible widgets grab the mouse, hence the test.
  if (QWidget* w = widget(); w && w->isVisible()) w->grabMouse();
  return old;
}

CWnd* CWnd::GetCapture() { return FromHandle(HandleOfWidget(QWidget::mouseGrabber())); }

BOOL CWnd::ReleaseCapture() {
  // Lets go whichever widget holds the grab, not just this window's.
  if (QWidget* w = QWidget::mouseGrabber()) w->releaseMouse();
  return TRUE;
}

// ---- geometry ----

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) {
  WindowData* d = data();
  if (!d || !d->widget) return;
  QWidget* w = d->widget;
  if (d->topLevel) {
    // For top-level windows cx and cy include the frame, while resize takes the inner size. With a
    // frame of 10 by 30, a request for 400 by 300 resizes to 390 by 270.
    QSize extra = w->frameGeometry().size() - w->geometry().size();
    w->move(x, y);
    w->resize(std::max(0, cx - extra.width()), std::max(0, cy - extra.height()));
  } else {
    w->setGeometry(x, y, std::max(0, cx), std::max(0, cy));
  }
}

void CWnd::MoveWindow(const RECT* rc, BOOL repaint) {
  if (rc) MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowData* d = data();
  if (!d || !d->widget) return FALSE;
  QWidget* w = d->widget;
  CRect r;
  GetWindowRect(&r);
  if (!d->topLevel) {
    // MoveWindow expects a child's position relative to its parent, so the current rectangle is
    // converted before it can stand in for ignored arguments.
    if (CWnd* p = GetParent()) p->ScreenToClient(&r);
  }
  if (flags & SWP_NOMOVE) { x = r.left; y = r.top; }
  if (flags & SWP_NOSIZE) { cx = r.Width(); cy = r.Height(); }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) MoveWindow(x, y, cx, cy, TRUE);
  // Only a null insertAfter changes the stacking order, by raising the window.
  if (!(flags & SWP_NOZORDER) && insertAfter == nullptr) w->raise();
  // Comes after the move, so the window first appears at its final place.
  if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::GetWindowRect(LPRECT rc) const {
  if (!rc) return;
  *rc = RECT{};
  WindowData* d = data();
  if (!d || !d->widget) return;
  QWidget* w = d->widget;
  QRect g;
  // The outer rectangle with the frame for a top-level window, the mapped widget area for a child;
  // both are in screen coordinates. The edges written out are left + width and top + height,
  // because QRect::right() would be one less.
  if (d->topLevel) {
    g = w->frameGeometry();
  } else {
    g = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  *rc = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CWnd::GetClientRect(LPRECT rc) const {
  if (!rc) return;
  *rc = RECT{};
  if (QWidget* w = widget()) *rc = RECT{0, 0, w->width(), w->height()};
}

void CWnd::ScreenToClient(POINT* pt) const {
  QWidget* w = widget();
  if (!w || !pt) return;
  QPoint p = w->mapFromGlobal(QPoint(pt->x, pt->y));
  pt->x = p.x();
  pt->y = p.y();
}

void CWnd::ScreenToClient(LPRECT rc) const {
  if (!rc) return;
  // The two corners are converted separately through the point version, which leaves them
  // unchanged if there is no widget.
  POINT a{rc->left, rc->top}, b{rc->right, rc->bottom};
  ScreenToClient(&a);
  ScreenToClient(&b);
  *rc = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(POINT* pt) const {
  QWidget* w = widget();
  if (!w || !pt) return;
  QPoint p = w->mapToGlobal(QPoint(pt->x, pt->y));
  pt->x = p.x();
  pt->y = p.y();
}

void CWnd::ClientToScreen(LPRECT rc) const {
  if (!rc) return;
  POINT a{rc->left, rc->top}, b{rc->right, rc->bottom};
  ClientToScreen(&a);
  ClientToScreen(&b);
  *rc = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::MapDialogRect(LPRECT rc) const {
  WindowData* d = data();
  if (!d || !rc) return;
  // Converts edges, not sizes, so two rectangles that share an edge in dialog units still meet in
  // pixels after rounding.
  rc->left = DuToPxX(rc->left, d->base);
  rc->right = DuToPxX(rc->right, d->base);
  rc->top = DuToPxY(rc->top, d->base);
  rc->bottom = DuToPxY(rc->bottom, d->base);
}

// ---- children by id ----

CWnd* CWnd::GetDlgItem(int id) const {
  WindowData* d = data();
  if (!d) return nullptr;
  // Looks at direct children only and returns the first match in creation order, so of several
  // controls with one id, such as static labels, only the first can be reached this way.
  for (HWND h : d->children) {
    WindowData* c = FindWindowData(h);
    if (c && static_cast<int>(c->id) == id) return c->object;
  }
  return nullptr;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
  if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
  CWnd* c = GetDlgItem(id);
  return c ? c->GetWindowText() : std::string();
}

int CWnd::GetDlgItemText(int id, std::string& out) const {
  out = GetDlgItemText(id);
  return static_cast<int>(out.size());
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // otherwise.
  SetDlgItemText(id, isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value));
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  // Set to FALSE up front so that each early return below reports failure. The returned 0 alone
  // cannot be told from a typed 0.
  if (translated) *translated = FALSE;
  CWnd* c = GetDlgItem(id);
  if (!c) return 0;
  std::string t = c->GetWindowText();
  std::size_t b = t.find_first_not_of(" \t");
  std::size_t e = t.find_last_not_of(" \t");
  if (b == std::string::npos) return 0;
  t = t.substr(b, e - b + 1);
  bool neg = false;
  std::size_t i = 0;
  // A minus sign is accepted only for signed reading; a lone one fails on the next line for want
  // of digits.
  if (isSigned && t[0] == '-') { neg = true; i = 1; }
  if (i >= t.size()) return 0;
  unsigned long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + static_cast<unsigned>(t[i] - '0');
    // Checked after each digit, which keeps v far from overflowing its 64 bits: 4294967295 passes
    // and 4294967296 is refused.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  if (isSigned && v > (neg ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  // Negative results come back as their 32-bit pattern, so -5 is 0xFFFFFFFB and the caller casts
  // to int.
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int id, UINT check) {
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) b->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  auto* b = dynamic_cast<CButton*>(GetDlgItem(id));
  return b ? static_cast<UINT>(b->GetCheck()) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  WindowData* d = data();
  if (!d) return;
  for (HWND h : d->children) {
    WindowData* c = FindWindowData(h);
    if (!c) continue;
    int id = static_cast<int>(c->id);
    // Both ends of the range belong to it. Buttons inside other than checkId are cleared, so a
    // checkId outside the range leaves none checked.
    if (id < firstId || id > lastId) continue;
    if (auto* b = dynamic_cast<CButton*>(c->object)) b->SetCheck(id == checkId ? BST_CHECKED : BST_UNCHECKED);
  }
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  // Returns the lowest checked id, or 0 when none is.
  for (int id = firstId; id <= lastId; ++id) {
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, BOOL previous) const {
  WindowData* d = data();
  if (!d || !ctl) return nullptr;
  auto& kids = d->children;
  auto it = std::find(kids.begin(), kids.end(), ctl->m_hWnd);
  if (it == kids.end()) return nullptr;
  std::size_t i = static_cast<std::size_t>(it - kids.begin());
  const ControlGroup g = GroupAround(kids, i);
  // Steps inside the group and wraps at its ends. For a group at indexes 3 to 5, next after 5 is 3
  // and previous before 3 is 5; a group of one returns the same control.
  std::size_t next = previous ? (i == g.start ? g.end - 1 : i - 1) : (i + 1 == g.end ? g.start : i + 1);
  return FromHandle(kids[next]);
}

// A group runs from a child with WS_GROUP up to, but not including, the next such child or the end
// of the list. With the style on children 0 and 3 of five, index 2 gives start 0 and end 3. The
// index must lie within the list.
ControlGroup GroupAround(const std::vector<HWND>& kids, std::size_t index) {
  auto starts = [&](std::size_t k) {
    WindowData* c = FindWindowData(kids[k]);
    return c && (c->style & WS_GROUP);
  };
  ControlGroup g{index, index + 1};
  while (g.start > 0 && !starts(g.start)) --g.start;
  while (g.end < kids.size() && !starts(g.end)) ++g.end;
  return g;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  WindowData* d = data();
  if (!d) return nullptr;
  if (revert) {
    // Frees the menu, so pointers from earlier calls must not be used after this.
    d->systemMenu.reset();
    return nullptr;
  }
  // Created empty on first request. DefWindowProc shows it on a context-menu message only once it
  // has entries.
  if (!d->systemMenu) {
    d->systemMenu = std::make_unique<CMenu>();
    d->systemMenu->CreatePopupMenu();
  }
  return d->systemMenu.get();
}

void CWnd::BeginWaitCursor() { AfxBeginWaitCursor(); }
void CWnd::EndWaitCursor() { AfxEndWaitCursor(); }
void CWnd::RestoreWaitCursor() { AfxRestoreWaitCursor(); }

bool CWnd::SaveScreenshot(const std::string& path) const {
  QWidget* w = widget();
  if (!w) return false;
  // Renders the widget and its children into an image, so the window need not be uncovered on
  // screen. False also when the file cannot be written.
  return w->grab().save(ToQ(path), "PNG");
}

}  // namespace wc::ui

// Internals of the toolkit shared by its source files: the record of each window
// and the Qt widgets that show windows and forward their events as messages.
// Not for use outside platform/ui.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

class QMenu;
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

class CDialog;

// Kinds beyond the template control kinds.
enum : int { kKindWindow = 100, kKindDialog = 101, kKindSheet = 102 };

struct WindowData {
  HWND hwnd = 0;
  QPointer<QWidget> widget;
  CWnd* object = nullptr;           // the object messages reach
  CWnd* creator = nullptr;          // the object that created the window
  std::vector<CWnd*> attached;      // further objects bound to it (DDX_Control, Attach)
  std::unique_ptr<CWnd> ownObject;  // the object made for a template control
  std::unique_ptr<CFont> fontCopy;  // GetFont's object when no font was set
  HWND parent = 0;
  std::vector<HWND> children;       // creation (tab) order
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int kind = kKindWindow;
  std::string text;                 // the window text as set (mnemonics kept)
  bool topLevel = false;
  bool hiddenByShowWindow = false;  // the last ShowWindow was SW_HIDE
  bool destroying = false;
  int eventDepth = 0;               // >0 while the widget is inside its event handler
  bool trackLeave = false;
  std::unique_ptr<CMenu> systemMenu;
  CFont* font = nullptr;
  HICON icons[2] = {nullptr, nullptr};
  HBITMAP bitmap = nullptr;         // static image
  HICON icon = nullptr;             // static icon
  UINT imageId = 0;
  // list view
  int selectionMark = -1;
  DWORD listExStyle = 0;
  bool listInternalChange = false;
  // up-down
  int udLower = 100, udUpper = 0, udPos = 0;  // the classic default range is 100..0
  HWND buddy = 0;
  int udBase = 10;
  // combo box
  bool dropped = false;
  // accessibility (accessible.h): an AccessibleRole and a lamp's state text
  int accessibleRole = 0;
  std::string accessibleState;
  // the dialog that owns this control's template entry (for DDX and groups)
  DialogBaseUnits base;
};

WindowData* FindWindowData(HWND hwnd);
HWND HandleOfWidget(const QWidget* w);
QString ToQ(const std::string& s);
std::string FromQ(const QString& s);
// Text as the widget shows it: classic '&' mnemonics are Qt's too; a static
// without SS_NOPREFIX shows "&&" as '&' and strips single '&'.
QString StaticDisplayText(const std::string& text, DWORD style);

// The mixin every toolkit widget carries: its window handle.
class HostBase {
 public:
  virtual ~HostBase() = default;
  HWND hwnd = 0;
};

// Forwards a Qt event to the window's object as a message. Returns true when the
// widget's own handling should run (the handler called Default() or there is no
// handler for it).
bool ForwardEventBefore(QWidget* self, QEvent* e);
void ForwardEventAfter(QWidget* self, QEvent* e);
// A device context over a painter the toolkit already holds (or none: a probe
// for WM_CTLCOLOR answers).
class PainterDC : public CDC {
 public:
  explicit PainterDC(QPainter* p) { if (p) attachPainter(p); }
};

template <class Base>
class Host : public Base, public HostBase {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    QPointer<QWidget> guard(this);
    WindowData* d = FindWindowData(hwnd);
    if (d) ++d->eventDepth;
    bool runBase = ForwardEventBefore(this, e);
    bool result = true;
    if (runBase && guard) result = Base::event(e);
    if (guard) {
      ForwardEventAfter(this, e);
      if (WindowData* d2 = FindWindowData(hwnd)) --d2->eventDepth;
    }
    return result;
  }
};

class ComboHost : public Host<QComboBox> {
 public:
  using Host<QComboBox>::Host;
  void showPopup() override;
  void hidePopup() override;
};

class ListHost : public Host<QTreeWidget> {
 public:
  using Host<QTreeWidget>::Host;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Top-level and child dialogs.
class DialogHost : public Host<QWidget> {
 public:
  using Host<QWidget>::Host;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// Plain windows painted by their object.
class CustomHost : public Host<QWidget> {
 public:
  using Host<QWidget>::Host;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class ButtonHost : public Host<QPushButton> {
 public:
  using Host<QPushButton>::Host;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class StaticHost : public Host<QLabel> {
 public:
  using Host<QLabel>::Host;
  // A template's image is drawn into the label when the label is first painted,
  // not when the dialog is built: the window then maps without waiting for it (the
  // logo's wordmark loads a font face of its own). An image set later replaces it.
  void showImageAtFirstPaint(const ImageResource* img) { pendingImage_ = img; }
  void forgetPendingImage() {
    pendingImage_ = nullptr;
    shownImage_ = nullptr;
  }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  const ImageResource* pendingImage_ = nullptr;
  // The template's image as shown, and the palette it was painted under.
  const ImageResource* shownImage_ = nullptr;
  qint64 shownPalette_ = 0;
};

// Up-down arrows.
class UpDownHost : public Host<QWidget> {
 public:
  explicit UpDownHost(QWidget* parent);
  void step(int delta);
};

// Creates a control of a kind in parent at rect (pixels) for the object.
BOOL CreateControl(CWnd* obj, ControlKind kind, const std::string& text, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id);
// Builds the widget of a control kind with its styles, as a child of parent.
QWidget* CreateControlWidget(ControlKind kind, DWORD style, QWidget* parent);
// Applies styles that can change after creation (visibility aside).
void ApplyControlStyle(WindowData* d);
// Sets the widget's text for the control kind.
void ApplyWindowText(WindowData* d);
// Creates a control in parent from a template entry (pixels already computed).
HWND CreateTemplateControl(CWnd* parent, const ControlTemplate& c, const QRect& px);
// Notifies the parent of a control: WM_COMMAND with the code.
void NotifyParentCommand(HWND control, UINT code);
LRESULT NotifyParent(HWND control, NMHDR* hdr);
// The group of kids[index]: the controls from the one with WS_GROUP at or before
// it up to, not including, the next one with WS_GROUP, as [start, end).
struct ControlGroup {
  std::size_t start = 0;
  std::size_t end = 0;
};
ControlGroup GroupAround(const std::vector<HWND>& kids, std::size_t index);
// Checks an automatic radio button and clears the other automatic radio buttons of
// its group.
void CheckAutoRadioButton(HWND button);
// Sets accessible names (label text or own text) on the dialog's controls.
void NameControlsForAccessibility(CWnd* dialog);
// The dialog font for a template font.
QFont DialogFont(const std::string& face, int pointSize);
// Message-filter routing of a key press in a modal loop; true when swallowed.
bool FilterKeyPress(QObject* target, QKeyEvent* e);
UINT VirtualKeyOf(const QKeyEvent* e);
// The modifier keys as they were at the key press being routed (FSHIFT, FCONTROL,
// FALT), as the keyboard state is read for a message; false outside a key press.
bool KeyPressModifiers(BYTE* mods);
// Whether the top-level window above hwnd (or hwnd itself) is disabled.
bool TopLevelDisabled(HWND hwnd);
// Every window record (diagnostics).
std::size_t WindowCount();

// A StatusNotifier host draws the tray menu itself, from a menu the icon exports.
// When the host is about to show it, the tray asks the program for its menu with a
// right click, and the program's next TrackPopupMenu fills that exported menu in
// place of a popup of its own (and chooses nothing). A choice made in the host's
// menu comes back as a second right click, whose TrackPopupMenu returns the chosen
// command at once. Taking the request clears it.
struct HostMenuRequest {
  QMenu* fill = nullptr;
  UINT answer = 0;
};
HostMenuRequest TakeHostMenuRequest();
// Builds a Qt menu from a CMenu (each action carries its command id).
void BuildQMenu(QMenu* q, const CMenu& menu);

}  // namespace wc::ui

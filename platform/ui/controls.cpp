// What every standard control shares: building a control from code or from a
// dialog template, its styles and text, its notifications to the parent, and
// windows made in code by class name. Each control's own class is in a file of
// its own (static.cpp, button.cpp, edit.cpp, ...).
#include "platform/ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "platform/base/strutil.h"
#include "platform/ui/controlsdetail.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"

namespace wc::ui {

namespace {

int kindOf(const WindowData* d) { return d ? d->kind : -1; }
bool isKind(const WindowData* d, ControlKind k) { return kindOf(d) == static_cast<int>(k); }

// Turns "&Save && E&xit" into "Save & Exit": a single '&' is dropped, a doubled one becomes one. A
// lone '&' at the end is dropped as well.
QString stripMnemonic(const std::string& text) {
  QString out;
  QString t = ToQ(text);
  for (int i = 0; i < t.size(); ++i) {
    if (t[i] == '&') {
      if (i + 1 < t.size() && t[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += t[i];
  }
  return out;
}

// Gives the widget its text as accessible name, without the mnemonic and one closing colon:
// "&Name:" becomes "Name". For kinds other than statics an empty result leaves the name set
// earlier in place.
void setAccessibleFromText(WindowData* d) {
  if (!d->widget) return;
  QString name = stripMnemonic(d->text).trimmed();
  if (name.endsWith(':')) name.chop(1);
  // A static emptied by the program has nothing to read (not its template text).
  if (!name.isEmpty() || isKind(d, ControlKind::Static)) d->widget->setAccessibleName(name);
}

void sendListItemChanged(HWND hwnd, int row, UINT oldState, UINT newState) {
  NMLISTVIEW nm;
  nm.iItem = row;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.hdr.code = LVN_ITEMCHANGED;
  NotifyParent(hwnd, &nm.hdr);
}

}  // namespace

QString StaticDisplayText(const std::string& text, DWORD style) {
  if (style & SS_NOPREFIX) return ToQ(text);
  return stripMnemonic(text);
}

// Packs the control id into the low word of wParam and the code into the high word, with the
// handle in lParam. A control that is being destroyed or has no parent sends nothing. The parent's
// handler may destroy the control, so callers must look its data up again afterwards.
void NotifyParentCommand(HWND control, UINT code) {
  WindowData* d = FindWindowData(control);
  if (!d || d->destroying || !d->parent) return;
  CWnd::Dispatch(d->parent, WM_COMMAND, MAKEWPARAM(d->id, code), static_cast<LPARAM>(control));
}

// The caller sets the code; sender and id are filled in here. Callers pass the header inside a
// larger structure on their stack, such as NMLISTVIEW, so the pointer holds only while the message
// is being dispatched.
LRESULT NotifyParent(HWND control, NMHDR* hdr) {
  WindowData* d = FindWindowData(control);
  if (!d || d->destroying || !d->parent) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = d->id;
  return CWnd::Dispatch(d->parent, WM_NOTIFY, d->id, reinterpret_cast<LPARAM>(hdr));
}

// Must run inside the paint event of w, since a QPainter on a widget works only there. The parent
// draws through WM_DRAWITEM; orphan is used only when there is no parent. The item rectangle
// covers the whole widget, starting at 0,0.
void PaintOwnerDrawn(QWidget* w, WindowData* d, UINT ctlType, UINT itemState,
                     const std::function<void(DRAWITEMSTRUCT*)>& orphan) {
  QPainter p(w);
  PainterDC dc(&p);
  DRAWITEMSTRUCT dis;
  dis.CtlType = ctlType;
  dis.CtlID = d->id;
  dis.itemState = itemState;
  dis.hwndItem = d->hwnd;
  dis.pDC = &dc;
  dis.rcItem = RECT{0, 0, w->width(), w->height()};
  if (d->parent) CWnd::Dispatch(d->parent, WM_DRAWITEM, d->id, reinterpret_cast<LPARAM>(&dis));
  else if (orphan) orphan(&dis);
}

void CustomHost::paintEvent(QPaintEvent*) {}

// ---------------------------------------------------------------------------
// Widget creation and styles

QWidget* CreateControlWidget(ControlKind kind, DWORD style, QWidget* parent) {
  switch (kind) {
    case ControlKind::Static: {
      auto* l = new StaticHost(parent);
      l->setTextFormat(Qt::PlainText);
      l->setMouseTracking(true);
      return l;
    }
    case ControlKind::Edit:
      if (style & ES_MULTILINE) return new Host<QPlainTextEdit>(parent);
      return new Host<QLineEdit>(parent);
    case ControlKind::Button: {
      DWORD t = style & BS_TYPEMASK;
      if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE) return new Host<QCheckBox>(parent);
      if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
        auto* r = new Host<QRadioButton>(parent);
        // Qt would treat all radio buttons under one parent as a single group. The classic groups
        // are narrower, so exclusivity is left to CheckAutoRadioButton.
        r->setAutoExclusive(false);
        return r;
      }
      if (t == BS_GROUPBOX) {
        auto* g = new Host<QGroupBox>(parent);
        // A group box is a sibling of the controls it frames, not their parent. Letting the mouse
        // through keeps it from taking clicks meant for them.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        g->setFocusPolicy(Qt::NoFocus);
        return g;
      }
      auto* b = new ButtonHost(parent);
      b->setMouseTracking(true);
      return b;
    }
    case ControlKind::ComboBox:
      return new ComboHost(parent);
    case ControlKind::ListView:
      return new ListHost(parent);
    case ControlKind::Progress:
      return new Host<QProgressBar>(parent);
    case ControlKind::UpDown:
      return new UpDownHost(parent);
    case ControlKind::TabControl:
      return new Host<QTabBar>(parent);
    case ControlKind::Custom: {
      // Custom windows see every mouse move, as classic windows do.
      auto* c = new CustomHost(parent);
      c->setMouseTracking(true);
      return c;
    }
  }
  return new CustomHost(parent);
}

// Pushes d->text into the widget, in the form its kind needs. Labels, buttons and other windows
// then take their accessible name from it as well; edits and combo boxes return before that step.
void ApplyWindowText(WindowData* d) {
  QWidget* w = d->widget;
  if (!w) return;
  switch (d->kind) {
    case static_cast<int>(ControlKind::Static):
      // A QLabel shows either text or a picture, so setting the text of a static with an image
      // would wipe the image.
      if (auto* l = qobject_cast<QLabel*>(w); l && !d->bitmap && !d->icon) l->setText(StaticDisplayText(d->text, d->style));
      break;
    case static_cast<int>(ControlKind::Button):
      if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(ToQ(d->text));
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQ(d->text));
      break;
    case static_cast<int>(ControlKind::Edit):
      if (auto* le = qobject_cast<QLineEdit*>(w)) {
        QString t = ToQ(d->text);
        // Re-setting a read-only edit's unchanged text would only lay it out again
        // (and drop the user's selection): pages refresh their values every tick,
        // hidden or shown, and most of them stay the same.
        if (le->isReadOnly() && le->text() == t) return;
        // Tells the edit's rules, for the length of this call only, that the text comes from the
        // program and not from typing.
        EditRules* rules = EditRulesOf(le);
        if (rules) rules->settingText = true;
        le->setText(t);
        if (rules) rules->settingText = false;
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = ToQ(d->text);
        // QPlainTextEdit hands its lines back separated by "\n". Without this step, text with
        // "\r\n" would never compare equal below and would be laid out again on each refresh.
        t.replace("\r\n", "\n");
        if (pe->isReadOnly() && pe->toPlainText() == t) return;
        pe->setPlainText(t);
      }
      return;  // an edit's text is its content, not its name
    case static_cast<int>(ControlKind::ComboBox):
      if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->isEditable()) cb->setEditText(ToQ(d->text));
      return;
    default:
      if (d->topLevel) w->setWindowTitle(ToQ(d->text));
      break;
  }
  setAccessibleFromText(d);
}

// Derives the widget's look and behaviour from style, exStyle and listExStyle without changing
// them, so it can be run again after one of them changes, as CreateEx does.
void ApplyControlStyle(WindowData* d) {
  QWidget* w = d->widget;
  if (!w) return;
  DWORD s = d->style;
  switch (d->kind) {
    case static_cast<int>(ControlKind::Static): {
      auto* l = qobject_cast<QLabel*>(w);
      if (!l) break;
      DWORD t = s & SS_TYPEMASK;
      Qt::Alignment h = t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
      Qt::Alignment v = (s & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
      if (t == SS_BITMAP || t == SS_ICON) {
        l->setAlignment((s & SS_CENTERIMAGE) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
      } else {
        l->setAlignment(h | v);
        l->setWordWrap(t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT);
      }
      // The first match wins: a static with both SS_SUNKEN and WS_BORDER gets the sunken panel,
      // not the plain box. The last branch clears a frame left from an earlier style.
      if (s & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      else if (t == SS_BLACKFRAME) l->setFrameStyle(QFrame::Box | QFrame::Plain);
      else if (t == SS_ETCHEDHORZ) l->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      else if (d->exStyle & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE)) l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      else if (s & WS_BORDER) l->setFrameStyle(QFrame::Box | QFrame::Plain);
      else l->setFrameStyle(QFrame::NoFrame);
      l->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      break;
    }
    case static_cast<int>(ControlKind::Edit):
      if (auto* le = qobject_cast<QLineEdit*>(w)) {
        le->setReadOnly(s & ES_READONLY);
        le->setEchoMode((s & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        le->setFrame((s & WS_BORDER) || (d->exStyle & WS_EX_CLIENTEDGE));
        // The low two bits hold the alignment as a number, not as separate flags, so they are
        // compared as a whole.
        DWORD a = s & 0x3;
        le->setAlignment(a == ES_CENTER ? Qt::AlignHCenter : a == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
        if (EditRules* rules = EditRulesOf(le)) rules->number = (s & ES_NUMBER) != 0;
        // Read-only edits look like the classic ones: the window colour behind them.
        QPalette pal = le->palette();
        pal.setColor(QPalette::Base, (s & ES_READONLY) ? QApplication::palette().color(QPalette::Window)
                                                       : QApplication::palette().color(QPalette::Base));
        le->setPalette(pal);
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        pe->setReadOnly(s & ES_READONLY);
        if (!(s & WS_VSCROLL)) pe->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      }
      break;
    case static_cast<int>(ControlKind::Button):
      if (auto* pb = qobject_cast<QPushButton*>(w)) {
        pb->setDefault((s & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // Otherwise Qt would let a focused push button in a dialog become the default button by
        // itself, whatever its style says.
        pb->setAutoDefault(false);
        pb->update();
      } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        DWORD t = s & BS_TYPEMASK;
        cb->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
      }
      break;
    case static_cast<int>(ControlKind::ListView):
      if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
        bool report = (s & LVS_TYPEMASK) == LVS_REPORT;
        tv->setHeaderHidden(!report || (s & LVS_NOCOLUMNHEADER));
        tv->setSelectionMode((s & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
        tv->header()->setSectionsMovable(d->listExStyle & LVS_EX_HEADERDRAGDROP);
        tv->header()->setSectionsClickable(!(s & LVS_NOSORTHEADER));
        tv->viewport()->update();
      }
      break;
    default:
      break;
  }
  // With WS_TABSTOP a control can be reached by Tab and by click, without it by click only. A
  // widget that refuses focus, such as a group box, keeps refusing it in both cases; only custom
  // windows are given focus by the style even if they had none. Dialogs, sheets and statics
  // without the style are left as they are.
  if (s & WS_TABSTOP) {
    if (w->focusPolicy() != Qt::NoFocus || d->kind == static_cast<int>(ControlKind::Custom)) w->setFocusPolicy(Qt::StrongFocus);
  } else if (d->kind != kKindDialog && d->kind != kKindSheet && d->kind != static_cast<int>(ControlKind::Static) &&
             w->focusPolicy() != Qt::NoFocus) {
    w->setFocusPolicy(Qt::ClickFocus);
  }
}

namespace {
// Translates Qt signals into the classic messages to the parent. The handlers capture the window
// handle and look the data up when the signal arrives, because the data may be gone by then. The
// widget itself is the context of its connections, so they end with it.
void connectSignals(WindowData* d) {
  QWidget* w = d->widget;
  HWND h = d->hwnd;
  switch (d->kind) {
    case static_cast<int>(ControlKind::Button):
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QGroupBox*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, b, [h, b](bool) {
          WindowData* wd = FindWindowData(h);
          if (!wd) return;
          DWORD t = wd->style & BS_TYPEMASK;
          // Non-automatic check boxes and radio buttons leave their state to the program.
          if (t == BS_CHECKBOX || t == BS_RADIOBUTTON) {
            QSignalBlocker block(b);
            // Qt has already toggled the button by now. Toggling it back with signals blocked
            // restores the state from before the click, and the parent then decides.
            b->setChecked(!b->isChecked());
          }
          if (auto* cb = qobject_cast<QCheckBox*>(b); cb && (t == BS_3STATE || t == BS_AUTO3STATE)) {
            // Qt has moved on unchecked -> indeterminate -> checked; the classic order
            // is unchecked -> checked -> indeterminate, and BS_3STATE does not move.
            Qt::CheckState now = cb->checkState();
            // Works out the state before the click from the one Qt moved to. If now is Checked,
            // before was PartiallyChecked, and next is Unchecked for the automatic style; the
            // other style returns to PartiallyChecked.
            Qt::CheckState before = now == Qt::PartiallyChecked ? Qt::Unchecked
                                    : now == Qt::Checked        ? Qt::PartiallyChecked
                                                                : Qt::Checked;
            Qt::CheckState next = before == Qt::Unchecked ? Qt::Checked
                                  : before == Qt::Checked ? Qt::PartiallyChecked
                                                          : Qt::Unchecked;
            QSignalBlocker block(cb);
            cb->setCheckState(t == BS_3STATE ? before : next);
          }
          // An automatic radio button is checked, and the others of its group cleared,
          // before the parent hears of the click, so its handler reads the new state.
          if (t == BS_AUTORADIOBUTTON) CheckAutoRadioButton(h);
          // Comes last because the parent's handler may destroy the button; nothing after it
          // touches wd or b.
          NotifyParentCommand(h, BN_CLICKED);
        });
      }
      break;
    case static_cast<int>(ControlKind::Edit):
      if (auto* le = qobject_cast<QLineEdit*>(w)) {
        // textChanged fires for text set by the program as well as for typing, so
        // SetWindowText-like changes that alter the content also reach the parent.
        QObject::connect(le, &QLineEdit::textChanged, le, [h](const QString&) { NotifyParentCommand(h, EN_CHANGE); });
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [h] { NotifyParentCommand(h, EN_CHANGE); });
      }
      break;
    case static_cast<int>(ControlKind::ComboBox):
      if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // activated is emitted for the user's choice only, so selecting an item from code sends no
        // CBN_SELCHANGE.
        QObject::connect(cb, &QComboBox::activated, cb, [h](int) { NotifyParentCommand(h, CBN_SELCHANGE); });
        QObject::connect(cb, &QComboBox::editTextChanged, cb, [h, cb](const QString&) {
          // Uses the focus to tell typing from text set by the program: changes made while the
          // line edit is not focused stay silent.
          if (cb->lineEdit() && cb->lineEdit()->hasFocus()) NotifyParentCommand(h, CBN_EDITCHANGE);
        });
      }
      break;
    case static_cast<int>(ControlKind::ListView):
      if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
        QObject::connect(tv->selectionModel(), &QItemSelectionModel::selectionChanged, tv,
                         [h, tv](const QItemSelection& sel, const QItemSelection& desel) {
                           // The rows are copied out before the first message, as a handler may
                           // change the selection again. An index comes for each column of a row,
                           // so only column 0 is taken, to report a row once.
                           std::vector<int> on, off;
                           for (const QModelIndex& i : sel.indexes()) if (i.column() == 0) on.push_back(i.row());
                           for (const QModelIndex& i : desel.indexes()) if (i.column() == 0) off.push_back(i.row());
                           // Deselected rows are reported before newly selected ones: moving from
                           // row 2 to row 5 sends row 2 losing LVIS_SELECTED, then row 5 gaining
                           // it. The window is looked up before each message because the handler
                           // of the previous one may have destroyed the list.
                           for (int r : off) if (FindWindowData(h)) sendListItemChanged(h, r, LVIS_SELECTED, 0);
                           for (int r : on) if (FindWindowData(h)) sendListItemChanged(h, r, 0, LVIS_SELECTED);
                           (void)tv;
                         });
        QObject::connect(tv->selectionModel(), &QItemSelectionModel::currentRowChanged, tv,
                         [h](const QModelIndex& cur, const QModelIndex&) {
                           WindowData* wd = FindWindowData(h);
                           if (wd && !wd->listInternalChange && cur.isValid()) wd->selectionMark = cur.row();
                         });
        QObject::connect(tv, &QTreeWidget::itemChanged, tv, [h, tv](QTreeWidgetItem* item, int column) {
          WindowData* wd = FindWindowData(h);
          // The check mark lives in column 0, so other columns are ignored. listInternalChange
          // silences changes the list makes itself.
          if (!wd || column != 0 || !(wd->listExStyle & LVS_EX_CHECKBOXES) || wd->listInternalChange) return;
          bool checked = item->checkState(0) == Qt::Checked;
          // Qt does not report the old check state, so it is taken to be the opposite of the new
          // one.
          sendListItemChanged(h, tv->indexOfTopLevelItem(item), StateImage(!checked), StateImage(checked));
        });
        QObject::connect(tv->header(), &QHeaderView::sectionClicked, tv, [h](int section) {
          NMLISTVIEW nm;
          nm.hdr.code = LVN_COLUMNCLICK;
          // A header click belongs to no row, hence -1; the clicked column travels in iSubItem.
          nm.iItem = -1;
          nm.iSubItem = section;
          NotifyParent(h, &nm.hdr);
        });
      }
      break;
    case static_cast<int>(ControlKind::TabControl):
      if (auto* tb = qobject_cast<QTabBar*>(w)) {
        QObject::connect(tb, &QTabBar::currentChanged, tb, [h](int) {
          NMHDR nm;
          nm.code = TCN_SELCHANGE;
          NotifyParent(h, &nm);
        });
      }
      break;
    default:
      break;
  }
}

// The caller owns the new object; CreateTemplateControl hands it to the window's data.
CWnd* newObjectFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return new CStatic;
    case ControlKind::Edit: return new CEdit;
    case ControlKind::Button: return new CButton;
    case ControlKind::ComboBox: return new CComboBox;
    case ControlKind::ListView: return new CListCtrl;
    case ControlKind::Progress: return new CProgressCtrl;
    case ControlKind::UpDown: return new CSpinButtonCtrl;
    case ControlKind::TabControl: return new CTabCtrl;
    case ControlKind::Custom: return new CWnd;
  }
  return new CWnd;
}

// Sets geometry and the defaults of each kind, then style, then signals. Connecting last keeps
// this setup from sending notifications to the parent. Both callers apply the text after this, so
// the initial content of an edit can already arrive there as EN_CHANGE.
void finishControl(WindowData* d, const QRect& px, ControlKind kind) {
  QWidget* w = d->widget;
  if (kind == ControlKind::ComboBox) {
    // The template height is that of the dropped list; the closed box has its own height.
    auto* cb = static_cast<QComboBox*>(w);
    cb->setEditable(((d->style & 0x3) == CBS_DROPDOWN) || ((d->style & 0x3) == CBS_SIMPLE));
    // Otherwise Qt would add the typed text to the list when Enter is pressed.
    if (cb->isEditable()) cb->setInsertPolicy(QComboBox::NoInsert);
    // The closed box's own height, but no taller than a template row gives it (14
    // dialog units): a style with tall combo boxes (Adwaita's) would otherwise cover
    // the control below.
    const int row = DuToPxY(14, d->base);
    // With a size hint of 34, a template row of 21 and a font height of 16, the box gets min(34,
    // max(21, 22)) = 22 pixels. A smaller size hint, say 20, is used as it is.
    int h = std::min(cb->sizeHint().height(), std::max(row, cb->fontMetrics().height() + 6));
    w->setGeometry(px.x(), px.y(), px.width(), h);
    int rowH = std::max(1, cb->fontMetrics().height() + 4);
    // Turns the rest of the template height into rows, at least 5. For a height of 200, a closed
    // box of 22 and rows of 20 pixels this is 178 / 20 = 8.
    cb->setMaxVisibleItems(std::max(5, (px.height() - h) / rowH));
  } else {
    w->setGeometry(px);
  }
  if (kind == ControlKind::ListView) {
    auto* tv = static_cast<QTreeWidget*>(w);
    tv->setRootIsDecorated(false);
    tv->setItemsExpandable(false);
    tv->setUniformRowHeights(true);
    tv->setAllColumnsShowFocus(true);
    tv->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->header()->setStretchLastSection(false);
    tv->setColumnCount(1);
    tv->setHeaderLabels({QString()});
    // Outside report view the single column has no visible header to size it by, so it fills the
    // list's width.
    if ((d->style & LVS_TYPEMASK) != LVS_REPORT) {
      tv->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
  }
  if (kind == ControlKind::Edit) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) {
      // The limit is kept by the edit's rules; Qt's own limit would cut the program's text.
      le->setMaxLength(std::numeric_limits<int>::max());
      // Must be in place before ApplyControlStyle, which stores the ES_NUMBER setting in these
      // rules. The edit is their parent and deletes them.
      le->setValidator(new EditRules(le));
    }
  }
  if (kind == ControlKind::Progress) {
    auto* pb = static_cast<QProgressBar*>(w);
    pb->setTextVisible(false);
    pb->setRange(0, 100);
    pb->setValue(0);
  }
  ApplyControlStyle(d);
  connectSignals(d);
  if (d->style & WS_DISABLED) w->setEnabled(false);
  // Called for hidden controls too: a child never explicitly hidden would appear together with its
  // parent, and one added to a parent already on screen would stay invisible until shown.
  w->setVisible(d->style & WS_VISIBLE);
}

DWORD defaultStyleFor(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return WS_GROUP;  // a label ends the radio group before it
    case ControlKind::Edit: return WS_BORDER | WS_TABSTOP;
    case ControlKind::Button: return WS_TABSTOP;
    case ControlKind::ComboBox: return WS_TABSTOP;
    case ControlKind::ListView: return WS_BORDER | WS_TABSTOP;
    default: return 0;
  }
}
}  // namespace

BOOL CreateControl(CWnd* obj, ControlKind kind, const std::string& text, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id) {
  // An object can hold one window at a time, and the parent must already have its widget. On
  // failure nothing has been created yet.
  if (!obj || obj->m_hWnd || !parent || !parent->widget()) return FALSE;
  QWidget* w = CreateControlWidget(kind, style, parent->widget());
  // Comes before finishControl, which sizes combo boxes from the font.
  if (parent->data()) w->setFont(parent->widget()->font());
  obj->createWindow(w, parent, id, style | WS_CHILD, 0, static_cast<int>(kind));
  WindowData* d = obj->data();
  d->text = text;
  finishControl(d, QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), kind);
  ApplyWindowText(d);
  if (kind == ControlKind::UpDown && (style & UDS_AUTOBUDDY) && d->parent) {
    WindowData* pd = FindWindowData(d->parent);
    if (pd && pd->children.size() >= 2) {
      // The new control is itself the last child by now, so the buddy is the one before it: with
      // an edit and then this up-down, size 2 gives index 0, the edit.
      d->buddy = pd->children[pd->children.size() - 2];
      PlaceUpDown(d);
    }
  }
  // Sent when geometry, style, text and buddy are in place, so handlers find a finished control.
  // They may also destroy it, so d is not used after this.
  obj->SendMessage(WM_CREATE);
  obj->OnCreate();
  return TRUE;
}

HWND CreateTemplateControl(CWnd* parent, const ControlTemplate& c, const QRect& px) {
  // notStyle is applied last and beats both the defaults and c.style. An edit whose notStyle is
  // WS_BORDER keeps WS_TABSTOP from its defaults but loses the border.
  DWORD style = (WS_CHILD | WS_VISIBLE | defaultStyleFor(c.kind) | c.style) & ~c.notStyle;
  QWidget* w = CreateControlWidget(c.kind, style, parent->widget());
  CWnd* obj = newObjectFor(c.kind);
  obj->createWindow(w, parent, static_cast<UINT>(c.id), style, c.exStyle, static_cast<int>(c.kind));
  WindowData* d = obj->data();
  // Here the window's data owns the C++ object; in CreateControl the object belongs to the caller.
  d->ownObject.reset(obj);
  d->text = c.text;
  d->imageId = c.imageId;
  DWORD t = style & SS_TYPEMASK;
  // The image must be known before ApplyWindowText runs, which leaves the label's text alone once
  // a bitmap or icon is set.
  if (c.kind == ControlKind::Static && c.imageId) {
    if (t == SS_BITMAP) d->bitmap = LoadBitmap(c.imageId);
    if (t == SS_ICON) d->icon = LoadIcon(c.imageId);
    const ImageResource* img = d->bitmap ? d->bitmap : d->icon;
    if (auto* host = dynamic_cast<StaticHost*>(w); host && img)
      host->showImageAtFirstPaint(img);
    else if (auto* l = qobject_cast<QLabel*>(w); l && img)
      l->setPixmap(QPixmap::fromImage(ImageOf(img)));
  }
  finishControl(d, px, c.kind);
  ApplyWindowText(d);
  if (c.kind == ControlKind::UpDown && (style & UDS_AUTOBUDDY)) {
    WindowData* pd = parent->data();
    if (pd->children.size() >= 2) {
      d->buddy = pd->children[pd->children.size() - 2];
      PlaceUpDown(d);
    }
  }
  return d->hwnd;
}

void CheckAutoRadioButton(HWND button) {
  WindowData* d = FindWindowData(button);
  if (!d) return;
  if (auto* b = qobject_cast<QAbstractButton*>(d->widget.data())) {
    // Also covers a click on a button that was already checked: without auto-exclusivity Qt has
    // just unchecked it, and this checks it again. Signals stay blocked so that the correction is
    // not announced as a change.
    QSignalBlocker block(b);
    b->setChecked(true);
  }
  WindowData* pd = FindWindowData(d->parent);
  if (!pd) return;
  const std::vector<HWND>& kids = pd->children;
  auto at = std::find(kids.begin(), kids.end(), button);
  if (at == kids.end()) return;
  const std::size_t i = static_cast<std::size_t>(at - kids.begin());
  const ControlGroup g = GroupAround(kids, i);
  // The range excludes g.end. If the group is children 2 to 4 (start 2, end 5) and child 3 was
  // clicked, 2 and 4 are cleared. Other kinds of control inside the range, and radio buttons that
  // are not automatic, keep their state.
  for (std::size_t k = g.start; k < g.end; ++k) {
    WindowData* c = FindWindowData(kids[k]);
    if (!c || k == i || !isKind(c, ControlKind::Button) || (c->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
    if (auto* other = qobject_cast<QAbstractButton*>(c->widget.data())) {
      QSignalBlocker block(other);
      other->setChecked(false);
    }
  }
}

// Walks the children in their stored order and carries the latest label forward until a field uses
// it up, so the order in the dialog decides which label names which field. Of two labels in a row
// only the second names the next field.
void NameControlsForAccessibility(CWnd* dialog) {
  WindowData* d = dialog->data();
  if (!d) return;
  // The label of the fields that follow it: a text static, or a button whose text
  // ends with ':' (the radio button "Key 1:" labels the key's edit).
  QString lastLabel, placeName;
  QLabel* labelWidget = nullptr;
  QRect labelledPlace;
  for (HWND h : d->children) {
    WindowData* c = FindWindowData(h);
    if (!c || !c->widget) continue;
    const bool image = c->bitmap || c->icon;
    const bool isLabel = isKind(c, ControlKind::Static) && !image && !c->text.empty();
    QString own = stripMnemonic(c->text).trimmed();
    const bool labelsNext = own.endsWith(':');
    if (labelsNext) own.chop(1);
    if (isLabel) {
      lastLabel = own;
      labelWidget = qobject_cast<QLabel*>(c->widget.data());
      c->widget->setAccessibleName(own);
      continue;
    }
    const bool takesOwnText = isKind(c, ControlKind::Button) || isKind(c, ControlKind::Static);
    if (takesOwnText && !own.isEmpty()) {
      c->widget->setAccessibleName(own);
      if (labelsNext && isKind(c, ControlKind::Button)) {
        lastLabel = own;
        // A button is no QLabel and cannot have a buddy; clearing the pointer also stops an
        // earlier label from being tied to this button's field.
        labelWidget = nullptr;
      }
      continue;
    }
    if (image) {
      c->widget->setAccessibleName(ToQ(ImageNameOf(c->bitmap ? c->bitmap : c->icon)));
      continue;
    }
    if (isKind(c, ControlKind::Static)) continue;  // an empty static: nothing to read
    // A label names the one field after it, tied to it as its buddy: Qt then reports
    // the label as labelling the field (combo boxes are found through it). Fields
    // shown in turn at that field's place (two lamps) take the same name.
    if (lastLabel.isEmpty() && c->widget->geometry() == labelledPlace) {
      c->widget->setAccessibleName(placeName);
      continue;
    }
    // With no label pending, a field at a new place gets an empty name here.
    c->widget->setAccessibleName(lastLabel);
    if (labelWidget) labelWidget->setBuddy(c->widget);
    placeName = lastLabel;
    labelledPlace = c->widget->geometry();
    lastLabel.clear();
    labelWidget = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Plain windows made in code

namespace {
// The classic window class names of the standard controls; anything else is a
// custom window that paints itself.
ControlKind kindForClass(LPCTSTR className) {
  // Class names match whatever their case, so "SysListView32" finds the list view. A null name
  // becomes an empty string and ends up as a custom window.
  std::string c = className ? wc::ToLowerAscii(className) : std::string();
  if (c == "static") return ControlKind::Static;
  if (c == "edit") return ControlKind::Edit;
  if (c == "button") return ControlKind::Button;
  if (c == "combobox") return ControlKind::ComboBox;
  if (c == "syslistview32") return ControlKind::ListView;
  if (c == "msctls_progress32") return ControlKind::Progress;
  if (c == "msctls_updown32") return ControlKind::UpDown;
  if (c == "systabcontrol32") return ControlKind::TabControl;
  return ControlKind::Custom;
}
}  // namespace

BOOL CWnd::Create(LPCTSTR className, const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, text, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, const std::string& text, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
  if (!CreateControl(this, kindForClass(className), text, style | WS_CHILD, rect, parent, id)) return FALSE;
  // CreateControl has already run WM_CREATE and OnCreate, and either may have destroyed the
  // window, so the data is fetched again. The extended style is set only now, which means those
  // handlers still see it as 0, and the style must be applied a second time to show its edges.
  if (WindowData* d = data()) {
    d->exStyle = exStyle;
    ApplyControlStyle(d);
  }
  return TRUE;
}

}  // namespace wc::ui

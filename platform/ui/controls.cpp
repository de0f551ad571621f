#include "platform/ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/base/strutil.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"

namespace wc::ui {

namespace {

QTreeWidget* listOf(const CWnd* w) { return qobject_cast<QTreeWidget*>(w->widget()); }
QComboBox* comboOf(const CWnd* w) { return qobject_cast<QComboBox*>(w->widget()); }
QProgressBar* progressOf(const CWnd* w) { return qobject_cast<QProgressBar*>(w->widget()); }
QAbstractButton* buttonOf(const CWnd* w) { return qobject_cast<QAbstractButton*>(w->widget()); }

int kindOf(const WindowData* d) { return d ? d->kind : -1; }
bool isKind(const WindowData* d, ControlKind k) { return kindOf(d) == static_cast<int>(k); }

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

void setAccessibleFromText(WindowData* d) {
  if (!d->widget) return;
  QString name = stripMnemonic(d->text).trimmed();
  if (name.endsWith(':')) name.chop(1);
  if (!name.isEmpty()) d->widget->setAccessibleName(name);
}

// State-image index of a list view check box (1 unchecked, 2 checked), as the
// classic state bits carry it.
constexpr UINT stateImage(bool checked) { return (checked ? 2u : 1u) << 12; }

void sendListItemChanged(HWND hwnd, int row, UINT oldState, UINT newState) {
  NMLISTVIEW nm;
  nm.iItem = row;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  nm.hdr.code = LVN_ITEMCHANGED;
  NotifyParent(hwnd, &nm.hdr);
}

int clampInt(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

constexpr int kDefaultEditLimit = 32767;

int nonDigits(const QString& t) {
  int n = 0;
  for (QChar c : t) n += (c < QLatin1Char('0') || c > QLatin1Char('9')) ? 1 : 0;
  return n;
}

// The input rules of a single-line edit: digits only (ES_NUMBER) and the text
// limit. They apply to what the user types or pastes, as with the classic edit;
// text the program sets is taken whole, however long it is.
class EditRules : public QValidator {
 public:
  explicit EditRules(QLineEdit* edit) : QValidator(edit) {
    last_ = edit->text();
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
  }
  bool number = false;
  int limit = kDefaultEditLimit;
  bool settingText = false;

  State validate(QString& input, int& pos) const override {
    if (settingText) return Acceptable;
    // Refuses typed non-digits (the text may hold others the program put there).
    if (number && nonDigits(input) > nonDigits(last_)) return Invalid;
    qsizetype allowed = std::max<qsizetype>(limit, last_.size());
    if (input.size() > allowed) {
      // A paste that does not fit is cut to what fits; typing past the limit is refused.
      qsizetype excess = input.size() - allowed;
      if (pos - excess < 0) return Invalid;
      input.remove(pos - excess, excess);
      pos -= static_cast<int>(excess);
      if (input == last_) return Invalid;  // nothing of it fits
    }
    return Acceptable;
  }

 private:
  QString last_;
};

EditRules* editRulesOf(QWidget* w) {
  auto* le = qobject_cast<QLineEdit*>(w);
  return le ? dynamic_cast<EditRules*>(const_cast<QValidator*>(le->validator())) : nullptr;
}

}  // namespace

QString StaticDisplayText(const std::string& text, DWORD style) {
  if (style & SS_NOPREFIX) return ToQ(text);
  return stripMnemonic(text);
}

void NotifyParentCommand(HWND control, UINT code) {
  WindowData* d = FindWindowData(control);
  if (!d || d->destroying || !d->parent) return;
  CWnd::Dispatch(d->parent, WM_COMMAND, MAKEWPARAM(d->id, code), static_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, NMHDR* hdr) {
  WindowData* d = FindWindowData(control);
  if (!d || d->destroying || !d->parent) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = d->id;
  return CWnd::Dispatch(d->parent, WM_NOTIFY, d->id, reinterpret_cast<LPARAM>(hdr));
}

// ---------------------------------------------------------------------------
// Hosts

void ComboHost::showPopup() {
  if (WindowData* d = FindWindowData(hwnd)) {
    d->dropped = true;
    NotifyParentCommand(hwnd, CBN_DROPDOWN);
  }
  QComboBox::showPopup();
}

void ComboHost::hidePopup() {
  QComboBox::hidePopup();
  if (WindowData* d = FindWindowData(hwnd); d && d->dropped) {
    d->dropped = false;
    NotifyParentCommand(hwnd, CBN_CLOSEUP);
  }
}

namespace {
void listActivate(ListHost* self, HWND hwnd, QMouseEvent* e, UINT code) {
  QPoint vp = e->position().toPoint();
  QModelIndex idx = self->indexAt(vp);
  NMITEMACTIVATE nm;
  nm.hdr.code = code;
  nm.iItem = idx.isValid() ? idx.row() : -1;
  nm.iSubItem = idx.isValid() ? idx.column() : self->columnAt(vp.x());
  if (nm.iSubItem < 0) nm.iSubItem = 0;
  QPoint lp = self->viewport()->mapTo(self, vp);
  nm.ptAction = POINT{lp.x(), lp.y()};
  NotifyParent(hwnd, &nm.hdr);
}
}  // namespace

void ListHost::mousePressEvent(QMouseEvent* e) {
  // Forward the press to the list's object first (a subclass may handle it).
  bool def = true;
  if (WindowData* d = FindWindowData(hwnd); d && d->object) {
    QPoint lp = viewport()->mapTo(this, e->position().toPoint());
    UINT msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    CWnd::Dispatch(hwnd, msg, 0, MAKELPARAM(lp.x(), lp.y()), &def);
  }
  if (def) QTreeWidget::mousePressEvent(e);
}

void ListHost::mouseReleaseEvent(QMouseEvent* e) {
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  QTreeWidget::mouseReleaseEvent(e);
  if (!guard || !FindWindowData(h)) return;
  if (e->button() == Qt::LeftButton) listActivate(this, h, e, NM_CLICK);
  if (e->button() == Qt::RightButton) listActivate(this, h, e, NM_RCLICK);
}

void ListHost::mouseDoubleClickEvent(QMouseEvent* e) {
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  QTreeWidget::mouseDoubleClickEvent(e);
  if (!guard || !FindWindowData(h)) return;
  if (e->button() == Qt::LeftButton) listActivate(this, h, e, NM_DBLCLK);
}

void ListHost::keyPressEvent(QKeyEvent* e) {
  QPointer<QWidget> guard(this);
  HWND h = hwnd;
  if (UINT vk = VirtualKeyOf(e)) {
    NMLVKEYDOWN nm;
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(vk);
    NotifyParent(h, &nm.hdr);
  }
  if (guard && FindWindowData(h)) QTreeWidget::keyPressEvent(e);
}

void ListHost::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  WindowData* d = FindWindowData(hwnd);
  if (!d || !(d->listExStyle & LVS_EX_GRIDLINES)) return;
  painter->save();
  painter->setPen(QColor(208, 208, 208));
  QRect r = option.rect;
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  int x = -header()->offset();
  for (int c = 0; c < columnCount(); ++c) {
    x += header()->sectionSize(header()->logicalIndex(c));
    painter->drawLine(x - 1, r.top(), x - 1, r.bottom());
  }
  painter->restore();
}

void ButtonHost::paintEvent(QPaintEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && (d->style & BS_TYPEMASK) == BS_OWNERDRAW) {
    QPainter p(this);
    PainterDC dc(&p);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = d->id;
    dis.itemAction = ODA_DRAWENTIRE;
    if (isDown()) dis.itemState |= ODS_SELECTED;
    if (hasFocus()) dis.itemState |= ODS_FOCUS;
    if (!isEnabled()) dis.itemState |= ODS_DISABLED;
    if (isChecked()) dis.itemState |= ODS_CHECKED;
    dis.hwndItem = hwnd;
    dis.pDC = &dc;
    dis.rcItem = RECT{0, 0, width(), height()};
    if (d->parent) CWnd::Dispatch(d->parent, WM_DRAWITEM, d->id, reinterpret_cast<LPARAM>(&dis));
    else if (auto* b = dynamic_cast<CButton*>(d->object)) b->DrawItem(&dis);
    return;
  }
  QPushButton::paintEvent(e);
}

void StaticHost::paintEvent(QPaintEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && d->parent) {
    PainterDC probe(nullptr);
    probe.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    auto brush = reinterpret_cast<HBRUSH>(
        CWnd::Dispatch(d->parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&probe), static_cast<LPARAM>(hwnd)));
    if (brush) {
      COLORREF c = probe.GetTextColor();
      QColor want(GetRValue(c), GetGValue(c), GetBValue(c));
      if (palette().color(QPalette::WindowText) != want) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, want);
        setPalette(pal);
      }
      bool fill = !brush->hollow() && probe.GetBkMode() != TRANSPARENT;
      if (fill) {
        QPainter p(this);
        COLORREF b = brush->color();
        p.fillRect(rect(), QColor(GetRValue(b), GetGValue(b), GetBValue(b)));
      }
    }
  }
  if (d && (d->style & SS_TYPEMASK) == SS_OWNERDRAW) {
    QPainter p(this);
    PainterDC dc(&p);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_STATIC;
    dis.CtlID = d->id;
    dis.hwndItem = hwnd;
    dis.pDC = &dc;
    dis.rcItem = RECT{0, 0, width(), height()};
    if (d->parent) CWnd::Dispatch(d->parent, WM_DRAWITEM, d->id, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  QLabel::paintEvent(e);
}

void StaticHost::mouseReleaseEvent(QMouseEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && (d->style & SS_NOTIFY) && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    NotifyParentCommand(hwnd, STN_CLICKED);
    return;
  }
  QLabel::mouseReleaseEvent(e);
}

void StaticHost::mouseDoubleClickEvent(QMouseEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (d && (d->style & SS_NOTIFY) && e->button() == Qt::LeftButton) {
    NotifyParentCommand(hwnd, STN_DBLCLK);
    return;
  }
  QLabel::mouseDoubleClickEvent(e);
}

void CustomHost::paintEvent(QPaintEvent*) {}

UpDownHost::UpDownHost(QWidget* parent) : Host<QWidget>(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setAccessibleName(QStringLiteral("Up"));
  down->setAccessibleName(QStringLiteral("Down"));
  for (QToolButton* b : {up, down}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lay->addWidget(b);
  }
  QObject::connect(up, &QToolButton::clicked, this, [this] { step(+1); });
  QObject::connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDownHost::step(int direction) {
  WindowData* d = FindWindowData(hwnd);
  if (!d) return;
  auto* spin = dynamic_cast<CSpinButtonCtrl*>(d->object);
  int lo = d->udLower, hi = d->udUpper;
  // The up arrow moves toward the upper value, whichever way the range runs.
  int delta = hi >= lo ? direction : -direction;
  int cur = spin ? spin->GetPos() : d->udPos;
  NMUPDOWN nm;
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = cur;
  nm.iDelta = delta;
  if (NotifyParent(hwnd, &nm.hdr) != 0) return;  // the parent refused the change
  int mn = std::min(lo, hi), mx = std::max(lo, hi);
  int next = cur + delta;
  if (next < mn || next > mx) {
    if (!(d->style & UDS_WRAP)) return;
    next = next < mn ? mx : mn;
  }
  if (spin) spin->SetPos(next); else d->udPos = next;
  if (WindowData* pd = FindWindowData(d->parent)) {
    CWnd::Dispatch(pd->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<unsigned>(next)),
                   static_cast<LPARAM>(hwnd));
  }
}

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
        r->setAutoExclusive(false);
        return r;
      }
      if (t == BS_GROUPBOX) {
        auto* g = new Host<QGroupBox>(parent);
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

void ApplyWindowText(WindowData* d) {
  QWidget* w = d->widget;
  if (!w) return;
  switch (d->kind) {
    case static_cast<int>(ControlKind::Static):
      if (auto* l = qobject_cast<QLabel*>(w); l && !d->bitmap && !d->icon) l->setText(StaticDisplayText(d->text, d->style));
      break;
    case static_cast<int>(ControlKind::Button):
      if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(ToQ(d->text));
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQ(d->text));
      break;
    case static_cast<int>(ControlKind::Edit):
      if (auto* le = qobject_cast<QLineEdit*>(w)) {
        EditRules* rules = editRulesOf(le);
        if (rules) rules->settingText = true;
        le->setText(ToQ(d->text));
        if (rules) rules->settingText = false;
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = ToQ(d->text);
        t.replace("\r\n", "\n");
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
        DWORD a = s & 0x3;
        le->setAlignment(a == ES_CENTER ? Qt::AlignHCenter : a == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
        if (EditRules* rules = editRulesOf(le)) rules->number = (s & ES_NUMBER) != 0;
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
  if (s & WS_TABSTOP) {
    if (w->focusPolicy() != Qt::NoFocus || d->kind == static_cast<int>(ControlKind::Custom)) w->setFocusPolicy(Qt::StrongFocus);
  } else if (d->kind != kKindDialog && d->kind != kKindSheet && d->kind != static_cast<int>(ControlKind::Static) &&
             w->focusPolicy() != Qt::NoFocus) {
    w->setFocusPolicy(Qt::ClickFocus);
  }
}

namespace {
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
            b->setChecked(!b->isChecked());
          }
          if (auto* cb = qobject_cast<QCheckBox*>(b); cb && (t == BS_3STATE || t == BS_AUTO3STATE)) {
            // Qt has moved on unchecked -> indeterminate -> checked; the classic order
            // is unchecked -> checked -> indeterminate, and BS_3STATE does not move.
            Qt::CheckState now = cb->checkState();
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
          NotifyParentCommand(h, BN_CLICKED);
        });
      }
      break;
    case static_cast<int>(ControlKind::Edit):
      if (auto* le = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(le, &QLineEdit::textChanged, le, [h](const QString&) { NotifyParentCommand(h, EN_CHANGE); });
      } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [h] { NotifyParentCommand(h, EN_CHANGE); });
      }
      break;
    case static_cast<int>(ControlKind::ComboBox):
      if (auto* cb = qobject_cast<QComboBox*>(w)) {
        QObject::connect(cb, &QComboBox::activated, cb, [h](int) { NotifyParentCommand(h, CBN_SELCHANGE); });
        QObject::connect(cb, &QComboBox::editTextChanged, cb, [h, cb](const QString&) {
          if (cb->lineEdit() && cb->lineEdit()->hasFocus()) NotifyParentCommand(h, CBN_EDITCHANGE);
        });
      }
      break;
    case static_cast<int>(ControlKind::ListView):
      if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
        QObject::connect(tv->selectionModel(), &QItemSelectionModel::selectionChanged, tv,
                         [h, tv](const QItemSelection& sel, const QItemSelection& desel) {
                           std::vector<int> on, off;
                           for (const QModelIndex& i : sel.indexes()) if (i.column() == 0) on.push_back(i.row());
                           for (const QModelIndex& i : desel.indexes()) if (i.column() == 0) off.push_back(i.row());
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
          if (!wd || column != 0 || !(wd->listExStyle & LVS_EX_CHECKBOXES) || wd->listInternalChange) return;
          bool checked = item->checkState(0) == Qt::Checked;
          sendListItemChanged(h, tv->indexOfTopLevelItem(item), stateImage(!checked), stateImage(checked));
        });
        QObject::connect(tv->header(), &QHeaderView::sectionClicked, tv, [h](int section) {
          NMLISTVIEW nm;
          nm.hdr.code = LVN_COLUMNCLICK;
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

void placeUpDown(WindowData* ud) {
  WindowData* b = FindWindowData(ud->buddy);
  if (!b || !b->widget || !ud->widget) return;
  if (!(ud->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  QRect g = b->widget->geometry();
  int w = ud->widget->width() > 0 ? ud->widget->width() : 16;
  if (ud->style & UDS_ALIGNRIGHT) {
    b->widget->setGeometry(g.left(), g.top(), std::max(1, g.width() - w), g.height());
    ud->widget->setGeometry(g.right() - w + 1, g.top(), w, g.height());
  } else {
    b->widget->setGeometry(g.left() + w, g.top(), std::max(1, g.width() - w), g.height());
    ud->widget->setGeometry(g.left(), g.top(), w, g.height());
  }
}

void finishControl(WindowData* d, const QRect& px, ControlKind kind) {
  QWidget* w = d->widget;
  if (kind == ControlKind::ComboBox) {
    // The template height is that of the dropped list; the closed box has its own height.
    auto* cb = static_cast<QComboBox*>(w);
    cb->setEditable(((d->style & 0x3) == CBS_DROPDOWN) || ((d->style & 0x3) == CBS_SIMPLE));
    if (cb->isEditable()) cb->setInsertPolicy(QComboBox::NoInsert);
    int h = cb->sizeHint().height();
    w->setGeometry(px.x(), px.y(), px.width(), h);
    int rowH = std::max(1, cb->fontMetrics().height() + 4);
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
    if ((d->style & LVS_TYPEMASK) != LVS_REPORT) {
      tv->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
  }
  if (kind == ControlKind::Edit) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) {
      // The limit is kept by the edit's rules; Qt's own limit would cut the program's text.
      le->setMaxLength(std::numeric_limits<int>::max());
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
  if (!obj || obj->m_hWnd || !parent || !parent->widget()) return FALSE;
  QWidget* w = CreateControlWidget(kind, style, parent->widget());
  if (parent->data()) w->setFont(parent->widget()->font());
  obj->createWindow(w, parent, id, style | WS_CHILD, 0, static_cast<int>(kind));
  WindowData* d = obj->data();
  d->text = text;
  finishControl(d, QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), kind);
  ApplyWindowText(d);
  if (kind == ControlKind::UpDown && (style & UDS_AUTOBUDDY) && d->parent) {
    WindowData* pd = FindWindowData(d->parent);
    if (pd && pd->children.size() >= 2) {
      d->buddy = pd->children[pd->children.size() - 2];
      placeUpDown(d);
    }
  }
  obj->SendMessage(WM_CREATE);
  obj->OnCreate();
  return TRUE;
}

HWND CreateTemplateControl(CWnd* parent, const ControlTemplate& c, const QRect& px) {
  DWORD style = (WS_CHILD | WS_VISIBLE | defaultStyleFor(c.kind) | c.style) & ~c.notStyle;
  QWidget* w = CreateControlWidget(c.kind, style, parent->widget());
  CWnd* obj = newObjectFor(c.kind);
  obj->createWindow(w, parent, static_cast<UINT>(c.id), style, c.exStyle, static_cast<int>(c.kind));
  WindowData* d = obj->data();
  d->ownObject.reset(obj);
  d->text = c.text;
  d->imageId = c.imageId;
  DWORD t = style & SS_TYPEMASK;
  if (c.kind == ControlKind::Static && c.imageId) {
    if (t == SS_BITMAP) d->bitmap = LoadBitmap(c.imageId);
    if (t == SS_ICON) d->icon = LoadIcon(c.imageId);
    if (auto* l = qobject_cast<QLabel*>(w)) {
      const ImageResource* img = d->bitmap ? d->bitmap : d->icon;
      if (img) l->setPixmap(QPixmap::fromImage(ImageOf(img)));
    }
  }
  finishControl(d, px, c.kind);
  ApplyWindowText(d);
  if (c.kind == ControlKind::UpDown && (style & UDS_AUTOBUDDY)) {
    WindowData* pd = parent->data();
    if (pd->children.size() >= 2) {
      d->buddy = pd->children[pd->children.size() - 2];
      placeUpDown(d);
    }
  }
  return d->hwnd;
}

void CheckAutoRadioButton(HWND button) {
  WindowData* d = FindWindowData(button);
  if (!d) return;
  if (auto* b = qobject_cast<QAbstractButton*>(d->widget.data())) {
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
  for (std::size_t k = g.start; k < g.end; ++k) {
    WindowData* c = FindWindowData(kids[k]);
    if (!c || k == i || !isKind(c, ControlKind::Button) || (c->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
    if (auto* other = qobject_cast<QAbstractButton*>(c->widget.data())) {
      QSignalBlocker block(other);
      other->setChecked(false);
    }
  }
}

void NameControlsForAccessibility(CWnd* dialog) {
  WindowData* d = dialog->data();
  if (!d) return;
  QString lastLabel;
  for (HWND h : d->children) {
    WindowData* c = FindWindowData(h);
    if (!c || !c->widget) continue;
    bool isLabel = isKind(c, ControlKind::Static) && !c->bitmap && !c->icon && !c->text.empty();
    QString own = stripMnemonic(c->text).trimmed();
    if (own.endsWith(':')) own.chop(1);
    if (isLabel) {
      lastLabel = own;
      c->widget->setAccessibleName(own);
      continue;
    }
    bool takesOwnText = isKind(c, ControlKind::Button) || isKind(c, ControlKind::Static);
    QString name = takesOwnText && !own.isEmpty() ? own : lastLabel;
    if (name.isEmpty()) name = QStringLiteral("Control %1").arg(c->id);
    c->widget->setAccessibleName(name);
    if (c->id) c->widget->setAccessibleDescription(QStringLiteral("id %1").arg(c->id));
  }
}

// ---------------------------------------------------------------------------
// Plain windows made in code

namespace {
// The classic window class names of the standard controls; anything else is a
// custom window that paints itself.
ControlKind kindForClass(LPCTSTR className) {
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
  if (WindowData* d = data()) {
    d->exStyle = exStyle;
    ApplyControlStyle(d);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// CStatic

BOOL CStatic::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Static, text, style, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bmp) {
  WindowData* d = data();
  if (!d) return nullptr;
  HBITMAP prev = d->bitmap;
  d->bitmap = bmp;
  if (auto* l = qobject_cast<QLabel*>(d->widget.data())) {
    if (bmp) l->setPixmap(QPixmap::fromImage(ImageOf(bmp)));
    else l->clear();
  }
  return prev;
}

HBITMAP CStatic::GetBitmap() const {
  WindowData* d = data();
  return d ? d->bitmap : nullptr;
}

HICON CStatic::SetIcon(HICON icon) {
  WindowData* d = data();
  if (!d) return nullptr;
  HICON prev = d->icon;
  d->icon = icon;
  if (auto* l = qobject_cast<QLabel*>(d->widget.data())) {
    if (icon) l->setPixmap(QPixmap::fromImage(ImageOf(icon)));
    else l->clear();
  }
  return prev;
}

HICON CStatic::GetIcon() const {
  WindowData* d = data();
  return d ? d->icon : nullptr;
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

// ---------------------------------------------------------------------------
// CButton

BOOL CButton::Create(const std::string& text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Button, text, style, rect, parent, id);
}

int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
void CButton::Click() { SendMessage(BM_CLICK); }

LRESULT CButton::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = data();
  QAbstractButton* b = buttonOf(this);
  switch (msg) {
    case BM_GETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(b)) {
        return cb->checkState() == Qt::Checked ? BST_CHECKED
               : cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                          : BST_UNCHECKED;
      }
      if (qobject_cast<QRadioButton*>(b)) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      if (b && b->isCheckable()) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      return BST_UNCHECKED;
    case BM_SETCHECK:
      if (auto* cb = qobject_cast<QCheckBox*>(b)) {
        cb->setCheckState(wParam == BST_CHECKED ? Qt::Checked
                          : wParam == BST_INDETERMINATE && cb->isTristate() ? Qt::PartiallyChecked
                                                                           : Qt::Unchecked);
      } else if (qobject_cast<QRadioButton*>(b)) {
        b->setChecked(wParam == BST_CHECKED);
      } else if (b && b->isCheckable()) {
        b->setChecked(wParam == BST_CHECKED);
      }
      return 0;
    case BM_GETSTATE: {
      LRESULT s = DefWindowProc(BM_GETCHECK, 0, 0);
      if (b && b->isDown()) s |= BST_PUSHED;
      if (b && b->hasFocus()) s |= BST_FOCUS;
      return s;
    }
    case BM_SETSTATE:
      if (b) b->setDown(wParam != 0);
      return 0;
    case BM_SETSTYLE:
      if (d) {
        d->style = (d->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
        ApplyControlStyle(d);
        if (b && lParam) b->update();
      }
      return 0;
    case BM_CLICK:
      if (b && b->isEnabled()) b->click();
      return 0;
    default:
      return CWnd::DefWindowProc(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// CEdit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Edit, "", style, rect, parent, id);
}

// The limit stops the user's typing only; the text already there and text set by
// the program stay whole.
void CEdit::SetLimitText(UINT max) {
  if (EditRules* rules = editRulesOf(widget())) {
    rules->limit = max == 0 ? kDefaultEditLimit : static_cast<int>(std::min<UINT>(max, std::numeric_limits<int>::max()));
  }
}

UINT CEdit::GetLimitText() const {
  if (EditRules* rules = editRulesOf(widget())) return static_cast<UINT>(rules->limit);
  return kDefaultEditLimit;
}

void CEdit::SetSel(int start, int end, BOOL) {
  if (auto* le = qobject_cast<QLineEdit*>(widget())) {
    int len = static_cast<int>(le->text().size());
    if (start < 0) {
      le->deselect();
      return;
    }
    if (end < 0 || end > len) end = len;
    start = std::min(start, len);
    if (start == end) {
      le->setCursorPosition(start);
      le->deselect();
    } else {
      le->setSelection(start, end - start);
    }
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) {
    QTextCursor c = pe->textCursor();
    int len = static_cast<int>(pe->toPlainText().size());
    if (end < 0 || end > len) end = len;
    c.setPosition(std::max(0, std::min(start, len)));
    c.setPosition(end, QTextCursor::KeepAnchor);
    pe->setTextCursor(c);
  }
}

void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  if (auto* le = qobject_cast<QLineEdit*>(widget())) {
    if (le->hasSelectedText()) {
      start = le->selectionStart();
      end = start + static_cast<int>(le->selectedText().size());
    } else {
      start = end = le->cursorPosition();
    }
  }
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
  if (auto* le = qobject_cast<QLineEdit*>(widget())) le->insert(ToQ(text));
  else if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) pe->insertPlainText(ToQ(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  if (readOnly) ModifyStyle(0, ES_READONLY);
  else ModifyStyle(ES_READONLY, 0);
  return TRUE;
}

void CEdit::SetPasswordChar(char ch) {
  if (ch) ModifyStyle(0, ES_PASSWORD);
  else ModifyStyle(ES_PASSWORD, 0);
}

int CEdit::GetLineCount() const {
  if (auto* pe = qobject_cast<QPlainTextEdit*>(widget())) return pe->blockCount();
  return 1;
}

// ---------------------------------------------------------------------------
// CComboBox

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::ComboBox, "", style, rect, parent, id);
}

int CComboBox::AddString(const std::string& text) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  int at = cb->count();
  if (GetStyle() & CBS_SORT) {
    for (int i = 0; i < cb->count(); ++i) {
      if (wc::CompareNoCase(FromQ(cb->itemText(i)), text) > 0) {
        at = i;
        break;
      }
    }
  }
  cb->insertItem(at, ToQ(text));
  if (cb->count() == 1 && at == 0) cb->setCurrentIndex(-1);  // adding selects nothing
  return at;
}

int CComboBox::InsertString(int index, const std::string& text) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  if (index < 0) index = cb->count();
  if (index > cb->count()) return CB_ERR;
  int sel = cb->currentIndex();
  cb->insertItem(index, ToQ(text));
  if (sel < 0) cb->setCurrentIndex(-1);
  return index;
}

int CComboBox::DeleteString(UINT index) {
  QComboBox* cb = comboOf(this);
  if (!cb || static_cast<int>(index) >= cb->count()) return CB_ERR;
  int sel = cb->currentIndex();
  cb->removeItem(static_cast<int>(index));
  if (sel == static_cast<int>(index)) cb->setCurrentIndex(-1);
  return cb->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* cb = comboOf(this)) cb->clear();
}

int CComboBox::SetCurSel(int index) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  if (index < 0 || index >= cb->count()) {
    cb->setCurrentIndex(-1);
    return CB_ERR;
  }
  cb->setCurrentIndex(index);
  return index;
}

int CComboBox::GetCurSel() const {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  return cb->currentIndex() < 0 ? CB_ERR : cb->currentIndex();
}

int CComboBox::GetCount() const {
  QComboBox* cb = comboOf(this);
  return cb ? cb->count() : CB_ERR;
}

int CComboBox::GetLBText(int index, std::string& out) const {
  QComboBox* cb = comboOf(this);
  if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
  out = FromQ(cb->itemText(index));
  return static_cast<int>(out.size());
}

std::string CComboBox::GetLBText(int index) const {
  std::string s;
  GetLBText(index, s);
  return s;
}

int CComboBox::GetLBTextLen(int index) const {
  std::string s;
  return GetLBText(index, s);
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
  QComboBox* cb = comboOf(this);
  if (!cb || cb->count() == 0) return CB_ERR;
  int n = cb->count();
  int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    if (wc::EqualsNoCase(FromQ(cb->itemText(i)), text)) return i;
  }
  return CB_ERR;
}

int CComboBox::SelectString(int startAfter, const std::string& prefix) {
  QComboBox* cb = comboOf(this);
  if (!cb || cb->count() == 0) return CB_ERR;
  int n = cb->count();
  int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  std::string p = wc::ToLowerAscii(prefix);
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    if (wc::ToLowerAscii(FromQ(cb->itemText(i))).rfind(p, 0) == 0) {
      cb->setCurrentIndex(i);
      return i;
    }
  }
  return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR value) {
  QComboBox* cb = comboOf(this);
  if (!cb || index < 0 || index >= cb->count()) return CB_ERR;
  cb->setItemData(index, QVariant::fromValue<qulonglong>(value));
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  QComboBox* cb = comboOf(this);
  if (!cb || index < 0 || index >= cb->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(cb->itemData(index).toULongLong());
}

int CComboBox::SetItemHeight(int, UINT height) {
  QComboBox* cb = comboOf(this);
  if (!cb) return CB_ERR;
  cb->view()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(height));
  return 0;
}

void CComboBox::ShowDropDown(BOOL show) {
  QComboBox* cb = comboOf(this);
  if (!cb) return;
  if (show) cb->showPopup();
  else cb->hidePopup();
}

BOOL CComboBox::GetDroppedState() const {
  WindowData* d = data();
  return d && d->dropped ? TRUE : FALSE;
}

BOOL CComboBox::LimitText(int max) {
  QComboBox* cb = comboOf(this);
  if (!cb || !cb->lineEdit()) return FALSE;
  cb->lineEdit()->setMaxLength(max <= 0 ? 32767 : max);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CListCtrl

namespace {
struct InternalChange {
  explicit InternalChange(WindowData* d) : d_(d) {
    if (d_) {
      was_ = d_->listInternalChange;
      d_->listInternalChange = true;
    }
  }
  ~InternalChange() {
    if (d_) d_->listInternalChange = was_;
  }
  WindowData* d_;
  bool was_ = false;
};
}  // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::ListView, "", style, rect, parent, id);
}

int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width, int) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0) return -1;
  QTreeWidgetItem* hdr = tv->headerItem();
  // A fresh list has one unnamed column; the first InsertColumn names it.
  bool fresh = tv->columnCount() == 1 && hdr->data(0, Qt::UserRole + 1).toInt() == 0;
  int n = fresh ? 0 : tv->columnCount();
  if (col > n) col = n;
  if (!fresh) {
    tv->setColumnCount(n + 1);
    for (int c = n; c > col; --c) {
      hdr->setText(c, hdr->text(c - 1));
      hdr->setData(c, Qt::UserRole, hdr->data(c - 1, Qt::UserRole));
      hdr->setData(c, Qt::UserRole + 1, 1);
      tv->setColumnWidth(c, tv->columnWidth(c - 1));
      for (int r = 0; r < tv->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = tv->topLevelItem(r);
        it->setText(c, it->text(c - 1));
        it->setTextAlignment(c, static_cast<Qt::Alignment>(it->textAlignment(c - 1)));
      }
    }
    for (int r = 0; r < tv->topLevelItemCount(); ++r) tv->topLevelItem(r)->setText(col, QString());
  }
  Qt::Alignment a = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
  hdr->setText(col, ToQ(heading));
  hdr->setTextAlignment(col, a | Qt::AlignVCenter);
  hdr->setData(col, Qt::UserRole, static_cast<int>(a));
  hdr->setData(col, Qt::UserRole + 1, 1);
  tv->header()->setSectionResizeMode(col, QHeaderView::Interactive);
  tv->setColumnWidth(col, width >= 0 ? width : 100);
  return col;
}

BOOL CListCtrl::DeleteColumn(int col) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0 || col >= GetColumnCount()) return FALSE;
  int n = tv->columnCount();
  QTreeWidgetItem* hdr = tv->headerItem();
  for (int c = col; c + 1 < n; ++c) {
    hdr->setText(c, hdr->text(c + 1));
    hdr->setData(c, Qt::UserRole, hdr->data(c + 1, Qt::UserRole));
    tv->setColumnWidth(c, tv->columnWidth(c + 1));
    for (int r = 0; r < tv->topLevelItemCount(); ++r) tv->topLevelItem(r)->setText(c, tv->topLevelItem(r)->text(c + 1));
  }
  if (n > 1) {
    tv->setColumnCount(n - 1);
  } else {
    hdr->setText(0, QString());
    hdr->setData(0, Qt::UserRole + 1, 0);
  }
  return TRUE;
}

int CListCtrl::GetColumnCount() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  if (tv->columnCount() == 1 && tv->headerItem()->data(0, Qt::UserRole + 1).toInt() == 0) return 0;
  return tv->columnCount();
}

int CListCtrl::GetColumnWidth(int col) const {
  QTreeWidget* tv = listOf(this);
  return tv && col >= 0 && col < tv->columnCount() ? tv->columnWidth(col) : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
  QTreeWidget* tv = listOf(this);
  if (!tv || col < 0 || col >= tv->columnCount()) return FALSE;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) tv->resizeColumnToContents(col);
  else tv->setColumnWidth(col, width);
  return TRUE;
}

int CListCtrl::InsertItem(int index, const std::string& text) {
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.text = text;
  return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM* lv) {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv || !lv || lv->iItem < 0) return -1;
  InternalChange guard(d);
  int row = std::min(lv->iItem, tv->topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
  if (lv->mask & LVIF_TEXT) item->setText(0, ToQ(lv->text));
  if (lv->mask & LVIF_PARAM) item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(lv->lParam));
  QTreeWidgetItem* hdr = tv->headerItem();
  for (int c = 0; c < tv->columnCount(); ++c) {
    item->setTextAlignment(c, static_cast<Qt::Alignment>(hdr->data(c, Qt::UserRole).toInt()) | Qt::AlignVCenter);
  }
  if (d && (d->listExStyle & LVS_EX_CHECKBOXES)) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  tv->insertTopLevelItem(row, item);
  if (d && d->selectionMark >= row) ++d->selectionMark;
  if ((lv->mask & LVIF_STATE) && (lv->stateMask & LVIS_SELECTED) && (lv->state & LVIS_SELECTED)) {
    if (GetStyle() & LVS_SINGLESEL) deselectAllBut(row);
    item->setSelected(true);
  }
  return row;
}

void CListCtrl::deselectAllBut(int item) {
  QTreeWidget* tv = listOf(this);
  if (!tv) return;
  for (int r = 0; r < tv->topLevelItemCount(); ++r) {
    if (r != item && tv->topLevelItem(r)->isSelected()) tv->topLevelItem(r)->setSelected(false);
  }
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0) return FALSE;
  if (subItem >= std::max(1, GetColumnCount())) return FALSE;
  InternalChange guard(data());
  tv->topLevelItem(item)->setText(subItem, ToQ(text));
  return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0 || subItem >= tv->columnCount()) return {};
  return FromQ(tv->topLevelItem(item)->text(subItem));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR value) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  InternalChange guard(data());
  tv->topLevelItem(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(value));
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return 0;
  return static_cast<DWORD_PTR>(tv->topLevelItem(item)->data(0, Qt::UserRole).toULongLong());
}

BOOL CListCtrl::DeleteItem(int item) {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  InternalChange guard(d);
  delete tv->takeTopLevelItem(item);
  if (d) {
    if (d->selectionMark == item) d->selectionMark = -1;
    else if (d->selectionMark > item) --d->selectionMark;
  }
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* tv = listOf(this);
  WindowData* d = data();
  if (!tv) return FALSE;
  InternalChange guard(d);
  tv->clear();
  if (d) d->selectionMark = -1;
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* tv = listOf(this);
  return tv ? tv->topLevelItemCount() : 0;
}

int CListCtrl::GetSelectionMark() const {
  WindowData* d = data();
  return d ? d->selectionMark : -1;
}

int CListCtrl::SetSelectionMark(int index) {
  WindowData* d = data();
  if (!d) return -1;
  int prev = d->selectionMark;
  d->selectionMark = index;
  return prev;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTreeWidget* tv = listOf(this);
  if (!tv) return FALSE;
  int first = item, last = item;
  if (item == -1) {
    first = 0;
    last = tv->topLevelItemCount() - 1;
  } else if (item < 0 || item >= tv->topLevelItemCount()) {
    return FALSE;
  }
  InternalChange guard(data());
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
    // A single-selection list has one selected item at most: selecting one clears
    // the others (each reports its change), and all of them cannot be selected.
    if (item == -1) return FALSE;
    deselectAllBut(item);
  }
  for (int r = first; r <= last; ++r) {
    QTreeWidgetItem* it = tv->topLevelItem(r);
    if (mask & LVIS_SELECTED) it->setSelected(state & LVIS_SELECTED);
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
      tv->selectionModel()->setCurrentIndex(tv->model()->index(r, 0), QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_STATEIMAGEMASK) {
      UINT img = (state & LVIS_STATEIMAGEMASK) >> 12;
      if (img) it->setCheckState(0, img == 2 ? Qt::Checked : Qt::Unchecked);
    }
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = tv->topLevelItem(item);
  UINT s = 0;
  if (it->isSelected()) s |= LVIS_SELECTED;
  if (tv->currentItem() == it) s |= LVIS_FOCUSED;
  WindowData* d = data();
  if (d && (d->listExStyle & LVS_EX_CHECKBOXES)) s |= stateImage(it->checkState(0) == Qt::Checked);
  return s & mask;
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return -1;
  for (int r = start + 1; r < tv->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = tv->topLevelItem(r);
    if ((flags & LVNI_SELECTED) && !it->isSelected()) continue;
    if ((flags & LVNI_FOCUSED) && tv->currentItem() != it) continue;
    return r;
  }
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  UINT n = 0;
  for (int r = 0; r < tv->topLevelItemCount(); ++r) n += tv->topLevelItem(r)->isSelected() ? 1 : 0;
  return n;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  WindowData* d = data();
  QTreeWidget* tv = listOf(this);
  if (!d || !tv) return 0;
  DWORD prev = d->listExStyle;
  d->listExStyle = exStyle;
  if ((prev ^ exStyle) & LVS_EX_CHECKBOXES) {
    InternalChange guard(d);
    for (int r = 0; r < tv->topLevelItemCount(); ++r) {
      QTreeWidgetItem* it = tv->topLevelItem(r);
      if (exStyle & LVS_EX_CHECKBOXES) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, Qt::Unchecked);
      } else {
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        it->setData(0, Qt::CheckStateRole, QVariant());
      }
    }
  }
  ApplyControlStyle(d);
  return prev;
}

DWORD CListCtrl::GetExtendedStyle() const {
  WindowData* d = data();
  return d ? d->listExStyle : 0;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, stateImage(check != FALSE), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  return tv->topLevelItem(item)->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount()) return FALSE;
  tv->scrollToItem(tv->topLevelItem(item));
  return TRUE;
}

int CListCtrl::GetTopIndex() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  QModelIndex i = tv->indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

int CListCtrl::GetCountPerPage() const {
  QTreeWidget* tv = listOf(this);
  if (!tv) return 0;
  int rowH = tv->topLevelItemCount() > 0 ? tv->visualItemRect(tv->topLevelItem(0)).height() : 0;
  if (rowH <= 0) rowH = tv->fontMetrics().height() + 4;
  return std::max(1, tv->viewport()->height() / rowH);
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || !info) return -1;
  QPoint vp = tv->viewport()->mapFrom(tv, QPoint(info->pt.x, info->pt.y));
  QModelIndex idx = tv->indexAt(vp);
  if (!idx.isValid() || !tv->viewport()->rect().contains(vp)) {
    info->flags = LVHT_NOWHERE;
    info->iItem = -1;
    info->iSubItem = 0;
    return -1;
  }
  info->flags = LVHT_ONITEMLABEL;
  info->iItem = idx.row();
  info->iSubItem = idx.column();
  return idx.row();
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const { return SubItemHitTest(info); }

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = pt;
  int r = SubItemHitTest(&info);
  if (flags) *flags = info.flags;
  return r;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, UINT code, CRect& rc) const {
  QTreeWidget* tv = listOf(this);
  if (!tv || item < 0 || item >= tv->topLevelItemCount() || subItem < 0 || subItem >= tv->columnCount()) return FALSE;
  QRect r;
  if (subItem == 0 && code == LVIR_BOUNDS) {
    r = tv->visualItemRect(tv->topLevelItem(item));
  } else {
    r = tv->visualRect(tv->model()->index(item, subItem));
  }
  QPoint off = tv->viewport()->mapTo(tv, QPoint(0, 0));
  r.translate(off);
  rc = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rc, UINT code) const {
  CRect r;
  if (!rc || !GetSubItemRect(item, 0, code == LVIR_LABEL ? LVIR_LABEL : LVIR_BOUNDS, r)) return FALSE;
  *rc = r;
  return TRUE;
}

int CListCtrl::GetStringWidth(const std::string& text) const {
  QWidget* w = widget();
  return w ? w->fontMetrics().horizontalAdvance(ToQ(text)) : 0;
}

BOOL CListCtrl::RedrawItems(int, int) {
  if (QTreeWidget* tv = listOf(this)) tv->viewport()->update();
  return TRUE;
}

// ---------------------------------------------------------------------------
// CProgressCtrl

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::Progress, "", style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  QProgressBar* pb = progressOf(this);
  lower = pb ? pb->minimum() : 0;
  upper = pb ? pb->maximum() : 0;
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

LRESULT CProgressCtrl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  QProgressBar* pb = progressOf(this);
  if (!pb) return CWnd::DefWindowProc(msg, wParam, lParam);
  auto setPos = [pb](int v) {
    int prev = pb->value();
    pb->setValue(clampInt(v, pb->minimum(), pb->maximum()));
    return prev;
  };
  // The position stays where it was, brought into the new range (Qt would reset it
  // to the start when it falls outside).
  auto setRange = [pb](int lo, int hi) {
    int pos = pb->value();
    pb->setRange(lo, std::max(lo, hi));
    pb->setValue(clampInt(pos, pb->minimum(), pb->maximum()));
  };
  switch (msg) {
    case PBM_SETRANGE: {
      int prevLo = pb->minimum(), prevHi = pb->maximum();
      int lo = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      int hi = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
      setRange(lo, hi);
      return MAKELPARAM(prevLo, prevHi);
    }
    case PBM_SETRANGE32:
      setRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case PBM_SETPOS: return setPos(static_cast<int>(wParam));
    case PBM_DELTAPOS: return setPos(pb->value() + static_cast<int>(wParam));
    case PBM_GETPOS: return pb->value();
    case PBM_SETSTEP: {
      int prev = step_;
      step_ = static_cast<int>(wParam);
      return prev;
    }
    case PBM_STEPIT: {
      int prev = pb->value();
      int next = prev + step_;
      // Stepping past the end starts again from the beginning, as the classic bar does.
      if (next > pb->maximum()) next = pb->minimum() + (next - pb->maximum());
      pb->setValue(clampInt(next, pb->minimum(), pb->maximum()));
      return prev;
    }
    case PBM_GETRANGE: return wParam ? pb->minimum() : pb->maximum();
    default: return CWnd::DefWindowProc(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// CSpinButtonCtrl

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, ControlKind::UpDown, "", style, rect, parent, id);
}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
  WindowData* d = data();
  if (!d) return;
  d->udLower = lower;
  d->udUpper = upper;
  int mn = std::min(lower, upper), mx = std::max(lower, upper);
  d->udPos = clampInt(d->udPos, mn, mx);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  WindowData* d = data();
  lower = d ? d->udLower : 0;
  upper = d ? d->udUpper : 0;
}

DWORD CSpinButtonCtrl::GetRange() const {
  int lo, hi;
  GetRange(lo, hi);
  return static_cast<DWORD>(MAKELPARAM(hi, lo));
}

int CSpinButtonCtrl::SetPos(int pos) {
  WindowData* d = data();
  if (!d) return 0;
  int prev = d->udPos;
  int mn = std::min(d->udLower, d->udUpper), mx = std::max(d->udLower, d->udUpper);
  d->udPos = clampInt(pos, mn, mx);
  if ((d->style & UDS_SETBUDDYINT) && d->buddy) {
    if (CWnd* b = CWnd::FromHandle(d->buddy)) {
      b->SetWindowText(d->udBase == 16 ? wc::Format("0x%X", static_cast<unsigned>(d->udPos)) : std::to_string(d->udPos));
    }
  }
  return prev;
}

int CSpinButtonCtrl::GetPos() const {
  WindowData* d = data();
  if (!d) return 0;
  if ((d->style & UDS_SETBUDDYINT) && d->buddy) {
    if (CWnd* b = CWnd::FromHandle(d->buddy)) {
      std::string t = b->GetWindowText();
      char* end = nullptr;
      long v = std::strtol(t.c_str(), &end, d->udBase == 16 ? 16 : 10);
      if (end && end != t.c_str()) {
        int mn = std::min(d->udLower, d->udUpper), mx = std::max(d->udLower, d->udUpper);
        d->udPos = clampInt(static_cast<int>(v), mn, mx);
      }
    }
  }
  return d->udPos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  WindowData* d = data();
  if (!d) return nullptr;
  CWnd* prev = CWnd::FromHandle(d->buddy);
  d->buddy = buddy ? buddy->m_hWnd : 0;
  placeUpDown(d);
  return prev;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
  WindowData* d = data();
  return d ? CWnd::FromHandle(d->buddy) : nullptr;
}

int CSpinButtonCtrl::SetBase(int base) {
  WindowData* d = data();
  if (!d || (base != 10 && base != 16)) return 0;
  int prev = d->udBase;
  d->udBase = base;
  return prev;
}

// ---------------------------------------------------------------------------
// CTabCtrl

int CTabCtrl::InsertItem(int index, const std::string& text) {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->insertTab(index, ToQ(text)) : -1;
}
int CTabCtrl::GetItemCount() const {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->count() : 0;
}
int CTabCtrl::GetCurSel() const {
  auto* tb = qobject_cast<QTabBar*>(widget());
  return tb ? tb->currentIndex() : -1;
}
int CTabCtrl::SetCurSel(int index) {
  auto* tb = qobject_cast<QTabBar*>(widget());
  if (!tb || index < 0 || index >= tb->count()) return -1;
  int prev = tb->currentIndex();
  QSignalBlocker block(tb);
  tb->setCurrentIndex(index);
  return prev;
}
BOOL CTabCtrl::DeleteAllItems() {
  auto* tb = qobject_cast<QTabBar*>(widget());
  if (!tb) return FALSE;
  while (tb->count() > 0) tb->removeTab(0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CToolTipCtrl

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() {
  active_ = false;
  apply();
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) {
  if (m_hWnd || !parent) return FALSE;
  createWindow(nullptr, parent, 0, WS_POPUP, 0, kKindWindow);
  if (WindowData* d = data()) d->topLevel = false;
  return TRUE;
}

void CToolTipCtrl::apply() {
  for (const Tool& t : tools_) {
    WindowData* d = FindWindowData(t.hwnd);
    if (!d || !d->widget) continue;
    d->widget->setToolTip(active_ ? ToQ(t.text) : QString());
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text, LPCRECT, UINT_PTR id) {
  if (!tool || !tool->m_hWnd) return FALSE;
  for (Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) {
      t.text = text;
      apply();
      return TRUE;
    }
  }
  tools_.push_back(Tool{tool->m_hWnd, id, text});
  apply();
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, UINT textResourceId, LPCRECT rect, UINT_PTR id) {
  return AddTool(tool, LoadString(textResourceId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR id) {
  if (!tool) return;
  for (auto it = tools_.begin(); it != tools_.end(); ++it) {
    if (it->hwnd == tool->m_hWnd && it->id == id) {
      if (WindowData* d = FindWindowData(it->hwnd); d && d->widget) d->widget->setToolTip(QString());
      tools_.erase(it);
      return;
    }
  }
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* tool, UINT_PTR id) {
  if (!tool) return;
  for (Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) t.text = text;
  }
  apply();
}

std::string CToolTipCtrl::GetText(CWnd* tool, UINT_PTR id) const {
  if (!tool) return {};
  for (const Tool& t : tools_) {
    if (t.hwnd == tool->m_hWnd && t.id == id) return t.text;
  }
  return {};
}

void CToolTipCtrl::Activate(BOOL activate) {
  active_ = activate != FALSE;
  apply();
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
  int prev = maxWidth_;
  maxWidth_ = width;
  return prev;
}

}  // namespace wc::ui

/*
 * Builds dialogs from templates, runs them modally or modelessly, moves values between their
 * controls and the program's variables, and shows dialogs as pages under a tab row. DoModal and
 * Create both go through buildFromTemplate and then send WM_INITDIALOG; a modal run loops until
 * EndDialog records a result. UpdateData drives DoDataExchange in one of two directions, and a
 * failed check unwinds it with an exception that stops at UpdateData. A property sheet holds plain
 * pointers to its pages and builds a page's window when that page is first shown.
 */
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QStackedWidget>
#include <QTabBar>
#include <climits>
#include <cstdlib>

#include "platform/base/strutil.h"
#include "platform/ui/accessible.h"
#include "platform/ui/app.h"
#include "platform/ui/detail.h"
#include "platform/ui/msgbox.h"

namespace wc::ui {

namespace {
// Thrown by PrepareCtrl and Fail, caught by UpdateData. It carries no text because the user has
// been told by the time it is thrown.
struct DataExchangeFailure {};

// The low style bits mean a button type for buttons alone, so callers pair this with isButton.
UINT dialogButtonType(const WindowData* c) { return c ? (c->style & BS_TYPEMASK) : 0; }
bool isButton(const WindowData* c) { return c && c->kind == static_cast<int>(ControlKind::Button); }
}  // namespace

// ---------------------------------------------------------------------------
// Dialog hosts

void DialogHost::closeEvent(QCloseEvent* e) {
  // The program decides what closing means (WM_CLOSE); a disabled window or one
  // without a system menu cannot be closed by the user.
  e->ignore();
  WindowData* d = FindWindowData(hwnd);
  if (!d || d->destroying) return;
  if ((d->style & WS_DISABLED) || !(d->style & WS_SYSMENU)) return;
  // Sent as a system command, so the object can handle SC_CLOSE before it comes to WM_CLOSE.
  CWnd::Dispatch(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogHost::paintEvent(QPaintEvent* e) { QWidget::paintEvent(e); }

void DialogHost::contextMenuEvent(QContextMenuEvent* e) {
  WindowData* d = FindWindowData(hwnd);
  if (!d || (d->style & WS_DISABLED)) return;
  // Screen coordinates, packed into 16 bits each: on a desktop with a monitor left of or above the
  // main one they can be negative and must be read back as signed.
  QPoint g = e->globalPos();
  CWnd::Dispatch(hwnd, WM_CONTEXTMENU, hwnd, MAKELPARAM(g.x(), g.y()));
}

// ---------------------------------------------------------------------------
// CDialog

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (modal_) uiLoop().endModal(*modal_, IDCANCEL);
}

const DialogTemplate* CDialog::GetTemplate() const { return Resources::instance().dialog(m_nIDTemplate); }

// Creates the window and its controls, but neither sends WM_INITDIALOG nor shows anything; that is
// the caller's part. The three checks come before the first widget is made, so a false return
// leaves no window behind. error may be null.
bool CDialog::buildFromTemplate(QWidget* parentWidget, bool child, std::string* error) {
  if (m_hWnd) {
    if (error) *error = wc::Format("dialog %u: the window exists already", m_nIDTemplate);
    return false;
  }
  const DialogTemplate* t = GetTemplate();
  if (!t) {
    if (error) *error = wc::Format("dialog %u: the template is missing", m_nIDTemplate);
    return false;
  }
  std::vector<std::string> faults = ValidateTemplate(*t, Resources::instance());
  if (!faults.empty()) {
    if (error) {
      std::string all;
      for (const auto& f : faults) all += (all.empty() ? "" : "\n") + f;
      *error = all;
    }
    return false;
  }
  EnsureQtApplication();
  DWORD style = t->style;
  // A page or child dialog may come from a template written as a popup; the two styles exclude
  // each other.
  if (child) style = (style | WS_CHILD) & ~WS_POPUP;
  auto* w = new DialogHost(parentWidget);
  w->setAutoFillBackground(true);
  if (!child) {
    Qt::WindowFlags f = (t->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Dialog;
    // CustomizeWindowHint switches off Qt's default title bar buttons, so a dialog gets a close
    // button only when its style has WS_SYSMENU, matching the test in closeEvent.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) && !(t->exStyle & WS_EX_TOOLWINDOW)) f |= Qt::WindowMinimizeButtonHint;
    if (t->exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(f);
  }
  // Template coordinates are in dialog units that scale with the dialog font, so the units must be
  // known before any size or control position is computed.
  base_ = BaseUnitsFor(t->fontName, t->fontSize);
  w->setFont(DialogFont(t->fontName, t->fontSize));
  // Created hidden even when the template says WS_VISIBLE: OnInitDialog can then fill the controls
  // before the user sees them.
  createWindow(w, m_pParentWnd, 0, style & ~WS_VISIBLE, t->exStyle, kKindDialog);
  WindowData* d = data();
  d->base = base_;
  d->text = t->caption;
  ApplyWindowText(d);
  QSize size(DuToPxX(t->cx, base_), DuToPxY(t->cy, base_));
  // A page is sized by the sheet's stack and must stay resizable; a dialog of its own keeps the
  // template's size.
  if (child) w->resize(size);
  else w->setFixedSize(size);
  defId_ = 0;
  for (const ControlTemplate& c : t->controls) {
    QRect px(DuToPxX(c.x, base_), DuToPxY(c.y, base_), DuToPxX(c.cx, base_), DuToPxY(c.cy, base_));
    HWND h = CreateTemplateControl(this, c, px);
    WindowData* cd = FindWindowData(h);
    // The first default push button of the template gives the default id; later ones do not
    // replace it. 0 means there is none.
    if (isButton(cd) && dialogButtonType(cd) == BS_DEFPUSHBUTTON && !defId_) defId_ = cd->id;
  }
  // Group boxes are frames behind the controls they surround.
  for (HWND h : d->children) {
    WindowData* cd = FindWindowData(h);
    // Siblings stack in creation order, so a group box listed after its controls would otherwise
    // cover them and take their clicks.
    if (isButton(cd) && dialogButtonType(cd) == BS_GROUPBOX && cd->widget) cd->widget->lower();
  }
  NameControlsForAccessibility(this);
  w->setAccessibleName(ToQ(t->caption));
  w->setObjectName(ToQ(DialogObjectName(t->id)));
  // For a top-level dialog the style bit alone is set here; closeEvent and contextMenuEvent test
  // that bit.
  if (style & WS_DISABLED) {
    d->style |= WS_DISABLED;
    if (child) w->setEnabled(false);
  }
  return true;
}

// Returns the result given to EndDialog, -1 when the window cannot be built (the reason is shown
// first), or IDCANCEL when the program is ending. The ModalRun lives on this stack frame, so
// modal_ is valid only until the loop has been left.
INT_PTR CDialog::DoModal() {
  // The program is ending: nothing new is shown.
  if (AllModalRunsEnding()) return IDCANCEL;
  std::string error;
  QWidget* parentWidget = m_pParentWnd ? m_pParentWnd->widget() : nullptr;
  if (!buildFromTemplate(parentWidget, false, &error)) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return -1;
  }
  ModalRun run;
  run.what = wc::Format("dialog %u \"%s\"", m_nIDTemplate, GetWindowText().c_str());
  modal_ = &run;
  // Lets the program's shutdown cancel this dialog from outside. It must be removed before the
  // function returns, because the callback refers to this object.
  const int ender = AddModalEnder([this] { EndDialog(IDCANCEL); });
  UiLoop& loop = uiLoop();
  loop.enterModal();
  QWidget* w = widget();
  // Qt applies modality when a window is shown, so it is set before OnInitDialog gets a chance to
  // show it.
  w->setWindowModality(Qt::ApplicationModal);
  LRESULT focusDefault = SendMessage(WM_INITDIALOG, 0, 0);
  // OnInitDialog may have called EndDialog or destroyed the window; then nothing is shown and no
  // loop runs.
  if (!run.ended && data()) {
    WindowData* d = data();
    if (const DialogTemplate* t = GetTemplate(); t && (t->style & DS_CENTER)) CenterWindow();
    // Shown at the first idle moment unless OnInitDialog showed it already, or hid
    // it on purpose (a program that starts behind its notification icon).
    if (!(d->style & WS_VISIBLE) && !d->hiddenByShowWindow) ShowWindow(SW_SHOWNORMAL);
    // TRUE from OnInitDialog leaves the focus to the dialog: with the focus on none of its tab
    // stops, this picks the first. FALSE keeps the focus where the handler put it.
    if (focusDefault) NextDlgCtrl();
    // The responder can end the run itself, hence the second test of run.ended before the real
    // loop starts.
    if (VirtualLoop* vl = virtualLoop(); vl && !run.ended) vl->runDialogResponder(*this);
    if (!run.ended) loop.runModal(run);
  }
  loop.leaveModal();
  RemoveModalEnder(ender);
  modal_ = nullptr;
  int result = run.result;
  // EndDialog only hides the window. Destroying it here, after the loop, lets the handler that
  // called EndDialog go on using the window and its controls.
  DestroyWindow();
  return result;
}

// Makes a modeless dialog. A zero id or null parent keeps the one given to the constructor. The
// answer to WM_INITDIALOG is ignored, so the focus does not move, and the result is FALSE if that
// handler destroyed the window.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (templateId) m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  const DialogTemplate* t = GetTemplate();
  bool child = t && (t->style & WS_CHILD);
  std::string error;
  QWidget* parentWidget = m_pParentWnd ? m_pParentWnd->widget() : nullptr;
  if (!buildFromTemplate(parentWidget, child, &error)) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  SendMessage(WM_INITDIALOG, 0, 0);
  if (data() && t && (t->style & WS_VISIBLE)) ShowWindow(SW_SHOWNA);
  return data() ? TRUE : FALSE;
}

// Ends a modal run with result, or merely hides a modeless dialog, whose result is dropped and
// whose window still has to be destroyed by its owner.
void CDialog::EndDialog(int result) {
  if (modal_) {
    if (modal_->ended) return;  // the first EndDialog decides the result
    uiLoop().endModal(*modal_, result);
    if (QWidget* w = widget()) w->hide();
    if (WindowData* d = data()) d->style &= ~WS_VISIBLE;
  } else if (QWidget* w = widget()) {
    w->hide();
    if (WindowData* d = data()) d->style &= ~WS_VISIBLE;
  }
}

// Loads the controls from the variables. An override that skips this call leaves controls unfilled
// and DDX_Control members unbound until the first UpdateData.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// A failed check keeps the dialog open, with the focus on the control that Fail chose.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// TRUE reads the controls into the variables, FALSE writes the variables to the controls. There is
// no rollback: when the third field fails its check, the first two variables already hold their
// new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (!data()) return FALSE;
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

// The BOOL from OnInitDialog becomes the message's result, which DoModal reads as the answer to
// who sets the focus.
BOOL CDialog::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_INITDIALOG) {
    // A registered handler for WM_INITDIALOG still wins.
    if (CWnd::OnWndMsg(msg, wParam, lParam, result)) return TRUE;
    *result = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // BN_CLICKED is 0, which a menu command carries too; 1 marks a command from an accelerator key.
  // Other notifications from a control with id IDOK or IDCANCEL must not close the dialog.
  if (code != BN_CLICKED && code != 1) return FALSE;
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT CDialog::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    // Closing a dialog is its Cancel command, unless its Cancel button is disabled.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel && !cancel->IsWindowEnabled()) return 0;
    // Going through WM_COMMAND instead of calling OnCancel gives the program's own IDCANCEL
    // handler its turn first, as OnCommand does for a click.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel ? static_cast<LPARAM>(cancel->m_hWnd) : 0);
    return 0;
  }
  return CWnd::DefWindowProc(msg, wParam, lParam);
}

UINT CDialog::GetDefID() const { return defId_; }

// Moves the default look from the old button to the new one. Only plain and default push buttons
// change style, so a check box keeps its type; the id is stored even if no such button exists.
void CDialog::SetDefID(UINT id) {
  if (auto* old = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(defId_)))) {
    if ((old->GetButtonStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) old->SetButtonStyle(BS_PUSHBUTTON);
  }
  defId_ = id;
  if (auto* now = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)))) {
    if ((now->GetButtonStyle() & BS_TYPEMASK) == BS_PUSHBUTTON) now->SetButtonStyle(BS_DEFPUSHBUTTON);
  }
}

// An id without a button still goes out as a click command, so PressButton(IDCANCEL) works in a
// dialog that has no Cancel button.
void CDialog::PressButton(int id) {
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) {
    b->Click();
    return;
  }
  SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
}

void CDialog::GotoDlgCtrl(CWnd* ctl) {
  if (!ctl) return;
  ctl->SetFocus();
  // With the whole text selected, the next key typed replaces it.
  if (auto* e = dynamic_cast<CEdit*>(ctl)) e->SetSel(0, -1);
}

namespace {
// The dialog's tab stops (creation order) that can take the focus now.
std::vector<WindowData*> tabStops(const CDialog* dlg) {
  std::vector<WindowData*> stops;
  WindowData* d = dlg->data();
  if (!d) return stops;
  for (HWND h : d->children) {
    WindowData* c = FindWindowData(h);
    // Tests the style bits and not the widget's visibility: Qt reports a child as invisible until
    // its window is shown, and DoModal's caller may ask before that.
    if (c && c->widget && (c->style & WS_TABSTOP) && !(c->style & WS_DISABLED) && (c->style & WS_VISIBLE)) {
      stops.push_back(c);
    }
  }
  return stops;
}

// The stop step places after the one whose window is from (wrapping around), or
// the first (last) when from is none of them.
WindowData* stepStops(const std::vector<WindowData*>& stops, HWND from, int step) {
  if (stops.empty()) return nullptr;
  int at = -1;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (stops[i]->hwnd == from) at = static_cast<int>(i);
  }
  int n = static_cast<int>(stops.size());
  // Adding n before the second remainder keeps the index from going negative: with 3 stops, at 0
  // and step -1, (-1 % 3 + 3) % 3 gives 2, the last stop.
  int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  return stops[static_cast<std::size_t>(next)];
}

// Moves the focus along the dialog's tab stops, wrapping around.
void moveFocus(CDialog* dlg, int step) {
  WindowData* to = stepStops(tabStops(dlg), HandleOfWidget(QApplication::focusWidget()), step);
  // The Tab reason makes a line edit select its text, as it does when the user presses Tab.
  if (to) to->widget->setFocus(Qt::TabFocusReason);
}
}  // namespace

// Only looks the stop up; the focus stays. A null ctl, or one that cannot take the focus now,
// gives the first stop, or the last with previous. Null when the dialog has no stops.
CWnd* CDialog::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const {
  WindowData* to = stepStops(tabStops(this), ctl ? ctl->m_hWnd : 0, previous ? -1 : +1);
  return to ? CWnd::FromHandle(to->hwnd) : nullptr;
}

void CDialog::NextDlgCtrl() { moveFocus(this, +1); }
void CDialog::PrevDlgCtrl() { moveFocus(this, -1); }

// ---------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int id) {
  // Does not return for a missing control: it reports the id and throws, so the caller gets the
  // handle of an existing control.
  CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  if (!c) {
    AfxMessageBox(wc::Format("Control %d is missing from the window.", id), MB_OK | MB_ICONERROR);
    throw DataExchangeFailure{};
  }
  // Fail and DDV_MaxChars act on this control, so a DDV call has to follow the DDX call for the
  // same field directly.
  lastCtrl_ = c->m_hWnd;
  lastIsEdit_ = false;
  return lastCtrl_;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears it.
  lastIsEdit_ = true;
  return h;
}

// Never returns. Code after a call to it, such as the assignment in exchangeInteger, does not run
// for bad input.
void CDataExchange::Fail() {
  if (CWnd* c = CWnd::FromHandle(lastCtrl_)) {
    c->SetFocus();
    if (lastIsEdit_) {
      if (auto* e = dynamic_cast<CEdit*>(c)) e->SetSel(0, -1);
    }
  }
  throw DataExchangeFailure{};
}

namespace {
std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A whole-text integer in [lo, hi]; false for anything else.
bool parseInteger(const std::string& text, long long lo, long long hi, long long* out) {
  // Blanks around the number are accepted, anything else beside the digits and one leading sign is
  // not: " -5 " gives -5, "12a" and "+" fail. On failure *out is untouched.
  std::string t = trimmed(text);
  if (t.empty()) return false;
  std::size_t i = 0;
  bool neg = false;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // Checked after each digit, so the next v * 10 cannot overflow. The cap lies well above
    // UINT_MAX, the largest limit passed in here, so no valid number is lost to it.
    if (v > (1LL << 40)) return false;
  }
  if (neg) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

CWnd* control(CDataExchange*, HWND h) { return CWnd::FromHandle(h); }

// Shared by the integer overloads below. lo and hi must fit T, which makes the cast lossless. For
// a BYTE, "300" brings up the prompt and the variable keeps its old value.
template <class T>
void exchangeInteger(CDataExchange* dx, int id, T& value, long long lo, long long hi, const char* prompt) {
  HWND h = dx->PrepareEditCtrl(id);
  CWnd* c = control(dx, h);
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    if (!parseInteger(c->GetWindowText(), lo, hi, &v)) {
      AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    c->SetWindowText(std::to_string(static_cast<long long>(value)));
  }
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND h = dx->PrepareEditCtrl(id);
  CWnd* c = control(dx, h);
  if (dx->m_bSaveAndValidate) value = c->GetWindowText();
  else c->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  exchangeInteger(dx, id, value, INT_MIN, INT_MAX, "Please enter an integer.");
}
// The range begins at 0, so "0" is taken and "-1" brings up the prompt.
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  exchangeInteger(dx, id, value, 0, UINT_MAX, "Please enter a positive integer.");
}
// Limited to the range of int, also where long has 64 bits.
void DDX_Text(CDataExchange* dx, int id, long& value) {
  exchangeInteger(dx, id, value, INT_MIN, INT_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, unsigned long& value) {
  exchangeInteger(dx, id, value, 0, UINT_MAX, "Please enter a positive integer.");
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
  exchangeInteger(dx, id, value, SHRT_MIN, SHRT_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
  exchangeInteger(dx, id, value, 0, 255, "Please enter an integer between 0 and 255.");
}

// The index is -1 when nothing is selected, and loading -1 clears the selection. A control that is
// no combo box is passed over without an error.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  auto* cb = dynamic_cast<CComboBox*>(control(dx, h));
  if (!cb) return;
  if (dx->m_bSaveAndValidate) index = cb->GetCurSel();
  else cb->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
  HWND h = dx->PrepareCtrl(id);
  auto* cb = dynamic_cast<CComboBox*>(control(dx, h));
  if (!cb) return;
  if (dx->m_bSaveAndValidate) {
    // Takes the displayed text, so text typed into an editable combo box is saved even when the
    // list does not contain it.
    value = cb->GetWindowText();
  } else if (cb->SelectString(-1, value) == CB_ERR) {
    cb->SetWindowText(value);
  }
}

// id names the first radio button of a group, and index is a position among the group's radio
// buttons. With three of them and the last one checked, saving gives 2; with none checked it gives
// -1, and loading -1 clears them.
void DDX_Radio(CDataExchange* dx, int id, int& index) {
  HWND first = dx->PrepareCtrl(id);
  WindowData* fd = FindWindowData(first);
  WindowData* parent = fd ? FindWindowData(fd->parent) : nullptr;
  if (!parent) return;
  auto it = std::find(parent->children.begin(), parent->children.end(), first);
  if (dx->m_bSaveAndValidate) index = -1;
  int n = 0;
  for (; it != parent->children.end(); ++it) {
    WindowData* c = FindWindowData(*it);
    if (!c) continue;
    // The first button normally carries WS_GROUP itself and must not end its own group; the next
    // control with the style begins another one.
    if (*it != first && (c->style & WS_GROUP)) break;
    DWORD t = c->style & BS_TYPEMASK;
    // Labels or edits standing between the radio buttons are skipped without being counted, so
    // they do not shift the index.
    if (!isButton(c) || (t != BS_RADIOBUTTON && t != BS_AUTORADIOBUTTON)) continue;
    auto* b = dynamic_cast<CButton*>(c->object);
    if (!b) continue;
    if (dx->m_bSaveAndValidate) {
      if (b->GetCheck() == BST_CHECKED && index < 0) index = n;
    } else {
      b->SetCheck(n == index ? BST_CHECKED : BST_UNCHECKED);
    }
    ++n;
  }
}

// The value is the check state itself, so a three-state box can also give 2 (BST_INDETERMINATE).
void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  auto* b = dynamic_cast<CButton*>(control(dx, h));
  if (!b) return;
  if (dx->m_bSaveAndValidate) value = b->GetCheck();
  else b->SetCheck(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& ctl) {
  // DoDataExchange runs on each UpdateData, but binding must happen once; a bound object is left
  // alone. This return also leaves the last prepared control unchanged.
  if (ctl.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  ctl.SubclassWindow(h);
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    // Limits the edit prepared last.
    if (auto* e = dynamic_cast<CEdit*>(CWnd::FromHandle(dx->lastControl()))) e->SetLimitText(static_cast<UINT>(maxChars));
    return;
  }
  // Still needed beside the limit set on loading: that limit holds for typing and pasting, while
  // text set by the program can be longer.
  if (static_cast<int>(value.size()) > maxChars) {
    AfxMessageBox(wc::Format("Enter no more than %d characters.", maxChars), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

// Both bounds are allowed values. It runs after the DDX call has stored the number, so a rejected
// value remains in the variable. Nothing is checked on loading.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
  if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    AfxMessageBox(wc::Format("Please enter an integer between %d and %d.", minVal, maxVal), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
  if (dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    AfxMessageBox(wc::Format("Please enter an integer between %u and %u.", minVal, maxVal), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

// ---------------------------------------------------------------------------
// Property pages

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), captionId_(captionId) {}

// Later activations reload the controls from the variables, so a page shows what other pages
// changed meanwhile. FALSE from an override refuses the activation.
BOOL CPropertyPage::OnSetActive() {
  // The first activation follows OnInitDialog, which has filled the controls already.
  if (firstSetActive_) firstSetActive_ = false;
  else UpdateData(FALSE);
  return TRUE;
}

// Saves the page as it is left. FALSE, as after a failed check, keeps the user on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// The caption resource wins over the template's caption, which also serves when the string is
// empty.
std::string CPropertyPage::GetTitle() const {
  if (captionId_) {
    std::string s = LoadString(captionId_);
    if (!s.empty()) return s;
  }
  const DialogTemplate* t = GetTemplate();
  return t ? t->caption : std::string();
}

// The widgets are children of host, which Qt deletes along with its parent; the QPointers then
// turn null, which the tests before their use rely on.
struct CPropertySheet::Impl {
  QPointer<QWidget> host;
  QPointer<QTabBar> tabs;
  QPointer<QFrame> frame;
  QPointer<QStackedWidget> stack;
};

// The parent that counts is the one given to Create. selectPage is not checked here; Create falls
// back to page 0 if it is out of range.
CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage)
    : impl_(std::make_unique<Impl>()), selectPage_(selectPage), caption_(caption) {
  (void)parent;
}

CPropertySheet::~CPropertySheet() {
  // Pages may be gone already (they are often members destroyed first).
  pages_.clear();
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (pages_[static_cast<std::size_t>(i)] == page) return i;
  }
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }
// Before the window exists this is the page that Create will open.
int CPropertySheet::GetActiveIndex() const { return m_hWnd ? active_ : static_cast<int>(selectPage_); }

void CPropertySheet::AddPage(CPropertyPage* page) { InsertPage(GetPageCount(), page); }

// Does not take ownership of the page. A null page or one already in the sheet is ignored, and the
// index is brought into range. Without a window only the list changes; Create makes the tabs
// later.
void CPropertySheet::InsertPage(int index, CPropertyPage* page) {
  if (!page || GetPageIndex(page) >= 0) return;
  index = std::max(0, std::min(index, GetPageCount()));
  pages_.insert(pages_.begin() + index, page);
  page->sheet_ = this;
  if (!m_hWnd) return;
  // Keeps active_ on the same page: with page 1 active, an insertion at 0 makes it 2. An active_
  // of -1 stays, and the new page is then shown.
  if (active_ >= index) ++active_;
  addTab(index, page);
  fitToPages();
  if (active_ < 0) showPage(index);
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

// The page leaves without being asked through OnKillActive, so its unsaved input is dropped.
// Removing page 0 of 3 while it is active: page 1 is shown, the list shrinks, and active_ goes
// from 1 to 0.
void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
  if (m_hWnd && index == active_) {
    // Another page takes over before this one goes: the next one, else the one before.
    int next = index + 1 < GetPageCount() ? index + 1 : index - 1;
    if (next >= 0) showPage(next);
    else active_ = -1;
  }
  pages_.erase(pages_.begin() + index);
  if (m_hWnd && impl_->tabs) {
    if (active_ > index) --active_;
    // removeTab can emit currentChanged, which would run userSelected while the list and the tabs
    // disagree.
    QSignalBlocker block(impl_->tabs);
    impl_->tabs->removeTab(index);
    if (active_ >= 0) impl_->tabs->setCurrentIndex(active_);
  }
  page->sheet_ = nullptr;
  if (page->m_hWnd) page->DestroyWindow();
  // If the page is added again, its first activation counts as a first one.
  page->firstSetActive_ = true;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

// Without a window the choice is just remembered for Create. Otherwise the current page may refuse
// through OnKillActive. Choosing the active page again succeeds without calling either page.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    selectPage_ = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == active_) return TRUE;
  if (CPropertyPage* cur = GetActivePage(); cur && cur->m_hWnd && !cur->OnKillActive()) return FALSE;
  return changeTo(index) ? TRUE : FALSE;
}

// Called after the tab row has already moved, so a refusal has to move it back, with signals
// blocked to keep this from being entered again.
void CPropertySheet::userSelected(int index) {
  if (index == active_ || index < 0) return;
  CPropertyPage* cur = GetActivePage();
  if (cur && cur->m_hWnd && !cur->OnKillActive()) {
    QSignalBlocker block(impl_->tabs);
    impl_->tabs->setCurrentIndex(active_);
    return;
  }
  changeTo(index);
}

// Showing the old page again also moves the tab back and calls its OnSetActive once more. The same
// path serves a page whose window could not be built.
bool CPropertySheet::changeTo(int index) {
  int old = active_;
  if (showPage(index)) return true;
  // The page refused to become active: the page that was active comes back.
  CPropertyPage* prev = GetPage(old);
  if (old != index && prev && prev->m_hWnd) showPage(old);
  return false;
}

// Builds a page on its first showing, so pages never visited have no window and get no
// OnInitDialog. The handle is tested at the end because OnInitDialog may destroy the window.
bool CPropertySheet::ensureCreated(CPropertyPage* page) {
  if (page->m_hWnd) return true;
  page->m_pParentWnd = this;
  std::string error;
  if (!page->buildFromTemplate(impl_->stack, true, &error)) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return false;
  }
  impl_->stack->addWidget(page->widget());
  page->firstSetActive_ = true;
  page->SendMessage(WM_INITDIALOG, 0, 0);
  return page->m_hWnd != 0;
}

bool CPropertySheet::showPage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page || !impl_->stack || !ensureCreated(page)) return false;
  CPropertyPage* old = GetActivePage();
  // Set before the tab, the stack and OnSetActive, so a page that asks for the active page in
  // OnSetActive finds itself.
  active_ = index;
  {
    QSignalBlocker block(impl_->tabs);
    impl_->tabs->setCurrentIndex(index);
  }
  impl_->stack->setCurrentWidget(page->widget());
  // The style bit is kept by hand beside the widget's state, since show and hide are called on the
  // widget directly.
  if (WindowData* d = page->data()) d->style |= WS_VISIBLE;
  page->widget()->show();
  if (old && old != page && old->data()) {
    old->data()->style &= ~WS_VISIBLE;
    if (old->widget()) old->widget()->hide();
  }
  // A refusal comes when the page is already on view; changeTo brings the old one back, while
  // other callers leave the page as it is.
  return page->OnSetActive() != FALSE;
}

void CPropertySheet::addTab(int index, CPropertyPage* page) {
  if (!impl_->tabs) return;
  // Inserting the first tab makes it current, and that must not count as a choice by the user.
  QSignalBlocker block(impl_->tabs);
  impl_->tabs->insertTab(index, ToQ(page->GetTitle()));
  if (active_ >= 0) impl_->tabs->setCurrentIndex(active_);
}

namespace {
// The sheet's tab row, every tab in view without scroll arrows whatever the style:
// when the row is wider than the pages (a style with wide tabs, such as Adwaita's),
// the tabs give up room beside their texts, each in proportion to what it has, and
// if even that is not enough the texts are elided.
class SheetTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;
  void fitTo(int width) {
    // Clears the cuts of an earlier fit; the natural widths below come from the base class and so
    // never include a cut.
    cut_.assign(static_cast<std::size_t>(count()), 0);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    int natural = 0;
    for (int i = 0; i < count(); ++i) natural += QTabBar::tabSizeHint(i).width();
    const int over = natural - width;
    if (count() == 0 || over <= 0) return;
    // Measured only for a row that does not fit: the bold font it takes is loaded
    // for nothing otherwise.
    int spare = 0;
    for (int i = 0; i < count(); ++i) spare += spareRoom(i);
    if (over > spare) {
      setElideMode(Qt::ElideRight);
      setUsesScrollButtons(false);
      return;
    }
    // Each tab gives up its share of the room beside the texts.
    for (int i = 0; i < count(); ++i)
      cut_[static_cast<std::size_t>(i)] = (over * spareRoom(i) + spare - 1) / spare;
  }

 protected:
  QSize tabSizeHint(int index) const override {
    QSize s = QTabBar::tabSizeHint(index);
    // Qt may ask for a tab added since the last fitTo, which has no cut yet.
    if (index >= 0 && static_cast<std::size_t>(index) < cut_.size()) s.setWidth(s.width() - cut_[static_cast<std::size_t>(index)]);
    return s;
  }

 private:
  // The room beside the tab's text (measured bold: styles draw tab texts so).
  int spareRoom(int index) const {
    QFont bold = font();
    bold.setBold(true);
    const int text = std::max(fontMetrics().horizontalAdvance(tabText(index)),
                              QFontMetrics(bold).horizontalAdvance(tabText(index)));
    // Some room always stays beside the text: a tab 90 wide with a text of 60 can give up 20.
    return std::max(0, QTabBar::tabSizeHint(index).width() - text - kTextRoom);
  }
  static constexpr int kTextRoom = 10;
  std::vector<int> cut_;
};
}  // namespace

// Sizes the sheet for its largest page from the templates alone, so pages not yet built count too
// and switching never resizes it. For pages of 300 by 200 and tabs 30 high, the host becomes 308
// by 238.
void CPropertySheet::fitToPages() {
  if (!impl_->host || !impl_->tabs || !impl_->frame || !impl_->stack) return;
  int w = 0, h = 0;
  for (CPropertyPage* p : pages_) {
    const DialogTemplate* t = p->GetTemplate();
    if (!t) continue;
    DialogBaseUnits b = BaseUnitsFor(t->fontName, t->fontSize);
    w = std::max(w, DuToPxX(t->cx, b));
    h = std::max(h, DuToPxY(t->cy, b));
  }
  const int margin = 4;
  int tabH = impl_->tabs->sizeHint().height();
  int totalW = w + 2 * margin;
  static_cast<SheetTabBar*>(impl_->tabs.data())->fitTo(totalW);
  impl_->tabs->setGeometry(0, 0, totalW, tabH);
  // Starts one pixel up, under the tab row, so the two join without a gap. The stack's position
  // below is relative to this frame.
  impl_->frame->setGeometry(0, tabH - 1, totalW, h + 2 * margin + 1);
  impl_->stack->setGeometry(margin, margin, w, h);
  impl_->host->resize(totalW, tabH + h + 2 * margin);
}

// Fails when the sheet already has a window or the parent has none. Tabs are made for the pages
// added so far, but just the first page to show is built.
BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  if (m_hWnd || !parent || !parent->widget()) return FALSE;
  auto* host = new Host<QWidget>(parent->widget());
  impl_->host = host;
  impl_->tabs = new SheetTabBar(host);
  impl_->tabs->setUsesScrollButtons(true);
  impl_->tabs->setExpanding(false);
  impl_->tabs->setDrawBase(false);
  impl_->frame = new QFrame(host);
  impl_->frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  impl_->stack = new QStackedWidget(impl_->frame);
  host->setAccessibleName(ToQ(caption_.empty() ? std::string("Pages") : caption_));
  createWindow(host, parent, 0, (style | WS_CHILD) & ~WS_POPUP, exStyle, kKindSheet);
  WindowData* d = data();
  d->base = parent->data() ? parent->data()->base : DialogBaseUnits{};
  // Using host as the context ends the connection when host is deleted. The addTab calls below
  // block signals, so they do not trigger it.
  QObject::connect(impl_->tabs, &QTabBar::currentChanged, host, [this](int i) { userSelected(i); });
  for (int i = 0; i < GetPageCount(); ++i) addTab(i, pages_[static_cast<std::size_t>(i)]);
  fitToPages();
  host->setVisible(style & WS_VISIBLE);
  if (!(style & WS_VISIBLE)) d->style &= ~WS_VISIBLE;
  if (GetPageCount() > 0) {
    int first = static_cast<int>(selectPage_) < GetPageCount() ? static_cast<int>(selectPage_) : 0;
    showPage(first);
  }
  return TRUE;
}

// Resets the sheet so that Create can be called again: pages start with a fresh first activation,
// and the new Impl holds no widgets. selectPage_ is kept, so the sheet reopens on that page and
// not on the one last active.
BOOL CPropertySheet::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  for (CPropertyPage* p : pages_) {
    p->firstSetActive_ = true;
  }
  active_ = -1;
  BOOL r = CWnd::DestroyWindow();
  impl_ = std::make_unique<Impl>();
  return r;
}

}  // namespace wc::ui

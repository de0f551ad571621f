// The editable list and its two in-place editors on the virtual clock, driven by
// real mouse and key events on their widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

#include "controls/CellEditList.h"
#include "controls/ChoiceCellCombo.h"
#include "controls/HexCellEdit.h"
#include "platform/ui/celledit.h"

namespace {

constexpr UINT kDialog = 9400;
constexpr int IDC_LIST = 100;
constexpr int IDC_OTHER = 101;
constexpr UINT IDC_DEFAULT = 102;

// The owner of the list, as a page would be: records the notifications that are
// not reflected to the list and the presses of its default button.
class OwnerDlg : public CDialog {
 public:
  OwnerDlg() : CDialog(kDialog) {
    ON_BN_CLICKED(IDC_DEFAULT, &OwnerDlg::OnDefault);
  }
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_LIST, list); }
  // Records the end-of-edit notifications that no list took as reflected.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (CDialog::OnNotify(wParam, lParam, result)) return TRUE;
    const auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->code == LVN_ENDLABELEDIT) {
      const auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
      endEdits.push_back(info->item);
      endEditSenders.push_back({hdr->hwndFrom, hdr->idFrom, static_cast<UINT>(wParam)});
    }
    return FALSE;
  }
  void OnDefault() { ++defaultPresses; }
  struct Sender {
    HWND from;
    UINT_PTR id;
    UINT wParamId;
  };
  CCellEditList list;
  std::vector<LVITEM> endEdits;
  std::vector<Sender> endEditSenders;
  int defaultPresses = 0;
};

class CellEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    InstallLoop(&loop_);
    DialogTemplate t;
    t.id = kDialog;
    t.caption = "Cells";
    t.cx = 230;
    t.cy = 150;
    t.style = WS_POPUP | WS_CAPTION;
    t.controls = {
        {ControlKind::ListView, IDC_LIST, "", 5, 5, 180, 110, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
        {ControlKind::Button, IDC_OTHER, "Other", 5, 120, 50, 14, BS_PUSHBUTTON},
        {ControlKind::Button, static_cast<int>(IDC_DEFAULT), "Apply", 60, 120, 50, 14, BS_DEFPUSHBUTTON},
    };
    Resources::instance().addDialog(t);
    ASSERT_TRUE(dlg_.Create(kDialog));
    dlg_.ShowWindow(SW_SHOW);
    // Focus moves only inside the active window.
    dlg_.widget()->activateWindow();
    QCoreApplication::processEvents();
    CCellEditList& l = dlg_.list;
    l.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    l.InsertColumn(0, "Index", LVCFMT_LEFT, 50);
    l.InsertColumn(1, "MAC Address", LVCFMT_RIGHT, 140);
    l.InsertColumn(2, "Accept / Deny", LVCFMT_RIGHT, 110);
    for (int i = 0; i < 40; ++i) {
      l.InsertItem(i, std::to_string(i + 1));
      l.SetItemText(i, 2, "Deny");
    }
    l.SetItemText(0, 1, "00-0c-f1-10-20-01");
    l.SetColumnKindRule([](int c) { return c == 0 ? 2 : c == 2 ? 1 : 0; });
    l.SetChoices({"Accept", "Deny"});
  }
  void TearDown() override {
    loop_.runPending();
    dlg_.DestroyWindow();
    InstallLoop(nullptr);
  }

  QTreeWidget* Tree() { return qobject_cast<QTreeWidget*>(dlg_.list.widget()); }

  // A left click at a point of the list (its own coordinates), press and release.
  void ClickList(CPoint at) {
    QTreeWidget* tv = Tree();
    const QPoint vp = tv->viewport()->mapFrom(tv, QPoint(at.x, at.y));
    QMouseEvent press(QEvent::MouseButtonPress, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, vp, tv->viewport()->mapToGlobal(vp), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv->viewport(), &release);
  }
  void ClickCell(int row, int column) {
    CRect cell;
    ASSERT_TRUE(dlg_.list.GetSubItemRect(row, column, LVIR_BOUNDS, cell));
    if (column == 0) cell.right = cell.left + dlg_.list.GetColumnWidth(0);
    ClickList(cell.CenterPoint());
  }
  // A key press as the keyboard delivers it, to whatever has the focus.
  static void Key(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
  }
  static void Type(const std::string& text) {
    for (char c : text) {
      const QChar q = QChar::fromLatin1(c);
      Qt::Key k = static_cast<Qt::Key>(q.toUpper().unicode());
      Key(k, QString(q));
    }
  }
  CHexCellEdit* TextEditor() { return dynamic_cast<CHexCellEdit*>(dlg_.list.GetEditor()); }
  CChoiceCellCombo* ChoiceEditor() { return dynamic_cast<CChoiceCellCombo*>(dlg_.list.GetEditor()); }
  // The editor's rectangle in the list's coordinates.
  CRect EditorRect(CWnd* editor) {
    CRect r;
    editor->GetWindowRect(&r);
    dlg_.list.ScreenToClient(&r);
    return r;
  }

  VirtualLoop loop_;
  OwnerDlg dlg_;
};

TEST(HexCellEditText, TwelveCharactersBecomeSixPairs) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"twelve digits", "001122aabbcc", "00-11-22-aa-bb-cc"},
      {"letters keep their case", "001122AABBCC", "00-11-22-AA-BB-CC"},
      {"eleven stay", "001122aabbc", "001122aabbc"},
      {"thirteen stay", "001122aabbccd", "001122aabbccd"},
      {"empty stays", "", ""},
      {"already dashed stays", "00-11-22-aa-bb-cc", "00-11-22-aa-bb-cc"},
  };
  for (const Case& c : cases) EXPECT_EQ(CHexCellEdit::WithDashes(c.in), c.out) << c.name;
}

// What the user types into a MAC cell and what the cell holds after Enter.
TEST_F(CellEdit, TypingIntoTheMacColumn) {
  struct Case {
    const char* name;
    int row;
    std::vector<std::pair<Qt::Key, QString>> keys;  // beyond the typed text
    const char* typed;
    const char* cell;
  } cases[] = {
      {"twelve digits get dashes", 3, {}, "001122AABBCC", "00-11-22-AA-BB-CC"},
      {"eleven digits stay as typed", 4, {}, "001122aabbc", "001122aabbc"},
      {"only hexadecimal digits are taken", 5, {}, "0g1 z-2:3.x,4_", "01234"},
      {"the thirteenth digit is refused", 6, {}, "001122aabbccd", "00-11-22-aa-bb-cc"},
      {"backspace works", 7, {{Qt::Key_Backspace, "\b"}, {Qt::Key_5, "5"}}, "0011", "0015"},
      {"a stored address is edited without its dashes", 0, {{Qt::Key_End, ""}, {Qt::Key_Backspace, "\b"}, {Qt::Key_9, "9"}},
       "", "00-0c-f1-10-20-09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickCell(c.row, 1);
    CHexCellEdit* ed = TextEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->GetLimitText(), 12u);
    Type(c.typed);
    for (const auto& [key, text] : c.keys) Key(key, text);
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(TextEditor(), nullptr) << "Enter ends the edit";
    EXPECT_EQ(dlg_.list.GetItemText(c.row, 1), c.cell);
  }
  EXPECT_EQ(dlg_.defaultPresses, 0) << "Enter never reached the dialog's default button";
}

// Every way of pasting into a MAC cell passes the typing filter: only the
// hexadecimal digits of the pasted text go in, up to the typing limit, as if they
// had been typed. A drop is refused.
TEST_F(CellEdit, EveryPasteRoutePassesTheTypingFilter) {
  QClipboard* clip = QGuiApplication::clipboard();
  const bool selection = clip->supportsSelection();
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "zz--g-gg-"[i % 9];
  struct Route {
    const char* name;
    std::function<void(QLineEdit*)> paste;
    bool fromSelection;
    bool refused = false;  // nothing of it goes in
  } routes[] = {
      {"Ctrl+V", [](QLineEdit*) { Key(Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier); }, false},
      {"Shift+Insert", [](QLineEdit*) { Key(Qt::Key_Insert, QString(), Qt::ShiftModifier); }, false},
      {"middle click on the X selection",
       [](QLineEdit* le) {
         const QPoint at(2, le->height() / 2);
         QMouseEvent press(QEvent::MouseButtonPress, at, le->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                           Qt::NoModifier);
         QCoreApplication::sendEvent(le, &press);
         QMouseEvent release(QEvent::MouseButtonRelease, at, le->mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                             Qt::NoModifier);
         QCoreApplication::sendEvent(le, &release);
       },
       true},
      {"a drop",
       [](QLineEdit* le) {
         QMimeData data;
         data.setText(QGuiApplication::clipboard()->text());
         const QPointF at(2, le->height() / 2);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(le, &drop);
       },
       false, true},
      {"an input method's text",
       [](QLineEdit* le) {
         QInputMethodEvent im;
         im.setCommitString(QGuiApplication::clipboard()->text());
         QCoreApplication::sendEvent(le, &im);
       },
       false},
  };
  struct Text {
    const char* name;
    std::string pasted;
    const char* cell;
  } texts[] = {
      {"an address as the page shows it", "00-0c-f1-10-20-02", "00-0c-f1-10-20-02"},
      {"colons and blanks", " 00:0C:F1:AB:CD:EF\n", "00-0C-F1-AB-CD-EF"},
      {"no digit at all: 1,000 characters", thousand, ""},
      {"more digits than fit", "0011223344556677", "00-11-22-33-44-55"},
  };
  int row = 10;
  for (const Route& r : routes) {
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(r.name) + ", " + t.name);
      const QString text = QString::fromStdString(t.pasted);
      clip->setText(text, QClipboard::Clipboard);
      if (selection) clip->setText(text, QClipboard::Selection);
      ClickCell(row, 1);
      CHexCellEdit* ed = TextEditor();
      ASSERT_NE(ed, nullptr);
      auto* le = qobject_cast<QLineEdit*>(ed->widget());
      ASSERT_NE(le, nullptr);
      EXPECT_EQ(le->contextMenuPolicy(), Qt::NoContextMenu);
      EXPECT_FALSE(le->acceptDrops());
      r.paste(le);
      // Where there is no X selection (a display without one) a middle click pastes nothing.
      const std::string expected = r.refused || (r.fromSelection && !selection) ? "" : t.cell;
      EXPECT_EQ(CHexCellEdit::WithDashes(ed->GetWindowText()), expected);
      Key(Qt::Key_Return, "\r");
      EXPECT_EQ(dlg_.list.GetItemText(row, 1), expected);
      ++row;
    }
  }
  EXPECT_EQ(dlg_.defaultPresses, 0);
}

TEST_F(CellEdit, TheTextEditorOpensWithTheCellsDigitsAndTheCaretAtTheStart) {
  ClickCell(0, 1);
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->GetWindowText(), "000cf1102001");
  EXPECT_EQ(ed->GetDlgCtrlID(), static_cast<int>(CCellEditList::IDC_TEXT_EDITOR));
  EXPECT_EQ(CWnd::GetFocus(), ed);
  int start = -1, end = -1;
  ed->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(ed->GetStyle() & 0x3, ES_RIGHT) << "aligned as its column";
  Type("f");
  EXPECT_EQ(ed->GetWindowText(), "000cf1102001") << "twelve digits are the limit";
}

TEST_F(CellEdit, EscapeKeepsTheCellAndFocusLossCommits) {
  ClickCell(0, 1);
  Type("abc");
  Key(Qt::Key_Escape, QString(QChar(0x1B)));
  EXPECT_EQ(TextEditor(), nullptr);
  EXPECT_EQ(dlg_.list.GetItemText(0, 1), "00-0c-f1-10-20-01");
  ASSERT_EQ(dlg_.endEdits.size(), 0u) << "reflected to the list, not seen by the owner";

  ClickCell(2, 1);
  Type("0a0b0c0d0e0f");
  // A click elsewhere takes the focus away.
  dlg_.GetDlgItem(IDC_OTHER)->SetFocus();
  EXPECT_EQ(TextEditor(), nullptr);
  EXPECT_EQ(dlg_.list.GetItemText(2, 1), "0a-0b-0c-0d-0e-0f");
}

// The notification an editor sends comes from the list with the editor's id and
// reaches the list itself; an owner that does not reflect sees it as it is.
TEST_F(CellEdit, TheEndOfAnEditIsTheListViewsOwnNotification) {
  // Unbound from the list: the owner gets the notification.
  CCellEditList& l = dlg_.list;
  ClickCell(1, 1);
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  Type("0123");
  CWnd* listWnd = &l;
  const HWND listHandle = listWnd->m_hWnd;
  l.Detach();  // the owner now sees what reached the list
  dlg_.GetDlgItem(IDC_OTHER)->SetFocus();
  ASSERT_EQ(dlg_.endEdits.size(), 1u);
  EXPECT_EQ(dlg_.endEditSenders[0].from, listHandle);
  EXPECT_EQ(dlg_.endEditSenders[0].id, CCellEditList::IDC_TEXT_EDITOR);
  EXPECT_EQ(dlg_.endEditSenders[0].wParamId, static_cast<UINT>(IDC_LIST));
  EXPECT_EQ(dlg_.endEdits[0].iItem, 1);
  EXPECT_EQ(dlg_.endEdits[0].iSubItem, 1);
  EXPECT_TRUE(dlg_.endEdits[0].hasText);
  EXPECT_EQ(dlg_.endEdits[0].text, "0123");
  EXPECT_EQ(dlg_.endEdits[0].mask & LVIF_TEXT, LVIF_TEXT);
  EXPECT_TRUE(l.SubclassWindow(listHandle));
}

TEST_F(CellEdit, TheIndexColumnOpensNothing) {
  ClickCell(4, 0);
  EXPECT_EQ(dlg_.list.GetEditor(), nullptr);
  EXPECT_EQ(dlg_.list.GetSelectionMark(), 4) << "the click marks the row";
  EXPECT_EQ(CWnd::GetFocus(), &dlg_.list);
}

TEST_F(CellEdit, TheEditorLiesExactlyOverTheCell) {
  CCellEditList& l = dlg_.list;
  ClickCell(2, 1);
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  CRect cell;
  ASSERT_TRUE(l.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
  EXPECT_EQ(EditorRect(ed), cell);
  Key(Qt::Key_Escape, QString(QChar(0x1B)));

  // The last column reaches past the client area: the editor stops at its edge.
  l.SetColumnWidth(2, 150);
  ClickCell(2, 2);
  CChoiceCellCombo* combo = ChoiceEditor();
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(l.GetSubItemRect(2, 2, LVIR_BOUNDS, cell));
  const CRect placed = EditorRect(combo);
  EXPECT_EQ(placed.left, cell.left);
  EXPECT_EQ(placed.top, cell.top);
  EXPECT_EQ(placed.right, ListClientRect(l).right);
  EXPECT_LT(placed.right, cell.left + l.GetColumnWidth(2));
}

// A row partly below the visible rows is scrolled fully into view first; the
// editor opens at the cell's new place.
TEST_F(CellEdit, ARowPartlyOutOfViewIsScrolledInBeforeTheEditorOpens) {
  CCellEditList& l = dlg_.list;
  const CRect client = ListClientRect(l);
  int partial = -1;
  CRect cell;
  for (int r = 0; r < l.GetItemCount(); ++r) {
    ASSERT_TRUE(l.GetSubItemRect(r, 1, LVIR_BOUNDS, cell));
    if (cell.top < client.bottom && cell.bottom > client.bottom) {
      partial = r;
      break;
    }
  }
  ASSERT_GE(partial, 0) << "a row is cut by the list's bottom edge";
  const int topBefore = l.GetTopIndex();
  ClickList(CPoint(cell.left + 20, client.bottom - 2));
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->Row(), partial);
  EXPECT_GT(l.GetTopIndex(), topBefore);
  ASSERT_TRUE(l.GetSubItemRect(partial, 1, LVIR_BOUNDS, cell));
  EXPECT_LE(cell.bottom, client.bottom) << "fully visible";
  EXPECT_EQ(EditorRect(ed), cell);
}

// A cell whose left edge is scrolled off to the left: the list scrolls back by
// that amount and the editor starts at the client area's left edge.
TEST_F(CellEdit, ACellScrolledOffSidewaysIsBroughtBack) {
  CCellEditList& l = dlg_.list;
  l.SetColumnWidth(2, 300);
  ASSERT_TRUE(ScrollList(l, 90, 0));
  CRect cell;
  ASSERT_TRUE(l.GetSubItemRect(3, 1, LVIR_BOUNDS, cell));
  const CRect client = ListClientRect(l);
  ASSERT_LT(cell.left, client.left);
  ClickList(CPoint(client.left + 10, cell.CenterPoint().y));
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->Column(), 1);
  ASSERT_TRUE(l.GetSubItemRect(3, 1, LVIR_BOUNDS, cell));
  EXPECT_EQ(cell.left, client.left);
  const CRect placed = EditorRect(ed);
  EXPECT_EQ(placed.left, client.left);
  EXPECT_EQ(placed.right, client.left + l.GetColumnWidth(1));

  // A row far below: made visible, then edited where it now is.
  Key(Qt::Key_Escape, QString(QChar(0x1B)));
  ed = dynamic_cast<CHexCellEdit*>(l.EditCell(39, 1));
  ASSERT_NE(ed, nullptr);
  ASSERT_TRUE(l.GetSubItemRect(39, 1, LVIR_BOUNDS, cell));
  EXPECT_EQ(EditorRect(ed).top, cell.top);
  EXPECT_LE(cell.bottom, client.bottom);
}

TEST_F(CellEdit, TheEditorWidensWithItsTextUpToTheListsEdge) {
  CCellEditList& l = dlg_.list;
  l.SetColumnWidth(1, 30);
  ClickCell(6, 1);
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  const CRect before = EditorRect(ed);
  EXPECT_EQ(before.Width(), 30);
  Type("0011");
  const int want = l.GetStringWidth("0011") + 5;
  EXPECT_EQ(EditorRect(ed).Width(), std::max(30, want));
  Type("22aabbcc");
  const CRect after = EditorRect(ed);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.Width(), std::min<int>(l.GetStringWidth("001122aabbcc") + 5, ListClientRect(l).right - after.left));
  EXPECT_GT(after.Width(), before.Width());
}

TEST_F(CellEdit, ScrollingTheListEndsTheEdit) {
  ClickCell(1, 1);
  Type("0a");
  ASSERT_NE(TextEditor(), nullptr);
  QTreeWidget* tv = Tree();
  tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->value() + 3);
  EXPECT_EQ(TextEditor(), nullptr);
  EXPECT_EQ(dlg_.list.GetItemText(1, 1), "0a");
}

TEST_F(CellEdit, TheDeleteKeyRemovesTheMarkedRowFromTheView) {
  CCellEditList& l = dlg_.list;
  l.SetFocus();
  ASSERT_EQ(l.GetSelectionMark(), -1);
  Key(Qt::Key_Delete, QString(QChar(0x7F)));
  EXPECT_EQ(l.GetItemCount(), 40) << "no marked row";
  ClickCell(2, 0);
  ASSERT_EQ(l.GetSelectionMark(), 2);
  Key(Qt::Key_Delete, QString(QChar(0x7F)));
  EXPECT_EQ(l.GetItemCount(), 39);
  EXPECT_EQ(l.GetItemText(2, 0), "4");
}

TEST_F(CellEdit, TheChoiceEditorOpensDroppedWithTheCellsEntry) {
  CCellEditList& l = dlg_.list;
  l.SetItemText(8, 2, "Accept");
  struct Case {
    int row;
    int selected;
  } cases[] = {{7, 1}, {8, 0}};
  for (const Case& c : cases) {
    ClickCell(c.row, 2);
    CChoiceCellCombo* combo = ChoiceEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetDlgCtrlID(), static_cast<int>(CCellEditList::IDC_CHOICE_EDITOR));
    EXPECT_TRUE(combo->GetDroppedState());
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), c.selected);
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetLBText(0), "Accept");
    EXPECT_EQ(combo->GetLBText(1), "Deny");
    EXPECT_EQ(combo->GetExStyle() & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_TRUE(dlg_.endEdits.empty());
    EXPECT_FALSE(combo->Ended()) << "the keyboard moving into the dropped list does not end the edit";
    Key(Qt::Key_Escape, QString(QChar(0x1B)));
    loop_.runPending();
  }
}

// Keys in the dropped list: Up and Enter choose, Escape closes it unchanged;
// closing it in any way gives the focus back to the list and ends the edit.
TEST_F(CellEdit, ChoosingInTheDroppedList) {
  struct Case {
    const char* name;
    std::vector<std::pair<Qt::Key, QString>> keys;
    const char* cell;
  } cases[] = {
      {"Up and Enter choose Accept", {{Qt::Key_Up, ""}, {Qt::Key_Return, "\r"}}, "Accept"},
      {"Escape keeps Deny", {{Qt::Key_Up, ""}, {Qt::Key_Escape, QString(QChar(0x1B))}}, "Deny"},
      {"Enter without moving keeps Deny", {{Qt::Key_Return, "\r"}}, "Deny"},
  };
  int row = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickCell(row, 2);
    CChoiceCellCombo* combo = ChoiceEditor();
    ASSERT_NE(combo, nullptr);
    for (const auto& [key, text] : c.keys) Key(key, text);
    EXPECT_FALSE(combo->GetDroppedState());
    EXPECT_FALSE(combo->Ended()) << "the choice arrives after the list closed";
    EXPECT_EQ(dlg_.list.GetItemText(row, 2), "Deny");
    // The focus goes back to the list, the edit ends, and the close it posts runs.
    loop_.runPending();
    EXPECT_EQ(CWnd::GetFocus(), &dlg_.list);
    EXPECT_EQ(dlg_.list.GetItemText(row, 2), c.cell);
    EXPECT_EQ(dlg_.list.GetEditor(), nullptr) << "closed and gone";
    ++row;
  }
  EXPECT_EQ(dlg_.defaultPresses, 0);
}

TEST_F(CellEdit, ClosingTheDroppedListWithoutChoosingWritesTheOldChoiceBack) {
  CCellEditList& l = dlg_.list;
  // Unbound, the owner sees the notification the list would get.
  ClickCell(12, 2);
  CChoiceCellCombo* combo = ChoiceEditor();
  ASSERT_NE(combo, nullptr);
  const HWND listHandle = l.m_hWnd;
  l.Detach();
  combo->ShowDropDown(FALSE);
  loop_.runPending();
  ASSERT_EQ(dlg_.endEdits.size(), 1u);
  EXPECT_EQ(dlg_.endEdits[0].text, "Deny");
  EXPECT_TRUE(dlg_.endEdits[0].hasText);
  EXPECT_EQ(dlg_.endEdits[0].mask, LVIF_TEXT | LVIF_PARAM);
  EXPECT_EQ(dlg_.endEditSenders[0].id, CCellEditList::IDC_CHOICE_EDITOR);
  EXPECT_EQ(dlg_.endEditSenders[0].from, listHandle);
  EXPECT_TRUE(l.SubclassWindow(listHandle));
}

// A click on another cell while the list is dropped closes it; the next click
// edits the other cell.
TEST_F(CellEdit, AClickElsewhereChoosesNothingAndTheNextCellOpens) {
  ClickCell(14, 2);
  CChoiceCellCombo* combo = ChoiceEditor();
  ASSERT_NE(combo, nullptr);
  // The dropped list closes on a click outside it.
  combo->ShowDropDown(FALSE);
  loop_.runPending();
  EXPECT_EQ(dlg_.list.GetItemText(14, 2), "Deny");
  ClickCell(15, 1);
  CHexCellEdit* ed = TextEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->Row(), 15);
  loop_.runPending();
  EXPECT_EQ(dlg_.list.GetEditor(), ed) << "the old choice editor is gone, the new editor stays";
}

}  // namespace

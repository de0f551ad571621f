// The keyboard's way to each mouse path of the access-point pages, in the real
// main window against the simulated access point: the Access Control table's
// cells open by Enter or F2 and Tab goes on along the row, and the Station
// List's "Add to" is reached by Tab and pressed by Space.
#include <QApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "controls/ChoiceCellCombo.h"
#include "res/dialog_157_stations.h"
#include "tests/pages/AccessControlFixture.h"

namespace {

struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  QString text;
};

// A key pressed on the focused widget, as the keyboard gives it.
void PressOnFocus(const Press& k) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
  QCoreApplication::sendEvent(target, &press);
  if (QWidget* now = QApplication::focusWidget()) {
    QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
    QCoreApplication::sendEvent(now, &release);
  }
}

std::vector<Press> Digits(const std::string& mac) {
  std::vector<Press> out;
  for (char c : Plain(mac))
    out.push_back({static_cast<Qt::Key>(QChar::fromLatin1(c).toUpper().unicode()), Qt::NoModifier,
                   QString(QChar::fromLatin1(c))});
  return out;
}

const Press kEnter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Press kF2{Qt::Key_F2, Qt::NoModifier, QString()};
const Press kTab{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
const Press kBackTab{Qt::Key_Backtab, Qt::ShiftModifier, QString()};
const Press kDown{Qt::Key_Down, Qt::NoModifier, QString()};
const Press kUp{Qt::Key_Up, Qt::NoModifier, QString()};
const Press kSpace{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")};

class KeyboardPaths : public AccessControlPage {
 protected:
  static void Activate(CWcPanelDlg& d) {
    d.ShowMainWindow();
    d.widget()->activateWindow();
    QCoreApplication::processEvents();
  }
  // What has the focus, by the toolkit's window behind it.
  static CWnd* Focused() { return CWnd::GetFocus(); }
};

TEST_F(KeyboardPaths, TheAccessControlTableIsEditedFromTheKeyboard) {
  struct Case {
    const char* name;
    std::vector<Press> keys;
    // What then has the focus: an editor over (row, column), or the list (-1).
    int editorColumn;
    // Texts of row 1's "MAC Address" and "Accept / Deny" afterwards.
    std::string mac, type;
  };
  const std::vector<Case> cases = {
      {"Enter opens the marked row's address", {kEnter}, 1, "", "Deny"},
      {"F2 opens it too", {kF2}, 1, "", "Deny"},
      {"typed digits and Enter write the cell", [] {
         auto k = Digits(kNear);
         k.insert(k.begin(), kEnter);
         k.push_back(kEnter);
         return k;
       }(),
       -1, kNear, "Deny"},
      {"Tab writes the address and opens the row's Accept / Deny", [] {
         auto k = Digits(kFar);
         k.insert(k.begin(), kF2);
         k.push_back(kTab);
         return k;
       }(),
       2, kFar, "Deny"},
      {"the choice is made by keys and Enter", [] {
         auto k = Digits(kOld);
         k.insert(k.begin(), kEnter);
         k.push_back(kTab);
         k.push_back(kUp);  // (the dropped list takes the keys: Accept is above Deny)
         k.push_back(kEnter);
         return k;
       }(),
       -1, kOld, "Accept"},
      {"Shift+Tab from the address leaves the list: no cell before it takes an edit", {kEnter, kBackTab}, -2, "",
       "Deny"},
  };
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      Show(d);
      CAccessControl& p = Page(d);
      Activate(d);
      ASSERT_EQ(p.m_list.GetItemText(1, 2), "Deny");
      // Marked by the keyboard: the list's focus and a step down from the first row.
      p.m_list.SetFocus();
      p.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      PressOnFocus(kDown);
      ASSERT_EQ(p.m_list.GetSelectionMark(), 1);
      recorder_->requests.clear();
      for (const Press& k : c.keys) {
        PressOnFocus(k);
        loop_.runPending();
      }
      CWnd* editor = p.m_list.GetEditor();
      if (c.editorColumn == 1) {
        auto* text = dynamic_cast<CHexCellEdit*>(editor);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Row(), 1);
        EXPECT_EQ(Focused(), text);
      } else if (c.editorColumn == 2) {
        auto* choice = dynamic_cast<CChoiceCellCombo*>(editor);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->Row(), 1);
        EXPECT_EQ(choice->Column(), 2);
        EXPECT_EQ(Focused(), choice);
      } else if (c.editorColumn == -1) {
        EXPECT_EQ(Focused(), &p.m_list);
      } else {
        EXPECT_NE(Focused(), &p.m_list);
        EXPECT_EQ(editor, nullptr);
      }
      EXPECT_EQ(p.m_list.GetItemText(1, 1), c.mac);
      EXPECT_EQ(p.m_list.GetItemText(1, 2), c.type);
      // Enter on the list is the list's: the main window's Apply did not run.
      EXPECT_TRUE(recorder_->requests.empty());
      EXPECT_TRUE(boxes_.texts().empty());
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
  }
}

TEST_F(KeyboardPaths, AddToOnTheStationListIsReachedByTabAndPressedBySpace) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    ASSERT_FALSE(Associated(d).empty());
    ASSERT_TRUE(d.sheet().SetActivePage(&d.m_pageStations));
    loop_.runPending();
    Activate(d);
    CScanResultApList& s = d.m_pageStations;
    ASSERT_GT(s.m_list.GetItemCount(), 0);
    CWnd* addTo = s.GetDlgItem(IDC_STATIONS_ADD_TO);
    ASSERT_TRUE(addTo && addTo->IsWindowVisible());
    s.m_list.SetFocus();
    s.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PressOnFocus(kDown);
    const int mark = s.m_list.GetSelectionMark();
    ASSERT_GE(mark, 0);
    const std::string station = s.m_list.GetItemText(mark, 0);
    // Refresh, then "Add to".
    for (int i = 0; i < 2; ++i) PressOnFocus(kTab);
    ASSERT_EQ(Focused(), addTo);
    PressOnFocus(kSpace);
    loop_.runPending();
    ASSERT_EQ(d.sheet().GetActivePage(), d.AccessControl());
    const std::vector<std::string> macs = Column(Page(d), 1, 3);
    EXPECT_NE(std::find(macs.begin(), macs.end(), station), macs.end()) << station;
  });
}

}  // namespace

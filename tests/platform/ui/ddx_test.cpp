// Data exchange between controls and members.
#include <QComboBox>

#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Checks how a dialog's members and its controls exchange values through UpdateData: FALSE sends
// members to the controls, TRUE reads them back. DoDataExchange serves both directions, so the
// order of its calls decides which members have changed when a bad field stops the run. The
// fixture opens a modeless dialog before each of its tests, and the tests then act on the controls
// as a user would. Message boxes are captured in boxes, which shows whether a refusal was
// reported. The later tests cover reflected notifications, radio groups and a text length limit.
constexpr UINT kDdx = 9300;
// The radio ids of a group are consecutive because GetCheckedRadioButton and CheckRadioButton take
// a first and a last id.
enum : int { IDC_TEXT = 1, IDC_COUNT = 2, IDC_SIGNED = 3, IDC_CHECK = 4, IDC_COMBO = 5, IDC_R1 = 6, IDC_R2 = 7,
             IDC_R3 = 8, IDC_S1 = 9, IDC_S2 = 10, IDC_LIST = 11 };

class DdxDlg : public CDialog {
 public:
  DdxDlg() : CDialog(kDdx) {}
  std::string m_strText = "hello";
  UINT m_nCount = 12;
  int m_iSigned = -3;
  int m_bCheck = 1;
  int m_iCombo = 1;
  // Zero-based position within the group, not a control id: 2 selects IDC_R3.
  int m_iRadio = 2;
  // -1 stands for no button checked, so the second group starts empty and GetCheckedRadioButton
  // returns 0 for it.
  int m_iSecond = -1;
  CComboBox m_combo;
  // The order matters: IDC_TEXT comes before the two number fields and IDC_CHECK after them, and
  // the refusal test relies on a bad number stopping the exchange between them. A radio group is
  // exchanged once, through its first button.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_COMBO, m_combo);
    DDX_Text(dx, IDC_TEXT, m_strText);
    DDX_Text(dx, IDC_COUNT, m_nCount);
    DDX_Text(dx, IDC_SIGNED, m_iSigned);
    DDX_Check(dx, IDC_CHECK, m_bCheck);
    DDX_CBIndex(dx, IDC_COMBO, m_iCombo);
    DDX_Radio(dx, IDC_R1, m_iRadio);
    DDX_Radio(dx, IDC_S1, m_iSecond);
  }
  BOOL OnInitDialog() override {
    // The combo needs its items before the exchange selects one.
    m_combo.SubclassDlgItem(IDC_COMBO, this);
    for (const char* s : {"zero", "one", "two"}) m_combo.AddString(s);
    // Called last because the base class runs the first exchange, and that needs the items added
    // above to select index 1, "one".
    return CDialog::OnInitDialog();
  }
};

class DdxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // WS_GROUP marks where a group starts, so IDC_R1 to IDC_R3 and IDC_S1 to IDC_S2 are separate.
    // The static text after them carries it too, which ends the second group.
    AddTemplate(MakeTemplate(kDdx, {
        {ControlKind::Edit, IDC_TEXT, "", 5, 5, 60, 12},
        {ControlKind::Edit, IDC_COUNT, "", 5, 20, 60, 12},
        {ControlKind::Edit, IDC_SIGNED, "", 5, 35, 60, 12},
        {ControlKind::Button, IDC_CHECK, "Check", 5, 50, 60, 10, BS_AUTOCHECKBOX},
        {ControlKind::ComboBox, IDC_COMBO, "", 70, 5, 60, 50, CBS_DROPDOWNLIST},
        {ControlKind::Button, IDC_R1, "a", 70, 25, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Button, IDC_R2, "b", 70, 35, 30, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Button, IDC_R3, "c", 70, 45, 30, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Button, IDC_S1, "x", 110, 25, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Button, IDC_S2, "y", 110, 35, 30, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Static, IDC_LIST, "after", 110, 50, 30, 10, WS_GROUP},
    }));
    ASSERT_TRUE(dlg.Create(kDdx));
  }
  DdxDlg dlg;
};

TEST_F(DdxTest, MembersReachTheControlsAndComeBack) {
  EXPECT_EQ(dlg.GetDlgItemText(IDC_TEXT), "hello");
  EXPECT_EQ(dlg.GetDlgItemText(IDC_COUNT), "12");
  EXPECT_EQ(dlg.GetDlgItemText(IDC_SIGNED), "-3");
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), 1u);
  EXPECT_EQ(dlg.m_combo.GetCurSel(), 1);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), IDC_R3);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_S1, IDC_S2), 0);

  dlg.SetDlgItemText(IDC_TEXT, "world");
  // The value lies above the largest int, 2147483647, so it only survives an unsigned conversion;
  // the blanks around it must be tolerated.
  dlg.SetDlgItemText(IDC_COUNT, " 4000000000 ");
  dlg.SetDlgItemText(IDC_SIGNED, "+17");
  dlg.CheckDlgButton(IDC_CHECK, 0);
  dlg.m_combo.SetCurSel(2);
  static_cast<CButton*>(dlg.GetDlgItem(IDC_R1))->Click();  // the user clicks: the group follows
  static_cast<CButton*>(dlg.GetDlgItem(IDC_S2))->Click();
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_strText, "world");
  EXPECT_EQ(dlg.m_nCount, 4000000000u);
  EXPECT_EQ(dlg.m_iSigned, 17);
  EXPECT_EQ(dlg.m_bCheck, 0);
  EXPECT_EQ(dlg.m_iCombo, 2);
  EXPECT_EQ(dlg.m_iRadio, 0);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), IDC_R1);  // one checked per group
  EXPECT_EQ(dlg.m_iSecond, 1);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DdxTest, ANonNumberIsRefusedWithTheToolkitsMessage) {
  // The long numbers are each one past the limit of their type: 4294967296 for UINT and 2147483648
  // for int. "- 1" has a blank between sign and digit.
  struct Case {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {IDC_COUNT, "abc", "Please enter a positive integer."},
      {IDC_COUNT, "-5", "Please enter a positive integer."},
      {IDC_COUNT, "4294967296", "Please enter a positive integer."},
      {IDC_COUNT, "", "Please enter a positive integer."},
      {IDC_SIGNED, "12x", "Please enter an integer."},
      {IDC_SIGNED, "2147483648", "Please enter an integer."},
      {IDC_SIGNED, "- 1", "Please enter an integer."},
  };
  for (const Case& c : cases) {
    // Restores every control from the members. Without it the empty IDC_COUNT left by the fourth
    // case would fail first in the IDC_SIGNED cases and give the wrong message.
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    boxes.clear();
    dlg.m_strText = "unchanged";
    dlg.SetDlgItemText(IDC_TEXT, "typed");
    dlg.SetDlgItemText(c.id, c.text);
    UINT countBefore = dlg.m_nCount;
    int signedBefore = dlg.m_iSigned;
    EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.text;
    ASSERT_EQ(boxes.shown().size(), 1u) << c.text;
    EXPECT_EQ(boxes.shown()[0].text, c.message);
    EXPECT_EQ(boxes.shown()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(dlg.m_nCount, countBefore);
    EXPECT_EQ(dlg.m_iSigned, signedBefore);
    // Members exchanged before the bad field took their values; nothing after it did.
    EXPECT_EQ(dlg.m_strText, "typed");
    EXPECT_EQ(dlg.m_bCheck, 1);
  }
}

TEST_F(DdxTest, RadioGroupWithNothingCheckedGivesMinusOne) {
  // The id 0 lies outside the range, so no button gets checked and all three are cleared.
  dlg.CheckRadioButton(IDC_R1, IDC_R3, 0);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_iRadio, -1);
}

TEST_F(DdxTest, ABoundControlGetsItsReflectedNotifications) {
  struct SelfWatchingCombo : CComboBox {
    int changes = 0;
    SelfWatchingCombo() { ON_CONTROL_REFLECT(CBN_SELCHANGE, [this] { ++changes; }); }
  } combo;
  int parentSaw = 0;
  dlg.ON_CONTROL(CBN_SELCHANGE, IDC_COMBO, [&] { ++parentSaw; });
  // Frees the control from m_combo first, so that the local combo can be bound to the same window.
  dlg.m_combo.Detach();
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_COMBO, &dlg));
  EXPECT_EQ(dlg.GetDlgItem(IDC_COMBO), &combo);
  // The user picks an item: the combo's own handler takes it, the parent does not see it.
  auto* q = qobject_cast<QComboBox*>(combo.widget());
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is raised
  // by hand to stand for a pick.
  emit q->activated(0);
  EXPECT_EQ(combo.changes, 1);
  EXPECT_EQ(parentSaw, 0);
}

}  // namespace

namespace {

// A click on an automatic radio button: the parent's BN_CLICKED handler already
// sees the button checked and the rest of its group (up to the next WS_GROUP)
// cleared, whatever was checked before; the other group keeps its state.
TEST_F(DdxTest, ARadioClickHandlerSeesItsGroupAlreadyUpdated) {
  const int radios[] = {IDC_R1, IDC_R2, IDC_R3, IDC_S1, IDC_S2};
  // One digit per button in the order of radios: "01001" means IDC_R2 and IDC_S2 are checked.
  auto states = [&] {
    std::string s;
    for (int id : radios) s += dlg.IsDlgButtonChecked(id) == BST_CHECKED ? '1' : '0';
    return s;
  };
  std::vector<std::string> seen;
  // The snapshot is taken inside the handler, so it records what the parent sees during the click
  // rather than afterwards.
  for (int id : radios) dlg.ON_CONTROL(BN_CLICKED, static_cast<UINT>(id), [&] { seen.push_back(states()); });
  struct Case {
    int click;
    const char* before;  // R1 R2 R3 S1 S2
    const char* inHandler;
  } cases[] = {
      {IDC_R2, "10010", "01010"},
      {IDC_R2, "01001", "01001"},  // clicking the checked button keeps it checked
      {IDC_R3, "11000", "00100"},
      {IDC_S1, "00101", "00110"},
      {IDC_R1, "00000", "10000"},
  };
  for (const Case& c : cases) {
    // Sets each button individually, which allows a start such as "11000" with two buttons of one
    // group checked; clicking IDC_R3 must then clear both.
    for (int i = 0; i < 5; ++i) dlg.CheckDlgButton(radios[i], c.before[i] == '1' ? BST_CHECKED : BST_UNCHECKED);
    seen.clear();
    static_cast<CButton*>(dlg.GetDlgItem(c.click))->Click();
    ASSERT_EQ(seen.size(), 1u) << c.click << " from " << c.before;
    EXPECT_EQ(seen[0], c.inHandler) << c.click << " from " << c.before;
    EXPECT_EQ(states(), c.inHandler) << c.click << " from " << c.before;
  }
}

}  // namespace

namespace {

constexpr UINT kLimited = 9310;
constexpr int IDC_SSID = 20;

class LimitedDlg : public CDialog {
 public:
  LimitedDlg() : CDialog(kLimited) {}
  std::string m_strSsid;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_SSID, m_strSsid);
    // Follows DDX_Text for the same field because it judges the value in m_strSsid, which on the
    // way back must first be read from the control.
    DDV_MaxChars(dx, m_strSsid, 8);
  }
};

// DDV_MaxChars limits what the user can type; a member longer than the limit still
// reaches the control whole, and taking it back refuses it instead of cutting it.
TEST_F(UiTest, MaxCharsRefusesALongerTextAndNeverCutsIt) {
  AddTemplate(MakeTemplate(kLimited, {{ControlKind::Edit, IDC_SSID, "", 5, 5, 100, 12}}));
  LimitedDlg dlg;
  ASSERT_TRUE(dlg.Create(kLimited));
  // The lengths straddle the limit: "exactly8" has 8 characters and passes, "nine char" has 9 and
  // is refused.
  struct Case {
    std::string member;
    bool accepted;
  } cases[] = {{"short", true}, {"exactly8", true}, {"nine char", false}, {"a much longer network name", false}};
  for (const Case& c : cases) {
    boxes.clear();
    dlg.m_strSsid = c.member;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_SSID), c.member);
    EXPECT_EQ(static_cast<CEdit*>(dlg.GetDlgItem(IDC_SSID))->GetLimitText(), 8u);
    // Overwrites the member so that an accepted case proves the text really came back from the
    // control.
    dlg.m_strSsid = "before";
    EXPECT_EQ(dlg.UpdateData(TRUE), c.accepted ? TRUE : FALSE) << c.member;
    if (c.accepted) {
      EXPECT_EQ(dlg.m_strSsid, c.member);
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Enter no more than 8 characters."})) << c.member;
      EXPECT_EQ(dlg.GetDlgItemText(IDC_SSID), c.member);
    }
  }
}

}  // namespace

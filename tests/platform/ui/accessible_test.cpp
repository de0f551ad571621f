// What screen readers see of the toolkit's controls: roles by style, names from
// labels tied as buddies, ids as object names only, and actions that click.
#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <map>

#include "platform/ui/accessible.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace wc::ui;

namespace {

// Builds one dialog from a template and inspects its controls through Qt's accessibility
// interfaces, then checks the result against the dialog's own state. Each test creates its own
// Form and reaches a control's interface by id through Of. Toggle tests go through Act, which also
// turns the loop once, because an action's click arrives only on a later turn. Form's click counts
// and the check states then show whether the action behaved like a user's click.
constexpr UINT kForm = 9260;
constexpr int IDC_MODE_LABEL = 1001, IDC_MODE = 1002, IDC_KEY1 = 1003, IDC_KEY1_EDIT = 1004, IDC_KEY2 = 1005,
              IDC_KEY2_EDIT = 1006, IDC_SHOW = 1007, IDC_64 = 1008, IDC_128 = 1009, IDC_MANUAL = 1010, IDC_LAMP = 1011,
              IDC_LOGO = 1012, IDC_GO = 1013;
constexpr UINT kPicture = 9261;

// Counts the clicks its buttons report, by control id, so a test can tell a click the parent heard
// from a mere change of check state.
class Form : public CDialog {
 public:
  Form() : CDialog(kForm) {
    // The id is captured by value: the loop variable is gone by the time a handler runs.
    for (int id : {IDC_KEY1, IDC_KEY2, IDC_SHOW, IDC_64, IDC_128, IDC_MANUAL, IDC_GO})
      ON_CONTROL(BN_CLICKED, static_cast<UINT>(id), [this, id] { ++clicks[id]; });
  }
  // Reading an id that was never clicked inserts and yields 0, which is what the checks for "no
  // click yet" compare with.
  std::map<int, int> clicks;
};

class AccessibleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The name given here is the only source of the logo's accessible name, since its static has
    // an empty text in the template.
    Resources::instance().addBitmap(kPicture, [] {
      QImage img(8, 8, QImage::Format_ARGB32);
      img.fill(Qt::blue);
      return img;
    }, "Company logo");
    // The order is part of the test data. "&Mode:" stands right before the combo box, each "Key
    // n:" radio button right before its edit, and "Status:" right before the lamp, and the names
    // expected below follow from that. WS_GROUP starts a new group, so Key 1 and Key 2 exclude
    // each other but not the 64-bits and 128-bits pair.
    AddTemplate(MakeTemplate(kForm, {
        {ControlKind::Static, IDC_MODE_LABEL, "&Mode:", 5, 5, 40, 8},
        {ControlKind::ComboBox, IDC_MODE, "", 50, 5, 100, 40, CBS_DROPDOWNLIST},
        {ControlKind::Button, IDC_KEY1, "Key 1:", 5, 20, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Edit, IDC_KEY1_EDIT, "", 50, 20, 100, 12},
        {ControlKind::Button, IDC_KEY2, "Key 2:", 5, 34, 40, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Edit, IDC_KEY2_EDIT, "", 50, 34, 100, 12},
        {ControlKind::Button, IDC_SHOW, "Show key", 5, 48, 60, 10, BS_AUTOCHECKBOX | WS_GROUP},
        {ControlKind::Button, IDC_64, "64-bits", 5, 60, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
        {ControlKind::Button, IDC_128, "128-bits", 50, 60, 40, 10, BS_AUTORADIOBUTTON},
        {ControlKind::Button, IDC_MANUAL, "Manual", 100, 60, 40, 10, BS_RADIOBUTTON | WS_GROUP},
        {ControlKind::Static, -1, "Status:", 5, 74, 30, 8},
        {ControlKind::Button, IDC_LAMP, "", 40, 74, 10, 10, BS_PUSHBUTTON, WS_TABSTOP},
        {ControlKind::Static, IDC_LOGO, "", 5, 90, 20, 20, SS_BITMAP, 0, 0, kPicture},
        {ControlKind::Button, IDC_GO, "&Go", 140, 90, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP},
    }));
  }

  // The id must be one from the template, because the control found is used at once. Qt keeps
  // ownership of the returned interface, so callers must not delete it.
  static QAccessibleInterface* Of(CWnd& dlg, int id) {
    return QAccessible::queryAccessibleInterface(dlg.GetDlgItem(id)->widget());
  }
  // Runs the named action as a screen reader would, then the loop's next turn.
  void Act(CWnd& dlg, int id, const QString& action) {
    QAccessibleInterface* a = Of(dlg, id);
    // A failed ASSERT leaves only this helper; the calling test goes on, and its later checks then
    // fail too.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    // Checking the offered names first tells an action that is not offered apart from one that is
    // offered but has no effect.
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(action)) << id;
    a->actionInterface()->doAction(action);
    loop.runPending();
  }
};

TEST_F(AccessibleTest, EachControlReportsTheRoleOfItsStyle) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  struct Case {
    int id;
    QAccessible::Role role;
  } cases[] = {
      {IDC_MODE, QAccessible::ComboBox},     {IDC_KEY1, QAccessible::RadioButton},
      {IDC_KEY1_EDIT, QAccessible::EditableText}, {IDC_SHOW, QAccessible::CheckBox},
      {IDC_MANUAL, QAccessible::RadioButton}, {IDC_LOGO, QAccessible::Graphic},
      {IDC_GO, QAccessible::Button},         {IDC_MODE_LABEL, QAccessible::StaticText},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(dlg, c.id)->role(), c.role) << c.id;
  // BS_DEFPUSHBUTTON in the template has to show up as a state, since the role is the same as that
  // of other push buttons.
  EXPECT_TRUE(Of(dlg, IDC_GO)->state().defaultButton);
}

TEST_F(AccessibleTest, NamesComeFromLabelsTiedAsBuddiesAndIdsAreObjectNamesOnly) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_MODE_LABEL)->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->buddy(), dlg.GetDlgItem(IDC_MODE)->widget());
  // Qt answers with pairs of interface and relation. Exactly one is expected, so a second label
  // tied to the combo box would fail here.
  const auto rels = Of(dlg, IDC_MODE)->relations(QAccessible::Label);
  ASSERT_EQ(rels.size(), 1);
  EXPECT_EQ(rels.first().first->object(), label);
  // "&Mode:" becomes "Mode": both the prefix mark and the closing colon are dropped.
  EXPECT_EQ(dlg.GetDlgItem(IDC_MODE)->widget()->accessibleName(), "Mode");
  // A radio button whose text ends with ':' labels the field after it.
  EXPECT_EQ(Of(dlg, IDC_KEY1_EDIT)->text(QAccessible::Name), "Key 1");
  // The second pair proves that each edit takes the radio button directly before it, not the first
  // of the group.
  EXPECT_EQ(Of(dlg, IDC_KEY2_EDIT)->text(QAccessible::Name), "Key 2");
  EXPECT_EQ(Of(dlg, IDC_KEY1)->text(QAccessible::Name), "Key 1");
  // A picture is named by its resource; a label names only the one field after it.
  EXPECT_EQ(Of(dlg, IDC_LOGO)->text(QAccessible::Name), "Company logo");
  EXPECT_FALSE(Of(dlg, IDC_LOGO)->state().focusable);
  EXPECT_EQ(Of(dlg, IDC_GO)->text(QAccessible::Name), "Go");
  for (int id : {IDC_MODE, IDC_KEY1, IDC_KEY1_EDIT, IDC_LOGO, IDC_GO}) {
    // The object name carries the id, while the description stays empty, so a screen reader is not
    // given an id to read out.
    EXPECT_EQ(dlg.GetDlgItem(id)->widget()->objectName().toStdString(), ControlObjectName(id));
    EXPECT_TRUE(Of(dlg, id)->text(QAccessible::Description).isEmpty()) << id;
  }
  EXPECT_EQ(dlg.widget()->objectName().toStdString(), DialogObjectName(kForm));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(dlg.widget())->text(QAccessible::Description).isEmpty());
}

TEST_F(AccessibleTest, AStaticEmptiedByTheProgramHasNothingToRead) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  // The template's "&Mode:" must not come back as a fallback name once the text is empty.
  dlg.SetDlgItemText(IDC_MODE_LABEL, "");
  EXPECT_TRUE(Of(dlg, IDC_MODE_LABEL)->text(QAccessible::Name).isEmpty());
}

TEST_F(AccessibleTest, ToggleActionsClickAndTheGroupStaysExclusive) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  // Sets a known start, so that the toggle of Key 2 has a checked neighbour to clear.
  dlg.CheckRadioButton(IDC_KEY1, IDC_KEY2, IDC_KEY1);
  EXPECT_TRUE(Of(dlg, IDC_KEY1)->state().checked);
  Act(dlg, IDC_KEY2, QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(dlg.clicks[IDC_KEY2], 1) << "the parent hears the click";
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_KEY2), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_KEY1), 0u);
  EXPECT_TRUE(Of(dlg, IDC_KEY2)->state().checked);
  EXPECT_FALSE(Of(dlg, IDC_KEY1)->state().checked);
  // Another group is left alone.
  dlg.CheckDlgButton(IDC_64, 1);
  // IDC_64 was checked beforehand; toggling Key 1 clears Key 2 within its own group and must stop
  // at the group's border.
  Act(dlg, IDC_KEY1, QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_64), 1u);

  Act(dlg, IDC_SHOW, QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SHOW), 1u);
  Act(dlg, IDC_SHOW, QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SHOW), 0u);
  // Both toggles, on and off again, reach the parent as clicks.
  EXPECT_EQ(dlg.clicks[IDC_SHOW], 2);
  // A radio button the program checks itself: the click is told, nothing checks.
  Act(dlg, IDC_MANUAL, QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(dlg.clicks[IDC_MANUAL], 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_MANUAL), 0u);
}

TEST_F(AccessibleTest, PressRunsOnTheNextTurnAndNotOnADisabledOrHiddenButton) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  // The same interface is kept through the disabling and hiding below, as a screen reader may hold
  // on to one.
  QAccessibleActionInterface* go = Of(dlg, IDC_GO)->actionInterface();
  go->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(dlg.clicks[IDC_GO], 0) << "the screen reader's call returns first";
  loop.runPending();
  EXPECT_EQ(dlg.clicks[IDC_GO], 1);
  dlg.GetDlgItem(IDC_GO)->EnableWindow(FALSE);
  EXPECT_FALSE(go->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The press is sent although it is no longer offered, because a caller may still use a name it
  // read earlier.
  go->doAction(QAccessibleActionInterface::pressAction());
  loop.runPending();
  // Enabled again before it is hidden, so that only being hidden can stop the next press.
  dlg.GetDlgItem(IDC_GO)->EnableWindow(TRUE);
  dlg.GetDlgItem(IDC_GO)->ShowWindow(SW_HIDE);
  go->doAction(QAccessibleActionInterface::pressAction());
  loop.runPending();
  // Still the single click from the first press: neither of the two later ones got through.
  EXPECT_EQ(dlg.clicks[IDC_GO], 1);
}

TEST_F(AccessibleTest, ALampIsAPictureReadWithItsState) {
  Form dlg;
  ASSERT_TRUE(dlg.Create(kForm));
  CWnd* lamp = dlg.GetDlgItem(IDC_LAMP);
  // Setting a state is what makes this push button a picture. Its name joins the static before it
  // and the state: "Status:" and "On" give "Status: On".
  SetIndicatorState(lamp, "On");
  QAccessibleInterface* a = Of(dlg, IDC_LAMP);
  EXPECT_EQ(a->role(), QAccessible::Graphic);
  EXPECT_EQ(a->text(QAccessible::Name), "Status: On");
  EXPECT_FALSE(a->state().focusable);
  EXPECT_EQ(lamp->widget()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
  SetIndicatorState(lamp, "Off");
  // The interface obtained before the change must report the new state, so the name cannot be
  // fixed when the interface is first asked for.
  EXPECT_EQ(a->text(QAccessible::Name), "Status: Off");
}

}  // namespace

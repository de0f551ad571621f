// The ways a denied station used to get into the access point, each as the user
// or an intruder took it, against the simulated access point: after each one
// the stations admitted are those the applied state allows, and the page shows
// what is stored.
#include "tests/pages/AccessControlFixture.h"

namespace {

class AccessControlPath : public AccessControlPage {};

// Delete addresses the stored entry the row shows, not "row number - 1": with the
// entries 0000 and 0005 stored, deleting row 2 removes 0005 and its station is
// refused (the default Deny: the Accept list admits).
TEST_F(AccessControlPath, DeleteRemovesTheEntryTheRowShowsInAStoreWithGaps) {
  Install(R"("AccEnable": "1", "AccDeny": "1")");
  StoreEntry("Accept", "0000", Plain(kFar));
  StoreEntry("Accept", "0005", Plain(kOld));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
    CAccessControl& p = Page(d);
    ASSERT_EQ(p.m_list.GetItemText(1, 1), kOld);
    p.m_list.SetSelectionMark(1);
    p.PressButton(IDC_ACL_DELETE);
    EXPECT_EQ(Stored("Accept"), (std::vector<std::pair<std::string, std::string>>{{"0000", Plain(kFar)}}));
    EXPECT_EQ(Column(p, 1, 2), (std::vector<std::string>{kFar, ""}));
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar})) << "the deleted station is no longer accepted";
  });
}

// An address written by hand in the page's own dashed form is read and enforced
// from the card's opening on; neither it nor an entry that is no address is
// erased by the automatic apply.
TEST_F(AccessControlPath, AHandWrittenDashedAddressIsEnforcedAndNothingIsErasedBehindTheUser) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreEntry("Deny", "0000", kNear);  // "00-0c-f1-10-20-01", as the page shows it
  StoreEntry("Deny", "0001", "not-a-mac");
  const auto before = Stored("Deny");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld})) << "refused from the card's opening";
    boxes_.clear();
    Show(d);
    CAccessControl& p = Page(d);
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kNear, "not-a-mac", ""}));
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_NE(boxes_.texts()[0].find("Row 2 (entry 0001): \"not-a-mac\""), std::string::npos) << boxes_.texts()[0];
    EXPECT_EQ(Stored("Deny"), before) << "the automatic apply stores nothing";
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
  });
}

// "AccDeny" missing or empty with access control on and an Accept list stored:
// read as the default Deny, so only the accepted station gets in (not mode 2 with
// an empty Deny list, which admitted every one).
TEST_F(AccessControlPath, AMissingOrEmptyAccDenyKeepsTheAccessPointClosed) {
  for (const char* params : {R"("AccEnable": "1")", R"("AccEnable": "1", "AccDeny": "")"}) {
    SCOPED_TRACE(params);
    Install(params);
    StoreList("Accept", {kFar});
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)}));
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
      Show(d);
      CAccessControl& p = Page(d);
      EXPECT_EQ(p.m_iDeny, 1);
      EXPECT_EQ(p.IsDlgButtonChecked(IDC_ACL_DENY), BST_CHECKED);
      EXPECT_EQ(p.m_list.GetItemText(0, 1), kFar);
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
  }
}

// The list goes to the driver before the mode, at the card's opening, at the
// page's first activation and on Apply: the driver never enforces the new mode
// with the list it had before (after a start: none).
TEST_F(AccessControlPath, TheListGoesBeforeTheMode) {
  Install(R"("AccEnable": "1", "AccDeny": "1")");
  StoreList("Accept", {kFar});
  StoreList("Deny", {kNear});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)})) << "at the card's opening";
    recorder_->requests.clear();
    Show(d);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Accept({kFar}), Mode(1)})) << "the first activation";
    CAccessControl& p = Page(d);
    p.PressButton(IDC_ACL_ACCEPT);
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kNear}), Mode(2)})) << "Apply";
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
  });
}

}  // namespace

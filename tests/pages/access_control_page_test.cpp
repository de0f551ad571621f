// The Access Control page in the main window against the simulated access point,
// on the virtual clock: what Apply and Delete send to the driver (in order) and
// leave in the store, the station added from the Station List, and which
// stations the access point then admits and refuses.
#include "tests/pages/AccessControlFixture.h"

namespace {

TEST_F(AccessControlPage, TemplateAndColumns) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.GetTitle(), "Access Control");
    EXPECT_EQ(p.GetDlgItemText(IDC_ACL_APPLY), "Apply");
    EXPECT_EQ(p.GetDlgItem(IDC_ACL_APPLY)->GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(p.GetDlgItemText(IDC_ACL_DEFAULT), "Default:");
    EXPECT_EQ(p.m_list.GetColumnCount(), 3);
    const char* headings[] = {"Index", "MAC Address", "Accept / Deny"};
    const char* samples[] = {"1234", "00-00-00-00-00-00", "12345678900"};
    auto* tv = qobject_cast<QTreeWidget*>(p.m_list.widget());
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(tv->headerItem()->text(c).toStdString(), headings[c]);
      EXPECT_EQ(p.m_list.GetColumnWidth(c), p.m_list.GetStringWidth(samples[c]) + 35) << c;
    }
    EXPECT_EQ(ListColumnFormat(p.m_list, 1), LVCFMT_RIGHT);
    EXPECT_EQ(ListColumnFormat(p.m_list, 2), LVCFMT_RIGHT);
    const DWORD ex = p.m_list.GetExtendedStyle();
    EXPECT_EQ(ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE),
              LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    EXPECT_TRUE(p.m_list.GetStyle() & LVS_SINGLESEL);
    ASSERT_EQ(p.m_list.GetItemCount(), 128);
    EXPECT_EQ(p.m_list.GetItemText(0, 0), "1");
    EXPECT_EQ(p.m_list.GetItemText(127, 0), "128");
    EXPECT_EQ(p.m_list.GetItemText(127, 2), "Deny");
    EXPECT_EQ(p.m_list.ColumnKind(0), CCellEditList::COLUMN_READ_ONLY);
    EXPECT_EQ(p.m_list.ColumnKind(1), CCellEditList::COLUMN_TEXT);
    EXPECT_EQ(p.m_list.ColumnKind(2), CCellEditList::COLUMN_CHOICE);
    EXPECT_EQ(p.m_list.GetChoices(), (std::vector<std::string>{"Accept", "Deny"}));
    // Every column fits the list: no sideways scrolling needed.
    EXPECT_LE(p.m_list.GetColumnWidth(0) + p.m_list.GetColumnWidth(1) + p.m_list.GetColumnWidth(2),
              ListClientRect(p.m_list).Width());
  });
}

// Apply over the default, the on/off state, rows of each type and stored lists:
// the driver's requests in order, the store afterwards and the parameters.
TEST_F(AccessControlPage, ApplySendsTheListInForceLastAndStoresExactlyWhatItSent) {
  struct Cell {
    int row;
    const char* mac;   // nullptr: keep
    const char* type;  // nullptr: keep
  };
  struct Case {
    const char* name;
    const char* params;
    std::vector<std::string> storedAccept, storedDeny;
    std::vector<int> clicks;  // radio buttons pressed before the edits
    std::vector<Cell> cells;
    std::vector<AclRequest> sent;
    std::vector<std::string> accept, deny;  // stored afterwards
    const char* accEnable;
    const char* accDeny;
  } cases[] = {
      {"default Accept, three rows filled: the Deny list in force",
       R"("AccEnable": "1", "AccDeny": "0")", {kS3}, {},
       {}, {{0, kNear, nullptr}, {1, kFar, nullptr}, {2, kOld, nullptr}},
       {Deny({kNear, kFar, kOld}), Mode(2)}, {kS3}, {kNear, kFar, kOld}, "1", "0"},
      {"default Deny, no rows filled: an empty Accept list admits nobody",
       R"("AccEnable": "1", "AccDeny": "1")", {}, {kS1},
       {}, {}, {Accept({}), Mode(1)}, {}, {kS1}, "1", "1"},
      {"switched on and Deny chosen on the page",
       "", {kS2}, {kS1},
       {IDC_ACL_ENABLE, IDC_ACL_DENY}, {{1, kNear, nullptr}},
       {Accept({kS2, kNear}), Mode(1)}, {kS2, kNear}, {kS1}, "1", "1"},
      {"disabled and applied: mode 0, the stored lists stay",
       R"("AccEnable": "1", "AccDeny": "0")", {kS3}, {kS1, kS2},
       {IDC_ACL_DISABLE}, {}, {Mode(0)}, {kS3}, {kS1, kS2}, "0", "0"},
      {"a row changed to Accept under the default Accept moves its station",
       R"("AccEnable": "1", "AccDeny": "0")", {kS3}, {kS1, kS2},
       {}, {{1, nullptr, "Accept"}},
       {Deny({kS1}), Mode(2), Accept({kS3, kS2})}, {kS3, kS2}, {kS1}, "1", "0"},
      {"a row changed to Deny under the default Deny: the Accept list stays in force",
       R"("AccEnable": "1", "AccDeny": "1")", {kS1, kS2}, {kS3},
       {}, {{0, nullptr, "Deny"}},
       {Accept({kS2}), Mode(1), Deny({kS3, kS1})}, {kS2}, {kS3, kS1}, "1", "1"},
      {"duplicates and a station in both places",
       R"("AccEnable": "1", "AccDeny": "0")", {kNear}, {kS1},
       {}, {{1, kS1, nullptr}, {2, kNear, "Accept"}},
       {Deny({kS1}), Mode(2), Accept({kNear})}, {kNear}, {kS1}, "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.params);
    StoreList("Accept", c.storedAccept);
    StoreList("Deny", c.storedDeny);
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      Show(d);
      CAccessControl& p = Page(d);
      for (int id : c.clicks) p.PressButton(id);
      for (const Cell& cell : c.cells) {
        if (cell.mac) p.m_list.SetItemText(cell.row, 1, cell.mac);
        if (cell.type) p.m_list.SetItemText(cell.row, 2, cell.type);
      }
      recorder_->requests.clear();
      p.PressButton(IDC_ACL_APPLY);
      loop_.runPending();
      EXPECT_EQ(recorder_->requests, c.sent);
      EXPECT_EQ(Stored("Accept"), Numbered(c.accept));
      EXPECT_EQ(Stored("Deny"), Numbered(c.deny));
      EXPECT_EQ(DriverParam(d, "AccEnable"), c.accEnable);
      EXPECT_EQ(DriverParam(d, "AccDeny"), c.accDeny);
      EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
    boxes_.clear();
  }
}

// Rows the apply leaves out are named in one message after the others were
// applied; their text stays in the table to be corrected.
TEST_F(AccessControlPage, RowsThatAreNoAddressAreNamedAfterTheApply) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    p.m_list.SetItemText(0, 1, kNear);
    p.m_list.SetItemText(1, 1, "001122aabbc");         // eleven digits typed
    p.m_list.SetItemText(2, 1, "zz-00-00-00-00-00");  // 17 characters, not six pairs
    p.m_list.SetItemText(3, 1, "00:0c:f1:10:20:02");
    p.m_list.SetItemText(4, 1, "ff-ff-ff-ff-ff-ff");
    p.m_list.SetItemText(5, 1, "00-00-00-00-00-00");
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kNear}), Mode(2)}));
    EXPECT_TRUE(boxes_.texts().empty()) << "told once the handler returned";
    loop_.runPending();
    ASSERT_EQ(boxes_.texts().size(), 1u);
    const std::string text = boxes_.texts()[0];
    for (const char* row : {"Row 2:", "Row 3:", "Row 4:", "Row 5:", "Row 6:"}) EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_EQ(text.find("Row 1:"), std::string::npos);
    EXPECT_NE(text.find("\"001122aabbc\""), std::string::npos);
    EXPECT_NE(text.find("broadcast"), std::string::npos);
    EXPECT_NE(text.find("all-zero"), std::string::npos);
    EXPECT_EQ(Stored("Deny"), Numbered({kNear}));
    EXPECT_EQ(p.m_list.GetItemText(2, 1), "zz-00-00-00-00-00") << "kept for correcting";
  });
}

// Lists written by hand: gaps, other names and values that are no address.
// Every entry has its row, in the store's order (the driver gets the
// addresses), the user is told which rows hold no address, and nothing is
// renumbered or removed until the user applies; that Apply stores exactly the
// addresses shown.
TEST_F(AccessControlPage, HandWrittenListsAreShownWholeAndStoredBackOnlyByApply) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> rows;   // first rows of the table
    std::vector<std::string> sent;   // the addresses the driver gets
    const char* told;                // in the message at the first showing, "" for none
  } cases[] = {
      {"gaps", {{"0000", Plain(kS1)}, {"0003", Plain(kS2)}, {"0010", Plain(kS3)}}, {kS1, kS2, kS3}, {kS1, kS2, kS3}, ""},
      {"other names and bad values",
       {{"0000", Plain(kS1)}, {"0001", "zz0000000000"}, {"0002", "0011223344"}, {"0131", Plain(kS2)}, {"extra", kS3}},
       {kS1, "zz0000000000", "0011223344", kS2, kS3}, {kS1, kS2, kS3}, "Row 2 (entry 0001): \"zz0000000000\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(R"("AccEnable": "1", "AccDeny": "0")");
    for (const auto& [name, mac] : c.entries) StoreEntry("Deny", name, mac);
    const auto before = Stored("Deny");
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      // The main window sends the same list when it opens the card.
      loop_.runPending();
      ASSERT_GE(recorder_->requests.size(), 2u);
      EXPECT_EQ(recorder_->requests[0], Deny(c.sent));
      boxes_.clear();
      Show(d);
      CAccessControl& p = Page(d);
      std::vector<std::string> first = Column(p, 1, static_cast<int>(c.rows.size()) + 1);
      EXPECT_EQ(first.back(), "");
      first.pop_back();
      EXPECT_EQ(first, c.rows);
      EXPECT_EQ(boxes_.texts().size(), *c.told ? 1u : 0u);
      if (*c.told && !boxes_.texts().empty()) {
        EXPECT_NE(boxes_.texts()[0].find(c.told), std::string::npos) << boxes_.texts()[0];
      }
      EXPECT_EQ(Stored("Deny"), before) << "the first activation's apply stores nothing";
      boxes_.clear();
      p.PressButton(IDC_ACL_APPLY);
      loop_.runPending();
      std::vector<std::string> addresses;
      for (const std::string& r : c.rows)
        if (r.size() == 17) addresses.push_back(r);
      EXPECT_EQ(Stored("Deny"), Numbered(addresses)) << "the user's Apply stores what the table shows";
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
    boxes_.clear();
  }
}

TEST_F(AccessControlPage, A129thStoredEntryIsLeftOutAndTold) {
  Install(R"("AccEnable": "1", "AccDeny": "1")");
  std::vector<std::string> many;
  for (int i = 0; i < 129; ++i) many.push_back(wc::Format("00-90-4c-00-%02x-%02x", i / 256, i % 256));
  StoreList("Accept", many);
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    ASSERT_GE(recorder_->requests.size(), 2u);
    EXPECT_EQ(recorder_->requests[0].macs.size(), 128u) << "the driver takes 128";
    Show(d);
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.m_list.GetItemText(127, 1), many[127]);
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_NE(boxes_.texts()[0].find("1 more entry"), std::string::npos) << boxes_.texts()[0];
    EXPECT_EQ(Stored("Accept"), Numbered(many)) << "kept until the user applies";
    p.PressButton(IDC_ACL_APPLY);
    const std::vector<std::string> first128(many.begin(), many.begin() + 128);
    EXPECT_EQ(Stored("Accept"), Numbered(first128));
  });
}

// "AccEnable" read the same way by the main window at the card's opening and by
// the page: "yes" is set, as anything but "0" or empty is.
TEST_F(AccessControlPage, AccEnableYesIsOnForBothReaders) {
  struct Case {
    const char* params;
    int enabled;
    int deny;
    std::vector<AclRequest> atOpen;
  } cases[] = {
      {R"("AccEnable": "yes", "AccDeny": "1")", 1, 1, {Accept({kS1}), Mode(1)}},
      {R"("AccEnable": "1", "AccDeny": "yes")", 1, 1, {Accept({kS1}), Mode(1)}},
      {R"("AccEnable": "0", "AccDeny": "1")", 0, 1, {Mode(0)}},
      {R"("AccEnable": "", "AccDeny": "1")", 0, 1, {Mode(0)}},
      {"", 0, 0, {Mode(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Install(c.params);
    StoreList("Accept", {kS1});
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      EXPECT_EQ(recorder_->requests, c.atOpen);
      Show(d);
      CAccessControl& p = Page(d);
      EXPECT_EQ(p.m_iEnabled, c.enabled);
      EXPECT_EQ(p.m_iDeny, c.deny);
      EXPECT_EQ(p.IsDlgButtonChecked(c.enabled ? IDC_ACL_ENABLE : IDC_ACL_DISABLE), BST_CHECKED);
      EXPECT_EQ(p.m_list.GetItemCount(), c.enabled ? 128 : 0);
      EXPECT_EQ(p.m_list.IsWindowEnabled(), c.enabled ? TRUE : FALSE);
      EXPECT_EQ(p.GetDlgItem(IDC_ACL_DELETE)->IsWindowEnabled(), c.enabled ? TRUE : FALSE);
    });
  }
}

// The first activation applies the stored state once (mode 0 when off); later
// activations do not, and the apply-pending flag of the main window's
// restoration brings one more.
TEST_F(AccessControlPage, TheFirstActivationAppliesOnce) {
  struct Case {
    const char* params;
    std::vector<AclRequest> first;
  } cases[] = {
      {R"("AccEnable": "1", "AccDeny": "0")", {Deny({kS2}), Mode(2)}},
      {R"("AccEnable": "1", "AccDeny": "1")", {Accept({kS1}), Mode(1)}},
      {R"("AccEnable": "0")", {Mode(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Install(c.params);
    StoreList("Accept", {kS1});
    StoreList("Deny", {kS2});
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      recorder_->requests.clear();
      Show(d);
      EXPECT_EQ(recorder_->requests, c.first) << "the first activation";
      recorder_->requests.clear();
      d.sheet().SetActivePage(0);
      d.sheet().SetActivePage(d.AccessControl());
      EXPECT_TRUE(recorder_->requests.empty()) << "later activations";
      d.ApplyAccessControl();
      recorder_->requests.clear();
      d.sheet().SetActivePage(0);
      d.sheet().SetActivePage(d.AccessControl());
      EXPECT_EQ(recorder_->requests, c.first) << "after the main window applied the lists again";
      EXPECT_FALSE(Page(d).m_bApplyPending);
    });
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, "Software\\velmor\\wcpanel\\AccessControl");
  }
}

// Delete removes the stored entry the marked row shows, by its key, and leaves
// the other keys as they are (no renumbering); the driver's list in force follows
// the store.
TEST_F(AccessControlPage, DeleteRemovesTheShownEntryAndTheDriverFollows) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreList("Deny", {kS1, kS2, kS3});
  StoreList("Accept", {kNear});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_DELETE);
    EXPECT_EQ(Stored("Deny"), Numbered({kS1, kS2, kS3})) << "no marked row: nothing";
    EXPECT_TRUE(recorder_->requests.empty());

    p.m_list.SetItemText(5, 1, kFar);  // an edit not applied: lost by the delete
    p.m_list.SetSelectionMark(1);
    p.PressButton(IDC_ACL_DELETE);
    EXPECT_EQ(Stored("Deny"), (std::vector<std::pair<std::string, std::string>>{{"0000", Plain(kS1)}, {"0002", Plain(kS3)}}));
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kS1, kS3}), Mode(2)}));
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kS1, kS3, ""}));
    EXPECT_EQ(p.m_list.GetItemText(5, 1), "");
    EXPECT_EQ(Stored("Accept"), Numbered({kNear}));

    // The default shown but not applied: the store changes, and the driver gets
    // the list in force for the stored default, as stored.
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_DENY);
    ASSERT_EQ(p.m_list.GetItemText(0, 1), kNear);
    p.m_list.SetSelectionMark(0);
    p.PressButton(IDC_ACL_DELETE);
    EXPECT_EQ(Stored("Accept"), Numbered({}));
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kS1, kS3}), Mode(2)}));

    // The Delete key takes the row out of the table only.
    p.PressButton(IDC_ACL_ACCEPT);
    p.m_list.SetSelectionMark(0);
    p.m_list.SetFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QCoreApplication::sendEvent(p.m_list.widget(), &del);
    EXPECT_EQ(p.m_list.GetItemCount(), 127);
    EXPECT_EQ(p.m_list.GetItemText(0, 1), kS3);
    EXPECT_EQ(Stored("Deny"), (std::vector<std::pair<std::string, std::string>>{{"0000", Plain(kS1)}, {"0002", Plain(kS3)}}));
    EXPECT_TRUE(boxes_.texts().empty());
  });
}

// What wcreg export shows of the store after an Apply and a Delete: exactly the
// entries sent, numbered from "0000" by the Apply; the Delete takes one key out.
TEST_F(AccessControlPage, WcregExportShowsTheStoreAsSent) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreEntry("Deny", "0007", Plain(kS1));  // written by hand, out of place
  CWcPanelDlg dlg;
  std::string afterApply, afterDelete;
  auto exportAcl = [this] {
    const std::string cmd = std::string(WC_WCREG) + " --hkcu " + (dir_ / "hkcu.db").string() +
                            " export 'HKCU\\Software\\velmor\\wcpanel\\AccessControl'";
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
      ::pclose(f);
    }
    return out;
  };
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    p.m_list.SetItemText(1, 1, kNear);
    p.m_list.SetItemText(2, 1, kFar);
    p.PressButton(IDC_ACL_APPLY);
    afterApply = exportAcl();
    p.m_list.SetSelectionMark(0);
    p.PressButton(IDC_ACL_DELETE);
    afterDelete = exportAcl();
  });
  auto section = [](const char* name, const char* mac) {
    return std::string("[HKEY_CURRENT_USER\\Software\\velmor\\wcpanel\\AccessControl\\Deny\\") + name +
           "]\n\"Index\"=dword:0000000" + name[3] + "\n\"Mac Address\"=\"" + Plain(mac) + "\"";
  };
  ASSERT_FALSE(afterApply.empty()) << "wcreg ran";
  for (const auto& part : {section("0000", kS1), section("0001", kNear), section("0002", kFar)})
    EXPECT_NE(afterApply.find(part), std::string::npos) << part << "\n" << afterApply;
  EXPECT_EQ(afterApply.find("Deny\\0007"), std::string::npos) << afterApply;
  EXPECT_EQ(afterApply.find("Deny\\0003"), std::string::npos) << afterApply;
  // The Delete removed the first row's key; the others keep their names.
  for (const auto& part : {section("0001", kNear), section("0002", kFar)})
    EXPECT_NE(afterDelete.find(part), std::string::npos) << part << "\n" << afterDelete;
  EXPECT_EQ(afterDelete.find("Deny\\0000"), std::string::npos) << afterDelete;
}

// "Add to" on the Station List: the page opens with the station in the first free
// row and its button reads "Save"; the first activation's apply sends only what
// was stored, Save sends the station too.
TEST_F(AccessControlPage, AStationFromTheStationListWaitsForSave) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  StoreList("Deny", {kS1});
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    recorder_->requests.clear();
    AddStation(d, kNear);
    CAccessControl& p = Page(d);
    ASSERT_EQ(d.sheet().GetActivePage(), d.AccessControl());
    EXPECT_EQ(p.GetDlgItemText(IDC_ACL_APPLY), "Save");
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kS1}), Mode(2)}));
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kS1, kNear, ""}));
    EXPECT_EQ(p.m_list.GetSelectionMark(), 1) << "its row is marked";
    EXPECT_FALSE(p.m_bAddPending);
    recorder_->requests.clear();
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(recorder_->requests, (std::vector<AclRequest>{Deny({kS1, kNear}), Mode(2)}));
    EXPECT_EQ(Stored("Deny"), Numbered({kS1, kNear}));

    // Sent again while the page shows: not added twice, its row marked.
    AddStation(d, kNear);
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kS1, kNear, ""}));
    EXPECT_EQ(p.m_list.GetSelectionMark(), 1);
    // A new one while the page shows goes in at once.
    AddStation(d, kFar);
    EXPECT_EQ(Column(p, 1, 3), (std::vector<std::string>{kS1, kNear, kFar}));
    EXPECT_TRUE(boxes_.texts().empty());
  });
}

TEST_F(AccessControlPage, AStationFindsNoRoomInAFullListAndTheUserIsTold) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  std::vector<std::string> full;
  for (int i = 0; i < 128; ++i) full.push_back(wc::Format("00-90-4c-00-00-%02x", i));
  StoreList("Deny", full);
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    AddStation(d, kNear);
    loop_.runPending();
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.m_list.GetItemText(127, 1), full[127]);
    ASSERT_EQ(boxes_.texts().size(), 1u);
    EXPECT_EQ(boxes_.texts()[0], std::string("The Deny list is full (128 addresses): ") + kNear + " was not added.");
    EXPECT_EQ(Stored("Deny"), Numbered(full));
  });
}

// A station sent while access control is off waits for Enable.
TEST_F(AccessControlPage, AStationSentWhileOffIsShownOnEnable) {
  Install(R"("AccEnable": "0", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    AddStation(d, kFar);
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.m_list.GetItemCount(), 0);
    EXPECT_TRUE(p.m_bAddPending);
    p.PressButton(IDC_ACL_ENABLE);
    EXPECT_EQ(p.m_list.GetItemText(0, 1), kFar);
    EXPECT_FALSE(p.m_bAddPending);
  });
}


// ---- the simulated access point admits and refuses ----

TEST_F(AccessControlPage, ADeniedStationIsRefusedAcrossRestartAndReplug) {
  Install();
  const std::set<std::string> everyone{kNear, kFar, kOld};
  {
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      Show(d);
      EXPECT_EQ(Associated(d), everyone) << "access control off";
      CAccessControl& p = Page(d);
      p.PressButton(IDC_ACL_ENABLE);
      TypeMac(d, p, 0, kNear);
      p.PressButton(IDC_ACL_APPLY);
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld})) << "disassociated and refused";
    });
  }
  EXPECT_EQ(Stored("Deny"), Numbered({kNear}));
  // The program starts again: the stored list goes to the driver before the page is seen.
  {
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.runPending();
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld}));
      // The card is unplugged and plugged: its driver starts without lists.
      ASSERT_TRUE(sim().unplug("card0"));
      loop_.runPending();
      ASSERT_TRUE(sim().plug("card0"));
      loop_.runPending();
      ASSERT_NE(d.Adapter(), nullptr);
      EXPECT_EQ(Associated(d), (std::set<std::string>{kFar, kOld})) << "still refused after the replug";
      Show(d);
      EXPECT_EQ(Page(d).m_list.GetItemText(0, 1), kNear);
    });
  }
}

TEST_F(AccessControlPage, WithTheDefaultDenyOnlyTheAcceptedStationAssociates) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    Show(d);
    CAccessControl& p = Page(d);
    p.PressButton(IDC_ACL_DENY);
    EXPECT_EQ(p.m_list.GetItemText(0, 2), "Accept");
    TypeMac(d, p, 0, kFar);
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kFar}));
    EXPECT_EQ(Stored("Accept"), Numbered({kFar}));
    // The row changed to Deny in the drop-down: the station moves, nobody is in.
    ClickCell(p, 0, 2);
    Key(Qt::Key_Down, "");
    Key(Qt::Key_Return, "\r");
    loop_.runPending();
    ASSERT_EQ(p.m_list.GetItemText(0, 2), "Deny");
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(Associated(d), (std::set<std::string>{}));
    EXPECT_EQ(Stored("Accept"), Numbered({}));
    EXPECT_EQ(Stored("Deny"), Numbered({kFar}));
  });
  // Restarted with the default Deny: still nobody, though the Accept list is empty.
  CWcPanelDlg again;
  Run(again, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{}));
  });
}

TEST_F(AccessControlPage, AStationAddedFromTheStationListIsRefusedAfterSave) {
  Install(R"("AccEnable": "1", "AccDeny": "0")");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.runPending();
    EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kFar, kOld}));
    // The Station List's "Add to" sends the address as it lists it.
    AddStation(d, kOld);
    CAccessControl& p = Page(d);
    EXPECT_EQ(p.GetDlgItemText(IDC_ACL_APPLY), "Save");
    EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kFar, kOld})) << "not before Save";
    p.PressButton(IDC_ACL_APPLY);
    EXPECT_EQ(Associated(d), (std::set<std::string>{kNear, kFar}));
  });
}

}  // namespace
